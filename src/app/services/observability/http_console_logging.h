// The logging attachment of an HTTP client: a ResponseLogger in front of every interceptor and a
// RequestPassThrough behind them. Applied last, after the client's own interceptors.
#pragma once

#include "services/http/http_client.h"
#include "services/observability/console_log_service.h"

#include <memory>

namespace qv {

class HttpConsoleLogging {
 public:
  static void attach(HttpClient& client, std::shared_ptr<ConsoleLogService> console);
};

}  // namespace qv
