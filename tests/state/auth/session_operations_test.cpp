// The session state holder over the real authentication and Twitch services and the session
// storage, against a scripted backend whose answers are held on the virtual clock: an answer that
// arrives after the user moved on changes neither the screen nor the stored session, and a
// sign-out sticks even when the keychain or the preference store refuses part of it.
#include "state/auth/global_cubit.h"

#include "services/auth/auth_service_fixture.h"
#include "services/auth/session_expiration_notifier.h"
#include "services/auth/twitch_auth_service.h"

#include "auth_state_fakes.h"

#include "support/fake_external_link_service.h"
#include "support/log_capture.h"
#include "support/recording_observability_service.h"

#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::authPath;
using test::FakeAnswer;
using test::kAccessItem;
using test::kExternalItem;
using test::kRefreshItem;
using test::kTrustedItem;
using test::str;

// The preference that keeps the keychain deletions still to be done. The tests expect it to stay
// while the keychain refuses a delete and to be gone once a later start has finished the job.
const QString kPendingDeletions = QStringLiteral("auth.pending_deletions");

// The real Twitch steps, counting the claims that have come back.
class CountingTwitchAuthService final : public TwitchAuthService {
 public:
  using TwitchAuthService::TwitchAuthService;

  // Adds to the count after the real step has come back, so a test waiting for `answered` knows
  // that the claim's answer was taken in, not merely that its request was sent. The qualified call
  // runs the base step; an unqualified one would come back to this override without end.
  Task<Result<TwitchClaim>> claim(TwitchAttempt attempt, SessionTicket ticket) override {
    auto claiming = TwitchAuthService::claim(attempt, ticket);
    Result<TwitchClaim> claimed = co_await std::move(claiming);
    ++answered;
    co_return claimed;
  }

  // Stays 0 while a claim is still held on the clock. The tests wait for it to reach 1 before
  // checking that a late claim changed nothing, since those checks would also pass if the answer
  // had not arrived.
  int answered = 0;
};

class SessionOperationsTest : public test::AuthServiceFixture {
 protected:
  // Records the status at each change signal, so a test can also look for a status that was shown
  // for a moment and then replaced.
  void SetUp() override {
    QObject::connect(cubit.get(), &CubitBase::changed, [this] { statuses.push_back(cubit->state().status); });
  }

  // The holder a start of the program builds over `authentication`.
  std::unique_ptr<GlobalCubit> holderOver(std::shared_ptr<AuthenticationService> authentication,
                                          std::shared_ptr<TwitchAuthService> twitchService) {
    // Holders built here share the fixture's expiration notifier, recovery and virtual clock,
    // while the authentication and Twitch services come from the caller. A second holder over new
    // services therefore stands for a new start within the same test.
    return std::make_unique<GlobalCubit>(authentication, expiration, test::RecordingObservabilityService::create(),
                                         recovery, twitchService, clock);
  }

  const GlobalState& state() const { return cubit->state(); }

  // Signs in through the real path: the login answer, the profile, then the stored session. The
  // login answer is good for one request, so a test that signs in twice scripts a second one with
  // its own trusted device. The sign-out tests rely on the fixed "ref-1" and the default "dev-1"
  // when they compare the body sent to the server.
  void signIn(const QString& trustedDevice = "dev-1") {
    backend.once("POST", authPath("login/"),
                 FakeAnswer::json(test::sessionAnswer(tokenValidFor(1h), "ref-1", "ana@example.com", trustedDevice)));
    answerProfile();
    test::await(cubit->login("ana@example.com", "pw"));
    ASSERT_EQ(state().status, GlobalStatus::authenticated);
  }

