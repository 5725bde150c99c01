// The bearer token on the main client's real chain against a fake backend and the real
// authentication service: renewal shared by a burst of 401 answers, replays, expiry, calls of an
// older session, and where the token is never sent.
#include "services/auth/auth_service_fixture.h"

#include "core/app_error_mapper.h"
#include "services/auth/session_expiration_notifier.h"
#include "services/connectivity/desktop_connectivity_service.h"
#include "services/http/http_test_support.h"
#include "services/http/interceptors/http_interceptor_chains.h"
#include "services/http/interceptors/jwt_interceptor.h"
#include "services/http/write_after_renewal.h"
#include "services/observability/recording_sinks.h"
#include "services/update/desktop_update_gate_service.h"
#include "services/update/package_client_build_service.h"
#include "support/fake_package_info.h"
#include "support/recording_observability_service.h"

#include <QSet>

#include <algorithm>

#include <vector>

using namespace std::chrono_literals;

namespace qv {
namespace {

using test::authPath;
using test::FakeAnswer;
using test::FakeRequest;
using test::failureOf;
using test::str;

const QString kJwtInterceptorPortfolio = QStringLiteral("/api/v1/desktop/portfolio/");
const QString kKeywords = QStringLiteral("/api/v1/desktop/portfolio/keywords/");
const QString kApps = QStringLiteral("/api/v1/desktop/portfolio/apps/");
// The two texts tell two endings apart: this one is for a call whose session was replaced or
// signed out in the meantime, the next for a session that can no longer be used.
const QString kSessionChanged = QStringLiteral("La sesión ha cambiado. Vuelve a intentar la operación.");
const QString kSessionInvalid = QStringLiteral("Tu sesión no es válida o ha caducado.");

QString errorMessageOf(const HttpFailure& failure) {
  return AppErrorMapper::fromObject(std::make_exception_ptr(failure)).message();
}

// A call without the header gives an empty string, which never equals a "Bearer" value.
QString bearerOf(const FakeRequest& request) { return request.headers.value("Authorization").value_or(QString()); }

// Puts the interceptor in the last slot of the real main chain and backs it with the real
// authentication service. Calls go out through client, tokens are renewed through service, and the
// end of a session is announced through expiration. Tests steer all this with the backend's
// answers and the clock, then count refreshes, requests by token and announcements.
class JwtInterceptorTest : public test::AuthServiceFixture {
 protected:
  void SetUp() override {
    addMainInterceptors(client, services, jwt);
    // Counts the announcements, because isExpired() alone could not tell one expiry from several.
    QObject::connect(expiration.get(), &SessionExpirationService::expirations, [this] { ++expirations; });
    answerProfile();
  }

  // Signed in with `oldToken`; the backend renews it to `freshToken`.
  void signIn() {
    // Puts the session in place without a request, so a test's request counts start at zero.
    seedSession(oldToken, "ref-1");
    backend.on("POST", authPath("token/refresh/"),
               FakeAnswer::json({{"access", str(freshToken)}, {"refresh", "ref-2"}}));
  }

  // Answers 401 to the old token (after `delay`) and 200 to any other.
  void refuseOldToken(const QString& method, const QString& path, Duration delay = {}) {
    // Reads the old token when called. A test that changes oldToken has to do so before this and
    // before signIn().
    const QString refused = "Bearer " + oldToken;
    backend.on(method, path, [refused, delay](const FakeRequest& request) {
      // Only the old token is refused. A call without a token would get 200 as well, so tests also
      // check which token was carried.
      if (bearerOf(request) == refused) return FakeAnswer::empty(401).after(delay);
      return FakeAnswer::json({{"ok", true}});
    });
  }

  // Signed in with the password: the service holds the session, remembers the login and the
  // trusted device for a silent re-login, and has `access` in memory.
  void signInWithPassword(const QString& access) {
    // Good for one sign-in. A test that signs in once per case queues a new answer each time.
    backend.once("POST", authPath("login/"), FakeAnswer::json(test::sessionAnswer(access, "ref-1")));
    // A failed assertion leaves this helper but does not end the test that called it.
    ASSERT_TRUE(test::await(service->login(service->beginOperation(), "ana@example.com", "pw")).isSuccess());
    ASSERT_TRUE(service->holdsSession());
  }

  // Data calls (not those of the authentication service) that went out without a token.
  qsizetype sentBare() const {
    return std::count_if(backend.requests().begin(), backend.requests().end(), [](const FakeRequest& request) {
      // The authentication service's own calls are left out, since signing in has no token to send
      // yet.
      return !request.path.startsWith(authPath("")) && !request.headers.contains("Authorization");
    });
  }

