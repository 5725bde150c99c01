// The settings one HTTP client applies to all its calls. The backend clients (main and
// authentication) share one record; the updates client has its own, with a longer receive
// time-out and no base URL.
#pragma once

#include "core/clock.h"
#include "services/http/http_headers.h"

#include <QString>

#include <chrono>

namespace qv {

struct HttpClientOptions {
  // Empty: every call gives an absolute URL.
  QString baseUrl{};
  // Until the connection stands and the request starts going out.
  Duration connectTimeout = std::chrono::seconds(60);
  // Longest pause while the request body goes out.
  Duration sendTimeout = std::chrono::seconds(60);
  // Longest wait for the answer, and for each further piece of it.
  Duration receiveTimeout = std::chrono::seconds(60);
  // Added to each request that does not carry a field of the same name.
  HttpHeaders headers{{QStringLiteral("Accept"), QStringLiteral("application/json")}};
  int maxRedirects = 5;

  // The main and authentication clients: the base URL without surrounding blanks, 60 s each.
  static HttpClientOptions backend(const QString& baseUrl);
  // The updates client: absolute URLs only, 300 s to receive.
  static HttpClientOptions updates();
};

}  // namespace qv
