// REST client of the reports endpoints on the main HTTP client. The extra data of each call is
// handed to the interceptors unchanged (it pins reports to a session generation). An answer that
// cannot be read is logged and fails the call as FormatError.
#pragma once

#include "core/task.h"
#include "entities/reporting/reporting_dtos.h"
#include "services/http/http_client.h"
#include "services/observability/console_parse_error_logger.h"

#include <QVariantMap>

#include <cstdint>
#include <memory>

namespace qv {

class ReportingApiService {
 public:
  ReportingApiService(std::shared_ptr<HttpClient> client, std::shared_ptr<const ConsoleParseErrorLogger> parseErrors);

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
  std::shared_ptr<const ConsoleParseErrorLogger> m_parseErrors;
};

}  // namespace qv
