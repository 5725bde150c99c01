// REST client of the reports endpoints on the main HTTP client. The extra data of each call is
// handed to the interceptors unchanged (it pins reports to a session generation).
#pragma once

#include "core/task.h"
#include "entities/reporting/reporting_dtos.h"
#include "services/http/http_client.h"

#include <QVariantMap>

#include <cstdint>
#include <memory>

namespace qv {

class ReportingApiService {
 public:
  explicit ReportingApiService(std::shared_ptr<HttpClient> client);

  // The extra data that pins a call to a session generation: the bearer interceptor refuses the
  // call once the session has changed.
  static QVariantMap pinnedTo(int sessionGeneration);

  // POST /api/v1/desktop/reports/feedback/
  Task<FeedbackResponseDto> createFeedback(FeedbackCreateDto body, QVariantMap extra = {});
  // POST /api/v1/desktop/reports/errors/
  Task<ErrorReportResponseDto> createError(ErrorReportCreateDto body, QVariantMap extra = {});
  // PATCH /api/v1/desktop/reports/errors/<id>/; the answer is not read.
  Task<void> updateError(std::int64_t id, ErrorReportUpdateDto body, QVariantMap extra = {});

 private:
  std::shared_ptr<HttpClient> m_client;
};

}  // namespace qv
