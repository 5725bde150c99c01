// The authentication service against a scripted backend and an in-memory keychain: single-flight
// renewal, session generations guarding overlapping work, silent re-login, offline restore, the
// sign-in paths and what sign-out keeps or ends.
#include "auth_service_fixture.h"

#include "services/auth/authentication_errors.h"
#include "services/auth/jwt_payload.h"

#include <QTcpServer>

#include <functional>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::authPath;
using test::FakeAnswer;
using test::kAccessItem;
using test::kExternalItem;
using test::kRefreshItem;
using test::kRememberedItem;
using test::kTrustedItem;
using test::str;

// These texts are shown to the user and compared literally, so a change of wording in the service
// has to be made here too.
const QString kSessionChanged = QStringLiteral("La sesión ha cambiado. Vuelve a intentar la operación.");
const QString kSessionExpired = QStringLiteral("Tu sesión ha caducado. Inicia sesión de nuevo.");
const QString kOffline = QStringLiteral("No hemos podido conectar con Quorvanta. Inténtalo de nuevo.");

// Gives the context by reference, valid as long as `error` lives, or a static fallback when there
// is none. The fallback's action, `asyncRuntime`, is one that no test here expects, so a missing
// context shows up as a failed comparison and not as a crash.
const DiagnosticContext& contextOf(const AppError& error) {
  static const DiagnosticContext none{.area = DiagnosticArea::runtime, .action = DiagnosticAction::asyncRuntime};
  return error.diagnostics() && error.diagnostics()->context ? *error.diagnostics()->context : none;
}

class AuthenticationServiceTest : public test::AuthServiceFixture {
 protected:
  // Signs in with a password (no second factor) so the tokens are in memory.
  AuthSessionBo signIn(const QString& access, const QString& refresh = "ref-1") {
    // The login answer serves one call, while the profile answer set by `answerProfile` stays for
    // later checks. A test that needs another profile answer has to script it after this call.
    backend.once("POST", authPath("login/"), FakeAnswer::json(test::sessionAnswer(access, refresh)));
    answerProfile();
    const Result<AuthResultBo> result = test::await(service->login(service->beginOperation(), "ana@example.com", "pw"));
    // An EXPECT because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(result.isSuccess());
    return *result.value().session();
  }
};

TEST_F(AuthenticationServiceTest, twoConcurrentRenewalsSendOneRefreshAndShareItsSession) {
  // Expired a minute ago and present in storage but not in memory, so the renewal has to read the
  // refresh token from the keychain first.
  seedSession(tokenValidFor(-60s), "ref-1");
  const QString fresh = tokenValidFor(1h);
  backend.on("POST", authPath("token/refresh/"), FakeAnswer::json({{"access", str(fresh)}, {"refresh", "ref-2"}}));
  // Differs from the stored address in case and blanks. The renewal must still take it as the same
  // user, and keep the server's spelling in the profile.
  answerProfile(" Ana@Example.com ");

  // Both calls are made before either is awaited, so the second finds the first still running and
  // joins it. Awaiting in between would end the first, and the second would send a refresh of its
  // own.
  auto first = service->renewSession();
  auto second = service->renewSession();
  const Result<AuthSessionBo> a = test::await(std::move(first));
  const Result<AuthSessionBo> b = test::await(std::move(second));

  ASSERT_TRUE(a.isSuccess());
  ASSERT_TRUE(b.isSuccess());
  EXPECT_EQ(a.value(), b.value());
  EXPECT_EQ(a.value().accessToken, fresh);
  EXPECT_EQ(a.value().refreshToken, QStringLiteral("ref-2"));
  EXPECT_EQ(a.value().profile.email, QStringLiteral(" Ana@Example.com "));
  EXPECT_FALSE(a.value().offline);
  // The count proves the sharing: two equal results alone could also come from two requests with
  // the same scripted answer.
  ASSERT_EQ(sent("POST", "token/refresh/"), 1);
  EXPECT_EQ(lastSent("POST", "token/refresh/").json(), Json({{"refresh", "ref-1"}}));
  // The profile is fetched with the renewed token, not with the expired one from storage.
  EXPECT_EQ(lastSent("GET", "session/me/").headers.value("Authorization"), "Bearer " + fresh);
  EXPECT_EQ(keychain->items.value(kAccessItem), fresh);
  EXPECT_EQ(keychain->items.value(kRefreshItem), QStringLiteral("ref-2"));

  // A renewal after the shared one ended is a new one; an answer without "refresh" keeps the old.
  backend.on("POST", authPath("token/refresh/"), FakeAnswer::json({{"access", str(tokenValidFor(2h))}}));
  const Result<AuthSessionBo> later = test::await(service->renewSession());
  ASSERT_TRUE(later.isSuccess());
  EXPECT_EQ(later.value().refreshToken, QStringLiteral("ref-2"));
  EXPECT_EQ(sent("POST", "token/refresh/"), 2);
}

