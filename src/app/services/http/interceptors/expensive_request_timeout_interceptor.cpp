/*
 * Raises the receive time-out of a GET to one of a fixed list of paths and passes other requests
 * on untouched.
 */
#include "services/http/interceptors/expensive_request_timeout_interceptor.h"

#include <QStringList>

#include <chrono>

namespace qv {
namespace {

const QStringList& heavyPaths() {
  static const QStringList paths{
      QStringLiteral("/api/v1/desktop/dashboard/overview/visibility/"),
      QStringLiteral("/api/v1/desktop/insights/competitors/"),
      QStringLiteral("/api/v1/desktop/insights/rankings/history/"),
  };
  return paths;
}

}  // namespace

bool ExpensiveRequestTimeoutInterceptor::isExpensive(const HttpRequest& request) {
  // The whole path must match, closing slash included: ".../competitors/" qualifies,
  // ".../competitors" and ".../competitors/12/" do not.
  return request.method.toUpper() == QLatin1String("GET") && heavyPaths().contains(request.url().path());
}

Task<RequestStep> ExpensiveRequestTimeoutInterceptor::onRequest(HttpRequest request) {
  // Replaces a receive time-out the request already had, whether longer or shorter.
  if (isExpensive(request)) request.receiveTimeout = std::chrono::seconds(300);
  co_return RequestStep::next(std::move(request));
}

}  // namespace qv