  // A Twitch sign-in whose first claim is answered with a session after `hold`, and is on its way.
  void claimHeldFor(Duration hold) {
    backend.on("POST", authPath("twitch/start/"),
               FakeAnswer::json({{"authorization_url", "https://id.twitch.tv/oauth2/authorize?state=x"},
                                 {"claim_token", "cl-1"},
                                 {"expires_in", 600}}));
    backend.on("POST", authPath("twitch/claim/"),
               FakeAnswer::json({{"status", "complete"},
                                 {"session", test::sessionAnswer(tokenValidFor(1h), "ref-t", "tw@example.com", "dev-t")}})
                   .after(hold));
    test::await(cubit->loginWithTwitch());
    ASSERT_EQ(state().status, GlobalStatus::awaitingTwitch);
    clock.advance(GlobalCubit::kTwitchPollInterval);
    ASSERT_TRUE(test::pumpUntil([&] { return sent("POST", "twitch/claim/") == 1; }));
    ASSERT_TRUE(answersAwaited(1));
  }

  // The members from here on are initialised in the order they are declared: `twitch` uses the
  // base fixture's backend and service, and `cubit` takes the notifier, the recovery and `twitch`.
  // Moving `cubit` above them would hand it members that are not built yet.
  std::shared_ptr<SessionExpirationNotifier> expiration = std::make_shared<SessionExpirationNotifier>();
  // Its gate lets a test stop an expiry halfway, before the holder asks for the new sign-in.
  std::shared_ptr<test::RecordingSessionRecovery> recovery = std::make_shared<test::RecordingSessionRecovery>();
  std::shared_ptr<CountingTwitchAuthService> twitch = std::make_shared<CountingTwitchAuthService>(
      apiAt(backend.baseUrl()), apiAt(backend.baseUrl()), service, test::FakeExternalLinkService::create());
  std::unique_ptr<GlobalCubit> cubit = holderOver(service, twitch);
  // Filled by the connection made in SetUp. A test clears it at the moment from which the changes
  // matter.
  std::vector<GlobalStatus> statuses;
};

// How the session ends while the revocation is still unanswered: by the user's choice, or by a
// notice that it has expired.
enum class Ending { signOut, expiry };

// One combination of how the session ends, what the server says to the revocation (204 or 503) and
// which of the competing events comes first. For a sign-out the rival is the logout answer; for an
// expiry it is the change to reauthenticationRequired.
struct RevocationCase {
  Ending ending;
  bool revoked;
  bool revocationAnswersFirst;
};

// GoogleTest finds this overload through the parameter's namespace and uses it in its messages;
// without it a failing case would be shown as raw bytes.
void PrintTo(const RevocationCase& c, std::ostream* os) {
  *os << (c.ending == Ending::signOut ? "sign-out" : "expiry") << (c.revoked ? ", revoked" : ", refused")
      << (c.revocationAnswersFirst ? ", revocation first" : ", revocation last");
}

class RevocationRaceTest : public SessionOperationsTest, public ::testing::WithParamInterface<RevocationCase> {};

