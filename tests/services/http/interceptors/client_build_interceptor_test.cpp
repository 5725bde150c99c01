// The build headers and the update gate as calls meet them: waiting for the start-up version
// check, refused while an update is required, and closing the gate on the backend's word.
#include "core/app_error_mapper.h"
#include "services/http/http_test_support.h"
#include "services/http/interceptors/client_build_interceptor.h"
#include "services/update/desktop_update_gate_service.h"
#include "services/update/package_client_build_service.h"
#include "support/fake_package_info.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace qv {
namespace {

using test::FakeAnswer;
using test::failureOf;

// The portfolio path stands for calls that the gate holds or refuses. The sign-in, telemetry and
// version paths stand for those exempt from it, so a test can tell the two groups apart by which
// paths reach the backend.
const QString kClientBuildInterceptorPortfolio = QStringLiteral("/api/v1/desktop/portfolio/");
const QString kLogin = QStringLiteral("/api/v1/desktop/auth/login/");
const QString kTelemetry = QStringLiteral("/api/v1/desktop/telemetry/");
const QString kVersions = QStringLiteral("/api/v1/desktop/versions/latest/");

// Drives a real HttpClient with the interceptor under test against the fake backend. The gate is
// shared with that interceptor: a test changes its state directly and then looks at what became of
// the calls, at the requests the backend received and at the signals counted in changes. Time
// moves only when a test advances the clock.
class ClientBuildInterceptorTest : public test::HttpFixture {
 protected:
  std::shared_ptr<DesktopUpdateGateService> gate = std::make_shared<DesktopUpdateGateService>();
  // Must stay below gate: members are initialised in declaration order, and the spy connects to
  // the object gate points to.
  QSignalSpy changes{gate.get(), &UpdateGateService::changes};

  void SetUp() override {
    install(std::make_shared<test::FakePackageInfo>("2.4.1", "317"));
    // Each path has a ready answer, so a call that gets past the gate succeeds. A missing request
    // therefore means that the interceptor stopped it.
    for (const QString& path : {kClientBuildInterceptorPortfolio, kTelemetry, kVersions}) backend.on("GET", path, FakeAnswer::json({}));
    backend.on("POST", kLogin, FakeAnswer::json({}));
    backend.on("POST", kTelemetry, FakeAnswer::json({}, 202));
  }

  // Replaces the whole client instead of adding a second interceptor, so a test can call it again
  // with other package information. The new interceptor still gets the same gate and clock.
  void install(std::shared_ptr<PackageInfoPlugin> packageInfo) {
    client = HttpClient(network, HttpClientOptions::backend(backend.baseUrl()), clock);
    client.addInterceptor(std::make_shared<ClientBuildInterceptor>(
        std::make_shared<PackageClientBuildService>(std::move(packageInfo)), gate, clock));
  }

