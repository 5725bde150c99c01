// The session state holder: password and two-factor sign-in with the resend countdown,
// registration rules, Twitch polling, restore, expiry and re-authentication, and sign-out whose
// local clearing fails.
#include "state/auth/global_cubit.h"

#include "services/auth/session_expiration_notifier.h"

#include "auth_state_fakes.h"

#include "support/async_wait.h"
#include "support/qt_printers.h"
#include "support/recording_observability_service.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::sessionFor;
using Event = test::RecordingObservabilityService::ProductEvent;

// The cubit runs here against scripted authentication, Twitch and recovery services, a real expiry
// notifier and a virtual clock. Tests set an answer, call the cubit, and then compare its state,
// the recorded calls and the product events. Holding a gate freezes an operation halfway so that a
// second one can overtake it, and advancing the clock drives the resend countdown and the Twitch
// polling without real waiting.
class GlobalCubitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Errors of work that nobody awaits arrive at this handler, so tests can assert that a failure
    // was reported there and not shown in the state.
    setDetachErrorHandler([this](std::exception_ptr error) { reported.push_back(error); });
    cubit = std::make_unique<GlobalCubit>(auth, expiration, observability, recovery, twitch, clock);
    // Each change appends a copy of the state, so an unchanged size proves that nothing was
    // emitted in between.
    QObject::connect(cubit.get(), &CubitBase::changed, [this] { states.push_back(cubit->state()); });
    QObject::connect(expiration.get(), &SessionExpirationService::renewals, [this] { ++renewals; });
  }
  void TearDown() override {
    // The cubit is destroyed while the handler is still installed. The handler is then removed
    // because it captures this fixture, which is about to go away.
    cubit.reset();
    setDetachErrorHandler(nullptr);
  }

  const GlobalState& state() const { return cubit->state(); }

  // Usable from any state that accepts a login, so tests also call it to sign in again after an
  // expiry or a sign-out.
  void signInAs(const QString& email) {
    auth->loginAnswer = Success{AuthResultBo(sessionFor(email))};
    test::await(cubit->login(email, QStringLiteral("secret")));
    ASSERT_EQ(state().status, GlobalStatus::authenticated);
  }

  // Login answers with a challenge in place of a session, which leaves the cubit waiting for the
  // code of "challenge-1" with 600 s to enter it.
  void challenge() {
    auth->loginAnswer = Success{AuthResultBo(AuthChallengeBo{QStringLiteral("challenge-1"), 600s})};
    test::await(cubit->login(QStringLiteral("ana@x.com"), QStringLiteral("secret")));
    ASSERT_EQ(state().status, GlobalStatus::awaitingTwoFactor);
  }

  // Ends with the attempt started and no claim made yet; the first claim needs the clock to
  // advance by 5 s.
  void startTwitch() {
    test::await(cubit->loginWithTwitch());
    ASSERT_EQ(state().status, GlobalStatus::awaitingTwitch);
  }

  VirtualClock clock;
  std::shared_ptr<test::ScriptedAuthenticationService> auth = std::make_shared<test::ScriptedAuthenticationService>();
  std::shared_ptr<SessionExpirationNotifier> expiration = std::make_shared<SessionExpirationNotifier>();
  std::shared_ptr<test::RecordingObservabilityService> observability = test::RecordingObservabilityService::create();
  std::shared_ptr<test::RecordingSessionRecovery> recovery = std::make_shared<test::RecordingSessionRecovery>();
  std::shared_ptr<test::ScriptedTwitchAuthService> twitch = std::make_shared<test::ScriptedTwitchAuthService>();
  std::unique_ptr<GlobalCubit> cubit;
  std::vector<GlobalState> states;
  std::vector<std::exception_ptr> reported;
  int renewals = 0;
};

// Revoking a device and signing out count as signed in, both while running and after failing,
// because the session still exists at that point. Waiting for re-authentication does not count,
// although the user is known.
TEST(GlobalStateTest, SignedInStatusesAndCopyRules) {
  for (GlobalStatus status : {GlobalStatus::authenticated, GlobalStatus::revokingTrustedDevice,
                              GlobalStatus::trustedDeviceRevoked, GlobalStatus::trustedDeviceRevocationFailure,
                              GlobalStatus::loggingOut, GlobalStatus::logoutFailure})
    EXPECT_TRUE(GlobalState{.status = status}.isAuthenticated());
  for (GlobalStatus status : {GlobalStatus::initializing, GlobalStatus::unauthenticated, GlobalStatus::submitting,
                              GlobalStatus::reauthenticationRequired, GlobalStatus::failure})
    EXPECT_FALSE(GlobalState{.status = status}.isAuthenticated());

  const GlobalState base{.status = GlobalStatus::awaitingTwoFactor,
                         .message = QStringLiteral("m"),
                         .error = AppError::validation(QStringLiteral("e")),
                         .twoFactorExpiresIn = 600s,
                         .resendTwoFactorAvailableIn = 10s,
                         .restoreRoute = QStringLiteral("/x")};
  // The clear flag wins over a value given in the same call: the new message is dropped and not
  // stored. Fields that are not named, such as the route, keep their old value.
  const GlobalState copy = base.copyWith({.message = QStringLiteral("new"), .clearMessage = true, .clearError = true});
  EXPECT_FALSE(copy.message);
  EXPECT_FALSE(copy.error);
  EXPECT_EQ(copy.twoFactorExpiresIn, 600s);
  EXPECT_EQ(copy.restoreRoute, QStringLiteral("/x"));
  // With 10 s left the resend is blocked; the next line sets the wait to zero and it opens.
  EXPECT_FALSE(copy.canResendTwoFactor());
  EXPECT_TRUE(base.copyWith({.resendTwoFactorAvailableIn = 0s}).canResendTwoFactor());
}