// Both trusted-device outcomes count as signed in, so neither may land once the session is over.
TEST_P(RevocationRaceTest, theEndOfTheSessionWinsWhateverTheRevocationAnswersAndWhenever) {
  const RevocationCase c = GetParam();
  signIn();
  // The two holds are 1 s and 2 s, so advancing one second at a time delivers one answer per step.
  // With the revocation first it arrives at 1 s and the logout answer at 2 s; otherwise the logout
  // answer arrives at 1 s and the revocation at 2 s.
  const Duration revocationHold = c.revocationAnswersFirst ? 1s : 2s;
  backend.on("POST", authPath("trusted-device/revoke/"),
             (c.revoked ? FakeAnswer::empty(204) : FakeAnswer::json({{"detail", "busy"}}, 503)).after(revocationHold));
  backend.on("POST", authPath("logout/"), FakeAnswer::empty(204).after(c.revocationAnswersFirst ? 2s : 1s));
  auto revoking = cubit->revokeCurrentTrustedDevice();
  ASSERT_TRUE(test::pumpUntil([&] { return sent("POST", "trusted-device/revoke/") == 1; }));
  // The clock must not move until the answer is being held, or the order the case asks for would
  // not be certain.
  ASSERT_TRUE(answersAwaited(1));
  ASSERT_EQ(state().status, GlobalStatus::revokingTrustedDevice);
  // Drops what signing in and starting the revocation recorded, so the loop at the end judges the
  // changes made after this point.
  statuses.clear();

  if (c.ending == Ending::signOut) {
    auto leaving = cubit->logout();
    ASSERT_TRUE(test::pumpUntil([&] { return sent("POST", "logout/") == 1; }));
    // Both the revocation and the logout are now held, and no time has passed between them, so
    // their holds count from the same instant.
    ASSERT_TRUE(answersAwaited(2));
    // The sign-out shows the sign-in page without waiting for the server; the two answers then
    // arrive in the case's order.
    test::await(std::move(leaving));
    EXPECT_EQ(state().status, GlobalStatus::unauthenticated);
    clock.advance(1s);
    // Lets the first answer be handled completely before the clock releases the second. Without
    // the pause both could be waiting together and the order would no longer be the one under
    // test.
    test::settleEvents(5);
    clock.advance(1s);
    test::await(std::move(revoking));
    EXPECT_EQ(state().status, GlobalStatus::unauthenticated);
    // The keychain items may go after the sign-in page is shown, so their removal is waited for
    // instead of checked once.
    EXPECT_TRUE(test::pumpUntil([&] { return keychain->items.isEmpty(); })) << str(keychain->items.keys().join(", "));
  } else {
    // While the gate is held, the expiry has been announced but the holder has not yet reached
    // reauthenticationRequired. The revocation-first cases drop their answer into exactly this
    // gap.
    recovery->gate.hold(true);  // the expiry keeps the drafts first
    expiration->notifyExpired();
    if (c.revocationAnswersFirst) {
      clock.advance(revocationHold);
      test::await(std::move(revoking));
      recovery->gate.hold(false);
      ASSERT_TRUE(test::pumpUntil([&] { return state().status == GlobalStatus::reauthenticationRequired; }));
    } else {
      // In this order the expiry runs to its end first, and the revocation's answer then reaches a
      // holder that already asks for a new sign-in.
      recovery->gate.hold(false);
      ASSERT_TRUE(test::pumpUntil([&] { return state().status == GlobalStatus::reauthenticationRequired; }));
      clock.advance(revocationHold);
      test::await(std::move(revoking));
    }
    EXPECT_EQ(state().status, GlobalStatus::reauthenticationRequired);
  }
  EXPECT_FALSE(state().isAuthenticated());
  // The final status alone would not show a revocation outcome that appeared briefly and was then
  // overwritten, so the recorded changes are searched too.
  for (const GlobalStatus status : statuses) {
    EXPECT_NE(status, GlobalStatus::trustedDeviceRevoked);
    EXPECT_NE(status, GlobalStatus::trustedDeviceRevocationFailure);
  }
}

// All eight combinations of two endings, two server answers and two orders.
INSTANTIATE_TEST_SUITE_P(EndingsAndAnswers, RevocationRaceTest,
                         ::testing::Values(RevocationCase{Ending::signOut, true, true},
                                           RevocationCase{Ending::signOut, true, false},
                                           RevocationCase{Ending::signOut, false, true},
                                           RevocationCase{Ending::signOut, false, false},
                                           RevocationCase{Ending::expiry, true, true},
                                           RevocationCase{Ending::expiry, true, false},
                                           RevocationCase{Ending::expiry, false, true},
                                           RevocationCase{Ending::expiry, false, false}));

TEST_F(SessionOperationsTest, aTwitchSessionClaimedAfterGoingBackSignsNobodyIn) {
  // The profile is scripted although it must not be requested: the count of zero below then comes
  // from the holder not asking, not from a backend without an answer.
  answerProfile("tw@example.com");
  claimHeldFor(1s);
  // Taken while the claim is on its way. An equal ticket at the end shows that neither going back
  // nor the late claim began another session generation.
  const Generation::Ticket before = service->sessionGeneration();
  cubit->returnToLogin();

  clock.advance(1s);
  // Proves that the claim really came back with a session; from here the absent items and the
  // empty access token mean that the session was discarded.
  ASSERT_TRUE(test::pumpUntil([&] { return twitch->answered == 1; }));

  EXPECT_EQ(service->sessionGeneration(), before);
  EXPECT_FALSE(keychain->items.contains(kAccessItem));
  EXPECT_FALSE(keychain->items.contains(kRefreshItem));
  EXPECT_FALSE(keychain->items.contains(kExternalItem));
  EXPECT_EQ(test::await(service->readAccessToken()), std::nullopt);
  EXPECT_EQ(sent("GET", "session/me/"), 0);
  EXPECT_EQ(state().status, GlobalStatus::unauthenticated);
  // The start answer gives the claim 600 s, so a minute later it is still within its time, and the
  // lack of a second request is due to going back rather than to the claim running out.
  clock.advance(60s);
  EXPECT_EQ(sent("POST", "twitch/claim/"), 1) << "the polling stopped";
}

