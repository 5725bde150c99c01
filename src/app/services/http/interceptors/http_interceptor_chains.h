// The interceptors of the three HTTP clients, in the order a request passes them. Start-up calls
// one function per client right after building it, then attaches the console logging, which puts
// its response logger in front of these and its pass-through after them.
//
//   authentication: correlation id, client build (gate and headers)
//   main:           expensive-request time-out, correlation id, client build, ETag cache,
//                   connectivity, idempotency key, bearer token
//   updates:        correlation id
//
// Each client gets its own correlation and client-build interceptors; the services behind them
// are shared.
#pragma once

#include "core/clock.h"
#include "services/connectivity/connectivity_service.h"
#include "services/http/http_client.h"
#include "services/http/interceptors/conditional_http_cache_service.h"
#include "services/observability/observability_service.h"
#include "services/update/client_build_service.h"
#include "services/update/update_gate_service.h"

#include <QRandomGenerator>

#include <memory>

namespace qv {

struct HttpInterceptorServices {
  std::shared_ptr<ObservabilityService> observability;
  std::shared_ptr<ClientBuildService> clientBuild;
  std::shared_ptr<UpdateGateService> updateGate;
  // Main client only.
  std::shared_ptr<ConditionalHttpCacheService> httpCache{};
  std::shared_ptr<ConnectivityService> connectivity{};
  // The process-wide secure generator of correlation ids and idempotency keys.
  QRandomGenerator* random = QRandomGenerator::system();
  const Clock* clock = &systemClock();
  Scheduler* scheduler = &systemScheduler();
};

void addAuthenticationInterceptors(HttpClient& client, const HttpInterceptorServices& services);
// `bearerToken` (the session's JwtInterceptor, built over this very client for its replays) goes
// last; none until sessions exist.
void addMainInterceptors(HttpClient& client, const HttpInterceptorServices& services,
                         std::shared_ptr<Interceptor> bearerToken = nullptr);
// Artifact downloads: no build headers, no gate, no token.
void addUpdatesInterceptors(HttpClient& client, const HttpInterceptorServices& services);

}  // namespace qv