// Holding the gate makes the intermediate state visible: the normalised address is shown while the
// request is still running. A password of three blanks is sent as it is, since blanks count as
// typed characters.
TEST_F(GlobalCubitTest, LoginNormalisesTheEmailAndSendsThePasswordAsTyped) {
  auth->gate.hold(true);
  auto running = cubit->login(QStringLiteral("  Ana@X.com "), QStringLiteral("   "));
  EXPECT_EQ(state().status, GlobalStatus::submitting);
  EXPECT_EQ(state().email, QStringLiteral("ana@x.com"));
  auth->gate.hold(false);
  test::await(std::move(running));
  EXPECT_EQ(auth->calls, QStringList{QStringLiteral("login ana@x.com [   ]")});
  EXPECT_EQ(state().status, GlobalStatus::authenticated);
  EXPECT_EQ(observability->productEvents(), (QList<Event>{{AppProductEvent::loginSucceeded, Json::object()}}));
  // A completed sign-in is announced once through the expiry service, as a renewed session would
  // be.
  EXPECT_EQ(renewals, 1);
}

// An address made of blanks counts as empty. The refused input is not kept either, so the state
// holds no address, unlike a login that the service refused.
TEST_F(GlobalCubitTest, LoginWithoutEmailOrPasswordFailsWithoutARequest) {
  for (const auto& [email, password] : {std::pair{"  ", "secret"}, std::pair{"ana@x.com", ""}}) {
    test::await(cubit->login(QString::fromUtf8(email), QString::fromUtf8(password)));
    EXPECT_EQ(state().status, GlobalStatus::failure);
    EXPECT_EQ(state().error->message(), QStringLiteral("Introduce tu correo y contraseña."));
    EXPECT_EQ(state().error->code(), AppErrorCode::validation);
    EXPECT_FALSE(state().email);
  }
  EXPECT_TRUE(auth->calls.isEmpty());
}

// The address stays in the state after a refusal, together with the error exactly as the service
// gave it.
TEST_F(GlobalCubitTest, LoginFailureKeepsTheServiceErrorAndTheEmail) {
  const AppError refused(AppErrorCode::authentication, QStringLiteral("Credenciales incorrectas."));
  auth->loginAnswer = Failure{refused};
  test::await(cubit->login(QStringLiteral("ana@x.com"), QStringLiteral("bad")));
  EXPECT_EQ(state().status, GlobalStatus::failure);
  EXPECT_EQ(state().error, refused);
  EXPECT_EQ(state().email, QStringLiteral("ana@x.com"));
}

TEST_F(GlobalCubitTest, ResendCountdownRunsFromSixtyToZeroOneSecondAtATime) {
  challenge();
  EXPECT_EQ(state().resendTwoFactorAvailableIn, 60s);
  EXPECT_EQ(state().twoFactorExpiresIn, 600s);
  // Sixty rounds, from 59 down to 0. Each one first tries a resend and then moves the clock by one
  // second, so a refused attempt must not disturb or restart the countdown.
  for (int expected = 59; expected >= 0; --expected) {
    test::await(cubit->resendTwoFactor());  // refused while counting down
    clock.advance(1s);
    ASSERT_EQ(state().resendTwoFactorAvailableIn, std::chrono::seconds(expected));
  }
  EXPECT_FALSE(auth->calls.contains(QStringLiteral("resend challenge-1")));
  // At zero the timer has to stop by itself; one left behind would keep waking the cubit for
  // nothing.
  EXPECT_EQ(clock.pendingTimers(), 0u);

  // The same call that was refused sixty times is now accepted, and its answer starts a new
  // countdown at 60 s.
  test::await(cubit->resendTwoFactor());
  EXPECT_TRUE(auth->calls.contains(QStringLiteral("resend challenge-1")));
  EXPECT_EQ(state().status, GlobalStatus::awaitingTwoFactor);
  EXPECT_EQ(state().message, QStringLiteral("Te hemos enviado un código nuevo."));
  EXPECT_EQ(state().resendTwoFactorAvailableIn, 60s);
  clock.advance(1s);
  EXPECT_EQ(state().resendTwoFactorAvailableIn, 59s);

  // The next verification answers the new challenge.
  test::await(cubit->verifyTwoFactor(QStringLiteral("123456")));
  // The scripted resend answered with "challenge-2"; verifying with the first token would mean
  // that the new challenge was not taken over.
  EXPECT_EQ(auth->calls.last(), QStringLiteral("verify challenge-2 123456"));
}