  // Counts the attempts that reached the backend, whether they were answered, refused or given up
  // on.
  qsizetype refreshes() const { return sent("POST", "token/refresh/"); }
  // Data calls (not those of the authentication service) that carried `token`.
  QList<FakeRequest> sentWith(const QString& token) const {
    QList<FakeRequest> carrying;
    for (const FakeRequest& request : backend.requests()) {
      if (!request.path.startsWith(authPath("")) && bearerOf(request) == "Bearer " + token) carrying << request;
    }
    return carrying;
  }

  // With an hour left, the old token is not renewed ahead of a call. Tests that want that replace
  // it with one valid for 45 s.
  QString oldToken = tokenValidFor(1h);
  QString freshToken = tokenValidFor(2h);
  std::shared_ptr<test::RecordingObservabilityService> observability =
      std::make_shared<test::RecordingObservabilityService>();
  HttpInterceptorServices services{
      .observability = observability,
      .clientBuild = std::make_shared<PackageClientBuildService>(std::make_shared<test::FakePackageInfo>()),
      .updateGate = std::make_shared<DesktopUpdateGateService>(),
      .httpCache = std::make_shared<ConditionalHttpCacheService>(),
      .connectivity = std::make_shared<DesktopConnectivityService>(
          QUrl(backend.baseUrl()), network, std::make_shared<test::RecordingConsoleLogService>(), clock, clock),
      .clock = &clock,
      .scheduler = &clock,
  };
  std::shared_ptr<SessionExpirationNotifier> expiration = std::make_shared<SessionExpirationNotifier>();
  HttpClient client{network, HttpClientOptions::backend(backend.baseUrl()), clock};
  // Must stay below client, which it is given here and to which SetUp then adds it. It needs the
  // client to send a refused read again.
  std::shared_ptr<JwtInterceptor> jwt = std::make_shared<JwtInterceptor>(service, client, expiration, clock);
  int expirations = 0;
};

TEST_F(JwtInterceptorTest, aBurstOf401sRenewsOnceAndReplaysOnlyTheReads) {
  signIn();
  // The delay keeps the refusals back until all six calls are out with the old token. Answered at
  // once, the first refusal could renew the token before the others had left.
  refuseOldToken("GET", kJwtInterceptorPortfolio, 1s);
  refuseOldToken("POST", kApps, 1s);
  int renewals = 0;
  // Adds one only when the announced session carries the new token, so a renewal announced with
  // anything else would leave the count short.
  QObject::connect(expiration.get(), &SessionExpirationService::renewals,
                   [&](const AuthSessionBo& session) { renewals += session.accessToken == freshToken; });

  std::vector<Task<HttpResponse>> reads;
  for (int i = 0; i < 5; ++i) reads.push_back(client.get(kJwtInterceptorPortfolio));
  auto write = client.post(kApps, Json::object());
  // Both waits come before the clock moves, so that a single second releases all six refusals
  // together.
  ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == 6; }));
  ASSERT_TRUE(answersAwaited(6));
  clock.advance(1s);  // all six refused together

  QSet<QString> replayIds;
  for (auto& read : reads) {
    const HttpResponse answer = test::await(std::move(read));
    EXPECT_EQ(answer.statusCode, 200);
    // The answer holds the request it belongs to, so this is the correlation ID of the replay and
    // not of the first attempt.
    replayIds << *answer.request.headers.value("X-Correlation-ID");
  }
  const HttpFailure refused = failureOf(std::move(write));
  ASSERT_TRUE(refused.response());
  // The renewal succeeded, yet the write keeps its 401: the backend may act on a write sent twice,
  // so repeating it is left to the caller.
  EXPECT_EQ(refused.response()->statusCode, 401);

  EXPECT_EQ(refreshes(), 1);
  EXPECT_EQ(renewals, 1);
  EXPECT_EQ(backend.requestsTo("POST", kApps).size(), 1) << "a write is never replayed";
  // Holds the five reads and the write. The loop below therefore picks out the GETs before
  // comparing.
  const QList<FakeRequest> firsts = sentWith(oldToken);
  const QList<FakeRequest> replays = sentWith(freshToken);
  ASSERT_EQ(replays.size(), 5);
  QSet<QString> firstReadIds;
  for (const FakeRequest& first : firsts) {
    if (first.method == "GET") firstReadIds << *first.headers.value("X-Correlation-ID");
  }
  QSet<QString> sentReplayIds;
  for (const FakeRequest& replay : replays) sentReplayIds << *replay.headers.value("X-Correlation-ID");
  EXPECT_EQ(firstReadIds.size(), 5);
  // A replay keeps the correlation ID of its first attempt, so five different IDs went out and the
  // same five went out again.
  EXPECT_EQ(sentReplayIds, firstReadIds);
  EXPECT_EQ(replayIds, firstReadIds);
  EXPECT_FALSE(expiration->isExpired());
}

