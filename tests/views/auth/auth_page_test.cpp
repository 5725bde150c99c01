// The sign-in page over the real session state holder: which step shows for each status, what
// the form sends, the two-factor code input and countdown, the registration rules, Twitch,
// re-authentication after an expiry, leaving for the workspace and the width-dependent frame.
#include "views/auth/auth_mode_option.h"
#include "views/auth/auth_mode_selector.h"
#include "views/auth/auth_page_display.h"
#include "views/auth/registration_consent.h"
#include "views/auth/status_message.h"
#include "views/components/qv_brand.h"
#include "views/components/qv_modal_presenter.h"

#include "auth_view_fixture.h"
#include "support/keyboard_input.h"

#include <QClipboard>
#include <QGuiApplication>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::AuthViewTest;
using test::await;

// Gives the text of a status message only while it is on screen. A missing widget and a hidden one
// both give an empty string, so a text left over in a hidden message does not count. Visibility is
// asked relative to the window, so the state of the window itself plays no part.
QString statusOf(const AuthViewTest& t, const char* name) {
  const auto* status = t.find<StatusMessage>(name);
  return status && status->isVisibleTo(status->window()) ? status->params().text : QString();
}

// The step depends on the status and, for submitting, on whether a two-factor lifetime is set.
// With 600 s a submit is a code being verified and stays on the code step; without one it is a
// sign-in and stays on the form. Statuses without a step of their own, authenticated among them,
// show the credentials.
TEST(AuthPageDisplay, eachStatusShowsItsStep) {
  struct Case {
    GlobalStatus status;
    bool twoFactorLifetime;
    AuthStep step;
  };
  const Case cases[] = {
      {GlobalStatus::initializing, false, AuthStep::restoreProgress},
      {GlobalStatus::sessionRestoreFailure, false, AuthStep::restoreFailure},
      {GlobalStatus::awaitingTwoFactor, true, AuthStep::twoFactor},
      {GlobalStatus::submitting, true, AuthStep::twoFactor},
      {GlobalStatus::submitting, false, AuthStep::credentials},
      {GlobalStatus::awaitingTwitch, false, AuthStep::twitchWait},
      {GlobalStatus::twitchEmailRequired, false, AuthStep::twitchEmail},
      {GlobalStatus::unauthenticated, false, AuthStep::credentials},
      {GlobalStatus::failure, false, AuthStep::credentials},
      {GlobalStatus::registrationComplete, false, AuthStep::credentials},
      {GlobalStatus::reauthenticationRequired, false, AuthStep::credentials},
      {GlobalStatus::authenticated, false, AuthStep::credentials},
  };
  for (const Case& c : cases) {
    GlobalState state{.status = c.status};
    // The lifetime is left unset in the other rows, because its presence and not its length is
    // what tells the two kinds of submit apart.
    if (c.twoFactorLifetime) state.twoFactorExpiresIn = 600s;
    EXPECT_EQ(authStepFor(state), c.step) << int(c.status);
  }
}

TEST_F(AuthViewTest, restoringShowsProgressThenTheForm) {
  const char* steps[] = {"authRestoreProgress", "authRestoreFailure", "authTwoFactor",
                         "authTwitchWait",      "authTwitchEmail",    "authCredentials"};
  // The page is opened before the session check runs, so the first round of checks sees the state
  // before any answer. Both rounds go through all six steps, which also proves that no two of them
  // are shown together.
  openPage();
  for (const char* step : steps) EXPECT_EQ(shown(step), QString(step) == "authRestoreProgress") << step;
  EXPECT_EQ(labelText("authRestoreTitle"), QStringLiteral("Comprobando tu sesión…"));
  EXPECT_EQ(labelText("authRestoreText"), QStringLiteral("Estamos preparando Quorvanta para ti."));
  await(cubit->initializeSession());
  settle();
  for (const char* step : steps) EXPECT_EQ(shown(step), QString(step) == "authCredentials") << step;
}

TEST_F(AuthViewTest, anEmptySignInShowsTheValidationMessageWithItsSupportCode) {
  openSignedOutPage();
  click("authSubmit");
  EXPECT_EQ(statusOf(*this, "authStatus"), QStringLiteral("Introduce tu correo y contraseña. · Código QV-FL-AUT-02"));
  // The empty form is refused before the auth service is called. The message carries its support
  // code after the sentence, so the whole string is compared.
  EXPECT_TRUE(auth->calls.isEmpty());
}

