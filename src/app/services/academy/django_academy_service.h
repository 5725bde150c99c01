// The academy over its REST client and the main HTTP client: catalogue, lessons, access,
// progress saves, and protected media obtained through tickets.
#pragma once

#include "core/diagnostic_context.h"
#include "services/academy/academy_api_service.h"
#include "services/academy/academy_service.h"
#include "services/http/http_client.h"

#include <memory>

namespace qv {

class DjangoAcademyService final : public AcademyService {
 public:
  // The largest PDF accepted (25 MiB); a larger one is cut off while it arrives.
  static constexpr qint64 kMaxPdfBytes = 26'214'400;

  DjangoAcademyService(std::shared_ptr<AcademyApiService> api, std::shared_ptr<HttpClient> client);

  Task<Result<AcademyCatalogueBo>> catalogue(QString q, std::int64_t offset) override;
  Task<Result<AcademyLessonBo>> lesson(QString uuid) override;
  Task<Result<AcademyAccessBo>> access() override;
  Task<Result<QUrl>> media(QString resourceId) override;
  Task<Result<QByteArray>> pdf(QString resourceId) override;
  Task<Result<AcademyProgressBo>> saveProgress(QString uuid, QString fileVersion, AcademyProgressBo progress) override;

  // The one context of every academy failure: academy, open, execution, operationFailed.
  static DiagnosticContext failureContext();

 private:
  std::shared_ptr<AcademyApiService> m_api;
  std::shared_ptr<HttpClient> m_client;
};

}  // namespace qv