// The renewal is held open by an answer that comes one virtual second later, and the sign-out runs
// in that gap. The late answer then belongs to a session generation that is over, and its tokens
// must be thrown away.
TEST_F(AuthenticationServiceTest, aLogoutDuringARefreshEndsTheRefreshWithSessionChangedAndStoresNothing) {
  seedSession(tokenValidFor(-60s), "ref-1", "dev-1");
  backend.on("POST", authPath("token/refresh/"),
             FakeAnswer::json({{"access", str(tokenValidFor(1h))}, {"refresh", "ref-2"}}).after(1s));
  backend.on("POST", authPath("logout/"), FakeAnswer::empty(204));
  answerProfile();

  auto renewal = service->renewSession();
  // Both waits must pass before the clock moves: the backend has the request and the client is
  // waiting for the answer. Advancing earlier could let the second go by before the delayed answer
  // was scheduled.
  ASSERT_TRUE(test::pumpUntil([&] { return sent("POST", "token/refresh/") == 1; }));
  ASSERT_TRUE(answersAwaited(1));
  const Generation::Ticket before = service->sessionGeneration();
  auto logout = service->logout(service->beginOperation());
  // Checked before the sign-out is awaited: the generation moves at once, so work already under
  // way can tell that its session has ended.
  EXPECT_EQ(service->sessionGeneration(), before + 1);
  // The sign-out finishes while the refresh is still unanswered, so it does not wait for the
  // renewal.
  EXPECT_TRUE(test::await(std::move(logout)).isSuccess());
  // Releases the refresh answer, now that the sign-out is done.
  clock.advance(1s);
  const Result<AuthSessionBo> renewed = test::await(std::move(renewal));

  ASSERT_TRUE(renewed.isFailure());
  // A conflict that can be retried, not an authentication error: the refresh token was not
  // refused, the session changed under the call.
  EXPECT_EQ(renewed.error().code(), AppErrorCode::conflict);
  EXPECT_EQ(renewed.error().message(), kSessionChanged);
  EXPECT_TRUE(renewed.error().retryable());
  // Nothing of the session was in memory: the server is told with the tokens the keychain held.
  ASSERT_TRUE(test::pumpUntil([&] { return sent("POST", "logout/") == 1 && keychain->items.isEmpty(); }))
      << keychain->items.keys().join(", ").toStdString();
  EXPECT_EQ(lastSent("POST", "logout/").json(), Json({{"refresh", "ref-1"}, {"trusted_device_token", "dev-1"}}));
  // The renewal stops before the profile check, so the discarded token is never used.
  EXPECT_EQ(sent("GET", "session/me/"), 0);
  EXPECT_EQ(test::await(service->readAccessToken()), std::nullopt);
}

// A refused refresh token is not the end yet: the remembered credentials and the trusted device
// sign in again silently. When that is impossible or refused the session expires and its tokens
// are cleared, but the trusted device survives for the next sign-in.
TEST_F(AuthenticationServiceTest, aRefusedRefreshSignsInAgainWithTheRememberedLogin) {
  // `renewed` and `cleared` are separate because a renewal can fail without clearing anything.
  // `reloginAnswer` is empty when no re-login may be sent.
  struct Case {
    const char* name;
    bool trustedDevice;
    std::optional<FakeAnswer> reloginAnswer;
    qsizetype relogins;
    bool renewed;
    bool cleared;
  };
  const QString relogged = tokenValidFor(1h);
  // The last row is the exception to "failed means cleared": asking for a second factor does not
  // refuse the credentials, so the caller gets "session expired" but the tokens and the remembered
  // login stay in the keychain.
  const Case cases[] = {
      {"relogin refused", true, FakeAnswer::empty(401), 1, false, true},
      {"relogin accepted", true, FakeAnswer::json(test::sessionAnswer(relogged, "ref-r", "ana@example.com", "dev-1")), 1,
       true, false},
      {"no trusted device", false, std::nullopt, 0, false, true},
      // Nobody can answer a second factor during a silent re-login.
      {"relogin asks for a second factor", true, FakeAnswer::json(test::challengeAnswer("ch")), 1, false, false},
  };
  backend.on("POST", authPath("token/refresh/"), FakeAnswer::empty(401));
  answerProfile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty keychain, since the one before may have left a trusted device
    // or tokens.
    keychain->items.clear();
    seedSession(tokenValidFor(-60s), "ref-1", c.trustedDevice ? "dev-1" : "");
    // Written straight to storage, as if an earlier run had signed in with a password. The silent
    // re-login needs both this and the trusted device.
    test::await(storage->saveRememberedLogin({"ana@example.com", "pw"}));
    if (c.reloginAnswer) backend.once("POST", authPath("relogin/"), *c.reloginAnswer);
    const qsizetype reloginsBefore = sent("POST", "relogin/");
    // A new service has no session in memory and must work from storage, as after a restart.
    // Reusing one would let the session of one case reach the next.
    auto fresh = std::make_shared<DjangoAuthenticationService>(apiAt(backend.baseUrl()), storage, clock);

    const Result<AuthSessionBo> result = test::await(fresh->renewSession());

    EXPECT_EQ(sent("POST", "relogin/") - reloginsBefore, c.relogins);
    // Without a re-login in this case, the last recorded one belongs to an earlier case and says
    // nothing.
    if (c.relogins > 0) {
      EXPECT_EQ(lastSent("POST", "relogin/").json(),
                Json({{"email", "ana@example.com"}, {"password", "pw"}, {"trusted_device_token", "dev-1"}}));
    }
    // After an accepted re-login the item holds the new token; after a second-factor request it
    // still holds the expired one. In both cases it exists.
    EXPECT_EQ(keychain->items.contains(kAccessItem), !c.cleared);
    EXPECT_EQ(keychain->items.contains(kRememberedItem), !c.cleared);
    // Whether the trusted device is there depends on the setup alone: no outcome removes it.
    EXPECT_EQ(keychain->items.contains(kTrustedItem), c.trustedDevice);
    if (c.renewed) {
      ASSERT_TRUE(result.isSuccess());
      EXPECT_EQ(result.value().accessToken, relogged);
      EXPECT_EQ(keychain->items.value(kAccessItem), relogged);
      EXPECT_EQ(test::await(fresh->readAccessToken()), relogged);
      continue;
    }
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.error().code(), AppErrorCode::authentication);
    EXPECT_EQ(result.error().message(), kSessionExpired);
    // The error names the re-login as the failing step, also in the case where no trusted device
    // was stored and no re-login was sent.
    EXPECT_EQ(contextOf(result.error()).action, DiagnosticAction::reloginFromSecureStorage);
    // Left unchecked for the second-factor case, where the old token is still stored.
    if (c.cleared) {
      EXPECT_EQ(test::await(fresh->readAccessToken()), std::nullopt);
    }
  }
}