  // Goes through the error mapper, which takes an exception pointer, to compare the text a user
  // would read and not just the failure kind.
  static QString messageOf(const HttpFailure& failure) {
    return AppErrorMapper::fromObject(std::make_exception_ptr(failure)).message();
  }
};

TEST_F(ClientBuildInterceptorTest, aCallWaitsForTheStartUpCheckAndGoesOutWithTheBuildHeadersWhenItClears) {
  gate->blockUntilChecked();
  auto call = client.get(kClientBuildInterceptorPortfolio);
  // Three seconds is well within the wait limit. Pumping the events afterwards gives a call that
  // was wrongly let through the chance to be sent, so the empty request list means held, not
  // merely not sent yet.
  clock.advance(3s);
  QCoreApplication::processEvents();
  EXPECT_FALSE(call.isReady());
  EXPECT_TRUE(backend.requests().isEmpty());

  gate->clear();
  test::await(std::move(call));
  // An assertion that ends the test, because the next line reads the first request and would go
  // out of range on an empty list.
  ASSERT_EQ(backend.requests().size(), 1);
  const HttpHeaders& headers = backend.requests()[0].headers;
  EXPECT_EQ(headers.value("X-Quorvanta-Version"), QStringLiteral("2.4.1"));
  EXPECT_EQ(headers.value("X-Quorvanta-Build"), QStringLiteral("317"));
  EXPECT_EQ(headers.value("X-Quorvanta-Platform"), QStringLiteral("macos"));
  EXPECT_EQ(headers.value("X-Quorvanta-Architecture"), QStringLiteral("x64"));
  EXPECT_FALSE(headers.contains("X-Quorvanta-Distribution"));
  // Opening the gate after the check is the normal course of a start, so it emits no change.
  EXPECT_EQ(changes.count(), 0);
}

TEST_F(ClientBuildInterceptorTest, aCheckThatOutlastsFortyFiveSecondsFailsTheWaitingCallButNotASignIn) {
  gate->blockUntilChecked();
  auto early = client.get(kClientBuildInterceptorPortfolio);
  // The second call starts 10 s after the first, so their limits fall at 45 s and 55 s on the
  // test's clock.
  clock.advance(10s);
  auto later = client.get(kClientBuildInterceptorPortfolio);
  test::await(client.post(kLogin, Json::object()));  // exempt: sent at once, with the headers
  EXPECT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(backend.requests()[0].headers.value("X-Quorvanta-Build"), QStringLiteral("317"));

  // 10 s + 34 s = 44 s, one second short of the first call's limit.
  clock.advance(34s);
  EXPECT_FALSE(early.isReady());
  clock.advance(1s);  // 45 s for the first call; each call has its own 45 s
  // The time-out is made on this side: it has the kind of a connection time-out and no response,
  // since the backend never saw the call.
  const HttpFailure timedOut = failureOf(std::move(early));
  EXPECT_EQ(timedOut.kind(), HttpFailureKind::connectionTimeout);
  EXPECT_FALSE(timedOut.response());
  EXPECT_EQ(messageOf(timedOut), QStringLiteral("El servicio está tardando en responder. Inténtalo de nuevo."));
  EXPECT_FALSE(later.isReady());

  // At 50 s the second call has waited 40 s of its 45 s, so clearing the gate still lets it out.
  clock.advance(5s);  // the check ends at 50 s
  gate->clear();
  test::await(std::move(later));
  // The one request is the second call's. The one that timed out is not sent when the gate opens
  // later.
  EXPECT_EQ(backend.requestsTo("GET", kClientBuildInterceptorPortfolio).size(), 1);
}

TEST_F(ClientBuildInterceptorTest, whileAnUpdateIsRequiredOnlyExemptCallsAreSent) {
  gate->requireUpdate();
  // An open gate that closes emits one change. A gate still waiting for its check emits none when
  // it ends up closed, as a later test shows.
  EXPECT_EQ(changes.count(), 1);

  const HttpFailure refused = failureOf(client.get(kClientBuildInterceptorPortfolio));
  // The refusal has the shape of a backend answer, a bad response with status 426, so callers and
  // the error mapper need no special case for it.
  EXPECT_EQ(refused.kind(), HttpFailureKind::badResponse);
  ASSERT_TRUE(refused.response());
  EXPECT_EQ(refused.response()->statusCode, 426);
  EXPECT_EQ(messageOf(refused), QStringLiteral("Debes actualizar Quorvanta para continuar."));

  test::await(client.post(kTelemetry, Json::object()));
  test::await(client.get(kVersions));
  test::await(client.post(kLogin, Json::object()));
  // Comparing the whole list in order also shows that the refused portfolio call never arrived.
  QStringList sent;
  for (const auto& request : backend.requests()) sent << request.path;
  EXPECT_EQ(sent, (QStringList{kTelemetry, kVersions, kLogin}));

  // Closing the gate for the start-up check changes nothing for a closed gate: still refused.
  gate->blockUntilChecked();
  EXPECT_EQ(failureOf(client.get(kClientBuildInterceptorPortfolio)).response()->statusCode, 426);
}

TEST_F(ClientBuildInterceptorTest, aMandatoryUpdateFoundByTheStartUpCheckFailsTheWaitingCallsWithoutAnEvent) {
  gate->blockUntilChecked();
  auto first = client.get(kClientBuildInterceptorPortfolio);
  // A write is held just like a read. Its path has no answer set up because it must never get as
  // far as the backend.
  auto second = client.send({.method = "DELETE", .path = "/api/v1/desktop/portfolio/apps/3/"});
  gate->requireUpdate();
  EXPECT_EQ(failureOf(std::move(first)).response()->statusCode, 426);
  EXPECT_EQ(failureOf(std::move(second)).response()->statusCode, 426);
  EXPECT_EQ(changes.count(), 0);
  EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(ClientBuildInterceptorTest, aCallCancelledWhileItWaitsGetsItsCancellationAndIsNeverSent) {
  gate->blockUntilChecked();
  CancelToken cancel;
  auto call = client.send({.path = kClientBuildInterceptorPortfolio, .cancelToken = cancel});
  // The gate is still waiting at this point, so the cancellation itself has to end the wait.
  cancel.cancel(QStringLiteral("superseded"));
  const HttpFailure failure = failureOf(std::move(call));
  EXPECT_EQ(failure.kind(), HttpFailureKind::cancel);
  EXPECT_EQ(failure.reason(), QStringLiteral("superseded"));

  // Opening the gate and pumping the events shows that the cancelled call does not slip out
  // afterwards.
  gate->clear();
  QCoreApplication::processEvents();
  EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(ClientBuildInterceptorTest, theBackendsDemandForAnUpdateClosesAnOpenGateOnce) {
  // The outer code says conflict and the demand is the second entry of details, so all entries
  // have to be looked at, not just the first one or the outer code.
  const Json demand = {{"error", {{"code", "conflict"}, {"details", Json::array({{{"code", "OTHER"}},
                                                                                 {{"code", "APP_UPDATE_REQUIRED"}}})}}}};
  backend.on("POST", "/api/v1/desktop/portfolio/apps/", FakeAnswer::json(demand, 400));
  backend.once("GET", kClientBuildInterceptorPortfolio, FakeAnswer::json({{"error", {{"details", Json::array({{{"code", "NOPE"}}})}}}}, 409));

  failureOf(client.get(kClientBuildInterceptorPortfolio));  // another detail: the gate stays open
  EXPECT_FALSE(gate->blocked());

  const HttpFailure first = failureOf(client.post("/api/v1/desktop/portfolio/apps/", Json::object()));
  EXPECT_EQ(first.response()->statusCode, 400);  // passed on unchanged
  EXPECT_TRUE(gate->blocked());
  EXPECT_EQ(changes.count(), 1);

  // The gate now refuses before anything is sent, and an exempt call meeting 426 emits nothing new.
  backend.on("GET", kVersions, FakeAnswer::empty(426));
  // The version call is exempt and does go out. Its 426 asks for an update again, but the gate is
  // already closed, so the count stays at one.
  failureOf(client.get(kVersions));
  EXPECT_EQ(changes.count(), 1);
}

// Checks the two static rules without a gate or a network. An update is asked for by status 426
// whatever the body, or by the code inside an entry of the details array whatever the status. The
// code directly under error, details given as an object, a bare string, or a failure without a
// response do not count.
TEST(ClientBuildInterceptorRulesTest, whatAsksForAnUpdate) {
  const HttpRequest request{.path = kClientBuildInterceptorPortfolio};
  auto failureWith = [&](int status, Json body) {
    HttpResponse response{.statusCode = status, .request = request};
    response.setJson(std::move(body));
    return HttpFailure(HttpFailureKind::badResponse, request, response);
  };
  const Json required = {{"error", {{"details", Json::array({{{"code", "APP_UPDATE_REQUIRED"}}})}}}};
  EXPECT_TRUE(ClientBuildInterceptor::asksForUpdate(failureWith(426, nullptr)));
  EXPECT_TRUE(ClientBuildInterceptor::asksForUpdate(failureWith(500, required)));
  EXPECT_FALSE(ClientBuildInterceptor::asksForUpdate(failureWith(400, {{"error", {{"code", "APP_UPDATE_REQUIRED"}}}})));
  EXPECT_FALSE(ClientBuildInterceptor::asksForUpdate(failureWith(400, {{"error", {{"details", {{"code", "APP_UPDATE_REQUIRED"}}}}}})));
  EXPECT_FALSE(ClientBuildInterceptor::asksForUpdate(failureWith(400, Json("APP_UPDATE_REQUIRED"))));
  EXPECT_FALSE(ClientBuildInterceptor::asksForUpdate(HttpFailure(HttpFailureKind::connectionError, request)));

  // The second path shows that auth matches as a whole segment anywhere in the path. The refused
  // ones below are near misses: a singular, a longer word that starts alike, and a missing final
  // slash.
  for (const char* path : {"/api/v1/desktop/versions/", "/x/auth/y", "/api/v1/desktop/telemetry/"}) {
    EXPECT_TRUE(ClientBuildInterceptor::isExempt({.path = path})) << path;
  }
  for (const char* path : {"/api/v1/desktop/version/", "/api/v1/desktop/authors/", "/api/v1/desktop/telemetry"}) {
    EXPECT_FALSE(ClientBuildInterceptor::isExempt({.path = path})) << path;
  }
}

TEST_F(ClientBuildInterceptorTest, aBuildNumberThatIsNoIntegerIsSentAsZero) {
  install(std::make_shared<test::FakePackageInfo>("2.5.0-rc1", "build-7"));
  test::await(client.get(kClientBuildInterceptorPortfolio));
  EXPECT_EQ(backend.requests()[0].headers.value("X-Quorvanta-Version"), QStringLiteral("2.5.0-rc1"));
  // "build-7" does not parse as an integer and becomes 0, while the version text, suffix included,
  // goes out unchanged.
  EXPECT_EQ(backend.requests()[0].headers.value("X-Quorvanta-Build"), QStringLiteral("0"));
}

}  // namespace
}  // namespace qv
