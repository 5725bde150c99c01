// Gives every request a correlation id ("X-Correlation-ID"), times it from here (the stopwatch in
// the extra data under kRequestWatchKey) and reports its start, completion or failure to the
// observability service. Each HTTP client has its own.
#pragma once

#include "core/clock.h"
#include "services/http/interceptor.h"
#include "services/observability/observability_service.h"

#include <QRandomGenerator>

#include <memory>

namespace qv {

inline const QString kCorrelationIdHeader = QStringLiteral("X-Correlation-ID");

class CorrelationIdInterceptor final : public Interceptor {
 public:
  CorrelationIdInterceptor(std::shared_ptr<ObservabilityService> observability, QRandomGenerator& random,
                           const Clock& clock = systemClock());

  Task<RequestStep> onRequest(HttpRequest request) override;
  Task<ResponseStep> onResponse(HttpResponse response) override;
  Task<ErrorStep> onError(HttpFailure failure) override;

 private:
  std::shared_ptr<ObservabilityService> m_observability;
  QRandomGenerator* m_random;
  const Clock* m_clock;
};

}  // namespace qv