class ClaimDuringPasswordSignInTest : public SessionOperationsTest, public ::testing::WithParamInterface<bool> {};

// The claim and the login answer are held for 1 s and 2 s, or the other way round, so both are
// open when the clock starts to move. Whichever comes first, the stored token, the email and the
// session generation must be those of the password sign-in.
TEST_P(ClaimDuringPasswordSignInTest, thePasswordSignInCompletesAsIfThereHadBeenNoClaim) {
  const bool claimAnswersFirst = GetParam();
  answerProfile();
  claimHeldFor(claimAnswersFirst ? 1s : 2s);
  // Valid for 2 h where the claimed session's token is valid for 1 h, so the two access tokens
  // differ and the stored value shows whose session was kept.
  const QString password = tokenValidFor(2h);
  backend.once("POST", authPath("login/"),
               FakeAnswer::json(test::sessionAnswer(password, "ref-p")).after(claimAnswersFirst ? 2s : 1s));
  auto signingIn = cubit->login("ana@example.com", "pw");
  ASSERT_TRUE(test::pumpUntil([&] { return sent("POST", "login/") == 1; }));
  ASSERT_TRUE(answersAwaited(2));  // the sign-in and the claim
  // Read after the password sign-in has begun but before either answer. That it is unchanged at
  // the end means that the claim did not open a generation of its own, before or after the sign-in
  // completed.
  const Generation::Ticket passwordGeneration = service->sessionGeneration();

  // Releases the answer held for 1 s; the other one stays held until the second advance in the
  // branch below.
  clock.advance(1s);
  if (claimAnswersFirst) {
    ASSERT_TRUE(test::pumpUntil([&] { return twitch->answered == 1; }));
    clock.advance(1s);
    test::await(std::move(signingIn));
  } else {
    test::await(std::move(signingIn));
    // Checked before the claim is let through, so that the claim arrives over a finished sign-in
    // and not during one.
    ASSERT_EQ(state().status, GlobalStatus::authenticated);
    clock.advance(1s);
    ASSERT_TRUE(test::pumpUntil([&] { return twitch->answered == 1; }));
  }

  EXPECT_EQ(state().status, GlobalStatus::authenticated);
  EXPECT_EQ(state().email, QStringLiteral("ana@example.com"));
  EXPECT_EQ(service->sessionGeneration(), passwordGeneration);
  EXPECT_EQ(keychain->items.value(kAccessItem), password);
  EXPECT_FALSE(keychain->items.contains(kExternalItem));
  EXPECT_EQ(test::await(service->readAccessToken()), password);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ClaimDuringPasswordSignInTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "claimFirst" : "signInFirst"; });

// The revocation starts under "dev-old", and its 204 arrives when "dev-new" is already stored. An
// answer applied to whatever device is stored at that moment would erase the new one, and the
// holder would leave the authenticated status.
TEST_F(SessionOperationsTest, aRevocationAnsweredAfterANewSignInLeavesTheNewTrustedDeviceAlone) {
  signIn("dev-old");
  backend.on("POST", authPath("trusted-device/revoke/"), FakeAnswer::empty(204).after(1s));
  backend.on("POST", authPath("logout/"), FakeAnswer::empty(204));
  auto revoking = cubit->revokeCurrentTrustedDevice();
  ASSERT_TRUE(test::pumpUntil([&] { return sent("POST", "trusted-device/revoke/") == 1; }));
  ASSERT_TRUE(answersAwaited(1));
  // Finishes while the revocation is still held, because the logout answer has no delay and the
  // clock does not move.
  test::await(cubit->logout());
  signIn("dev-new");

  clock.advance(1s);
  test::await(std::move(revoking));

  EXPECT_EQ(keychain->items.value(kTrustedItem), QStringLiteral("dev-new"));
  EXPECT_EQ(state().status, GlobalStatus::authenticated);
}