TEST_F(AuthViewTest, signingInSendsTheTextsAsTypedAndLocksTheFormWhileBusy) {
  openSignedOutPage();
  type("authEmail", QStringLiteral("  Ana@X.com "));
  // A password of two blanks counts as filled in and must arrive unchanged. The address, by
  // contrast, has lost its blanks and capitals by the time it reaches the login call.
  type("authPassword", QStringLiteral("  "));
  field("authPassword")->lineEdit()->setFocus();
  ASSERT_TRUE(field("authPassword")->lineEdit()->hasFocus());
  // Holding the gate keeps the login pending so that the busy form can be examined. It has to be
  // held before Enter, or the request could finish first.
  auth->gate.hold(true);
  QTest::keyClick(field("authPassword")->lineEdit(), Qt::Key_Return);
  settle();

  EXPECT_EQ(auth->calls, QStringList{QStringLiteral("login ana@x.com [  ]")});
  for (const char* name : {"authEmail", "authPassword"}) EXPECT_FALSE(field(name)->isEnabled()) << name;
  // The focused password input gave the focus up when it was disabled.
  EXPECT_FALSE(field("authPassword")->lineEdit()->hasFocus());
  EXPECT_TRUE(button("authSubmit")->params().loading);
  EXPECT_FALSE(button("authTwitch")->isActive());
  EXPECT_FALSE(button("authForgotPassword")->isActive());
  // The mode selector is locked too, so the form cannot change its mode under a running request.
  EXPECT_FALSE(find<AuthModeSelector>("authModeSelector")->loginOption()->isEnabled());
  // Opening the gate lets the pending login finish while the page and the session holder still
  // exist.
  auth->gate.hold(false);
  settle();
}

TEST_F(AuthViewTest, signedInThePageLeavesForTheRouteToRestoreOrTheWorkspace) {
  openSignedOutPage();
  type("authEmail", QStringLiteral("ana@x.com"));
  type("authPassword", QStringLiteral("secreto-1"));
  click("authSubmit");
  // No route has been remembered yet, so the page leaves for the root route.
  EXPECT_EQ(navigator.pushed, QStringList{QStringLiteral("replace /")});

  // After an expiry the same user comes back to where they were.
  navigator.pushed.clear();
  // The route is stored while the session is still valid, and has to survive the expiry that
  // follows.
  cubit->rememberSafeRoute(QStringLiteral("/workspace/keywords"));
  expiration->notifyExpired();
  settle();
  ASSERT_EQ(cubit->state().status, GlobalStatus::reauthenticationRequired);
  // Nothing of the expired session is put into the form.
  field("authEmail")->setText({});
  field("authPassword")->setText({});
  // The address differs from the first sign-in in its capitals and a trailing blank, yet counts as
  // the same user, so the remembered route is used instead of "/".
  type("authEmail", QStringLiteral("ANA@x.com "));
  type("authPassword", QStringLiteral("secreto-1"));
  click("authSubmit");
  EXPECT_EQ(navigator.pushed, QStringList{QStringLiteral("replace /workspace/keywords")});
}

// The root view replaces the page at once when it navigates; nothing of the page may run after.
class ReplacingNavigator final : public RouteNavigator {
 public:
  void pushNamed(const QString&) override {}
  // The page is destroyed inside this call, before control returns to whoever asked for the
  // navigation. Code of the page that touches its own members after navigating would then read
  // freed memory.
  void pushNamedAndRemoveAll(const QString& name) override {
    // Deleting through the QPointer clears it, so a second navigation would delete null, which
    // does nothing, and still be recorded in the routes.
    delete page.data();
    routes << name;
  }
  void pop() override {}
  QString currentRouteName() const override { return {}; }

  // Set by the test once the page exists. It becomes null when the page is destroyed, which is how
  // the test sees that the deletion took place.
  QPointer<AuthPage> page;
  QStringList routes;
};

TEST_F(AuthViewTest, aNavigatorThatDeletesThePageAtOnceIsSafe) {
  ReplacingNavigator replacing;
  // This navigator must be in place before the page opens, and the fixture is told not to provide
  // its own. It lives on the test's stack and is only borrowed by the root.
  provideBorrowed<RouteNavigator>(&root, &replacing);
  await(cubit->initializeSession());
  openPage(false, false, /*withNavigator=*/false);
  replacing.page = page;
  type("authEmail", QStringLiteral("ana@x.com"));
  type("authPassword", QStringLiteral("secreto-1"));
  // Signing in with Enter starts from the password input, which is deleted along with the page, so
  // this is stricter than a click from outside.
  QTest::keyClick(field("authPassword")->lineEdit(), Qt::Key_Return);
  settle();
  EXPECT_FALSE(replacing.page);
  // Exactly one route is recorded: the page navigates once, even though it is gone by the time the
  // call returns.
  EXPECT_EQ(replacing.routes, QStringList{QStringLiteral("/")});
}

