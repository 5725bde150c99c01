/*
 * Builds each client's interceptors and adds them in the order their steps are to run. Response
 * and error steps run in that same order, so a position decides what an interceptor sees and what
 * it leaves to those after it. A missing shared service throws while the chain is being built, not
 * at the first call.
 */
#include "services/http/interceptors/http_interceptor_chains.h"

#include "services/http/interceptors/client_build_interceptor.h"
#include "services/http/interceptors/connectivity_interceptor.h"
#include "services/http/interceptors/correlation_id_interceptor.h"
#include "services/http/interceptors/expensive_request_timeout_interceptor.h"
#include "services/http/interceptors/idempotency_interceptor.h"

#include <stdexcept>

namespace qv {
namespace {

// Hands back the reference it was given, valid as long as the services struct; `name` goes into
// the exception's text.
template <typename T>
const std::shared_ptr<T>& required(const std::shared_ptr<T>& service, const char* name) {
  if (!service) throw std::invalid_argument(std::string("the HTTP interceptors need ") + name);
  return service;
}

// `random` and `clock` are dereferenced here, so neither may be null.
std::shared_ptr<Interceptor> correlationId(const HttpInterceptorServices& services) {
  return std::make_shared<CorrelationIdInterceptor>(required(services.observability, "the observability service"),
                                                    *services.random, *services.clock);
}

std::shared_ptr<Interceptor> clientBuild(const HttpInterceptorServices& services) {
  return std::make_shared<ClientBuildInterceptor>(required(services.clientBuild, "the client build service"),
                                                  required(services.updateGate, "the update gate"),
                                                  *services.scheduler);
}

}  // namespace

void addAuthenticationInterceptors(HttpClient& client, const HttpInterceptorServices& services) {
  client.addInterceptor(correlationId(services));
  client.addInterceptor(clientBuild(services));
}

void addMainInterceptors(HttpClient& client, const HttpInterceptorServices& services,
                         std::shared_ptr<Interceptor> bearerToken) {
  client.addInterceptor(std::make_shared<ExpensiveRequestTimeoutInterceptor>());
  // Ahead of the client build interceptor, which may refuse the request: by then the id is set and
  // the start recorded.
  client.addInterceptor(correlationId(services));
  client.addInterceptor(clientBuild(services));
  // After the correlation interceptor, so its report shows the backend's 304, while the response
  // steps after the cache see the 200 made from a stored entry.
  client.addInterceptor(required(services.httpCache, "the ETag cache"));
  client.addInterceptor(
      std::make_shared<ConnectivityInterceptor>(required(services.connectivity, "the connectivity service")));
  client.addInterceptor(std::make_shared<IdempotencyInterceptor>(*services.random));
  // Last, so the other error steps have seen a 401 before this one can start a replay.
  if (bearerToken) client.addInterceptor(std::move(bearerToken));
}

void addUpdatesInterceptors(HttpClient& client, const HttpInterceptorServices& services) {
  client.addInterceptor(correlationId(services));
}

}  // namespace qv