class InterruptedSignOutTest : public SessionOperationsTest, public ::testing::WithParamInterface<bool> {};

// The keychain refuses every delete of the sign-out. The next start signs nobody in and asks the
// backend nothing, whether the keychain still refuses (the items stay, reading as absent) or not
// (the deletion is finished).
TEST_P(InterruptedSignOutTest, theNextStartRestoresNothingAndFinishesTheDeletionWhenItCan) {
  // True runs two starts: the first meets a keychain that still refuses, the second one that
  // works. False runs a single start with a working keychain.
  const bool stillRefused = GetParam();
  signIn();
  backend.on("POST", authPath("logout/"), FakeAnswer::empty(204));
  // Refuses deletes but not reads or writes, so the items of the session stay readable in the fake
  // while the storage has to treat them as gone.
  keychain->failDeletes(QStringLiteral("interaction_not_allowed"));
  test::await(cubit->logout());
  EXPECT_EQ(state().status, GlobalStatus::unauthenticated);
  EXPECT_EQ(state().error, std::nullopt);
  // Telling the server and deleting the items are separate debts: the logout is answered and no
  // longer owed although no item could be deleted.
  ASSERT_TRUE(test::pumpUntil([&] { return sent("POST", "logout/") == 1 && !storage->signOutOwed(); }));
  EXPECT_EQ(lastSent("POST", "logout/").json(), Json({{"refresh", "ref-1"}, {"trusted_device_token", "dev-1"}}));
  // Makes sure that the refusal took effect; with the items already gone, the starts below would
  // have nothing to hide or finish.
  ASSERT_TRUE(keychain->items.contains(kRefreshItem));
  if (!stillRefused) keychain->failDeletes(QString());

  for (int start = 0; start < (stillRefused ? 2 : 1); ++start) {
    SCOPED_TRACE(testing::Message() << "start " << start + 1);
    // New storage and service objects over the same preferences and keychain, so what the earlier
    // run knew in memory is lost and the decision not to restore must come from what was stored.
    auto nextStorage = std::make_shared<PreferencesSessionStorageService>(
        preferences, std::make_shared<MacOsKeychainCredentialStore>(keychain));
    auto nextService = std::make_shared<DjangoAuthenticationService>(apiAt(backend.baseUrl()), nextStorage, clock);
    auto nextHolder = holderOver(nextService, std::make_shared<TwitchAuthService>(apiAt(backend.baseUrl()),
                                                                                   apiAt(backend.baseUrl()), nextService,
                                                                                   test::FakeExternalLinkService::create()));
    // Counts requests of any kind, so a refresh, a profile read or a repeated logout would all be
    // noticed.
    const qsizetype requestsBefore = backend.requests().size();
    test::await(nextHolder->initializeSession());
    EXPECT_EQ(nextHolder->state().status, GlobalStatus::unauthenticated);
    EXPECT_EQ(test::await(nextService->readAccessToken()), std::nullopt);
    // With the parameter true this is true for start 0 and false for start 1; with it false the
    // single start has nothing refused. The last three checks expect the items and the pending
    // mark to be present exactly when it is true.
    const bool refusing = stillRefused && start == 0;
    // Waits for the deletion when it can succeed. While it is refused there is no change to wait
    // for, so the condition passes at once and the settling below gives the attempt time to run.
    ASSERT_TRUE(test::pumpUntil([&] { return refusing || !preferences->containsKey(kPendingDeletions); }));
    test::settleEvents(3);
    EXPECT_EQ(backend.requests().size(), requestsBefore);
    EXPECT_EQ(keychain->items.contains(kRefreshItem), refusing);
    EXPECT_EQ(keychain->items.contains(kAccessItem), refusing);
    EXPECT_EQ(preferences->containsKey(kPendingDeletions), refusing);
    // Prepares the second start of the refusing case, which must finish what the first could not.
    keychain->failDeletes(QString());
  }
}