// Leaving after 3 s abandons a countdown with 57 s left. Neither a state nor a timer may remain,
// or the login screen would keep receiving changes from the step before it.
TEST_F(GlobalCubitTest, CountdownStopsWhenTheStepIsLeft) {
  challenge();
  clock.advance(3s);
  cubit->returnToLogin();
  const std::size_t seen = states.size();
  clock.advance(10s);
  EXPECT_EQ(states.size(), seen);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

struct CodeCase {
  const char* code;
  const char* sent;  // null: refused without a request
};

// Surrounding blanks are trimmed before the check. The last case uses full-width digits, which
// Unicode also classes as digits, so the rule has to accept ASCII digits alone.
TEST_F(GlobalCubitTest, TwoFactorCodeMustBeSixDigits) {
  const CodeCase cases[] = {{" 123456 ", "123456"}, {"12345", nullptr}, {"12345a", nullptr}, {"1234567", nullptr},
                            {"１２３４５６", nullptr}};
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.code);
    auth->calls.clear();
    challenge();
    // challenge() itself logs in and records that call, so the list is emptied again to hold just
    // what the verification sent.
    auth->calls.clear();
    test::await(cubit->verifyTwoFactor(QString::fromUtf8(c.code)));
    if (c.sent) {
      EXPECT_EQ(auth->calls, QStringList{QStringLiteral("verify challenge-1 %1").arg(QString::fromUtf8(c.sent))});
      EXPECT_EQ(state().status, GlobalStatus::authenticated);
    } else {
      EXPECT_TRUE(auth->calls.isEmpty());
      EXPECT_EQ(state().status, GlobalStatus::awaitingTwoFactor);
      // A malformed code keeps the step open: the address and the time left survive, and the user
      // can correct the code without signing in again.
      EXPECT_EQ(state().error->message(), QStringLiteral("Introduce el código completo de 6 dígitos."));
      EXPECT_EQ(state().email, QStringLiteral("ana@x.com"));
      EXPECT_EQ(state().twoFactorExpiresIn, 600s);
    }
  }
}

// Going back discards the pending challenge, so even a well-formed code has nothing to answer and
// is refused without a request.
TEST_F(GlobalCubitTest, VerificationAfterReturningToLoginHasExpired) {
  challenge();
  cubit->returnToLogin();
  auth->calls.clear();
  test::await(cubit->verifyTwoFactor(QStringLiteral("123456")));
  EXPECT_TRUE(auth->calls.isEmpty());
  EXPECT_EQ(state().status, GlobalStatus::unauthenticated);
  EXPECT_EQ(state().error->message(), QStringLiteral("La verificación ha caducado. Inicia sesión de nuevo."));
}

// A wrong code does not restart the resend countdown: 5 s have passed, so 55 s are left after the
// failure.
TEST_F(GlobalCubitTest, FailedVerificationReturnsToTheCodeWithTheError) {
  challenge();
  clock.advance(5s);
  const AppError wrong = AppError::validation(QStringLiteral("Código incorrecto."));
  auth->verifyAnswer = Failure{wrong};
  test::await(cubit->verifyTwoFactor(QStringLiteral("000000")));
  EXPECT_EQ(state().status, GlobalStatus::awaitingTwoFactor);
  EXPECT_EQ(state().error, wrong);
  EXPECT_EQ(state().resendTwoFactorAvailableIn, 55s);
  // One more second proves that the countdown is still running and was not merely copied into the
  // restored state.
  clock.advance(1s);
  EXPECT_EQ(state().resendTwoFactorAvailableIn, 54s);
}

struct RegisterCase {
  const char* name;
  bool contact;
  bool terms;
  const char* email;
  const char* password;
  const char* confirmation;
  const char* error;
};
// GoogleTest finds this function by argument-dependent lookup and prints the case name in place of
// the raw bytes of the structure.
void PrintTo(const RegisterCase& c, std::ostream* os) { *os << c.name; }

class GlobalCubitRegisterTest : public GlobalCubitTest, public ::testing::WithParamInterface<RegisterCase> {};

// Each row may break several rules at once, and the message shows which is checked first: empty
// fields, then the acceptances, then equal passwords. No address is kept in the state after a
// refusal.
TEST_P(GlobalCubitRegisterTest, RulesAreCheckedInOrderWithoutARequest) {
  const RegisterCase& c = GetParam();
  test::await(cubit->register_(c.contact, c.terms, QString::fromUtf8(c.email), QString::fromUtf8(c.password),
                               QString::fromUtf8(c.confirmation)));
  EXPECT_TRUE(auth->calls.isEmpty());
  EXPECT_EQ(state().status, GlobalStatus::failure);
  EXPECT_EQ(state().error->message(), QString::fromUtf8(c.error));
  EXPECT_EQ(state().error->code(), AppErrorCode::validation);
  EXPECT_FALSE(state().email);
}