TEST_F(JwtInterceptorTest, aTokenLessThanAMinuteFromExpiryIsRenewedOnceBeforeTheCallsGoOut) {
  // 45 s is under the one-minute limit. The token is set before the two helpers below read it.
  oldToken = tokenValidFor(45s);
  signIn();
  refuseOldToken("POST", kApps);
  refuseOldToken("GET", kJwtInterceptorPortfolio);
  auto write = client.post(kApps, Json::object());
  auto read = client.get(kJwtInterceptorPortfolio);
  // The write succeeds because the renewal came before it was sent. Renewed after a 401, it would
  // have reached its caller as a failure.
  EXPECT_EQ(test::await(std::move(write)).statusCode, 200);
  EXPECT_EQ(test::await(std::move(read)).statusCode, 200);
  EXPECT_EQ(refreshes(), 1);
  EXPECT_TRUE(sentWith(oldToken).isEmpty()) << "nothing met the token about to expire";
  EXPECT_EQ(sentWith(freshToken).size(), 2);

  // A token with more than a minute left goes out as it is.
  clock.advance(2h - 61s);
  // The new token was good for 2 h, so 61 s remain, just over the limit, and the number of
  // refreshes stays at one.
  EXPECT_EQ(test::await(client.post(kApps, Json::object())).statusCode, 200);
  EXPECT_EQ(refreshes(), 1);
}

