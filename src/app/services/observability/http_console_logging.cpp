// Wraps a client's chain between the response logger and the pass-through.
#include "services/observability/http_console_logging.h"

#include "services/observability/request_pass_through.h"
#include "services/observability/response_logger.h"

namespace qv {

void HttpConsoleLogging::attach(HttpClient& client, std::shared_ptr<ConsoleLogService> console) {
  client.prependInterceptor(std::make_shared<ResponseLogger>(std::move(console)));
  client.addInterceptor(std::make_shared<RequestPassThrough>());
}

}  // namespace qv