INSTANTIATE_TEST_SUITE_P(NextStart, InterruptedSignOutTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "keychainStillRefuses" : "keychainWorks"; });

// The slow and hung conditions both hold the calls; they differ in what keychainAnswers then does,
// which is to release them in time or to let the limit pass.
enum class KeychainCondition { fine, slow, failing, hung };

// The sign-out is sent again at the next start just when the first one went unanswered and the
// keychain can then be read, because the refresh token needed for it is in the keychain.
struct SignOutCase {
  const char* name;
  KeychainCondition during;       // while the user signs out
  bool closedAtOnce;              // the program ends before the server has answered the sign-out
  KeychainCondition atNextStart;  // fine, failing or hung
  bool sentAtNextStart;           // the sign-out the server may not have heard is sent again
};

void PrintTo(const SignOutCase& c, std::ostream* os) { *os << c.name; }

class SignOutWithKeychainTest : public SessionOperationsTest, public ::testing::WithParamInterface<SignOutCase> {
 protected:
  // A new run of the program over what the last one stored.
  struct Run {
    // Kept beside the holder so that a test can ask the storage whether a sign-out is still owed
    // and the service which token it reads.
    std::shared_ptr<PreferencesSessionStorageService> storage;
    std::shared_ptr<DjangoAuthenticationService> service;
    std::unique_ptr<GlobalCubit> holder;
  };
  Run startAgain() {
    Run run;
    // The store gets the virtual clock, so its limit on an unanswered call passes when the test
    // advances time.
    run.storage = std::make_shared<PreferencesSessionStorageService>(
        preferences, std::make_shared<MacOsKeychainCredentialStore>(keychain, clock));
    run.service = std::make_shared<DjangoAuthenticationService>(apiAt(backend.baseUrl()), run.storage, clock);
    run.holder = holderOver(run.service, std::make_shared<TwitchAuthService>(apiAt(backend.baseUrl()),
                                                                             apiAt(backend.baseUrl()), run.service,
                                                                             test::FakeExternalLinkService::create()));
    return run;
  }

  // Sets both switches on each call, so a new condition replaces the previous one completely:
  // going from hung to failing, for example, also stops the holding.
  void setKeychain(KeychainCondition condition) {
    keychain->failEveryCall(condition == KeychainCondition::failing ? QStringLiteral("no_backend_available") : QString());
    keychain->holdCalls(condition == KeychainCondition::slow || condition == KeychainCondition::hung);
  }

  // The keychain calls being made, answered each 10 s after it arrives (within its limit).
  void answerSlowly() {
    // The number of calls is not fixed here: the loop goes on while another call turns up within
    // 300 ms and ends when none does. Three calls would take 30 s of virtual time.
    while (test::pumpUntil([&] { return keychain->waitingCalls() == 1; }, std::chrono::milliseconds(300))) {
      clock.advance(10s);
      keychain->releaseNextCall();
    }
  }

  // What the keychain does with the calls of a sign-out's clean-up or a start's tidying.
  void keychainAnswers(KeychainCondition condition) {
    if (condition == KeychainCondition::slow) answerSlowly();
    if (condition == KeychainCondition::hung &&
        test::pumpUntil([&] { return keychain->waitingCalls() == 1; }, std::chrono::milliseconds(300)))
      clock.advance(kKeychainAnswerLimit);
  }

  void TearDown() override {
    // A hung call left in the keychain would hold every later keychain call of this process.
    setKeychain(KeychainCondition::fine);
    test::settleEvents(3);
    SessionOperationsTest::TearDown();
  }
};