// An access token is renewed 30 s before it runs out, so a call made with it still arrives valid.
TEST_F(AuthenticationServiceTest, restoreRenewsATokenWithThirtySecondsLeftAndHydratesOneWithThirtyOne) {
  backend.on("POST", authPath("token/refresh/"), FakeAnswer::json({{"access", str(tokenValidFor(1h))}}));
  answerProfile();
  // The two sides of the limit: with exactly 30 s left the token is renewed, with 31 s it is used
  // as it is. The virtual clock stands still during the test, so one second is enough to tell them
  // apart.
  for (const auto& [validFor, renews] : {std::pair{30s, true}, std::pair{31s, false}}) {
    SCOPED_TRACE(validFor.count());
    const QString stored = tokenValidFor(validFor);
    seedSession(stored, "ref-1");
    const qsizetype refreshesBefore = sent("POST", "token/refresh/");
    // A service of its own for each token, so the restored session comes from storage and not from
    // the previous round.
    DjangoAuthenticationService fresh(apiAt(backend.baseUrl()), storage, clock);

    const Result<std::optional<AuthSessionBo>> restored = test::await(fresh.restoreSession());

    ASSERT_TRUE(restored.isSuccess());
    ASSERT_TRUE(restored.value().has_value());
    EXPECT_EQ(sent("POST", "token/refresh/") - refreshesBefore, renews ? 1 : 0);
    // The session carries the stored token exactly when nothing was renewed.
    EXPECT_EQ(restored.value()->accessToken == stored, !renews);
    EXPECT_EQ(restored.value()->profile.email, QStringLiteral("ana@example.com"));
    // Restoring continues a session and starts none, so a new service stays at generation 0, even
    // when it renewed the token.
    EXPECT_EQ(fresh.sessionGeneration(), 0u);
  }
}

TEST_F(AuthenticationServiceTest, restoreWithoutABackendKeepsAUsableStoredSessionOfflineAndFailsForAnExpiredOne) {
  // Finds a port where nobody answers: the system assigns a free one, its number is read while the
  // server still listens, and then the server is closed. A connection to it is refused, which
  // gives a network failure and not an HTTP status.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
  probe.close();

  const QString usable = tokenValidFor(1h);
  seedSession(usable, "ref-1", "dev-1");
  DjangoAuthenticationService offline(apiAt(nowhere), storage, clock);
  const Result<std::optional<AuthSessionBo>> restored = test::await(offline.restoreSession());
  ASSERT_TRUE(restored.isSuccess());
  ASSERT_TRUE(restored.value().has_value());
  EXPECT_TRUE(restored.value()->offline);
  // Compared whole: the fields not named here, such as the profile, must have their default
  // values, because no server could supply them.
  EXPECT_EQ(*restored.value(), (AuthSessionBo{.accessToken = usable, .refreshToken = "ref-1", .email = "ana@example.com",
                                              .trustedDeviceToken = "dev-1", .offline = true}));
  EXPECT_EQ(test::await(offline.readAccessToken()), usable);

  // One second past its expiry is enough: this token cannot be used offline, and renewing it needs
  // the network.
  seedSession(tokenValidFor(-1s), "ref-1", "dev-1");
  DjangoAuthenticationService expired(apiAt(nowhere), storage, clock);
  const Result<std::optional<AuthSessionBo>> failed = test::await(expired.restoreSession());
  // A failure and not "no session": an empty result would look like being signed out, although the
  // stored session may still be good.
  ASSERT_TRUE(failed.isFailure());
  EXPECT_EQ(failed.error().code(), AppErrorCode::offline);
  EXPECT_EQ(failed.error().message(), kOffline);
  // Nothing was cleared: the next start with a network can still renew.
  EXPECT_EQ(keychain->items.value(kRefreshItem), QStringLiteral("ref-1"));
}

