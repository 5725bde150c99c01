/*
 * Attaches a write's context to its request by value: writeRequest builds the request and passes
 * it through withCallContext, which sets only what the context supplies.
 */
#include "services/http/call_context_request.h"

namespace qv {

HttpRequest withCallContext(HttpRequest request, const CallContext& context) {
  // An empty key inserts nothing, so a missing entry means the request has no scope.
  if (!context.idempotencyKey.isEmpty()) request.extra.insert(kIdempotencyScopeKey, context.idempotencyKey);
  if (context.sessionGeneration) {
    request.extra.insert(kExpectedSessionGenerationKey, QVariant::fromValue(qulonglong(*context.sessionGeneration)));
  }
  if (!request.cancelToken) request.cancelToken = context.cancelToken;
  return request;
}

HttpRequest writeRequest(QString method, QString path, std::optional<Json> body, const CallContext& context) {
  HttpRequest request{.method = std::move(method), .path = std::move(path)};
  if (body) request.body = std::move(*body);
  return withCallContext(std::move(request), context);
}

}  // namespace qv