// The renewal made before a call goes out, by how the backend answers it: renewed, the call carries
// the new token; refused for good, the session ends there and the call is refused unsent, as
// every call after it; not answered, the call goes out with the token it had.
TEST_F(JwtInterceptorTest, aRenewalAheadOfExpiryEndsTheSessionOnlyWhenTheBackendRefusesIt) {
  const QString kNoteWrite = QStringLiteral("/api/v1/desktop/portfolio/keywords/tk-1/");
  // Which token the write is expected to carry. With none, it must not be sent at all.
  enum class Sent { refreshed, relogged, old, none };
  struct Case {
    const char* name;
    FakeAnswer refresh;
    std::optional<FakeAnswer> relogin;
    Duration waitForRefresh;  // how long the client waits for the refresh answer
    Sent sent;
  };
  const QString relogged = tokenValidFor(3h);
  // In the timed-out case the answer is due after 2 min but the clock stops at 61 s, so the client
  // has given up while it is still out. That and the 503 say nothing about the session, so the old
  // token is used for its last seconds.
  const Case cases[] = {
      {"refreshed", FakeAnswer::json({{"access", str(freshToken)}, {"refresh", "ref-2"}}), std::nullopt, {},
       Sent::refreshed},
      {"refresh refused, signed in again", FakeAnswer::empty(401),
       FakeAnswer::json(test::sessionAnswer(relogged, "ref-r")), {}, Sent::relogged},
      {"refresh and sign-in refused", FakeAnswer::empty(401), FakeAnswer::empty(401), {}, Sent::none},
      {"refresh timed out", FakeAnswer::json({{"access", str(freshToken)}}).after(2min), std::nullopt, 61s, Sent::old},
      {"refresh answered 503", FakeAnswer::json({{"detail", "mantenimiento"}}, 503), std::nullopt, {}, Sent::old},
  };
  backend.on("PATCH", kNoteWrite, FakeAnswer::json({{"ok", true}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, because the clock moves on by 2 min or more every time. Over all
    // five that is about 11 min, which leaves the 2 h and 3 h tokens well clear of the limit.
    oldToken = tokenValidFor(45s);
    signInWithPassword(oldToken);
    backend.on("POST", authPath("token/refresh/"), c.refresh);
    // A case that expects no new sign-in gets a 500 here, so an unforeseen one could not supply a
    // token unnoticed.
    backend.on("POST", authPath("relogin/"), c.relogin.value_or(FakeAnswer::empty(500)));
    // The backend keeps its requests across the cases, so the counts are compared with those at
    // the start of the case.
    const qsizetype refreshesBefore = refreshes();
    const qsizetype writesBefore = backend.requestsTo("PATCH", kNoteWrite).size();
    expirations = 0;

    auto write = client.patch(kNoteWrite, Json{{"note", "nota"}});
    if (c.waitForRefresh > Duration::zero()) {
      // The refresh has to be out before time moves, or its time-out would not have begun.
      ASSERT_TRUE(test::pumpUntil([&] { return refreshes() == refreshesBefore + 1; }));
      clock.advance(c.waitForRefresh);
    }
    if (c.sent == Sent::none) {
      const HttpFailure refused = failureOf(std::move(write));
      ASSERT_TRUE(refused.response());
      EXPECT_EQ(refused.response()->statusCode, 401);
      EXPECT_EQ(errorMessageOf(refused), kSessionInvalid);
      EXPECT_EQ(backend.requestsTo("PATCH", kNoteWrite).size(), writesBefore) << "refused unsent";
      EXPECT_EQ(expirations, 1);
      EXPECT_TRUE(expiration->isExpired());
      // Every later call is refused the same way until someone signs in.
      EXPECT_EQ(failureOf(client.get(kKeywords)).response()->statusCode, 401);
      EXPECT_EQ(expirations, 1);
      // Stands for a new sign-in. Without it the expired state would refuse the next case's calls
      // unsent.
      expiration->notifyRenewed(AuthSessionBo{});
    } else {
      EXPECT_EQ(test::await(std::move(write)).statusCode, 200);
      const QString expected = c.sent == Sent::refreshed ? freshToken : c.sent == Sent::relogged ? relogged : oldToken;
      EXPECT_EQ(bearerOf(backend.requestsTo("PATCH", kNoteWrite).last()), "Bearer " + expected);
      EXPECT_EQ(expirations, 0);
      EXPECT_FALSE(expiration->isExpired());
    }
    // One refresh per case. Where the session ended, this also shows that the extra read was
    // refused without trying to renew again.
    EXPECT_EQ(refreshes(), refreshesBefore + 1);
    EXPECT_EQ(sentBare(), 0);
    clock.advance(2min);  // the refresh answer the client gave up on
  }
}

TEST_F(JwtInterceptorTest, fiveCallsMeetingADeadSessionTogetherEndItOnceAndNoneIsSent) {
  oldToken = tokenValidFor(45s);
  signInWithPassword(oldToken);
  // The delay gives all five calls time to gather behind the same renewal.
  backend.on("POST", authPath("token/refresh/"), FakeAnswer::empty(401).after(1s));
  backend.on("POST", authPath("relogin/"), FakeAnswer::empty(401));
  // Both paths would answer 200, so a call let through would show up as a success.
  backend.on("GET", kJwtInterceptorPortfolio, FakeAnswer::json({{"ok", true}}));
  backend.on("POST", kApps, FakeAnswer::json({{"ok", true}}));

  std::vector<Task<HttpResponse>> calls;
  for (int i = 0; i < 4; ++i) calls.push_back(client.get(kJwtInterceptorPortfolio));
  calls.push_back(client.post(kApps, Json::object()));
  ASSERT_TRUE(test::pumpUntil([&] { return refreshes() == 1; }));
  clock.advance(1s);

  for (auto& call : calls) {
    const HttpFailure refused = failureOf(std::move(call));
    ASSERT_TRUE(refused.response());
    EXPECT_EQ(refused.response()->statusCode, 401);
    EXPECT_EQ(errorMessageOf(refused), kSessionInvalid);
  }
  EXPECT_EQ(refreshes(), 1);
  // The silent sign-in after the refused refresh is shared as well, not tried once for each
  // waiting call.
  EXPECT_EQ(sent("POST", "relogin/"), 1);
  EXPECT_EQ(expirations, 1);
  EXPECT_TRUE(backend.requestsTo("GET", kJwtInterceptorPortfolio).isEmpty());
  EXPECT_TRUE(backend.requestsTo("POST", kApps).isEmpty());
  EXPECT_EQ(sentBare(), 0);
}

// A session whose tokens are gone without anyone being told (its renewal was refused elsewhere)
// sends nothing bare: a call that needs it ends the session; telemetry, which needs none, goes
// out as it is.
TEST_F(JwtInterceptorTest, aCallFindingNoTokenOfAHeldSessionEndsItInsteadOfGoingOutBare) {
  struct Case {
    const char* name;
    QVariantMap extra;
    bool expires;
  };
  // The order matters: the second case sends a call without a token on purpose, and the first one
  // checks that no such call has been sent in the whole test.
  const Case cases[] = {
      {"a data call", {}, true},
      {"a call that needs no session", {{kSessionOptionalKey, true}}, false},
  };
  backend.on("GET", kKeywords, FakeAnswer::json({{"ok", true}}));
  backend.on("POST", authPath("token/refresh/"), FakeAnswer::empty(401));
  backend.on("POST", authPath("relogin/"), FakeAnswer::empty(401));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signInWithPassword(oldToken);
    // The refused renewal drops the tokens but not the session. The three assertions pin down that
    // state, no token yet a session still held, before the call under test is made.
    ASSERT_TRUE(test::await(service->renewSession()).isFailure());
    ASSERT_EQ(test::await(service->readAccessToken()), std::nullopt);
    ASSERT_TRUE(service->holdsSession());
    // Reset after the preparation, so that just the announcements caused by the call are counted.
    expirations = 0;
    const qsizetype sentBefore = backend.requestsTo("GET", kKeywords).size();

    auto call = client.send({.path = kKeywords, .extra = c.extra});
    if (c.expires) {
      EXPECT_EQ(failureOf(std::move(call)).response()->statusCode, 401);
      EXPECT_EQ(backend.requestsTo("GET", kKeywords).size(), sentBefore);
      EXPECT_EQ(sentBare(), 0);
      // Lifts the expired state so that the second case starts with calls allowed.
      expiration->notifyRenewed(AuthSessionBo{});
    } else {
      EXPECT_EQ(test::await(std::move(call)).statusCode, 200);
      EXPECT_FALSE(backend.requestsTo("GET", kKeywords).last().headers.contains("Authorization"));
    }
    EXPECT_EQ(expirations, c.expires ? 1 : 0);
  }
}

TEST_F(JwtInterceptorTest, aWriteRefusedBeforeARenewalReachesItsCallerMarkedAndIsNotRepeatedHere) {
  signIn();
  refuseOldToken("POST", kApps);
  const HttpFailure refused = failureOf(client.post(kApps, Json::object()));
  const AppError error = AppErrorMapper::fromObject(std::make_exception_ptr(refused));
  EXPECT_EQ(error.code(), AppErrorCode::authentication);
  // The mark survives the mapping to an AppError, which is how the write's owner can tell this 401
  // from one where sending again would not help.
  EXPECT_TRUE(wasRefusedBeforeRenewal(error));
  ASSERT_TRUE(refused.response());
  EXPECT_EQ(refused.response()->statusCode, 401);
  // The renewal is made even though the write is not repeated. That is what lets the owner's
  // second attempt through.
  EXPECT_EQ(refreshes(), 1);
  EXPECT_EQ(backend.requestsTo("POST", kApps).size(), 1);
  // Its owner sends it again as a new call, which the renewed session lets through.
  EXPECT_EQ(test::await(client.post(kApps, Json::object())).statusCode, 200);
  EXPECT_FALSE(expiration->isExpired());
}

TEST_F(JwtInterceptorTest, a401AfterAnotherCallRenewedIsReplayedWithoutASecondRenewal) {
  signIn();
  refuseOldToken("GET", kJwtInterceptorPortfolio);
  // Refused 5 s after it is received, long enough for another call to renew the token in between.
  refuseOldToken("GET", kKeywords, 5s);

  auto slow = client.get(kKeywords);  // goes out with the old token, answered later
  ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == 1; }));
  ASSERT_TRUE(answersAwaited(1));
  // This read meets its own 401, renews the token and is replayed, all while the slow call is
  // still waiting for its answer.
  EXPECT_EQ(test::await(client.get(kJwtInterceptorPortfolio)).statusCode, 200);  // renews
  // The slow call's 401 arrives now and concerns a token that has already been replaced, so a
  // replay with the current one is enough.
  clock.advance(5s);
  EXPECT_EQ(test::await(std::move(slow)).statusCode, 200);

  EXPECT_EQ(refreshes(), 1);
  // The replays of the two reads. Neither first attempt carried the new token.
  EXPECT_EQ(sentWith(freshToken).size(), 2);
}