// The session holder signs in whether or not there is somewhere to go. The page stays on the form
// because authStepFor maps the authenticated status to the credentials step.
TEST_F(AuthViewTest, withoutANavigatorSigningInLeavesThePageWhereItIs) {
  await(cubit->initializeSession());
  openPage(false, false, /*withNavigator=*/false);
  type("authEmail", QStringLiteral("ana@x.com"));
  type("authPassword", QStringLiteral("secreto-1"));
  click("authSubmit");
  EXPECT_EQ(cubit->state().status, GlobalStatus::authenticated);
  EXPECT_TRUE(shown("authCredentials"));
}

TEST_F(AuthViewTest, anExpiredSessionAsksToSignInAgainWithItsErrorAndACancel) {
  openSignedOutPage();
  type("authEmail", QStringLiteral("ana@x.com"));
  type("authPassword", QStringLiteral("secreto-1"));
  click("authSubmit");
  // The address is emptied before the session expires, so the later check can tell that the page
  // does not fill in the expired user's address.
  field("authEmail")->setText({});
  expiration->notifyExpired();
  settle();

  EXPECT_EQ(labelText("authSubtitle"),
            QStringLiteral("Tu sesión ha caducado. Identifícate de nuevo para recuperar tu contexto."));
  EXPECT_EQ(statusOf(*this, "authStatus"),
            QStringLiteral("Tu sesión ha caducado. Inicia sesión de nuevo. · Código QV-FL-AUT-06"));
  // The expiry is shown through the same message widget as a completed registration; only the
  // success flag tells the two apart.
  EXPECT_FALSE(find<StatusMessage>("authStatus")->params().success);
  EXPECT_TRUE(field("authEmail")->text().isEmpty());
  ASSERT_TRUE(shown("authCancelReauthentication"));
  click("authCancelReauthentication");
  // Cancelling gives up the expired session and leaves an ordinary signed-out form, so the cancel
  // button disappears with the status that called for it.
  EXPECT_EQ(cubit->state().status, GlobalStatus::unauthenticated);
  EXPECT_FALSE(shown("authCancelReauthentication"));
}

TEST_F(AuthViewTest, theTwoFactorStepNamesTheAddressAndTheLifetimeAndCountsDownTheResend) {
  openSignedOutPage();
  signInToTwoFactor(599s);
  ASSERT_TRUE(shown("authTwoFactor"));
  // Minutes are rounded down: 599 s is 9 minutes and 59 seconds, shown as 9.
  EXPECT_EQ(labelText("authTwoFactorText"),
            QStringLiteral("Hemos enviado un código de 6 dígitos a ana@x.com. Caduca en 9 minutos."));
  EXPECT_TRUE(field("authCode")->lineEdit()->hasFocus());
  EXPECT_EQ(button("authResend")->params().label, QStringLiteral("Enviar otro código (60s)"));
  EXPECT_FALSE(button("authResend")->isActive());

  // The countdown runs on the session clock. One second turns 60 into 59, and the remaining 59
  // seconds bring it to zero, where the suffix disappears and the button becomes active.
  sessionClock.advance(1s);
  settle();
  EXPECT_EQ(button("authResend")->params().label, QStringLiteral("Enviar otro código (59s)"));
  sessionClock.advance(59s);
  settle();
  EXPECT_EQ(button("authResend")->params().label, QStringLiteral("Enviar otro código"));
  EXPECT_TRUE(button("authResend")->isActive());
}

