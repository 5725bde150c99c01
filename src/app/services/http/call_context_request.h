// Carries a write's CallContext into its request: the idempotency key of its scope, the session
// generation it is pinned to and its cancellation handle.
#pragma once

#include "core/call_context.h"
#include "services/http/http_request.h"

namespace qv {

// Extra-data key of the idempotency key a request was made under (IdempotencyScope); the
// idempotency interceptor sends it in place of a random key.
inline const QString kIdempotencyScopeKey = QStringLiteral("quorvanta.idempotency_scope");

// Values the request already carries (its own cancellation handle) are kept.
HttpRequest withCallContext(HttpRequest request, const CallContext& context);

// A write (`method`, with a JSON body when there is one) under `context`.
HttpRequest writeRequest(QString method, QString path, std::optional<Json> body, const CallContext& context);

}  // namespace qv