// "Cerrar sesión" shows the sign-in page at once, whatever the keychain does; no later start
// restores the session; the server is told once, from memory at once or, when the program ended
// before, at the first start that can read the refresh token; every item is deleted in the end.
TEST_P(SignOutWithKeychainTest, theSignOutTakesEffectAtOnceAndItsCleanUpFollowsWhenItCan) {
  const SignOutCase c = GetParam();
  signIn();
  // The one-time answer goes to the first logout and is held for 24 h, longer than the test lets
  // pass, so that logout stays unanswered. A repeated one gets the immediate 204 scripted next.
  if (c.closedAtOnce) backend.once("POST", authPath("logout/"), FakeAnswer::empty(204).after(24h));
  backend.on("POST", authPath("logout/"), FakeAnswer::empty(204));
  // Set after signing in, so that the session was stored normally and there is something to clean
  // up.
  setKeychain(c.during);

  const Instant began = clock.now();
  // Not awaited, because with a held keychain the rest of the work may need the clock or a release
  // that the test gives later.
  detach(cubit->logout());
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == GlobalStatus::unauthenticated; }));
  // The clock is virtual and has not been moved, so equal instants show that the sign-in page did
  // not depend on any time limit running out.
  EXPECT_EQ(clock.now(), began);
  EXPECT_EQ(state().error, std::nullopt);
  ASSERT_TRUE(test::pumpUntil([&] { return sent("POST", "logout/") == 1; }));
  EXPECT_EQ(lastSent("POST", "logout/").json(), Json({{"refresh", "ref-1"}, {"trusted_device_token", "dev-1"}}));
  // When the program is closed at once, the sign-out is deliberately left owed for the next start
  // to find.
  if (!c.closedAtOnce) {
    keychainAnswers(c.during);
    ASSERT_TRUE(test::pumpUntil([&] { return !storage->signOutOwed(); }));
  }

  // The program ends; the next start signs nobody in, without waiting for the keychain.
  setKeychain(c.atNextStart);
  {
    Run next = startAgain();
    const Instant started = clock.now();
    detach(next.holder->initializeSession());
    ASSERT_TRUE(test::pumpUntil([&] { return next.holder->state().status == GlobalStatus::unauthenticated; }));
    EXPECT_EQ(clock.now(), started);
    keychainAnswers(c.atNextStart);
    // Counts over the whole test: in "hungClosedAtOnceThenResumed" it is 1 + 1 = 2, and in
    // "hungClosedAtOnceStillHungAtTheNextStart" it stays 1 because the token cannot be read yet.
    const int expected = 1 + (c.sentAtNextStart ? 1 : 0);
    ASSERT_TRUE(test::pumpUntil([&] { return sent("POST", "logout/") == expected; }));
    test::settleEvents(5);
    // Checked again after settling, because the wait above ends as soon as the count is reached
    // and would miss one logout too many.
    EXPECT_EQ(sent("POST", "logout/"), expected);
    // For a repeated logout this shows that the tokens read back from the keychain are the ones
    // the first request carried from memory.
    EXPECT_EQ(lastSent("POST", "logout/").json(), Json({{"refresh", "ref-1"}, {"trusted_device_token", "dev-1"}}));
    // Still owed just where the first logout went unanswered and this start could not read the
    // token; the last start has to send it.
    if (c.closedAtOnce && !c.sentAtNextStart)
      EXPECT_TRUE(next.storage->signOutOwed());
    else
      EXPECT_TRUE(test::pumpUntil([&] { return !next.storage->signOutOwed(); }));
    EXPECT_EQ(test::await(next.service->readAccessToken()), std::nullopt);
  }

  // A start with the keychain back: the server has heard the sign-out exactly once, and nothing
  // of the session is left.
  setKeychain(KeychainCondition::fine);
  // Lets the calls released by the line above drain before the last run makes its own.
  test::settleEvents(3);
  Run last = startAgain();
  test::await(last.holder->initializeSession());
  EXPECT_EQ(last.holder->state().status, GlobalStatus::unauthenticated);
  ASSERT_TRUE(test::pumpUntil([&] {
    return keychain->items.isEmpty() && !last.storage->signOutOwed() && !preferences->containsKey(kPendingDeletions);
  })) << str(keychain->items.keys().join(", "));
  // When closed at once, the total is the unanswered logout plus one repeat, whether the repeat
  // came from the previous start or from this one. Otherwise the first logout was answered and no
  // start may add another.
  EXPECT_EQ(sent("POST", "logout/"), c.closedAtOnce ? 2 : 1);
  EXPECT_FALSE(preferences->containsKey(QStringLiteral("auth.email")));
  EXPECT_FALSE(preferences->containsKey(QStringLiteral("auth.remember_session")));
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Keychains, SignOutWithKeychainTest,
    ::testing::Values(
        SignOutCase{"fine", KeychainCondition::fine, false, KeychainCondition::fine, false},
        SignOutCase{"slow", KeychainCondition::slow, false, KeychainCondition::fine, false},
        SignOutCase{"failingAlsoAtTheNextStart", KeychainCondition::failing, false, KeychainCondition::failing, false},
        SignOutCase{"hungThenResumed", KeychainCondition::hung, false, KeychainCondition::fine, false},
        SignOutCase{"fineClosedAtOnce", KeychainCondition::fine, true, KeychainCondition::fine, true},
        SignOutCase{"hungClosedAtOnceThenResumed", KeychainCondition::hung, true, KeychainCondition::fine, true},
        SignOutCase{"hungClosedAtOnceStillHungAtTheNextStart", KeychainCondition::hung, true, KeychainCondition::hung,
                    false},
        SignOutCase{"failingClosedAtOnceAlsoAtTheNextStart", KeychainCondition::failing, true,
                    KeychainCondition::failing, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A sign-in while the keychain does not answer fails within one keychain limit: the calls after the
// first one that hung are told at once instead of each waiting out its own limit.
TEST_F(SessionOperationsTest, aSignInWithAKeychainThatDoesNotAnswerAnswersWithinOneLimit) {
  backend.once("POST", authPath("login/"), FakeAnswer::json(test::sessionAnswer(tokenValidFor(1h), "ref-1")));
  answerProfile();
  keychain->holdCalls(true);
  detach(cubit->login("ana@example.com", "pw"));
  ASSERT_TRUE(test::pumpUntil([&] { return keychain->waitingCalls() == 1; }));
  EXPECT_EQ(state().status, GlobalStatus::submitting);
  // A single advance by one limit must be enough. If the later calls each waited for their own,
  // the status would still be submitting and the wait below would fail.
  clock.advance(kKeychainAnswerLimit);
  ASSERT_TRUE(test::pumpUntil([&] { return state().status != GlobalStatus::submitting; }));
  EXPECT_EQ(state().status, GlobalStatus::failure);
  ASSERT_TRUE(state().error);
  EXPECT_EQ(state().error->message(), QStringLiteral("El almacén seguro no está disponible. Vuelve a intentarlo."));
  // This test does not have the TearDown that frees a held keychain, so it releases the calls
  // itself and lets them finish.
  keychain->holdCalls(false);
  test::settleEvents(3);
}

TEST_F(SessionOperationsTest, aSignOutWhosePreferencesCannotBeRemovedIsLoggedAndStillDeletesTheSecrets) {
  signIn();
  backend.on("POST", authPath("logout/"), FakeAnswer::empty(204));
  // Set after signing in, so the email is already stored and its removal is what gets refused.
  preferences->failWrites(test::FakePreferenceStore::WriteFailure::rejected);
  test::LogCapture log;

  test::await(cubit->logout());

  EXPECT_EQ(state().status, GlobalStatus::unauthenticated);
  // Unlike a keychain that refuses its deletes, which leaves no error on the state, a refused
  // preference is reported there, though the user is signed out all the same.
  EXPECT_TRUE(state().error.has_value());
  EXPECT_TRUE(test::pumpUntil([&] { return keychain->items.isEmpty(); })) << str(keychain->items.keys().join(", "));
  EXPECT_TRUE(log.warnings().contains(
      QStringLiteral("quorvanta.session: The preference store refused to change auth.email")));
  // The warning names the preference key; the stored address itself must not reach the log.
  for (const QString& warning : log.warnings()) EXPECT_FALSE(warning.contains(QStringLiteral("ana@")));
}

}  // namespace
}  // namespace qv
