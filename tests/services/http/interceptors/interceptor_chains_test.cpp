// The three clients' chains as start-up builds them, driven against a fake backend: the order on
// the way out and back, read from marker interceptors in the logging and bearer-token slots.
#include "support/recording_observability_service.h"
#include "services/http/http_test_support.h"
#include "services/http/interceptors/client_build_interceptor.h"
#include "services/http/interceptors/connectivity_interceptor.h"
#include "services/http/interceptors/correlation_id_interceptor.h"
#include "services/http/interceptors/expensive_request_timeout_interceptor.h"
#include "services/http/interceptors/http_interceptor_chains.h"
#include "services/http/interceptors/idempotency_interceptor.h"
#include "services/connectivity/desktop_connectivity_service.h"
#include "services/observability/recording_sinks.h"
#include "services/update/desktop_update_gate_service.h"
#include "services/update/package_client_build_service.h"
#include "support/fake_package_info.h"

#include <typeinfo>

using namespace std::chrono_literals;

namespace qv {
namespace {

using test::FakeAnswer;
using test::failureOf;

// Keeps the request it saw going out and the response it saw coming back.
class Probe final : public Interceptor {
 public:
  // Optionals, so that a test can tell a step that never ran from one that saw an empty message.
  std::optional<HttpRequest> request;
  std::optional<HttpResponse> response;
  std::optional<HttpFailure> failure;

  Task<RequestStep> onRequest(HttpRequest call) override {
    // Keeps a copy before the request is moved on, and changes nothing, so the probe can stand in
    // any slot without affecting the chain.
    request = call;
    co_return RequestStep::next(std::move(call));
  }
  Task<ResponseStep> onResponse(HttpResponse answer) override {
    response = answer;
    co_return ResponseStep::next(std::move(answer));
  }
  Task<ErrorStep> onError(HttpFailure error) override {
    failure = error;
    co_return ErrorStep::next(std::move(error));
  }
};

// The order matters to the tests, which cut this list by position: the first five are the
// correlation ID and the build headers, the sixth the idempotency key, the seventh the cache's
// condition.
const QStringList kAddedHeaders{"X-Correlation-ID", "X-Quorvanta-Version", "X-Quorvanta-Build",
                                "X-Quorvanta-Platform", "X-Quorvanta-Architecture", "Idempotency-Key",
                                "If-None-Match"};

// Returns the names in the order of the list above, not in the order they were added, so equal
// results mean the same set of headers.
QStringList addedHeaders(const HttpRequest& request) {
  QStringList present;
  for (const QString& name : kAddedHeaders) {
    if (request.headers.contains(name)) present << name;
  }
  return present;
}

// Holds the services that the chains share, so a test can close the gate or read the recorded
// events while calls run through the real interceptors. The probes at both ends show a message
// before the chain has touched it and after.
class InterceptorChainsTest : public test::HttpFixture {
 protected:
  std::shared_ptr<test::RecordingObservabilityService> observability =
      std::make_shared<test::RecordingObservabilityService>();
  std::shared_ptr<DesktopUpdateGateService> gate = std::make_shared<DesktopUpdateGateService>();
  std::shared_ptr<ConditionalHttpCacheService> cache = std::make_shared<ConditionalHttpCacheService>();
  std::shared_ptr<DesktopConnectivityService> connectivity = std::make_shared<DesktopConnectivityService>(
      QUrl(backend.baseUrl()), network, std::make_shared<test::RecordingConsoleLogService>(), clock, clock);
  // Must stay below the members it copies, which are initialised in declaration order. The test's
  // clock serves as both clock and scheduler.
  HttpInterceptorServices services{
      .observability = observability,
      .clientBuild = std::make_shared<PackageClientBuildService>(std::make_shared<test::FakePackageInfo>()),
      .updateGate = gate,
      .httpCache = cache,
      .connectivity = connectivity,
      .clock = &clock,
      .scheduler = &clock,
  };
  // Where the logging attachment and the bearer token go.
  std::shared_ptr<Probe> front = std::make_shared<Probe>();
  std::shared_ptr<Probe> back = std::make_shared<Probe>();

