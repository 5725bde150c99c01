// The first interceptor of every HTTP client: sees each answer and failure as the server sent it,
// before any other step changed it, and hands it to the console log. Changes nothing.
#pragma once

#include "services/http/interceptor.h"
#include "services/observability/console_log_service.h"

#include <memory>

namespace qv {

class ResponseLogger final : public Interceptor {
 public:
  explicit ResponseLogger(std::shared_ptr<ConsoleLogService> console);

  // "http_response" (debug) with {"method", "statusCode"}.
  Task<ResponseStep> onResponse(HttpResponse response) override;
  // "http_error" (warning) with {"method", "statusCode", "type"}; statusCode null without answer.
  Task<ErrorStep> onError(HttpFailure failure) override;

 private:
  std::shared_ptr<ConsoleLogService> m_console;
};

}  // namespace qv