TEST_F(JwtInterceptorTest, aReplayRefusedWithTheFreshTokenExpiresTheSessionUntilTheNextSignIn) {
  signIn();
  backend.on("GET", kJwtInterceptorPortfolio, FakeAnswer::empty(401));  // refuses any token
  // Answered after 30 s, so that two calls are still out when the session ends.
  backend.on("GET", kKeywords, FakeAnswer::json({{"ok", true}}).after(30s));

  auto inFlight = client.get(kKeywords);
  CancelToken own;
  // With a cancel token of its own, this call is not tied to the shared handle that is cancelled
  // when the session expires.
  auto ownHandle = client.send({.path = kKeywords, .cancelToken = own});
  ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == 2; }));
  ASSERT_TRUE(answersAwaited(2));

  const HttpFailure refused = failureOf(client.get(kJwtInterceptorPortfolio));
  EXPECT_EQ(refused.response()->statusCode, 401);
  EXPECT_EQ(errorMessageOf(refused), kSessionInvalid);
  EXPECT_EQ(expirations, 1);
  EXPECT_TRUE(expiration->isExpired());
  // The read was refused with the old token, renewed and refused again. A second renewal here
  // could go round without end, so the session is given up instead.
  EXPECT_EQ(refreshes(), 1) << "a refused replay is never renewed again";

  const HttpFailure cancelled = failureOf(std::move(inFlight));
  EXPECT_EQ(cancelled.kind(), HttpFailureKind::cancel);
  // The mapper turns this reason into the message about the session, so the user does not see a
  // plain cancellation.
  EXPECT_EQ(cancelled.reason(), QStringLiteral("authentication_required"));
  EXPECT_EQ(errorMessageOf(cancelled), kSessionInvalid);

  const qsizetype sentBefore = backend.requests().size();
  const HttpFailure unsent = failureOf(client.get(kKeywords));
  EXPECT_EQ(unsent.response()->statusCode, 401);
  EXPECT_EQ(errorMessageOf(unsent), kSessionInvalid);
  EXPECT_EQ(backend.requests().size(), sentBefore);

  // Lets the answer to the call with its own handle arrive, well after the session has ended.
  clock.advance(30s);
  EXPECT_EQ(test::await(std::move(ownHandle)).statusCode, 200) << "a call with its own handle is left alone";

  // Signing in again opens the way, and new calls get a new shared handle.
  expiration->notifyRenewed(AuthSessionBo{.accessToken = freshToken, .refreshToken = "ref-2"});
  // Had it been given the handle cancelled at the expiry, this call would fail at once instead of
  // reaching the backend.
  auto later = client.get(kKeywords);
  ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == sentBefore + 1; }));
  ASSERT_TRUE(answersAwaited(1));
  clock.advance(30s);
  EXPECT_EQ(test::await(std::move(later)).statusCode, 200);
}