// "empty_before_acceptances" breaks all three rules and must report the empty field.
// "passwords_differ" has a trailing blank in the confirmation alone, so neither password may be
// trimmed before they are compared. The names become part of the test names, so they have to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, GlobalCubitRegisterTest,
    ::testing::Values(
        RegisterCase{"acceptances_before_passwords", false, false, "ana@x.com", "one", "two",
                     "Debes aceptar las condiciones, la política de privacidad y el contacto por correo."},
        RegisterCase{"one_acceptance_missing", true, false, "ana@x.com", "one", "one",
                     "Debes aceptar las condiciones, la política de privacidad y el contacto por correo."},
        RegisterCase{"empty_before_acceptances", false, false, " ", "one", "two", "Completa todos los campos."},
        RegisterCase{"empty_confirmation", true, true, "ana@x.com", "one", "", "Completa todos los campos."},
        RegisterCase{"passwords_differ", true, true, "ana@x.com", "one", "one ", "Las dos contraseñas no coinciden."}),
    [](const auto& info) { return std::string(info.param.name); });

// The confirmation text comes from the service's answer. The address is normalised as at login,
// while the passwords go out as typed.
TEST_F(GlobalCubitTest, RegistrationShowsTheServersMessage) {
  test::await(cubit->register_(true, true, QStringLiteral(" Ana@X.com"), QStringLiteral("pw"), QStringLiteral("pw")));
  EXPECT_EQ(auth->calls, QStringList{QStringLiteral("register ana@x.com [pw] [pw]")});
  EXPECT_EQ(state().status, GlobalStatus::registrationComplete);
  EXPECT_EQ(state().message, QStringLiteral("Revisa tu correo para activar la cuenta."));
  EXPECT_EQ(state().email, QStringLiteral("ana@x.com"));
  EXPECT_EQ(observability->count(AppProductEvent::accountRegistered), 1);
}

// One claim is made every 5 s, the first one 5 s after the start. The limit of 720 claims is
// therefore reached after 720 × 5 = 3,600 s, which is one hour.
TEST_F(GlobalCubitTest, TwitchPollingGivesUpAfterSevenHundredTwentyPendingClaims) {
  startTwitch();
  EXPECT_EQ(state().message, QStringLiteral("Autoriza Quorvanta en Twitch y vuelve aquí."));
  // A single large step still has to fire each timer on the way: 719 intervals must give 719
  // claims and not one.
  clock.advance(5s * 719);
  EXPECT_EQ(twitch->claims, 719);
  EXPECT_EQ(state().status, GlobalStatus::awaitingTwitch);
  clock.advance(5s);
  EXPECT_EQ(twitch->claims, 720);
  EXPECT_EQ(state().status, GlobalStatus::failure);
  EXPECT_EQ(state().error->message(), QStringLiteral("La autorización de Twitch ha caducado. Vuelve a intentarlo."));
  // Another minute would bring twelve more claims if the polling had not stopped with the failure.
  clock.advance(60s);
  EXPECT_EQ(twitch->claims, 720);
}

// Claims are consumed in this order, one per 5 s. The second status, "processing", brings no text
// of its own, so the request to confirm the address has to stay on screen until the session
// arrives.
TEST_F(GlobalCubitTest, TwitchAwaitingEmailKeepsPollingWithItsMessage) {
  twitch->claimAnswers.push_back(Success{TwitchClaim{QStringLiteral("awaiting_email"), std::nullopt}});
  twitch->claimAnswers.push_back(Success{TwitchClaim{QStringLiteral("processing"), std::nullopt}});
  twitch->claimAnswers.push_back(Success{TwitchClaim{QStringLiteral("done"), sessionFor(QStringLiteral("ana@x.com"))}});
  startTwitch();
  clock.advance(5s);
  EXPECT_EQ(state().status, GlobalStatus::awaitingTwitch);
  EXPECT_EQ(state().message, QStringLiteral("Confirma tu correo y mantén Quorvanta abierta."));
  clock.advance(5s);
  EXPECT_EQ(state().message, QStringLiteral("Confirma tu correo y mantén Quorvanta abierta."));
  clock.advance(5s);
  EXPECT_EQ(state().status, GlobalStatus::authenticated);
  EXPECT_EQ(state().email, QStringLiteral("ana@x.com"));
  // The queue is empty by now and would answer "pending", so a count that stays at three shows
  // that signing in ended the polling.
  clock.advance(60s);
  EXPECT_EQ(twitch->claims, 3);
}

struct EndingClaim {
  const char* status;
  const char* error;
};