  // Builds `target` as start-up does, with the probes in the slots around it.
  void build(HttpClient& target, void (*add)(HttpClient&, const HttpInterceptorServices&)) {
    // The chain has to be in place first: the front probe is then put before it and the back probe
    // after it. Added earlier, the back probe would sit ahead of the interceptors it is meant to
    // observe.
    add(target, services);
    target.prependInterceptor(front);
    target.addInterceptor(back);
  }
};

TEST_F(InterceptorChainsTest, eachClientGetsItsInterceptorsInOrder) {
  // The probe is handed over in the bearer token's place, and so turns up as the last of the seven
  // kinds.
  addMainInterceptors(client, services, back);
  HttpClient authentication(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  addAuthenticationInterceptors(authentication, services);
  HttpClient updates(network, HttpClientOptions::updates(), clock);
  addUpdatesInterceptors(updates, services);

  // The list holds base pointers. Applying typeid to the object itself gives its actual class,
  // whose name is then compared.
  auto kinds = [](const HttpClient& target) {
    QStringList names;
    for (const auto& interceptor : target.interceptors()) {
      const auto& object = *interceptor;  // a call inside typeid would be evaluated: Clang warns
      names << typeid(object).name();
    }
    return names;
  };
  EXPECT_EQ(kinds(client), (QStringList{typeid(ExpensiveRequestTimeoutInterceptor).name(),
                                        typeid(CorrelationIdInterceptor).name(), typeid(ClientBuildInterceptor).name(),
                                        typeid(ConditionalHttpCacheService).name(),
                                        typeid(ConnectivityInterceptor).name(), typeid(IdempotencyInterceptor).name(),
                                        typeid(Probe).name()}));
  EXPECT_EQ(kinds(authentication),
            (QStringList{typeid(CorrelationIdInterceptor).name(), typeid(ClientBuildInterceptor).name()}));
  EXPECT_EQ(kinds(updates), QStringList{typeid(CorrelationIdInterceptor).name()});
  // The ETag cache is the shared one, so signing out empties what every call sees.
  EXPECT_EQ(client.interceptors()[3], cache);
}

TEST_F(InterceptorChainsTest, aMainClientWriteLeavesWithEveryHeaderAddedBeforeTheBearerSlot) {
  // The function takes an optional third argument for the bearer token and does not fit the plain
  // function pointer, so a lambda without captures calls it with two.
  build(client, [](HttpClient& c, const HttpInterceptorServices& s) { addMainInterceptors(c, s); });
  backend.on("POST", "/api/v1/desktop/portfolio/apps/", FakeAnswer::json({}, 201));
  test::await(client.post("/api/v1/desktop/portfolio/apps/", Json::object()));

  EXPECT_EQ(addedHeaders(*front->request), QStringList());
  // Six of the seven names. The condition is missing because the cache does not cover a POST.
  EXPECT_EQ(addedHeaders(*back->request), kAddedHeaders.mid(0, 6));
  // The backend received the same set that the last slot saw, so nothing in the list is added or
  // lost after it.
  EXPECT_EQ(addedHeaders(*back->request), addedHeaders(HttpRequest{.headers = backend.requests()[0].headers}));
  EXPECT_TRUE(back->request->extra.contains(kRequestWatchKey));
  EXPECT_EQ(connectivity->status(), ConnectivityStatusBo::online);
}

TEST_F(InterceptorChainsTest, aRevalidatedCatalogIsA304BeforeTheCacheAndA200AfterIt) {
  build(client, [](HttpClient& c, const HttpInterceptorServices& s) { addMainInterceptors(c, s); });
  const QString path = QStringLiteral("/api/v1/desktop/catalogs/storefronts/");
  // The first answer fills the cache with s1. The second is a 304 that the cache has to turn back
  // into that body.
  backend.once("GET", path, FakeAnswer::json({{"storefronts", 1}}).withHeader("ETag", "\"s1\""));
  backend.once("GET", path, FakeAnswer::empty(304));
  test::await(client.get(path));

  const HttpResponse revalidated = test::await(client.get(path));
  EXPECT_EQ(revalidated.statusCode, 200);
  EXPECT_EQ(revalidated.json(), Json({{"storefronts", 1}}));
  // Responses pass through the chain in the same order as requests, not in reverse: the front
  // probe sees the raw 304 and the back probe what the cache made of it.
  EXPECT_EQ(front->response->statusCode, 304);
  EXPECT_EQ(back->response->statusCode, 200);
  EXPECT_EQ(back->request->headers.value("If-None-Match"), QStringLiteral("\"s1\""));
  // The correlation interceptor, ahead of the cache, reported what the backend said.
  EXPECT_EQ(observability->httpEvents().last().status, 304);
}

TEST_F(InterceptorChainsTest, aGateRefusalEndsTheCallBeforeTheLaterInterceptorsAndTheBackend) {
  build(client, [](HttpClient& c, const HttpInterceptorServices& s) { addMainInterceptors(c, s); });
  gate->requireUpdate();
  EXPECT_EQ(failureOf(client.get("/api/v1/desktop/portfolio/")).response()->statusCode, 426);
  // An empty optional: the refusal ended the request before it reached the last slot.
  EXPECT_FALSE(back->request);
  EXPECT_FALSE(front->failure);  // ended at a request step: no error step sees it
  EXPECT_EQ(observability->httpEvents().size(), 1);  // started, and nothing after
  EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(InterceptorChainsTest, theAuthenticationClientIsGatedButSendsNoIdempotencyKey) {
  HttpClient authentication(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  build(authentication, &addAuthenticationInterceptors);
  backend.on("POST", "/api/v1/desktop/auth/login/", FakeAnswer::json({}));
  backend.on("POST", "/api/v1/desktop/auth/session/", FakeAnswer::json({}));

  // Signing in has to work while the start-up check is still running, so this call is not held.
  gate->blockUntilChecked();
  test::await(authentication.post("/api/v1/desktop/auth/login/", Json::object()));
  // Five names: the correlation ID and the four build headers. A POST on this client gets no
  // idempotency key.
  EXPECT_EQ(addedHeaders(*back->request), kAddedHeaders.mid(0, 5));
  gate->requireUpdate();
  // Calls under auth pass even when an update is required, so both requests arrive.
  test::await(authentication.post("/api/v1/desktop/auth/session/", Json::object()));
  EXPECT_EQ(backend.requests().size(), 2);
}

TEST_F(InterceptorChainsTest, theUpdatesClientIsNeverGatedAndCarriesOnlyACorrelationId) {
  HttpClient updates(network, HttpClientOptions::updates(), clock);
  build(updates, &addUpdatesInterceptors);
  backend.on("GET", "/artifacts/quorvanta.dmg", FakeAnswer::text("bytes"));

  // The download has to go through in exactly this state, since it is what brings the update. This
  // chain has no gate to stop it.
  gate->requireUpdate();
  // A full address, because this client's options are made without the fake backend's address.
  test::await(updates.send({.path = backend.baseUrl() + "/artifacts/quorvanta.dmg",
                            .responseType = HttpResponseType::bytes}));
  EXPECT_EQ(addedHeaders(HttpRequest{.headers = backend.requests()[0].headers}), QStringList{"X-Correlation-ID"});
  EXPECT_FALSE(backend.requests()[0].headers.contains("Authorization"));
  // Five minutes, already set on the request when it reaches the last slot.
  EXPECT_EQ(back->request->receiveTimeout, Duration(300s));
}

}  // namespace
}  // namespace qv
