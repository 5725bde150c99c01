/*
 * Sets an idempotency key on writes that lack one: the key found in the request's extra data, else
 * a fresh random UUID. No record of keys is kept here; a key lasts because the header travels with
 * the request.
 */
#include "services/http/interceptors/idempotency_interceptor.h"

#include "services/http/call_context_request.h"
#include "services/http/interceptors/random_uuid.h"

#include <QStringList>

namespace qv {

IdempotencyInterceptor::IdempotencyInterceptor(QRandomGenerator& random) : m_random(&random) {}

bool IdempotencyInterceptor::needsKey(const HttpRequest& request) {
  static const QStringList kWrites{QStringLiteral("POST"), QStringLiteral("PUT"), QStringLiteral("PATCH"),
                                   QStringLiteral("DELETE")};
  // The sign-in prefix lies inside the backend prefix, so it is excluded separately.
  return kWrites.contains(request.method.toUpper()) && request.path.startsWith(QLatin1String("/api/v1/desktop/")) &&
         !request.path.startsWith(QLatin1String("/api/v1/desktop/auth/"));
}

Task<RequestStep> IdempotencyInterceptor::onRequest(HttpRequest request) {
  if (needsKey(request) && !request.headers.contains(kIdempotencyKeyHeader)) {
    // Without a scope the lookup gives an invalid QVariant, which reads as an empty string and
    // selects the random key.
    const QString scoped = request.extra.value(kIdempotencyScopeKey).toString();
    request.headers.set(kIdempotencyKeyHeader, scoped.isEmpty() ? randomUuidV4(*m_random) : scoped);
  }
  co_return RequestStep::next(std::move(request));
}

}  // namespace qv