// A conflict has its own message because the user can act on it. An unexpected or empty status
// ends the attempt with the general one and does not keep polling.
TEST_F(GlobalCubitTest, TwitchClaimsThatEndTheAttempt) {
  const EndingClaim cases[] = {
      {"account_conflict",
       "Ya existe una cuenta con ese correo. Entra con tu contraseña y vincula Twitch desde Ajustes."},
      {"refused", "No se pudo completar el acceso con Twitch. Vuelve a intentarlo."},
      {"", "No se pudo completar el acceso con Twitch. Vuelve a intentarlo."}};
  for (const EndingClaim& c : cases) {
    SCOPED_TRACE(c.status);
    // The service is shared by the cases, so the counter restarts for each. The queue needs no
    // reset, since the single claim of a case uses up its single answer.
    twitch->claims = 0;
    twitch->claimAnswers.push_back(Success{TwitchClaim{QString::fromUtf8(c.status), std::nullopt}});
    startTwitch();
    clock.advance(5s);
    EXPECT_EQ(state().status, GlobalStatus::failure);
    EXPECT_EQ(state().error->message(), QString::fromUtf8(c.error));
    clock.advance(30s);
    EXPECT_EQ(twitch->claims, 1);
  }
}

// Missing the address pauses the polling without ending the attempt. A refused address keeps the
// user on the same step, and an accepted one resumes polling with the same claim token.
TEST_F(GlobalCubitTest, TwitchEmailRequiredWaitsForTheEmailThenPollsAgain) {
  twitch->claimAnswers.push_back(Success{TwitchClaim{QStringLiteral("email_required"), std::nullopt}});
  startTwitch();
  clock.advance(5s);
  EXPECT_EQ(state().status, GlobalStatus::twitchEmailRequired);
  EXPECT_EQ(state().message,
            QStringLiteral("Twitch no nos ha facilitado tu correo. Indícalo para completar el registro."));
  // Twelve intervals pass without a claim while the user is being asked for the address.
  clock.advance(60s);
  EXPECT_EQ(twitch->claims, 1);

  const AppError invalid = AppError::validation(QStringLiteral("Correo no válido."));
  twitch->provideAnswer = Failure{invalid};
  test::await(cubit->submitTwitchEmail(QStringLiteral(" x ")));
  EXPECT_EQ(state().status, GlobalStatus::twitchEmailRequired);
  EXPECT_EQ(state().error, invalid);
  // The error takes the place of the request for the address, so the two texts are not shown
  // together.
  EXPECT_FALSE(state().message);

  twitch->provideAnswer = Success{};
  test::await(cubit->submitTwitchEmail(QStringLiteral(" Ana@x.com ")));
  // Both addresses arrive with their blanks and capitals, so the cubit passes them on unchanged,
  // unlike the address of a password login.
  EXPECT_EQ(twitch->providedEmails, (QStringList{QStringLiteral(" x "), QStringLiteral(" Ana@x.com ")}));
  EXPECT_EQ(state().status, GlobalStatus::awaitingTwitch);
  EXPECT_EQ(state().message, QStringLiteral("Completando el acceso con Twitch…"));
  clock.advance(5s);
  EXPECT_EQ(twitch->claims, 2);
  EXPECT_EQ(twitch->lastClaimToken, QStringLiteral("claim-1"));
}

// Going back leaves the step: what it was still waiting for changes nothing when it arrives.
TEST_F(GlobalCubitTest, AnswersForAStepTheUserWentBackFromAreDropped) {
  challenge();
  // The cooldown has to run out first, otherwise the resend would be refused and no answer would
  // be in flight.
  clock.advance(GlobalCubit::kResendCooldown);
  auth->gate.hold(true);
  auto resending = cubit->resendTwoFactor();
  cubit->returnToLogin();
  auth->gate.hold(false);
  test::await(std::move(resending));
  // The resend succeeds at the service, yet the whole state must equal a plain signed-out one: no
  // message, address or countdown from the step left behind.
  EXPECT_EQ(state(), GlobalState{.status = GlobalStatus::unauthenticated});
  // The new challenge did not become the pending one either.
  test::await(cubit->verifyTwoFactor(QStringLiteral("123456")));
  EXPECT_EQ(state().error->message(), QStringLiteral("La verificación ha caducado. Inicia sesión de nuevo."));

  twitch->claimAnswers.push_back(Success{TwitchClaim{QStringLiteral("email_required"), std::nullopt}});
  startTwitch();
  clock.advance(5s);
  ASSERT_EQ(state().status, GlobalStatus::twitchEmailRequired);
  // The same situation for the Twitch step: the address is accepted after the user has gone back,
  // and that must not start the polling again.
  twitch->gate.hold(true);
  auto submitting = cubit->submitTwitchEmail(QStringLiteral("ana@x.com"));
  cubit->returnToLogin();
  twitch->gate.hold(false);
  test::await(std::move(submitting));
  EXPECT_EQ(state(), GlobalState{.status = GlobalStatus::unauthenticated});
  clock.advance(60s);
  EXPECT_EQ(twitch->claims, 1) << "no polling after going back";
}