TEST(AuthPageTexts, lifetimeInWholeMinutesTenWhenUnknownAndTheResendWait) {
  struct Case {
    std::optional<std::chrono::seconds> lifetime;
    std::chrono::seconds wait;
    const char* explanation;
    const char* resend;
  };
  // An unknown lifetime reads as 10 minutes, the same as 600 s. Others are divided by 60 and
  // rounded down, so 119 s gives 1 and 59 s gives 0. A wait of zero or less, such as -3 s, drops
  // the suffix instead of showing a negative number.
  const Case cases[] = {
      {std::nullopt, 0s, "Hemos enviado un código de 6 dígitos a a@b.co. Caduca en 10 minutos.", "Enviar otro código"},
      {600s, 60s, "Hemos enviado un código de 6 dígitos a a@b.co. Caduca en 10 minutos.", "Enviar otro código (60s)"},
      {119s, 1s, "Hemos enviado un código de 6 dígitos a a@b.co. Caduca en 1 minutos.", "Enviar otro código (1s)"},
      {59s, -3s, "Hemos enviado un código de 6 dígitos a a@b.co. Caduca en 0 minutos.", "Enviar otro código"},
  };
  for (const Case& c : cases) {
    // Both texts depend on the state alone, so they are checked without a page or a session
    // holder.
    const GlobalState state{.status = GlobalStatus::awaitingTwoFactor,
                            .email = QStringLiteral("a@b.co"),
                            .twoFactorExpiresIn = c.lifetime,
                            .resendTwoFactorAvailableIn = c.wait};
    EXPECT_EQ(twoFactorExplanation(state), QString::fromUtf8(c.explanation));
    EXPECT_EQ(resendCodeLabel(state), QString::fromUtf8(c.resend));
  }
}

TEST_F(AuthViewTest, aPastedCodeKeepsOnlyItsDigitsAndIsVerifiedAtOnce) {
  openSignedOutPage();
  signInToTwoFactor();
  // Reaching the code step has already recorded a login call. It is cleared so that the list holds
  // only what the paste causes.
  auth->calls.clear();
  auth->gate.hold(true);
  QGuiApplication::clipboard()->setText(QStringLiteral("12-34-56"));
  QLineEdit* code = field("authCode")->lineEdit();
  // The paste arrives as one edit of eight characters. Filtering leaves six digits, and a full
  // code is sent without pressing the verify button, so a single verify call is expected.
  QTest::keySequence(code, QKeySequence::Paste);
  settle();

  EXPECT_EQ(code->text(), QStringLiteral("123456"));
  EXPECT_EQ(auth->calls, QStringList{QStringLiteral("verify challenge-1 123456")});
  // While it is verified the step stays, with everything locked.
  EXPECT_TRUE(shown("authTwoFactor"));
  EXPECT_FALSE(field("authCode")->isEnabled());
  EXPECT_TRUE(button("authVerify")->params().loading);
  // The way back is locked as well, so the step cannot be left while its code is being checked.
  for (const char* name : {"authVerify", "authResend", "authBackToLogin"})
    EXPECT_FALSE(button(name)->isActive()) << name;
  auth->gate.hold(false);
  settle();
  EXPECT_EQ(navigator.pushed, QStringList{QStringLiteral("replace /")});
}

TEST_F(AuthViewTest, typedLettersAreDroppedAndOnlyASixthDigitVerifies) {
  openSignedOutPage();
  signInToTwoFactor();
  auth->calls.clear();
  // A refused code keeps the page on this step, which allows typing to go on after the first
  // verification.
  auth->verifyAnswer = Failure{AppError::validation(QStringLiteral("Código incorrecto."))};
  QLineEdit* code = field("authCode")->lineEdit();
  QTest::keyClicks(code, QStringLiteral("12a3"));
  settle();
  EXPECT_EQ(code->text(), QStringLiteral("123"));
  EXPECT_EQ(code->cursorPosition(), 3);
  EXPECT_TRUE(auth->calls.isEmpty());

  // A digit typed in the middle still leaves the caret at the end.
  code->setCursorPosition(1);
  // With the caret after the "1", the new digit makes "1923". The caret then jumps to 4, so the
  // next digits are added at the end and not after the "9".
  QTest::keyClicks(code, QStringLiteral("9"));
  settle();
  EXPECT_EQ(code->text(), QStringLiteral("1923"));
  EXPECT_EQ(code->cursorPosition(), 4);

  // The "4" makes five digits and sends nothing; the "5" completes 192345 and triggers the call.
  QTest::keyClicks(code, QStringLiteral("45"));
  settle();
  EXPECT_EQ(auth->calls, QStringList{QStringLiteral("verify challenge-1 192345")});
  // A seventh digit is cut off and verifies nothing more.
  QTest::keyClicks(code, QStringLiteral("7"));
  settle();
  // The seventh digit gives "1923457", cut back to the text that was already there. An unchanged
  // text reports no change, and without a change there is no second verification.
  EXPECT_EQ(code->text(), QStringLiteral("192345"));
  EXPECT_EQ(auth->calls.size(), 1);
  EXPECT_EQ(statusOf(*this, "authTwoFactorStatus"), QStringLiteral("Código incorrecto. · Código QV-FL-AUT-02"));
  EXPECT_FALSE(find<StatusMessage>("authTwoFactorStatus")->params().success);
}

