// Given to every REST client: records an answer the client could not read. The client raises the
// failure again afterwards, so the caller's error mapping still sees it.
#pragma once

#include "services/http/http_request.h"
#include "services/http/http_response.h"
#include "services/observability/console_log_service.h"

#include <exception>
#include <memory>

namespace qv {

class ConsoleParseErrorLogger {
 public:
  explicit ConsoleParseErrorLogger(std::shared_ptr<ConsoleLogService> console);

  // "response_parse_error" (error) with {"method", "error_type"}.
  void logError(const std::exception_ptr& error, const HttpRequest& request) const;

  // The answer's body as a wire object; one that cannot be read is logged and its error raised
  // again. An answer without a body reads as null, which no wire object accepts.
  template <typename Dto>
  Dto read(const HttpResponse& response) const {
    try {
      return Dto::fromJson(response.json());
    } catch (...) {
      logError(std::current_exception(), response.request);
      throw;
    }
  }

 private:
  std::shared_ptr<ConsoleLogService> m_console;
};

}  // namespace qv