// Twitch polling is left running with "pending" answers. A session obtained with the password must
// end it, or a later claim could replace the state of a user who is already signed in.
TEST_F(GlobalCubitTest, APasswordSignInStopsTheTwitchPolling) {
  startTwitch();
  clock.advance(5s);
  signInAs(QStringLiteral("ana@x.com"));
  clock.advance(60s);
  EXPECT_EQ(twitch->claims, 1);
  EXPECT_EQ(state().status, GlobalStatus::authenticated);
}

TEST_F(GlobalCubitTest, InitializeSessionTwiceRunsOneRestore) {
  auth->restoreAnswer = Success{std::optional<AuthSessionBo>(sessionFor(QStringLiteral("ana@x.com")))};
  auth->gate.hold(true);
  auto first = cubit->initializeSession();
  auto second = cubit->initializeSession();
  // The second call finishes while the gate is still closed, so it returns at once and does not
  // wait for the restore already running.
  test::await(std::move(second));
  EXPECT_EQ(auth->calls, QStringList{QStringLiteral("restore")});
  auth->gate.hold(false);
  test::await(std::move(first));
  EXPECT_EQ(state().status, GlobalStatus::authenticated);
  EXPECT_EQ(observability->count(AppProductEvent::sessionRestored), 1);

  // Once finished, a retry restores again.
  auth->restoreAnswer = Failure{AppError::genericFailure()};
  test::await(cubit->initializeSession());
  EXPECT_EQ(auth->calls.count(QStringLiteral("restore")), 2);
  EXPECT_EQ(state().status, GlobalStatus::sessionRestoreFailure);
  EXPECT_EQ(state().error, AppError::genericFailure());
}

// The default answer is a success without a session. It leads to the plain signed-out state, with
// no error, as on a first start.
TEST_F(GlobalCubitTest, NothingStoredIsNotARestoreFailure) {
  test::await(cubit->initializeSession());
  EXPECT_EQ(state(), GlobalState{.status = GlobalStatus::unauthenticated});
}

// Both operations wait at the same gate, and the restore would deliver a different user. The login
// began later and has to win whatever order they finish in, and the dropped restore must not be
// counted as an event.
TEST_F(GlobalCubitTest, ARestoreOvertakenByASignInIsDropped) {
  auth->restoreAnswer = Success{std::optional<AuthSessionBo>(sessionFor(QStringLiteral("old@x.com")))};
  auth->gate.hold(true);
  auto restore = cubit->initializeSession();
  auto login = cubit->login(QStringLiteral("ana@x.com"), QStringLiteral("pw"));
  auth->gate.hold(false);
  test::await(std::move(restore));
  test::await(std::move(login));
  EXPECT_EQ(state().email, QStringLiteral("ana@x.com"));
  EXPECT_EQ(observability->count(AppProductEvent::sessionRestored), 0);
}

// Starts the expiry tests from a signed-in user with a remembered route. The recorded calls are
// emptied at the end, so a test sees just what the expiry itself caused.
class GlobalCubitExpiryTest : public GlobalCubitTest {
 protected:
  void SetUp() override {
    GlobalCubitTest::SetUp();
    signInAs(QStringLiteral("ana@x.com"));
    cubit->rememberSafeRoute(QStringLiteral("/workspace/keywords"));
    auth->calls.clear();
  }
};

TEST_F(GlobalCubitExpiryTest, TwoExpiryEventsAreHandledOnce) {
  // The gate keeps the first expiry busy preserving drafts, so the second arrives while it is
  // still being handled and has to be ignored.
  recovery->gate.hold(true);
  expiration->notifyExpired();
  expiration->notifyExpired();
  recovery->gate.hold(false);
  // The handling starts from a signal and leaves the test no task to await, so the event loop is
  // pumped until the expected status appears.
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == GlobalStatus::reauthenticationRequired; }));
  EXPECT_EQ(recovery->preserves, 1);
  EXPECT_EQ(auth->calls, QStringList{QStringLiteral("clearLocalSession")});
  EXPECT_EQ(state().email, QStringLiteral("ana@x.com"));
  EXPECT_EQ(state().error->code(), AppErrorCode::authentication);
  EXPECT_EQ(state().error->message(), QStringLiteral("Tu sesión ha caducado. Inicia sesión de nuevo."));

  // Already asking to sign in again: a further expiry changes nothing.
  expiration->notifyExpired();
  EXPECT_EQ(recovery->preserves, 1);
}

// Both steps throw, one after the other. Neither may stop the sequence, or the user would stay on
// a session that has already expired.
TEST_F(GlobalCubitExpiryTest, FailingDraftsAndLocalClearStillAskToSignInAgain) {
  recovery->preserveFails = true;
  auth->clearLocalFails = true;
  expiration->notifyExpired();
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == GlobalStatus::reauthenticationRequired; }));
}