TEST_F(AuthViewTest, aNewCodeEmptiesTheInputAndAFailedResendKeepsIt) {
  openSignedOutPage();
  signInToTwoFactor();
  // The wait before another code has to be over first, or the resend button would be inactive and
  // the click would do nothing.
  sessionClock.advance(60s);
  QTest::keyClicks(field("authCode")->lineEdit(), QStringLiteral("12"));
  auth->resendAnswer = Failure{AppError::validation(QStringLiteral("Demasiados códigos."))};
  click("authResend");
  // The code received earlier may still be the valid one, so a failed resend must not throw away
  // the digits already typed.
  EXPECT_EQ(field("authCode")->text(), QStringLiteral("12"));

  // A further full wait is passed so that the button is active for the second attempt, even if the
  // first one started the countdown again.
  sessionClock.advance(60s);
  auth->resendAnswer = Success{test::challenge(QStringLiteral("challenge-2"))};
  click("authResend");
  // The two digits belonged to the previous challenge and are of no use for the new one.
  EXPECT_TRUE(field("authCode")->text().isEmpty());
  EXPECT_EQ(statusOf(*this, "authTwoFactorStatus"), QStringLiteral("Te hemos enviado un código nuevo."));
  EXPECT_TRUE(find<StatusMessage>("authTwoFactorStatus")->params().success);

  click("authBackToLogin");
  EXPECT_TRUE(shown("authCredentials"));
  EXPECT_EQ(field("authEmail")->text(), QStringLiteral("ana@x.com"));
}

