// Given to every REST client: records an answer the client could not read. The client raises the
// failure again afterwards, so the caller's error mapping still sees it.
#pragma once

#include "core/json.h"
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

  // The answer's body read as T (a wire object, or a list of them); an answer without a body
  // reads as null and so fails like any unreadable one: logged, then raised again.
  template <typename T>
  T read(const HttpResponse& response) const {
    try {
      return fromJsonValue<T>(response.json());
    } catch (...) {
      logError(std::current_exception(), response.request);
      throw;
    }
  }

 private:
  std::shared_ptr<ConsoleLogService> m_console;
};

}  // namespace qv