TEST_F(GlobalCubitExpiryTest, TheSameUserGetsTheLastRouteBack) {
  expiration->notifyExpired();
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == GlobalStatus::reauthenticationRequired; }));
  // None of these three may replace the remembered route: the sign-in page, an empty route and no
  // route at all are nowhere to return to.
  cubit->rememberSafeRoute(QStringLiteral("/auth"));
  cubit->rememberSafeRoute(QStringLiteral(""));
  cubit->rememberSafeRoute(std::nullopt);
  signInAs(QStringLiteral(" ANA@x.com "));
  EXPECT_EQ(state().restoreRoute, QStringLiteral("/workspace/keywords"));
  EXPECT_EQ(recovery->clears, 0);
  EXPECT_FALSE(expiration->isExpired());

  // Consumed: the next sign-in restores nothing.
  cubit->returnToLogin();
  // The route is handed over once. Had it been kept, this later sign-in of the same user would
  // carry it again.
  signInAs(QStringLiteral("ana@x.com"));
  EXPECT_FALSE(state().restoreRoute);
}

TEST_F(GlobalCubitExpiryTest, AnotherUserClearsTheProtectedDataFirstAndGetsNoRoute) {
  expiration->notifyExpired();
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == GlobalStatus::reauthenticationRequired; }));
  std::optional<GlobalStatus> statusWhenCleared;
  // Records the status at the moment of clearing. It must still be submitting, which proves that
  // the old user's data goes before the new user is shown as signed in.
  recovery->onClear = [&] { statusWhenCleared = state().status; };
  signInAs(QStringLiteral("bob@x.com"));
  EXPECT_EQ(recovery->clears, 1);
  EXPECT_EQ(statusWhenCleared, GlobalStatus::submitting);
  EXPECT_FALSE(state().restoreRoute);
  EXPECT_EQ(state().email, QStringLiteral("bob@x.com"));
}

// The failed clear is passed to the error handler and does not block the sign-in, which signInAs
// itself asserts.
TEST_F(GlobalCubitExpiryTest, AnotherUserStillSignsInWhenTheClearFails) {
  expiration->notifyExpired();
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == GlobalStatus::reauthenticationRequired; }));
  recovery->clearFails = true;
  signInAs(QStringLiteral("bob@x.com"));
  EXPECT_EQ(reported.size(), 1u);
}

// The expiry is held in its first step while the login, which does not use that gate, runs to
// completion. If the expiry carried on afterwards, it would clear the local session that the login
// has just created.
TEST_F(GlobalCubitExpiryTest, ASignInDuringDraftPreservationWins) {
  recovery->gate.hold(true);
  expiration->notifyExpired();
  auth->loginAnswer = Success{AuthResultBo(sessionFor(QStringLiteral("ana@x.com")))};
  auto login = cubit->login(QStringLiteral("ana@x.com"), QStringLiteral("pw"));
  test::await(std::move(login));
  recovery->gate.hold(false);  // the expiry resumes here and finds the generation moved on
  EXPECT_EQ(state().status, GlobalStatus::authenticated);
  EXPECT_FALSE(auth->calls.contains(QStringLiteral("clearLocalSession")));
}

// With nobody signed in there is no session to end, so no drafts are preserved and the user is not
// asked to sign in again.
TEST_F(GlobalCubitTest, AnExpiryWhileSignedOutDoesNothing) {
  test::await(cubit->initializeSession());
  expiration->notifyExpired();
  EXPECT_EQ(recovery->preserves, 0);
  EXPECT_EQ(state().status, GlobalStatus::unauthenticated);
}

TEST_F(GlobalCubitTest, RenewedSessionsUpdateOnlyASignedInState) {
  // This renewal arrives before any sign-in, so it must not bring a user into the state.
  expiration->notifyRenewed(sessionFor(QStringLiteral("other@x.com")));
  EXPECT_FALSE(state().email);
  signInAs(QStringLiteral("ana@x.com"));
  AuthSessionBo renewed = sessionFor(QStringLiteral("ana@x.com"));
  // Just the profile changes, while the session keeps its old address, so the check shows that the
  // profile is taken from the renewed session.
  renewed.profile.email = QStringLiteral("ana.new@x.com");
  expiration->notifyRenewed(renewed);
  EXPECT_EQ(state().status, GlobalStatus::authenticated);
  EXPECT_EQ(state().profile.email, QStringLiteral("ana.new@x.com"));
}

