// Gives every write to the backend (POST, PUT, PATCH, DELETE under /api/v1/desktop/, sign-in
// endpoints excepted) an "Idempotency-Key", so the backend recognises a repeated write: the key of
// the caller's IdempotencyScope when there is one, else a random one. A key already present is
// kept, so a replayed write repeats its key.
#pragma once

#include "services/http/interceptor.h"

#include <QRandomGenerator>

namespace qv {

inline const QString kIdempotencyKeyHeader = QStringLiteral("Idempotency-Key");

class IdempotencyInterceptor final : public Interceptor {
 public:
  explicit IdempotencyInterceptor(QRandomGenerator& random);

  Task<RequestStep> onRequest(HttpRequest request) override;

  static bool needsKey(const HttpRequest& request);

 private:
  QRandomGenerator* m_random;
};

}  // namespace qv