TEST_F(AuthenticationServiceTest, restoreGivesNoneWhenNothingIsStoredOrTheStoredSessionIsRefused) {
  Result<std::optional<AuthSessionBo>> nothing = test::await(service->restoreSession());
  ASSERT_TRUE(nothing.isSuccess());
  EXPECT_FALSE(nothing.value().has_value());
  // With an empty keychain there is nothing to check, so the server is not asked.
  EXPECT_TRUE(backend.requests().isEmpty());

  // The profile refuses the token, the refresh and the re-login are refused too.
  seedSession(tokenValidFor(1h), "ref-1", "dev-1");
  // Without the remembered login the re-login would not be tried, and the last of the three
  // refusals would go untested.
  test::await(storage->saveRememberedLogin({"ana@example.com", "pw"}));
  // The token has an hour left by its own expiry, so it is the server's 401 that leads to the
  // refresh.
  backend.on("GET", authPath("session/me/"), FakeAnswer::empty(401));
  backend.on("POST", authPath("token/refresh/"), FakeAnswer::empty(401));
  backend.on("POST", authPath("relogin/"), FakeAnswer::empty(401));
  DjangoAuthenticationService fresh(apiAt(backend.baseUrl()), storage, clock);
  const Result<std::optional<AuthSessionBo>> refused = test::await(fresh.restoreSession());
  // A refusal by the server is an answer, so restoring succeeds with no session. `renewSession`
  // reports the same refusals as a failure with the "session expired" message.
  ASSERT_TRUE(refused.isSuccess());
  EXPECT_FALSE(refused.value().has_value());
  EXPECT_EQ(sent("POST", "relogin/"), 1);
  EXPECT_FALSE(keychain->items.contains(kAccessItem));
  EXPECT_TRUE(keychain->items.contains(kTrustedItem));
}