TEST_F(AuthViewTest, registrationNeedsBothAcceptancesAndCannotSendTheSameFormTwice) {
  openSignedOutPage(/*startInRegistration=*/true);
  ASSERT_EQ(page->mode(), AuthMode::register_);
  EXPECT_EQ(button("authSubmit")->params().label, QStringLiteral("Crear mi cuenta"));
  type("authEmail", QStringLiteral("nueva@x.com"));
  type("authPassword", QStringLiteral("secreto-12"));
  type("authConfirmation", QStringLiteral("secreto-12"));

  QTest::mouseClick(find<RegistrationConsent>("authTermsConsent"), Qt::LeftButton);
  settle();
  // One acceptance of the two is not enough, although the other inputs are already filled in.
  EXPECT_FALSE(button("authSubmit")->isActive());
  // Twitch also waits for both acceptances.
  click("authTwitch");
  EXPECT_EQ(twitch->starts, 0);
  // In registration mode the consents on the form take the place of the Twitch confirmation, so
  // the click must not open a dialog either.
  EXPECT_FALSE(find<QvModalPresenter>(""));

  QTest::mouseClick(find<RegistrationConsent>("authContactConsent"), Qt::LeftButton);
  settle();
  ASSERT_TRUE(button("authSubmit")->isActive());
  click("authSubmit");
  // The password appears twice because the confirmation is sent along with it.
  EXPECT_EQ(auth->calls, QStringList{QStringLiteral("register nueva@x.com [secreto-12] [secreto-12]")});
  EXPECT_EQ(statusOf(*this, "authStatus"), QStringLiteral("Revisa tu correo para activar la cuenta."));
  EXPECT_TRUE(find<StatusMessage>("authStatus")->params().success);

  // The same inputs cannot go again, neither by the button nor by Enter.
  EXPECT_FALSE(button("authSubmit")->isActive());
  field("authConfirmation")->lineEdit()->setFocus();
  // Enter does not pass through the inactive button, so the rule against sending the same form
  // twice has to hold where the form is sent, not just in the button's state.
  QTest::keyClick(field("authConfirmation")->lineEdit(), Qt::Key_Return);
  settle();
  EXPECT_EQ(auth->calls.size(), 1);
  // Switching modes and back keeps the form counted as sent.
  QTest::mouseClick(find<AuthModeSelector>("authModeSelector")->loginOption(), Qt::LeftButton);
  QTest::mouseClick(find<AuthModeSelector>("authModeSelector")->registerOption(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(button("authSubmit")->isActive());
  // Any change makes it sendable again.
  type("authConfirmation", QStringLiteral("3"));
  // The confirmation no longer matches the password, yet the button is active: what counts here is
  // that the inputs differ from those last sent, not that they would be accepted.
  EXPECT_TRUE(button("authSubmit")->isActive());
}

TEST_F(AuthViewTest, choosingAModeClearsTheMessageAndKeepsWhatWasTyped) {
  openSignedOutPage();
  type("authEmail", QStringLiteral("ana@x.com"));
  // The password is left empty on purpose, to put a validation message on screen for the change of
  // mode to clear.
  click("authSubmit");
  ASSERT_FALSE(statusOf(*this, "authStatus").isEmpty());
  EXPECT_TRUE(shown("authForgotPassword"));
  EXPECT_FALSE(shown("authConfirmation"));

  QTest::mouseClick(find<AuthModeSelector>("authModeSelector")->registerOption(), Qt::LeftButton);
  settle();
  EXPECT_EQ(page->mode(), AuthMode::register_);
  EXPECT_TRUE(statusOf(*this, "authStatus").isEmpty());
  EXPECT_EQ(field("authEmail")->text(), QStringLiteral("ana@x.com"));
  EXPECT_TRUE(shown("authConfirmation"));
  EXPECT_TRUE(shown("authTermsConsent"));
  EXPECT_FALSE(shown("authForgotPassword"));
  EXPECT_EQ(labelText("authSubtitle"), QStringLiteral("Crea tu cuenta y empieza a descubrir oportunidades."));
  // The password's Enter only signs in.
  QTest::keyClick(field("authPassword")->lineEdit(), Qt::Key_Return);
  settle();
  // This covers both attempts: the incomplete sign-in at the start and Enter in the password while
  // registering. Registration still needs the confirmation and the consents below that field.
  EXPECT_TRUE(auth->calls.isEmpty());
}

TEST_F(AuthViewTest, theEyeButtonShowsAndHidesThePassword) {
  openSignedOutPage();
  AuthTextField* password = field("authPassword");
  EXPECT_EQ(password->lineEdit()->echoMode(), QLineEdit::Password);
  // The eye button is found by its type, so a second pressable widget inside the field would make
  // this lookup ambiguous.
  auto* eye = password->findChild<QvPressableWidget*>();
  ASSERT_TRUE(eye);
  QTest::mouseClick(eye, Qt::LeftButton);
  settle();
  EXPECT_EQ(password->lineEdit()->echoMode(), QLineEdit::Normal);
  // The button is looked up again instead of reusing the earlier pointer, so the test does not
  // rely on the same widget surviving the change of the field's parameters.
  QTest::mouseClick(password->findChild<QvPressableWidget*>(), Qt::LeftButton);
  settle();
  EXPECT_EQ(password->lineEdit()->echoMode(), QLineEdit::Password);
}

TEST_F(AuthViewTest, twitchInSignInModeAsksFirstAndStartsOnlyWhenAccepted) {
  openSignedOutPage();
  click("authTwitch");
  auto* presenter = find<QvModalPresenter>("");
  ASSERT_TRUE(presenter);
  // The key goes to whichever widget has the focus, so this also needs the dialog to have taken
  // the focus from the page.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(twitch->starts, 0);

  click("authTwitch");
  // Enter takes the default action, "Aceptar y continuar".
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  // The count is still one after two openings, since the dismissed dialog started nothing.
  EXPECT_EQ(twitch->starts, 1);
  ASSERT_TRUE(shown("authTwitchWait"));
  EXPECT_EQ(labelText("authTwitchWaitMessage"), QStringLiteral("Autoriza Quorvanta en Twitch y vuelve aquí."));
  click("authTwitchWaitCancel");
  EXPECT_TRUE(shown("authCredentials"));
}

TEST_F(AuthViewTest, anAcceptedTwitchConfirmationDoesNothingOnceThePageIsGone) {
  openSignedOutPage();
  click("authTwitch");
  ASSERT_TRUE(find<QvModalPresenter>(""));
  // The page is deleted while its question is still unanswered. Whatever continues after the
  // answer has to notice that the page is gone before using it or starting Twitch.
  delete page;
  settle();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  EXPECT_FALSE(find<QvModalPresenter>(""));
  EXPECT_EQ(twitch->starts, 0);
}

TEST_F(AuthViewTest, twitchWithoutAnAddressAsksForItInTheSameInput) {
  openSignedOutPage(/*startInRegistration=*/true);
  type("authEmail", QStringLiteral("mio@x.com"));
  QTest::mouseClick(find<RegistrationConsent>("authTermsConsent"), Qt::LeftButton);
  QTest::mouseClick(find<RegistrationConsent>("authContactConsent"), Qt::LeftButton);
  settle();
  // The claim's answer is queued before the click. It asks for an address and carries no session,
  // which leads to the e-mail step instead of signing in.
  twitch->claimAnswers.push_back(Success{TwitchClaim{QStringLiteral("email_required"), std::nullopt}});
  click("authTwitch");
  EXPECT_EQ(twitch->starts, 1);
  // The claim is not answered at the click itself: time has to pass on the session clock before
  // the queued answer is picked up.
  sessionClock.advance(5s);
  settle();
  ASSERT_TRUE(shown("authTwitchEmail"));
  EXPECT_EQ(labelText("authTwitchEmailMessage"),
            QStringLiteral("Twitch no nos ha facilitado tu correo. Indícalo para completar el registro."));
  // The e-mail step uses the same input as the form, so the address typed before going to Twitch
  // is already there and need not be typed again.
  EXPECT_EQ(field("authEmail")->text(), QStringLiteral("mio@x.com"));
  EXPECT_TRUE(field("authEmail")->isVisibleTo(&root));
  EXPECT_FALSE(shown("authTwitchEmailError"));

  twitch->provideAnswer = Failure{AppError::validation(QStringLiteral("Ese correo no es válido."))};
  click("authTwitchEmailSubmit");
  EXPECT_EQ(twitch->providedEmails, QStringList{QStringLiteral("mio@x.com")});
  // A refused address keeps the step open with the reason under it, so the user can correct the
  // input and try again.
  ASSERT_TRUE(shown("authTwitchEmailError"));
  EXPECT_EQ(labelText("authTwitchEmailError"), QStringLiteral("Ese correo no es válido."));

  click("authTwitchEmailCancel");
  ASSERT_TRUE(shown("authCredentials"));
  // The shared input has to return to the form on cancelling, with its text intact. Left behind in
  // the hidden step, it would be missing from the credentials.
  EXPECT_TRUE(field("authEmail")->isVisibleTo(&root));
  EXPECT_EQ(field("authEmail")->text(), QStringLiteral("mio@x.com"));
}

TEST_F(AuthViewTest, aFailedRestoreOffersARetry) {
  // The failure has to be set before the session check, since the page is opened on its result.
  auth->restoreAnswer = Failure{AppError::validation(QStringLiteral("El llavero está bloqueado."))};
  await(cubit->initializeSession());
  openPage();
  ASSERT_TRUE(shown("authRestoreFailure"));
  EXPECT_EQ(labelText("authRestoreFailureTitle"), QStringLiteral("No hemos podido verificar tu sesión"));
  EXPECT_EQ(labelText("authRestoreFailureMessage"), QStringLiteral("El llavero está bloqueado."));
  // A successful restore with an empty optional means that no session was stored, so the retry
  // ends at the form and not in the workspace.
  auth->restoreAnswer = Success{std::optional<AuthSessionBo>()};
  click("authRetry");
  EXPECT_TRUE(shown("authCredentials"));
  // One restore comes from the first check and one from the retry button.
  EXPECT_EQ(auth->calls.count(QStringLiteral("restore")), 2);
}

TEST_F(AuthViewTest, belowNineHundredPixelsTheStoryGivesWayToTheBrandAboveTheForm) {
  openSignedOutPage();
  struct Case {
    int width;
    bool story;
  };
  // The limit belongs to the wide layout: 899 shows the brand and 900 the story. Ending on 640
  // after 1400 also checks the way back from wide to narrow.
  for (const Case c : {Case{899, false}, Case{900, true}, Case{1400, true}, Case{640, false}}) {
    root.resize(c.width, 800);
    settle();
    EXPECT_EQ(shown("authStory"), c.story) << c.width;
    EXPECT_EQ(shown("authBrand"), !c.story) << c.width;
    // The panels are compared only where the story is shown. At 900 pixels each takes about 450,
    // and one pixel of difference is accepted.
    if (c.story) {
      // Two equal panels.
      EXPECT_NEAR(find("authStory")->width(), find("authFormPanel")->width(), 1) << c.width;
    }
    // The limit holds in both layouts, so the card does not grow with the window at 1400 pixels.
    EXPECT_LE(find("authCard")->width(), AuthPage::kCardMaxWidth);
  }
}

TEST_F(AuthViewTest, embeddedThePageOpensInRegistrationWithoutItsFrame) {
  await(cubit->initializeSession());
  openPage(/*embedded=*/true, /*startInRegistration=*/true);
  EXPECT_EQ(page->mode(), AuthMode::register_);
  // Embedded, the frame's widgets must not exist at all: the lookup has to give null, which a
  // merely hidden widget would not.
  EXPECT_FALSE(find("authStory"));
  EXPECT_FALSE(find("authCard"));
  EXPECT_TRUE(shown("authCredentials"));
}

// However the form comes on screen, what the user types next lands in its first empty field and
// Tab goes on to the password: never into the mode selector, never a password in clear text.
TEST_F(AuthViewTest, theFormTakesTheTypingInItsFirstEmptyFieldWheneverItAppears) {
  struct Case {
    const char* name;
    std::function<void(AuthViewTest&)> appear;
    const char* focused;
    QString typed;  // at the focus, "\t" being Tab
    QString email;
    QString password;
  };
  // Shared by the case that changes the mode. It is copied into that case's function because the
  // function runs later, from the loop.
  const auto chooseRegistration = [](AuthViewTest& t) {
    QTest::mouseClick(t.find<AuthModeSelector>("authModeSelector")->registerOption(), Qt::LeftButton);
    settle();
  };
  const Case cases[] = {
      {"page shown signed out", [](AuthViewTest& t) { t.openSignedOutPage(); }, "authEmail",
       QStringLiteral("a@b.c\tsecret"), QStringLiteral("a@b.c"), QStringLiteral("secret")},
      {"session check gives way to the form",
       [](AuthViewTest& t) {
         // The page opens before the session check, so the form appears on a page already on
         // screen and has to take the focus at that moment, not when the page is shown.
         t.openPage();
         await(t.cubit->initializeSession());
         settle();
       },
       "authEmail", QStringLiteral("a@b.c\tsecret"), QStringLiteral("a@b.c"), QStringLiteral("secret")},
      {"embedded on the guide's last slide",
       [](AuthViewTest& t) {
         await(t.cubit->initializeSession());
         t.openPage(/*embedded=*/true, /*startInRegistration=*/true);
       },
       "authEmail", QStringLiteral("a@b.c\tsecret"), QStringLiteral("a@b.c"), QStringLiteral("secret")},
      {"mode changed with the e-mail kept",
       [chooseRegistration](AuthViewTest& t) {
         t.openSignedOutPage();
         t.type("authEmail", QStringLiteral("ana@x.com"));
         // The address is already filled in, so the first empty field is the password and the
         // typing needs no Tab.
         chooseRegistration(t);
       },
       "authPassword", QStringLiteral("secret"), QStringLiteral("ana@x.com"), QStringLiteral("secret")},
      {"back from the two-factor step",
       [](AuthViewTest& t) {
         t.openSignedOutPage();
         t.signInToTwoFactor();
         // Both inputs keep their text through the code step, so neither is empty. The focus then
         // falls on the password with the caret at its end: typing "!" turns "secreto-1" into
         // "secreto-1!".
         t.click("authBackToLogin");
       },
       "authPassword", QStringLiteral("!"), QStringLiteral("ana@x.com"), QStringLiteral("secreto-1!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old page goes before the session holder it works on is closed and replaced. The other
    // order would leave it attached to a holder that is no longer in use.
    delete page;
    page = nullptr;
    cubit->close();
    // Each case needs a holder that has not checked its session yet, or the state left by the case
    // before would decide which step appears. The fakes and the clock are shared by all cases.
    cubit = std::make_shared<GlobalCubit>(auth, expiration, test::RecordingObservabilityService::create(), recovery,
                                          twitch, sessionClock);
    // The root only borrows the holder, so the new one must be provided again after the
    // replacement. Otherwise the next page would still be given the previous one.
    provideBorrowed<GlobalCubit>(&root, cubit.get());
    c.appear(*this);
    settle();
    ASSERT_TRUE(shown("authCredentials"));
    // The focus must be on the inner line edit, since a focused wrapper around it would not take
    // the keys. The class name of the actual focus widget is printed on failure.
    EXPECT_EQ(QApplication::focusWidget(), field(c.focused)->lineEdit())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    // The text goes to whatever holds the focus, and the tab inside it moves on to the next field.
    // A wrong tab order would therefore put "secret" somewhere other than the password.
    test::typeAtFocus(root, c.typed);
    settle();
    EXPECT_EQ(field("authEmail")->text(), c.email);
    EXPECT_EQ(field("authPassword")->text(), c.password);
    // Checked after the typing, so that neither Tab nor a letter can have pressed the eye button
    // and shown the password.
    EXPECT_EQ(field("authPassword")->lineEdit()->echoMode(), QLineEdit::Password);
  }
}

}  // namespace
}  // namespace qv
