// The top bar's profile menu and the about dialog: the entries for each session status, where the
// menu stands, what each entry does (about, trusted device, sign-out, sign-in) and the dialog's
// content and closing. Screenshots go to qv_profile_menu in the shots folder.
#include "home_fixture.h"
#include "views/components/qv_brand.h"
#include "views/components/qv_button.h"
#include "views/components/qv_context_menu.h"
#include "views/components/qv_pressable_widget.h"
#include "views/components/qv_modal_base.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_pressable_widget.h"
#include "views/home/about_dialog.h"
#include "views/home/workspace_model.h"

#include "support/screen_shots.h"

#include <QDir>
#include <QLabel>
#include <QTest>

namespace qv {
namespace {

using test::HomeFixture;

struct ProfileStatusCase {
  GlobalStatus status;
  bool signedIn;
};

TEST(ProfileMenuItems, signedInStatusesOfferTheDeviceAndSignOutOthersTheSignIn) {
  // Statuses in the middle or at the end of a revocation or sign-out, failed ones included, still
  // count as signed in. Having to sign in again or failing to restore a session does not.
  const std::vector<ProfileStatusCase> cases{
      {GlobalStatus::authenticated, true},          {GlobalStatus::revokingTrustedDevice, true},
      {GlobalStatus::trustedDeviceRevoked, true},   {GlobalStatus::trustedDeviceRevocationFailure, true},
      {GlobalStatus::loggingOut, true},             {GlobalStatus::logoutFailure, true},
      {GlobalStatus::initializing, false},          {GlobalStatus::unauthenticated, false},
      {GlobalStatus::reauthenticationRequired, false}, {GlobalStatus::sessionRestoreFailure, false},
      {GlobalStatus::failure, false},
  };
  // The vectors are compared item by item, so order and count matter as well as what each item
  // holds.
  const std::vector<QvMenuItem> signedIn{
      {.id = "about", .label = "Acerca de Quorvanta", .icon = QvIcon::info},
      {.id = "revoke-device", .label = "Dejar de confiar en este ordenador", .icon = QvIcon::deviceRemove},
      {.id = "logout", .label = "Cerrar sesión", .icon = QvIcon::signOut, .dividerBefore = true}};
  const std::vector<QvMenuItem> signedOut{
      {.id = "about", .label = "Acerca de Quorvanta", .icon = QvIcon::info},
      {.id = "login", .label = "Entrar en Quorvanta", .icon = QvIcon::signIn, .dividerBefore = true}};
  for (const ProfileStatusCase& c : cases) {
    // Only the status is set and the other fields keep their defaults, so the expected menu
    // follows from the status alone. The number after the check tells which row failed.
    const GlobalState state{.status = c.status};
    EXPECT_EQ(profileMenuItems(state.isAuthenticated()), c.signedIn ? signedIn : signedOut) << int(c.status);
  }
}

class ProfileMenuTest : public HomeFixture {
 protected:
  // Takes the name without its extension. The picture is only written, not compared, so no check
  // depends on it.
  void shoot(const QString& name) {
    window.grab().save(test::shotPath(QStringLiteral("qv_profile_menu"), name + QStringLiteral(".png")));
  }
};

TEST_F(ProfileMenuTest, theProfileButtonOpensTheMenuBelowItAndAboutShowsTheProductUntilClosed) {
  open();
  QTest::mouseClick(page()->topBarView()->profileButton(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(menu());
  // 16 clear of the right edge, however wide its longest entry makes it.
  EXPECT_EQ(menu()->geometry().topLeft(), QPoint(window.width() - 16 - menu()->width(), 64));
  QStringList ids;
  for (const QvMenuItem& item : menu()->params().items) ids << item.id;
  EXPECT_EQ(ids, (QStringList{"about", "revoke-device", "logout"}));
  shoot(QStringLiteral("menu"));

  choose(QStringLiteral("about"));
  EXPECT_FALSE(menu());
  ASSERT_EQ(host().modalId(), QStringLiteral("about"));
  EXPECT_EQ(host().modal()->frame()->params().width, GlobalOverlayHost::kModalWidth);
  // The dialog is looked up by type inside the modal and its labels by object name, so renaming
  // those objects breaks the checks below.
  auto* about = host().modal()->findChild<AboutDialog*>();
  ASSERT_TRUE(about);
  EXPECT_EQ(about->findChild<QvBrand*>()->params().size, 52);
  EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("aboutName"))->text(), QStringLiteral("Quorvanta 1.0.0"));
  EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("aboutPurpose"))->text(),
            QStringLiteral("Información ASO para tomar mejores decisiones."));
  EXPECT_EQ(about->closeButton()->params().label, QStringLiteral("Cerrar"));
  EXPECT_EQ(about->closeButton()->params().tone, QvButtonTone::primary);
  shoot(QStringLiteral("about"));

  QTest::mouseClick(about->closeButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(host().modalId());
}

TEST_F(ProfileMenuTest, theSessionEntriesRevokeTheDeviceSignOutOrGoToSignIn) {
  open();
  page()->showProfileMenu();
  choose(QStringLiteral("revoke-device"));
  EXPECT_EQ(session.auth->calls.count(QStringLiteral("revoke")), 1);
  EXPECT_TRUE(page()) << "revoking the trusted device keeps the workspace";

  // Opened again because choosing an entry closes the menu.
  page()->showProfileMenu();
  choose(QStringLiteral("logout"));
  // Sign-out may need several turns of the event loop before the route changes, so the test waits
  // for it and stops here if it does not come.
  ASSERT_TRUE(test::pumpUntil([&] { return navigator->currentRouteName() == QStringLiteral("/auth"); }));
  EXPECT_TRUE(session.auth->calls.contains(QStringLiteral("logout")));
  // A single route means the workspace is off the stack and there is nothing to go back to.
  EXPECT_EQ(navigator->routeNames(), QStringList{QStringLiteral("/auth")});
}

TEST_F(ProfileMenuTest, signInReplacesTheWholeStackByTheSignInRoute) {
  open();
  page()->showProfileMenu();
  // The menu of the fixture's signed-in session lists no login entry, so this tests what the
  // choice does, not whether it is offered.
  choose(QStringLiteral("login"));
  EXPECT_EQ(navigator->routeNames(), QStringList{QStringLiteral("/auth")});
  // filter() matches part of an entry, so any call with logout in its text counts here, while
  // contains() above needs the whole entry.
  EXPECT_TRUE(session.auth->calls.filter(QStringLiteral("logout")).isEmpty());
}

}  // namespace
}  // namespace qv
