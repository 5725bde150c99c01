/*
 * Builds the option presets from the struct's defaults, changing only the base URL or the receive
 * time-out.
 */
#include "services/http/http_client_options.h"

namespace qv {

HttpClientOptions HttpClientOptions::backend(const QString& baseUrl) {
  HttpClientOptions options;
  options.baseUrl = baseUrl.trimmed();
  return options;
}

HttpClientOptions HttpClientOptions::updates() {
  HttpClientOptions options;
  options.receiveTimeout = std::chrono::seconds(300);
  return options;
}

}  // namespace qv
