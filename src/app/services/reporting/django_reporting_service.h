// Error reports through the persistent queue, with a safe diagnostic document attached; the
// user's additions and feedback straight to the backend. Each call is pinned to the session
// generation it started in and answers the changed-session failure when that session ended.
#pragma once

#include "core/clock.h"
#include "core/json.h"
#include "entities/update/client_build_bo.h"
#include "services/reporting/diagnostic_queue_service.h"
#include "services/reporting/reporting_api_service.h"
#include "services/reporting/reporting_service.h"
#include "services/reporting/session_callbacks.h"
#include "services/update/client_build_service.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class DjangoReportingService final : public ReportingService {
 public:
  static constexpr int kDiagnosticSchemaVersion = 2;
  static constexpr qsizetype kMaxDocumentBytes = 12'000;

  DjangoReportingService(std::shared_ptr<DiagnosticQueueService> queue, std::shared_ptr<ReportingApiService> api,
                         std::shared_ptr<ClientBuildService> clientBuild, QString environment,
                         SessionGenerationReader sessionGeneration, Clock& clock = systemClock());

  Task<Result<std::int64_t>> reportError(AppError error, QString supportCode) override;
  Task<Result<void>> addErrorInformation(std::int64_t reportId, QString text) override;
  Task<Result<std::int64_t>> sendFeedback(QString text) override;

  // The compact JSON document sent as "additional_information": schema 2, the context's safe
  // form, build, ids and transport facts that pass safeIdentifier, filtered references and
  // frames, what is missing, and at most kMaxDocumentBytes (frames, then references, then
  // variables are dropped from the end until it fits).
  static QString encodeDiagnostic(const AppError& error, const std::optional<ClientBuildBo>& build,
                                  const QString& environment, const QString& incidentId, Instant occurredAt,
                                  const QString& supportCode);

  // Drops list entries from the end — stack frames, then source references, then context
  // variables — until the compact text takes at most `maxBytes`, marking the document truncated;
  // a document that still does not fit is kept as it is then.
  static QByteArray fitDiagnostic(Json document, qsizetype maxBytes = kMaxDocumentBytes);

  // The text when it is 1 to 96 letters, digits, "_", "." or "-"; otherwise nothing.
  static std::optional<QString> safeIdentifier(const QString& text);

  bool sameSession(int generation) const;

 private:
  std::shared_ptr<DiagnosticQueueService> m_queue;
  std::shared_ptr<ReportingApiService> m_api;
  std::shared_ptr<ClientBuildService> m_clientBuild;
  QString m_environment;
  SessionGenerationReader m_sessionGeneration;
  Clock* m_clock;
};

}  // namespace qv