TEST_F(JwtInterceptorTest, aFailedRenewalReachesTheCallersAndExpiresOnlyARefusedSession) {
  struct Case {
    const char* name;
    FakeAnswer refresh;
    AppErrorCode code;
    bool expired;
  };
  // A dropped connection says nothing about the session, so the caller gets the offline error and
  // the session stays. A refusal with no remembered login to fall back on ends it.
  const Case cases[] = {
      {"offline", FakeAnswer::dropConnection(), AppErrorCode::offline, false},
      {"refused, nothing to sign in with", FakeAnswer::json({{"detail", "invalid"}}, 401), AppErrorCode::authentication,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded again for each case, so the refused one does not depend on what the failed renewal
    // before it left behind.
    seedSession(oldToken, "ref-1");
    backend.on("POST", authPath("token/refresh/"), c.refresh);
    refuseOldToken("GET", kJwtInterceptorPortfolio);
    expirations = 0;

    const HttpFailure failure = failureOf(client.get(kJwtInterceptorPortfolio));
    EXPECT_EQ(AppErrorMapper::fromObject(std::make_exception_ptr(failure)).code(), c.code);
    EXPECT_EQ(expiration->isExpired(), c.expired);
    EXPECT_EQ(expirations, c.expired ? 1 : 0);
    expiration->notifyRenewed(AuthSessionBo{});
  }
}

TEST_F(JwtInterceptorTest, aCallPinnedToAnotherSessionGenerationIsRefusedUnsent) {
  signIn();
  backend.on("GET", kKeywords, FakeAnswer::json({{"ok", true}}));
  const auto current = static_cast<int>(service->sessionGeneration());
  // One generation below and one above: any difference is refused, not just an older session.
  for (const int pinned : {current - 1, current + 1}) {
    const HttpFailure failure =
        failureOf(client.send({.path = kKeywords, .extra = {{kExpectedSessionGenerationKey, pinned}}}));
    EXPECT_EQ(errorMessageOf(failure), kSessionChanged);
    EXPECT_EQ(AppErrorMapper::fromObject(std::make_exception_ptr(failure)).code(), AppErrorCode::conflict);
  }
  EXPECT_TRUE(backend.requests().isEmpty());

  // The same call pinned to the current generation goes out with the token as usual.
  test::await(client.send({.path = kKeywords, .extra = {{kExpectedSessionGenerationKey, current}}}));
  ASSERT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(bearerOf(backend.requests()[0]), "Bearer " + oldToken);
}

TEST_F(JwtInterceptorTest, aSignOutDuringARenewalEndsEveryWaitingCallWithSessionChanged) {
  seedSession(oldToken, "ref-1");
  backend.on("POST", authPath("token/refresh/"),
             FakeAnswer::json({{"access", str(freshToken)}, {"refresh", "ref-2"}}).after(5s));
  backend.on("POST", authPath("logout/"), FakeAnswer::empty(204));
  refuseOldToken("GET", kJwtInterceptorPortfolio, 1s);

  std::vector<Task<HttpResponse>> calls;
  for (int i = 0; i < 3; ++i) calls.push_back(client.get(kJwtInterceptorPortfolio));
  ASSERT_TRUE(test::pumpUntil([&] { return backend.requestsTo("GET", kJwtInterceptorPortfolio).size() == 3; }));
  ASSERT_TRUE(answersAwaited(3));
  clock.advance(1s);
  ASSERT_TRUE(test::pumpUntil([&] { return refreshes() == 1; }));
  ASSERT_TRUE(answersAwaited(1));  // only the renewal is out
  calls.push_back(client.get(kJwtInterceptorPortfolio));  // prepared while the renewal runs: waits for it
  EXPECT_TRUE(test::await(service->logout(service->beginOperation())).isSuccess());
  // The renewed tokens arrive after the sign-out. They belong to a session that is gone and must
  // not be used for a replay.
  clock.advance(5s);

  // The user signed out, so the calls end with the changed-session message and no expiry is
  // announced.
  for (auto& call : calls) EXPECT_EQ(errorMessageOf(failureOf(std::move(call))), kSessionChanged);
  EXPECT_TRUE(sentWith(freshToken).isEmpty());
  EXPECT_EQ(backend.requestsTo("GET", kJwtInterceptorPortfolio).size(), 3) << "none replayed, the waiting one never sent";
  EXPECT_FALSE(expiration->isExpired());
}

TEST_F(JwtInterceptorTest, aLockedKeychainRefusesTheCallUnsentWithTheKeychainError) {
  seedSession(oldToken, "ref-1");
  keychain->failEveryCall(QStringLiteral("access_denied"));

  const HttpFailure failure = failureOf(client.get(kJwtInterceptorPortfolio));
  const AppError error = AppErrorMapper::fromObject(std::make_exception_ptr(failure));
  // Not an authentication error: the tokens cannot be read but may still be good, so the user is
  // asked to unlock and try again, not to sign in.
  EXPECT_EQ(error.code(), AppErrorCode::serviceUnavailable);
  EXPECT_EQ(error.message(),
            QStringLiteral("No podemos acceder al almacén seguro. Desbloquea el sistema y vuelve a intentarlo."));
  EXPECT_TRUE(error.retryable());
  // Checked first, because the next lines read through both of them.
  ASSERT_TRUE(error.diagnostics() && error.diagnostics()->context);
  EXPECT_EQ(error.diagnostics()->context->phase, DiagnosticPhase::secureStorage);
  EXPECT_EQ(error.diagnostics()->context->action, DiagnosticAction::renewSession);
  EXPECT_TRUE(backend.requests().isEmpty());
}

// The token goes only to the backend's origin, and only our own token is ever renewed.
TEST_F(JwtInterceptorTest, callsThatCarryNoTokenOfOursPassTheir401OnUntouched) {
  // A second server has its own port, which makes it another origin for the interceptor.
  test::FakeBackend elsewhere{clock};
  elsewhere.on("GET", "/feed.json", FakeAnswer::empty(401));
  backend.on("GET", kJwtInterceptorPortfolio, FakeAnswer::empty(401));
  // A refresh would succeed here, so a count of zero at the end means that none was tried.
  backend.on("POST", authPath("token/refresh/"), FakeAnswer::json({{"access", str(freshToken)}}));

  seedSession(oldToken, "ref-1");
  const qsizetype keychainCalls = keychain->calls().size();
  const HttpFailure foreign = failureOf(client.get(elsewhere.baseUrl() + "/feed.json"));
  EXPECT_EQ(foreign.response()->statusCode, 401);
  EXPECT_FALSE(elsewhere.requests()[0].headers.contains("Authorization"));
  // Without the shared handle, the end of our session does not cancel a call that has nothing to
  // do with it.
  EXPECT_FALSE(foreign.request().cancelToken) << "nor the shared handle";
  EXPECT_EQ(keychain->calls().size(), keychainCalls) << "a token that is not sent is not read either";

  backend.on("POST", authPath("logout/"), FakeAnswer::empty(204));
  // From here on there is no session. A call to our own backend goes out without a token, and its
  // 401 is simply passed on.
  test::await(service->logout(service->beginOperation()));
  const HttpFailure signedOut = failureOf(client.get(kJwtInterceptorPortfolio));
  EXPECT_EQ(signedOut.response()->statusCode, 401);
  EXPECT_FALSE(backend.requestsTo("GET", kJwtInterceptorPortfolio)[0].headers.contains("Authorization"));

  EXPECT_EQ(refreshes(), 0);
  EXPECT_FALSE(expiration->isExpired());
}

// The backend redirects the call to another server, which refuses it: that says nothing about
// our token, so the session is neither renewed nor expired.
TEST_F(JwtInterceptorTest, a401FromWhereARedirectLedElsewhereIsTheCallersNotTheSessions) {
  signIn();
  test::FakeBackend elsewhere{clock};
  const QString foreign = elsewhere.baseUrl() + "/media/lesson.pdf";
  elsewhere.on("GET", "/media/lesson.pdf", FakeAnswer::empty(401));
  backend.on("GET", kJwtInterceptorPortfolio, FakeAnswer::empty(302).withHeader("Location", foreign));

  const HttpFailure refused = failureOf(client.get(kJwtInterceptorPortfolio));
  ASSERT_TRUE(refused.response());
  EXPECT_EQ(refused.response()->statusCode, 401);
  // The address is that of the server which answered, not the one the call was made to.
  EXPECT_EQ(refused.response()->url, QUrl(foreign));
  EXPECT_EQ(AppErrorMapper::fromObject(std::make_exception_ptr(refused)).code(), AppErrorCode::authentication);

  EXPECT_EQ(backend.requestsTo("GET", kJwtInterceptorPortfolio).size(), 1) << "not replayed";
  ASSERT_EQ(elsewhere.requests().size(), 1);
  // The token is not carried along to the redirect's target.
  EXPECT_FALSE(elsewhere.requests()[0].headers.contains("Authorization"));
  EXPECT_EQ(refreshes(), 0);
  EXPECT_EQ(expirations, 0);
  EXPECT_FALSE(expiration->isExpired());
  backend.on("GET", kKeywords, FakeAnswer::json({{"ok", true}}));
  // A further call still carries the old token, which shows that the foreign 401 left the session
  // as it was.
  test::await(client.get(kKeywords));
  EXPECT_EQ(bearerOf(backend.requestsTo("GET", kKeywords)[0]), "Bearer " + oldToken) << "the session goes on";
}

TEST_F(JwtInterceptorTest, afterARestoreThatFoundNothingRequestsDoNotAskTheKeychain) {
  backend.on("GET", kJwtInterceptorPortfolio, FakeAnswer::json({{"ok", true}}));
  ASSERT_TRUE(test::await(service->restoreSession()).isSuccess());
  // Counts the reads of the access token alone, so other use of the keychain does not disturb the
  // comparison.
  const auto tokenReads = [this] {
    return std::count_if(keychain->calls().begin(), keychain->calls().end(), [](const auto& call) {
      return call.operation == test::FakeSecureStoragePlugin::Operation::read && call.account == test::kAccessItem;
    });
  };
  const auto readsAfterRestore = tokenReads();

  for (int i = 0; i < 10; ++i) EXPECT_EQ(test::await(client.get(kJwtInterceptorPortfolio)).statusCode, 200);
  // At most one read for all ten calls together: that there is no token is remembered, not looked
  // up again each time.
  EXPECT_LE(tokenReads() - readsAfterRestore, 1);
  for (const FakeRequest& request : backend.requestsTo("GET", kJwtInterceptorPortfolio)) {
    EXPECT_FALSE(request.headers.contains("Authorization"));
  }
}

TEST(JwtInterceptorOrigin, onlyTheBaseUrlsSchemeHostAndPortCount) {
  struct Case {
    const char* base;
    const char* path;
    bool backend;
  };
  // The second path matches because host names ignore case and 443 is the default port of https.
  // The next three differ in scheme, port and host. With an empty base address nothing counts as
  // the backend, so no token would be sent.
  const Case cases[] = {
      {"https://api.quorvanta.com", "/api/v1/desktop/x/", true},
      {"https://api.quorvanta.com", "https://API.quorvanta.com:443/other/", true},
      {"https://api.quorvanta.com", "http://api.quorvanta.com/x/", false},
      {"https://api.quorvanta.com", "https://api.quorvanta.com:8443/x/", false},
      {"https://api.quorvanta.com", "https://cdn.quorvanta.com/x/", false},
      {"", "https://api.quorvanta.com/x/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JwtInterceptor::goesToBackend(HttpRequest{.path = c.path, .baseUrl = c.base}), c.backend)
        << c.base << " " << c.path;
  }
}

}  // namespace
}  // namespace qv