// The profile check decides what a password sign-in keeps: a match (ignoring case and blanks) is
// signed in, another identity or a refused token keeps nothing, and an unreachable backend keeps
// the session for an offline restore while still reporting the failure.
TEST_F(AuthenticationServiceTest, aPasswordSignInIsKeptOnlyWhenTheProfileMatchesOrCannotBeChecked) {
  // `failure` is nullopt for a successful sign-in. `stored` is separate from it because an
  // unreachable profile check fails the call and still keeps the session.
  struct Case {
    const char* name;
    FakeAnswer profile;
    std::optional<AppErrorCode> failure;
    bool stored;
  };
  const Case cases[] = {
      {"same e-mail up to case and blanks", FakeAnswer::json(test::profileAnswer("  ANA@example.COM ")), std::nullopt, true},
      {"another identity", FakeAnswer::json(test::profileAnswer("eve@example.com")), AppErrorCode::unknown, false},
      {"backend failing", FakeAnswer::empty(503), AppErrorCode::serviceUnavailable, true},
      {"token refused", FakeAnswer::empty(401), AppErrorCode::authentication, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Also removes the trusted device that the previous case stored, which a login would otherwise
    // send along.
    keychain->items.clear();
    const QString access = tokenValidFor(1h);
    backend.once("POST", authPath("login/"), FakeAnswer::json(test::sessionAnswer(access, "ref-1", "Ana@Example.com")));
    backend.once("GET", authPath("session/me/"), c.profile);
    const Generation::Ticket before = service->sessionGeneration();

    const Result<AuthResultBo> result = test::await(service->login(service->beginOperation(), " Ana@Example.com ", "pw"));

    // The generation advances by one whatever the outcome, so a failed sign-in also ends what was
    // running for the session before it.
    EXPECT_EQ(service->sessionGeneration(), before + 1);
    // The address goes out as typed, with its blanks and capitals. There is no trusted device in
    // the body because the keychain was emptied.
    EXPECT_EQ(lastSent("POST", "login/").json(), Json({{"email", " Ana@Example.com "}, {"password", "pw"}}));
    EXPECT_EQ(result.isSuccess(), !c.failure);
    if (c.failure) {
      EXPECT_EQ(result.error().code(), *c.failure);
      EXPECT_EQ(contextOf(result.error()).action, DiagnosticAction::login);
    } else {
      EXPECT_EQ(result.value().session()->profile.email, QStringLiteral("  ANA@example.COM "));
    }
    // A missing item reads as an empty string, which is what is expected when nothing was kept.
    EXPECT_EQ(keychain->items.value(kAccessItem), c.stored ? access : QString());
    // All cases run on one service, so the first case's session is in memory when the second
    // begins. Expecting nullopt there shows that a failed sign-in does not fall back to the
    // earlier session.
    EXPECT_EQ(test::await(service->readAccessToken()), c.stored ? std::optional(access) : std::nullopt);
    if (c.stored) {
      EXPECT_EQ(parseJson(keychain->items.value(kRememberedItem).toUtf8()),
                Json({{"email", "ana@example.com"}, {"password", "pw"}}));
    }
  }
}

// The typed credentials wait in memory under the challenge they belong to and reach the keychain
// when that challenge is verified. The test follows them from "ch-1" to "ch-2" and past two things
// that must not disturb them: a resend for another challenge and a wrong code.
TEST_F(AuthenticationServiceTest, aTwoFactorSignInRemembersTheLoginOnlyForItsOwnChallenge) {
  // The tokens are left over from an earlier run, and its trusted device goes out with the new
  // login.
  seedSession(tokenValidFor(-1h), "old-ref", "dev-1");
  backend.on("POST", authPath("login/"), FakeAnswer::json(test::challengeAnswer("ch-1")));
  const Result<AuthResultBo> challenged = test::await(service->login(service->beginOperation(), "Ana@Example.com", "pw"));
  ASSERT_TRUE(challenged.isSuccess());
  ASSERT_TRUE(challenged.value().challenge().has_value());
  EXPECT_EQ(challenged.value().challenge()->challengeToken, QStringLiteral("ch-1"));
  EXPECT_EQ(lastSent("POST", "login/").json(),
            Json({{"email", "Ana@Example.com"}, {"password", "pw"}, {"trusted_device_token", "dev-1"}}));
  // The password is not yet proven to be enough, so nothing is remembered at this point.
  EXPECT_FALSE(keychain->items.contains(kRememberedItem));
  // The previous run's tokens are not this user's session.
  EXPECT_EQ(test::await(service->readAccessToken()), std::nullopt);

  // A resend for a challenge that is no longer pending answers, but the pending one stays.
  backend.once("POST", authPath("login/resend/"), FakeAnswer::json(test::challengeAnswer("ch-x")));
  // The caller gets the new challenge "ch-x", but the waiting credentials stay with "ch-1". If
  // they had moved, the verification of "ch-2" below would remember nothing.
  const Result<AuthChallengeBo> resentOther = test::await(service->resendTwoFactor("ch-old"));
  ASSERT_TRUE(resentOther.isSuccess());
  EXPECT_EQ(resentOther.value().challengeToken, QStringLiteral("ch-x"));
  backend.once("POST", authPath("login/resend/"), FakeAnswer::json(test::challengeAnswer("ch-2")));
  // This one does name the pending challenge, so the credentials move on from "ch-1" to "ch-2".
  ASSERT_TRUE(test::await(service->resendTwoFactor("ch-1")).isSuccess());

  const QString access = tokenValidFor(1h);
  // The one-time 400 answers the first verification and the lasting answer serves the later ones,
  // including the repeat at the end.
  backend.once("POST", authPath("login/verify/"), FakeAnswer::json({{"detail", "wrong code"}}, 400));
  backend.on("POST", authPath("login/verify/"), FakeAnswer::json(test::sessionAnswer(access, "ref-1")));
  answerProfile();
  // A wrong code leaves the challenge, and the credentials that go with it, pending.
  EXPECT_TRUE(test::await(service->verifyTwoFactor(service->beginOperation(), "ch-2", "000000")).isFailure());
  const Result<AuthSessionBo> verified = test::await(service->verifyTwoFactor(service->beginOperation(), "ch-2", "123456"));
  ASSERT_TRUE(verified.isSuccess());
  EXPECT_EQ(lastSent("POST", "login/verify/").json(), Json({{"challenge_token", "ch-2"}, {"code", "123456"}}));
  // These are the credentials typed at the login, since `verifyTwoFactor` is given no address or
  // password itself.
  EXPECT_EQ(parseJson(keychain->items.value(kRememberedItem).toUtf8()),
            Json({{"email", "ana@example.com"}, {"password", "pw"}}));
  EXPECT_EQ(test::await(service->readAccessToken()), access);

  // Once verified, the challenge is gone: verifying it again remembers no credentials.
  test::await(storage->clear());
  // Storage was just emptied, so a remembered login found now could have come from this second
  // verification alone. It succeeds, because the backend still accepts it.
  ASSERT_TRUE(test::await(service->verifyTwoFactor(service->beginOperation(), "ch-2", "123456")).isSuccess());
  EXPECT_FALSE(keychain->items.contains(kRememberedItem));
}

// Sign-out ends the server session whenever there is a refresh token to end, also when the local
// clear fails; the caller then learns of the failure instead of a success.
// The sign-out answers from the program's own record: a keychain that refuses everything fails
// nothing, the server is told with the tokens the session holds in memory, and what the keychain
// kept reads as absent until a later clear deletes it.
TEST_F(AuthenticationServiceTest, logoutTellsTheServerFromMemoryAndAFailingKeychainDoesNotFailIt) {
  // Every server sign-out in this test is answered with a 500, and none of them may turn the local
  // result into a failure.
  backend.on("POST", authPath("logout/"), FakeAnswer::empty(500));

  // Nothing anywhere: storage is cleared and nothing is sent.
  Result<void> result = test::await(service->logout(service->beginOperation()));
  EXPECT_TRUE(result.isSuccess());
  // The rest of the sign-out runs in the background. Counting requests before it has ended would
  // prove nothing, as one could still follow.
  ASSERT_TRUE(test::pumpUntil([&] { return !storage->signOutOwed(); }));
  EXPECT_EQ(sent("POST", "logout/"), 0);

  // Signed in, then the keychain becomes unusable.
  signIn(tokenValidFor(1h), "ref-1");
  // Set after the sign-in, so the tokens are both in memory and in the keychain, and the keychain
  // can now neither be read nor cleared.
  keychain->failEveryCall(QStringLiteral("no_backend_available"));
  result = test::await(service->logout(service->beginOperation()));
  EXPECT_TRUE(result.isSuccess());
  ASSERT_TRUE(test::pumpUntil([&] { return sent("POST", "logout/") == 1 && !storage->signOutOwed(); }));
  // "dev-9" is the trusted device from the login answer. With the keychain failing it can come
  // from the session in memory and nowhere else.
  EXPECT_EQ(lastSent("POST", "logout/").json(), Json({{"refresh", "ref-1"}, {"trusted_device_token", "dev-9"}}));
  // The deletion failed, so the old refresh token is still physically there. The checks after this
  // one show that it no longer counts.
  EXPECT_TRUE(keychain->items.contains(kRefreshItem));
  EXPECT_EQ(test::await(service->readAccessToken()), std::nullopt);
  keychain->failEveryCall(QString());
  // The keychain works again and still holds the item, yet storage reports nothing: the sign-out
  // is remembered apart from the keychain.
  EXPECT_EQ(test::await(storage->readRefreshToken()), std::nullopt);
  EXPECT_FALSE(test::await(storage->hasRememberedSession()));

  // Signed in again: a refused server sign-out does not fail the local one.
  signIn(tokenValidFor(1h), "ref-2");
  result = test::await(service->logout(service->beginOperation()));
  EXPECT_TRUE(result.isSuccess());
  // Now that the keychain answers, this sign-out removes everything, including what the failed one
  // had to leave.
  ASSERT_TRUE(test::pumpUntil([&] { return keychain->items.isEmpty() && !storage->signOutOwed(); }))
      << keychain->items.keys().join(", ").toStdString();
  // Two in all: the sign-out without a session sent none, and each of the two sign-ins was ended
  // once, without a repeat after the 500.
  EXPECT_EQ(sent("POST", "logout/"), 2);
  EXPECT_EQ(lastSent("POST", "logout/").json(), Json({{"refresh", "ref-2"}, {"trusted_device_token", "dev-9"}}));
}

// A sign-in whose caller moved on is refused before it changes anything; one that was already
// writing its session when the caller moved on takes it back out, so it is not there at the next start.
TEST_F(AuthenticationServiceTest, aSignInForACallerWhoMovedOnLeavesNoSessionBehind) {
  const SessionTicket stale = service->beginOperation();
  // Beginning another operation makes the ticket taken before it stale.
  service->beginOperation();
  const Generation::Ticket before = service->sessionGeneration();
  const Result<AuthResultBo> refused = test::await(service->login(stale, "ana@example.com", "pw"));
  ASSERT_TRUE(refused.isFailure());
  EXPECT_EQ(refused.error().message(), kSessionChanged);
  // Unchanged, unlike after a login that fails later on: a stale ticket is turned away before the
  // generation moves or a request is sent, so the current session is not disturbed.
  EXPECT_EQ(service->sessionGeneration(), before);
  EXPECT_TRUE(backend.requests().isEmpty());

  backend.once("POST", authPath("login/"), FakeAnswer::json(test::sessionAnswer(tokenValidFor(1h), "ref-1")));
  // The delay holds the sign-in after its tokens have arrived and before they are stored, which
  // leaves time to block the keychain.
  backend.on("GET", authPath("session/me/"), FakeAnswer::json(test::profileAnswer("ana@example.com")).after(1s));
  const SessionTicket ticket = service->beginOperation();
  auto running = service->login(ticket, "ana@example.com", "pw");
  ASSERT_TRUE(test::pumpUntil([&] { return sent("GET", "session/me/") == 1; }));
  ASSERT_TRUE(answersAwaited(1));
  // Must come before the clock moves: the profile answer released next leads straight to the
  // write, which has to be caught while it waits.
  keychain->holdCalls(true);
  clock.advance(1s);
  ASSERT_TRUE(test::pumpUntil([&] { return keychain->waitingCalls() == 1; }));  // the session is being written
  // The caller moves on while the write is pending. The write is then let through, so the sign-in
  // has to notice the stale ticket afterwards and undo what it stored.
  service->beginOperation();
  keychain->holdCalls(false);

  const Result<AuthResultBo> abandoned = test::await(std::move(running));
  ASSERT_TRUE(abandoned.isFailure());
  EXPECT_EQ(abandoned.error().message(), kSessionChanged);
  // The remembered login must go as well as the tokens, or the next start could sign in silently
  // for an attempt that was abandoned.
  EXPECT_FALSE(keychain->items.contains(kAccessItem));
  EXPECT_FALSE(keychain->items.contains(kRefreshItem));
  EXPECT_FALSE(keychain->items.contains(kRememberedItem));
  EXPECT_FALSE(test::await(storage->hasRememberedSession()));
  EXPECT_EQ(test::await(service->readAccessToken()), std::nullopt);
}

TEST_F(AuthenticationServiceTest, onlyOperationsThatStartOrEndASessionAdvanceTheGenerationAndBeforeTheyWait) {
  // `advances` tells whether the operation starts or ends a session. `start` takes the interface
  // and returns a task without a value, so operations with different results fit in one table.
  struct Case {
    const char* name;
    std::function<Task<void>(AuthenticationService&)> start;
    bool advances;
  };
  // Takes the task by value, which keeps it alive in the coroutine until it ends, and drops its
  // result. No answers are scripted in this test, so success or failure is not what it looks at.
  const auto dropped = [](auto task) -> Task<void> { co_await std::move(task); };
  const Case cases[] = {
      {"login", [&](AuthenticationService& s) { return dropped(s.login(s.beginOperation(), "a@b.c", "pw")); }, true},
      {"verifyTwoFactor", [&](AuthenticationService& s) { return dropped(s.verifyTwoFactor(s.beginOperation(), "ch", "1")); }, true},
      {"logout", [&](AuthenticationService& s) { return dropped(s.logout(s.beginOperation())); }, true},
      {"clearLocalSession", [&](AuthenticationService& s) { return s.clearLocalSession(s.beginOperation()); }, true},
      {"acceptExternalSession",
       [&](AuthenticationService& s) {
         // A challenge signs nobody in yet, but accepting it already counts as starting a session,
         // as `login` does.
         return dropped(s.acceptExternalSession(s.beginOperation(), AuthResponseDto::fromJson(test::challengeAnswer("c"))));
       },
       true},
      {"register", [&](AuthenticationService& s) { return dropped(s.register_("a@b.c", "pw", "pw")); }, false},
      {"recoverPassword", [&](AuthenticationService& s) { return dropped(s.recoverPassword("a@b.c")); }, false},
      {"changeEmail", [&](AuthenticationService& s) { return dropped(s.changeEmail("a@b.c", "pw")); }, false},
      {"resendTwoFactor", [&](AuthenticationService& s) { return dropped(s.resendTwoFactor("ch")); }, false},
      {"restoreSession", [&](AuthenticationService& s) { return dropped(s.restoreSession()); }, false},
      {"renewSession", [&](AuthenticationService& s) { return dropped(s.renewSession()); }, false},
      {"revokeCurrentTrustedDevice", [&](AuthenticationService& s) { return dropped(s.revokeCurrentTrustedDevice()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Generation::Ticket before = service->sessionGeneration();
    auto running = c.start(*service);
    // Read before anything is awaited: the generation has to move in the synchronous start of the
    // call, or older work could still store its result in between.
    EXPECT_EQ(service->sessionGeneration(), before + (c.advances ? 1 : 0));
    test::await(std::move(running));
    // Read again at the end, so an operation that advances it a second time, or late, is caught
    // too.
    EXPECT_EQ(service->sessionGeneration(), before + (c.advances ? 1 : 0));
  }
}

TEST_F(AuthenticationServiceTest, operationsThatNeedASessionSayWhenThereIsNone) {
  const Result<QString> changed = test::await(service->changeEmail("new@example.com", "pw"));
  ASSERT_TRUE(changed.isFailure());
  EXPECT_EQ(changed.error().code(), AppErrorCode::authentication);
  EXPECT_EQ(changed.error().message(), QStringLiteral("Inicia sesión para cambiar tu email."));
  // The diagnostics say whether an address and a password were given, never what they were.
  EXPECT_EQ(contextOf(changed.error()).variables,
            (QList<DiagnosticVariable>{{DiagnosticVariableName::usernamePresent, true},
                                       {DiagnosticVariableName::passwordPresent, true}}));

  // Without a trusted device there is nothing to revoke.
  EXPECT_TRUE(test::await(service->revokeCurrentTrustedDevice()).isSuccess());
  // A trusted device, but no token to prove who asks.
  keychain->items.insert(kTrustedItem, QStringLiteral("dev-1"));
  const Result<void> unsigned_ = test::await(service->revokeCurrentTrustedDevice());
  // With a device to revoke but no access token, the call fails instead of reporting a revocation
  // that did not happen.
  ASSERT_TRUE(unsigned_.isFailure());
  EXPECT_EQ(unsigned_.error().message(), kSessionExpired);
  // None of the calls so far reached the server: each was decided from local state.
  EXPECT_TRUE(backend.requests().isEmpty());

  const QString access = signIn(tokenValidFor(1h)).accessToken;
  // Replaces the "dev-9" that the sign-in stored. The request below carries "dev-1", so the device
  // to revoke is read from the keychain and not from the session in memory.
  keychain->items.insert(kTrustedItem, QStringLiteral("dev-1"));
  backend.on("POST", authPath("trusted-device/revoke/"), FakeAnswer::empty(204));
  EXPECT_TRUE(test::await(service->revokeCurrentTrustedDevice()).isSuccess());
  const test::FakeRequest revoke = lastSent("POST", "trusted-device/revoke/");
  EXPECT_EQ(revoke.headers.value("Authorization"), "Bearer " + access);
  EXPECT_EQ(revoke.json(), Json({{"trusted_device_token", "dev-1"}}));
  // Once the server has accepted, the local copy goes too, so later logins no longer send a
  // revoked device.
  EXPECT_FALSE(keychain->items.contains(kTrustedItem));
}

TEST_F(AuthenticationServiceTest, registerAndPasswordRecoveryGiveTheServersMessageAndLeaveTheSessionAlone) {
  const QString access = signIn(tokenValidFor(1h)).accessToken;
  const Generation::Ticket generation = service->sessionGeneration();
  backend.on("POST", authPath("register/"), FakeAnswer::json({{"message", "Revisa tu correo."}}));
  backend.on("POST", authPath("password/recovery/"), FakeAnswer::json({{"message", "Te hemos enviado un enlace."}}));

  // The confirmation differs from the password on purpose: both are passed on as typed, and
  // judging them is left to the server.
  const Result<QString> registered = test::await(service->register_("new@example.com", "pw", "pw2"));
  ASSERT_TRUE(registered.isSuccess());
  EXPECT_EQ(registered.value(), QStringLiteral("Revisa tu correo."));
  EXPECT_EQ(lastSent("POST", "register/").json(),
            Json({{"email", "new@example.com"}, {"password", "pw"}, {"password_confirmation", "pw2"}}));
  const Result<QString> recovered = test::await(service->recoverPassword("ana@example.com"));
  ASSERT_TRUE(recovered.isSuccess());
  EXPECT_EQ(recovered.value(), QStringLiteral("Te hemos enviado un enlace."));
  EXPECT_EQ(lastSent("POST", "password/recovery/").json(), Json({{"email", "ana@example.com"}}));
  // Neither call touches the current session: the generation and the access token are those from
  // before.
  EXPECT_EQ(service->sessionGeneration(), generation);
  EXPECT_EQ(test::await(service->readAccessToken()), access);

  backend.on("POST", authPath("password/recovery/"), FakeAnswer::json({{"detail", "invalid"}}, 400));
  const Result<QString> refused = test::await(service->recoverPassword(""));
  ASSERT_TRUE(refused.isFailure());
  // The 400 becomes a validation error. The empty address shows in the diagnostics as
  // `usernamePresent` false, where a filled-in one gives true.
  EXPECT_EQ(refused.error().code(), AppErrorCode::validation);
  EXPECT_EQ(contextOf(refused.error()).action, DiagnosticAction::recoverPassword);
  EXPECT_EQ(contextOf(refused.error()).variables,
            (QList<DiagnosticVariable>{{DiagnosticVariableName::usernamePresent, false}}));
}

TEST_F(AuthenticationServiceTest, aLockedKeychainGivesTheRetryableKeychainErrors) {
  struct Case {
    const char* code;
    const char* message;
  };
  // "access_denied" has a message of its own because the user can act on it by unlocking the
  // system. The other two codes share the general one.
  const Case cases[] = {
      {"access_denied", "No podemos acceder al almacén seguro. Desbloquea el sistema y vuelve a intentarlo."},
      {"no_backend_available", "El almacén seguro no está disponible. Vuelve a intentarlo."},
      {"decrypt_failed", "El almacén seguro no está disponible. Vuelve a intentarlo."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    keychain->failEveryCall(QString::fromLatin1(c.code));
    const Result<std::optional<AuthSessionBo>> restored = test::await(service->restoreSession());
    // A keychain that cannot be read must not look like an empty one, for which restoring succeeds
    // with no session: the user would seem signed out while the tokens are still there.
    ASSERT_TRUE(restored.isFailure());
    EXPECT_EQ(restored.error().code(), AppErrorCode::serviceUnavailable);
    EXPECT_EQ(restored.error().message(), QString::fromUtf8(c.message));
    EXPECT_TRUE(restored.error().retryable());
    EXPECT_EQ(contextOf(restored.error()).action, DiagnosticAction::restoreSession);
    // The phase places the fault in the secure storage, which tells it apart from a backend that
    // answers 503 and gives the same error code.
    EXPECT_EQ(contextOf(restored.error()).phase, DiagnosticPhase::secureStorage);
    EXPECT_EQ(restored.error().diagnostics()->exceptionType, QStringLiteral("SecureCredentialStoreException"));
  }
}

TEST(JwtPayload, onlyAThreePartTokenWithANumericExpiryLaterThanThirtySecondsFromNowIsUsable) {
  // A fixed instant, so the limit is a plain number: a token is usable when its whole-second
  // expiry is greater than 1700000030.
  const Instant now{std::chrono::seconds(1'700'000'000)};
  // The first and last parts are mere letters and not encoded JSON, so a usable result also shows
  // that the check reads the middle part alone and does not verify a signature.
  const auto encoded = [](const QByteArray& payload, QByteArray::Base64Options padding = QByteArray::OmitTrailingEquals) {
    return QStringLiteral("h.") + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | padding)) +
           QStringLiteral(".s");
  };
  struct Case {
    const char* name;
    QString token;
    bool usable;
  };
  // The spaces inside the payloads matter. With two of them, the "padding kept" payload is 20
  // bytes long, which leaves 2 over from groups of 3 and needs one "="; without them it would be
  // 18 bytes and have no padding to test. On fractions, 1700000030.9 is cut to 1700000030 and
  // refused, while 1700000031.2 becomes 1700000031 and passes.
  const Case cases[] = {
      {"exp 31 s ahead, padding left out", encoded(R"({"exp": 1700000031})"), true},
      {"exp 30 s ahead", encoded(R"({"exp":1700000030})"), false},
      {"fraction cut to whole seconds", encoded(R"({"exp":1700000030.9})"), false},
      {"fraction above the limit", encoded(R"({"exp":1700000031.2})"), true},
      {"padding kept", encoded(R"({"exp":  1700000100})", QByteArray::KeepTrailingEquals), true},
      {"exp as text", encoded(R"({"exp":"1700000100"})"), false},
      {"no exp", encoded(R"({"sub":"1"})"), false},
      {"not an object", encoded("[1700000100]"), false},
      {"not JSON", encoded("exp=1700000100"), false},
      {"not UTF-8", encoded("{\"exp\":1700000100,\"n\":\"\xff\"}"), false},
      {"two parts", QStringLiteral("h.") + encoded(R"({"exp":1700000100})").section('.', 1, 1), false},
      {"four parts", encoded(R"({"exp":1700000100})") + QStringLiteral(".x"), false},
      {"not base64url", QStringLiteral("h.e30*.s"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isUsableAccessToken(c.token, now), c.usable) << c.name;
  // Reading the payload does not depend on an expiry: this token has none and is still decoded,
  // although `isUsableAccessToken` refuses one without "exp".
  EXPECT_EQ(jwtPayload(encoded(R"({"user_id":7})")), Json({{"user_id", 7}}));
}

}  // namespace
}  // namespace qv