TEST_F(GlobalCubitTest, LogoutClearsProtectedDataAndSignsOut) {
  signInAs(QStringLiteral("ana@x.com"));
  // Holding the request makes the signing-out phase visible, in which the address is still known.
  auth->gate.hold(true);
  auto running = cubit->logout();
  EXPECT_EQ(state().status, GlobalStatus::loggingOut);
  EXPECT_EQ(state().email, QStringLiteral("ana@x.com"));
  // It returns although the gate is closed, so the second request is turned away before it reaches
  // the service.
  test::await(cubit->logout());  // refused while signing out
  EXPECT_EQ(auth->calls.count(QStringLiteral("logout")), 1);
  auth->gate.hold(false);
  test::await(std::move(running));
  EXPECT_EQ(recovery->clears, 1);
  EXPECT_EQ(state(), GlobalState{.status = GlobalStatus::unauthenticated});
  EXPECT_EQ(observability->count(AppProductEvent::logoutSucceeded), 1);
}

// The user must end up signed out even when clearing protected data throws. The failure goes to
// the error handler, and the state carries no trace of it.
TEST_F(GlobalCubitTest, LogoutWhoseProtectedDataClearFailsStillSignsOut) {
  signInAs(QStringLiteral("ana@x.com"));
  recovery->clearFails = true;
  test::await(cubit->logout());
  EXPECT_EQ(state().status, GlobalStatus::unauthenticated);
  ASSERT_EQ(reported.size(), 1u);

  // Not stuck: the next session signs out again.
  signInAs(QStringLiteral("ana@x.com"));
  // A second logout reaches the service, which shows that the failure did not leave the cubit
  // believing that a sign-out is still running.
  test::await(cubit->logout());
  EXPECT_EQ(auth->calls.count(QStringLiteral("logout")), 2);
  EXPECT_EQ(state().status, GlobalStatus::unauthenticated);
}

// Here the service itself reports the failure. The user is signed out all the same and sees the
// error there; protected data is still cleared, but the success event is not sent.
TEST_F(GlobalCubitTest, LogoutWhoseLocalSessionClearFailsShowsTheFailureOnTheSignInSide) {
  signInAs(QStringLiteral("ana@x.com"));
  const AppError keychain(AppErrorCode::runtime, QStringLiteral("No se pudo acceder al llavero."));
  auth->logoutAnswer = Failure{keychain};
  test::await(cubit->logout());
  EXPECT_EQ(state().status, GlobalStatus::unauthenticated);
  EXPECT_FALSE(state().isAuthenticated());
  EXPECT_EQ(state().error, keychain);
  EXPECT_EQ(recovery->clears, 1);
  EXPECT_EQ(observability->count(AppProductEvent::logoutSucceeded), 0);
}

TEST_F(GlobalCubitTest, CancelledReauthenticationSignsOutEvenWhenTheClearFails) {
  signInAs(QStringLiteral("ana@x.com"));
  cubit->rememberSafeRoute(QStringLiteral("/workspace/apps"));
  expiration->notifyExpired();
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == GlobalStatus::reauthenticationRequired; }));
  recovery->clearFails = true;
  // Giving up on signing in again ends in the plain signed-out state. The failing clear is
  // reported once and does not appear as an error.
  test::await(cubit->cancelReauthentication());
  EXPECT_EQ(state(), GlobalState{.status = GlobalStatus::unauthenticated});
  EXPECT_EQ(reported.size(), 1u);
  // The expired user's route is forgotten.
  signInAs(QStringLiteral("ana@x.com"));
  EXPECT_FALSE(state().restoreRoute);
}

// Revoking trust affects the next sign-in and not the current session, so the user stays signed in
// whether it succeeds or fails.
TEST_F(GlobalCubitTest, TrustedDeviceRevocation) {
  signInAs(QStringLiteral("ana@x.com"));
  test::await(cubit->revokeCurrentTrustedDevice());
  EXPECT_EQ(state().status, GlobalStatus::trustedDeviceRevoked);
  EXPECT_EQ(state().message,
            QStringLiteral("Este ordenador dejará de ser de confianza en el próximo inicio de sesión."));
  const AppError offline(AppErrorCode::offline, QStringLiteral("Sin conexión."));
  auth->revokeAnswer = Failure{offline};
  test::await(cubit->revokeCurrentTrustedDevice());
  EXPECT_EQ(state().status, GlobalStatus::trustedDeviceRevocationFailure);
  EXPECT_EQ(state().error, offline);
  EXPECT_TRUE(state().isAuthenticated());
  // One call removes the error as well as the message, so either kind of notice can be dismissed.
  cubit->clearMessage();
  EXPECT_FALSE(state().error);
  EXPECT_FALSE(state().message);
}

// The login has already emitted its submitting state before the close, so the count is taken
// afterwards. Neither the late answer nor a later expiry may add to it, and the unfinished sign-in
// is not announced as a renewal.
TEST_F(GlobalCubitTest, NothingIsEmittedAfterClose) {
  auth->gate.hold(true);
  auto running = cubit->login(QStringLiteral("ana@x.com"), QStringLiteral("pw"));
  cubit->close();
  const std::size_t seen = states.size();
  auth->gate.hold(false);
  test::await(std::move(running));
  expiration->notifyExpired();
  EXPECT_EQ(states.size(), seen);
  EXPECT_EQ(renewals, 0);
}

}  // namespace
}  // namespace qv
