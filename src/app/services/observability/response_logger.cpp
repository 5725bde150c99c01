// Console entries for answers and failures; the call passes on untouched.
#include "services/observability/response_logger.h"

namespace qv {

// Writes a console entry for each answer or failure passing through, then lets the chain continue
// with the same object. Answers are logged at debug and failures at warning.
ResponseLogger::ResponseLogger(std::shared_ptr<ConsoleLogService> console) : m_console(std::move(console)) {}

Task<ResponseStep> ResponseLogger::onResponse(HttpResponse response) {
  m_console->debug(QStringLiteral("http_response"),
                   JsonOut().put("method", response.request.method).put("statusCode", response.statusCode).json());
  // The move comes last because the entry above still reads from response.
  co_return ResponseStep::next(std::move(response));
}

Task<ErrorStep> ResponseLogger::onError(HttpFailure failure) {
  // Remains empty when the failure has no response, so the entry shows null; a 503 answer shows
  // 503.
  std::optional<int> status;
  if (failure.response()) status = failure.response()->statusCode;
  m_console->warning(QStringLiteral("http_error"), JsonOut()
                                                       .put("method", failure.request().method)
                                                       .put("statusCode", status)
                                                       .put("type", valueName(failure.kind()))
                                                       .json());
  co_return ErrorStep::next(std::move(failure));
}

}  // namespace qv
