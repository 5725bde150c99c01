// Renders every step of the sign-in page and the dialogs it opens to PNG files under quorvanta_auth
// in the shots folder, so they can be looked at; each shot also checks the step it shows.
#include "views/auth/account_dialog.h"
#include "views/auth/registration_consent.h"

#include "auth_view_fixture.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::AuthViewTest;
using test::await;

// Drives the sign-in page by key presses, mouse clicks, scripted service answers and a virtual
// clock, saving an image at the points of interest. A service answer is set before the step that
// consumes it, and the gate is held before the request that should stay pending. After a direct
// key press or clock step the tests call settle(), while the fixture's type() and click() do so
// themselves. The number that begins an image name follows the order of the tests, so a new shot
// needs a number of its own.
class AuthScreens : public AuthViewTest {
 public:
  void signIn() {
    type("authEmail", QStringLiteral("ana@x.com"));
    type("authPassword", QStringLiteral("secreto-1"));
    click("authSubmit");
  }
};

TEST_F(AuthScreens, signInRegistrationAndTheirMessages) {
  openPage();
  ASSERT_TRUE(shown("authRestoreProgress"));
  shoot(QStringLiteral("01_restore_progress"));

  // The page was opened before this call, which is why the progress step could be shot first; once
  // the restore finishes, the same page moves on to the credentials.
  await(cubit->initializeSession());
  settle();
  ASSERT_TRUE(shown("authCredentials"));
  shoot(QStringLiteral("02_login"));

  click("authSubmit");
  shoot(QStringLiteral("03_login_empty_error"));

  type("authEmail", QStringLiteral("ana@x.com"));
  type("authPassword", QStringLiteral("secreto-1"));
  // Holding the gate before the click keeps the login pending, so the busy look lasts long enough
  // to be shot.
  auth->gate.hold(true);
  click("authSubmit");
  shoot(QStringLiteral("04_login_busy"));
  auth->gate.hold(false);
  settle();

  root.resize(899, 820);
  settle();
  ASSERT_FALSE(shown("authStory"));
  shoot(QStringLiteral("05_narrow_899"));
  // Back to the size the fixture's constructor sets.
  root.resize(1200, 860);
  settle();
}

TEST_F(AuthScreens, registration) {
  openSignedOutPage(/*startInRegistration=*/true);
  type("authEmail", QStringLiteral("nueva@empresa.com"));
  type("authPassword", QStringLiteral("secreto-12"));
  type("authConfirmation", QStringLiteral("secreto-12"));
  // The consents are not QvButton widgets, so click() cannot find them; the mouse event is sent
  // directly and settled by hand.
  QTest::mouseClick(find<RegistrationConsent>("authTermsConsent"), Qt::LeftButton);
  settle();
  shoot(QStringLiteral("06_registration_one_acceptance"));
  QTest::mouseClick(find<RegistrationConsent>("authContactConsent"), Qt::LeftButton);
  settle();
  click("authSubmit");
  ASSERT_EQ(cubit->state().status, GlobalStatus::registrationComplete);
  shoot(QStringLiteral("07_registration_complete"));
}

TEST_F(AuthScreens, twoFactorAndExpiry) {
  openSignedOutPage();
  auth->loginAnswer = Success{AuthResultBo(test::challenge())};
  signIn();
  // The challenge lasts 600 seconds by default, so after these 13 the countdown has 587 left.
  sessionClock.advance(13s);
  settle();
  ASSERT_TRUE(shown("authTwoFactor"));
  QTest::keyClicks(field("authCode")->lineEdit(), QStringLiteral("123"));
  shoot(QStringLiteral("08_two_factor_countdown"));

  // Must be set before the last digits: no submit click follows, and typing the sixth one is
  // enough to send the code.
  auth->verifyAnswer = Success{test::sessionFor(QStringLiteral("ana@x.com"))};
  QTest::keyClicks(field("authCode")->lineEdit(), QStringLiteral("456"));
  settle();
  ASSERT_EQ(cubit->state().status, GlobalStatus::authenticated);
  // Empties what signIn() typed, so that the expiry shot starts from blank fields. Both must still
  // exist in the tree, since field() returns null for a missing name.
  field("authEmail")->setText({});
  field("authPassword")->setText({});
  expiration->notifyExpired();
  settle();
  ASSERT_EQ(cubit->state().status, GlobalStatus::reauthenticationRequired);
  shoot(QStringLiteral("09_expiry_reauthentication"));
}

TEST_F(AuthScreens, restoreFailure) {
  // Set before the restore runs. The page is opened afterwards here, so it meets the failure as
  // its first state.
  auth->restoreAnswer = Failure{AppError::validation(QStringLiteral("No hemos podido leer el llavero del sistema."))};
  await(cubit->initializeSession());
  openPage();
  ASSERT_TRUE(shown("authRestoreFailure"));
  shoot(QStringLiteral("10_restore_failure"));
}

TEST_F(AuthScreens, twitchSteps) {
  openSignedOutPage();
  click("authTwitch");
  shoot(QStringLiteral("11_twitch_confirmation"));
  // Return goes to whatever holds the focus, so this relies on the confirmation having taken it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  ASSERT_TRUE(shown("authTwitchWait"));
  shoot(QStringLiteral("12_twitch_waiting"));

  // Queued before the clock moves, so the claim made within the next 5 seconds finds this answer
  // and asks for an email.
  twitch->claimAnswers.push_back(Success{TwitchClaim{QStringLiteral("email_required"), std::nullopt}});
  sessionClock.advance(5s);
  settle();
  ASSERT_TRUE(shown("authTwitchEmail"));
  type("authEmail", QStringLiteral("streamer@x.com"));
  shoot(QStringLiteral("13_twitch_email"));
  twitch->provideAnswer = Failure{AppError::validation(QStringLiteral("Ese correo ya está en uso."))};
  click("authTwitchEmailSubmit");
  shoot(QStringLiteral("14_twitch_email_error"));
}

TEST_F(AuthScreens, accountDialog) {
  openSignedOutPage();
  type("authEmail", QStringLiteral("ana@x.com"));
  click("authForgotPassword");
  ASSERT_TRUE(root.findChild<AccountDialog*>());
  shoot(QStringLiteral("15_account_recovery"));

  auth->gate.hold(true);
  QTest::keyClick(root.findChild<AccountDialog*>()->emailInput(), Qt::Key_Return);
  settle();
  shoot(QStringLiteral("16_account_loading"));
  // Replaced while the request is still held, so that opening the gate ends it in an error.
  auth->messageAnswer = Failure{AppError(AppErrorFields{.code = AppErrorCode::offline})};
  auth->gate.hold(false);
  settle();
  shoot(QStringLiteral("17_account_error"));
  auth->messageAnswer = Success{QStringLiteral("Si existe una cuenta con ese correo, te hemos enviado un enlace.")};
  QTest::keyClick(root.findChild<AccountDialog*>()->emailInput(), Qt::Key_Return);
  settle();
  shoot(QStringLiteral("18_account_reply"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();

  // Detached rather than awaited, because the test has to go on and shoot the dialog while it is
  // open.
  detach(showAccountAccess(page, /*changeEmail=*/true, QStringLiteral("ana@x.com")));
  settle();
  shoot(QStringLiteral("19_account_change_email"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(root.findChild<AccountDialog*>());
}

TEST_F(AuthScreens, embeddedRegistration) {
  await(cubit->initializeSession());
  openPage(/*embedded=*/true, /*startInRegistration=*/true);
  root.resize(520, 860);
  settle();
  shoot(QStringLiteral("20_embedded_registration"));
}

}  // namespace
}  // namespace qv
