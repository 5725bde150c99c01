// The sign-in views over a real session state holder and account access holder driven by
// scripted services, inside a small view tree that provides them, a recording navigator and the
// Spanish localisation scope. Time runs on virtual clocks.
#pragma once

#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"
#include "services/auth/session_expiration_notifier.h"
#include "state/auth/account_access_cubit.h"
#include "state/auth/global_cubit.h"
#include "views/auth/auth_page.h"
#include "views/auth/auth_text_field.h"
#include "views/components/qv_button.h"
#include "views/components/qv_theme.h"
#include "views/navigation/route_navigator.h"
#include "views/navigation/view_scope.h"

#include "state/auth/auth_state_fakes.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/recording_observability_service.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace qv::test {

// Builds the sign-in page in a real widget tree and gives tests the means to drive and inspect it.
// The constructor puts the locale and both state holders on the root widget, and openPage() adds
// the navigator and then the page, which finds them through its ancestors. The scripted services
// are shared with the state holders, so an answer set through a member here reaches the page by
// way of them. Helpers look widgets up by object name and settle the event queue after acting.
// Navigation is kept as text, such as "push " followed by the route name.
class RecordingNavigator final : public RouteNavigator {
 public:
  using RouteNavigator::RouteNavigator;
  void pushNamed(const QString& name) override { pushed << QStringLiteral("push ") + name; }
  void pushNamedAndRemoveAll(const QString& name) override { pushed << QStringLiteral("replace ") + name; }
  void pop() override { pushed << QStringLiteral("pop"); }
  QString currentRouteName() const override { return {}; }

  QStringList pushed;
};

inline AuthChallengeBo challenge(const QString& token = QStringLiteral("challenge-1"),
                                 std::chrono::seconds lifetime = std::chrono::seconds(600)) {
  return {token, lifetime};
}

class AuthViewTest : public ::testing::Test {
 public:
  AuthViewTest() {
    // As the application runs: standard controls (the dialog's inputs) take the theme's look.
    QvTheme::materialTheme().applyTo(*qApp);
    root.resize(1200, 860);
    AppLocalizations::setScope(&root, AppLocale(QStringLiteral("es")));
    // Borrowed means the tree does not own the object: the fixture's members keep both state
    // holders alive for as long as root exists.
    provideBorrowed<GlobalCubit>(&root, cubit.get());
    provideBorrowed<AccountAccessCubit>(&root, &accountAccess);
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, 0, 0, 0);
    host = new QWidget(&root);
    layout->addWidget(host);
    hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
  }

  // Runs before any member is destroyed, so the state holder closes while its services, its clock
  // and the widgets still exist.
  ~AuthViewTest() override { cubit->close(); }

  // The page under the tree; the navigator is provided unless told otherwise.
  AuthPage& openPage(bool embedded = false, bool startInRegistration = false, bool withNavigator = true) {
    // Has to come before the page is built, so that the navigator is already there if the page
    // looks for it.
    if (withNavigator) provideBorrowed<RouteNavigator>(&root, &navigator);
    page = new AuthPage(host, embedded, startInRegistration);
    hostLayout->addWidget(page);
    root.show();
    settle();
    return *page;
  }

  // The page after a restore that found no stored session: the sign-in form.
  AuthPage& openSignedOutPage(bool startInRegistration = false) {
    await(cubit->initializeSession());
    // Drops what the restore recorded, leaving a test with the calls of its own steps.
    auth->calls.clear();
    return openPage(false, startInRegistration);
  }

  // Lets queued work (deferred deletions, posted layout requests) run.
  static void settle() {
    test::settleEvents(3);
  }

  template <typename T = QWidget>
  T* find(const char* name) const {
    // Searches the whole window and not just the page, so dialogs parented inside it are found
    // too. Gives null when no widget has both the name and the type.
    return root.window()->findChild<T*>(QString::fromLatin1(name));
  }
  AuthTextField* field(const char* name) const { return find<AuthTextField>(name); }
  QvButton* button(const char* name) const { return find<QvButton>(name); }
  bool shown(const char* name) const {
    const QWidget* widget = find(name);
    // Measured relative to root, so a hidden parent between the two also counts as not shown. A
    // missing widget gives false as well, so a false result does not tell the two apart.
    return widget && widget->isVisibleTo(&root);
  }
  QString labelText(const char* name) const {
    const auto* label = find<QLabel>(name);
    return label ? label->text() : QString();
  }

  void type(const char* fieldName, const QString& text) {
    AuthTextField* target = field(fieldName);
    // A fatal assertion leaves this helper but not the calling test, which carries on with its
    // next line.
    ASSERT_TRUE(target) << fieldName;
    QTest::keyClicks(target->lineEdit(), text);
    settle();
  }
  void click(const char* name) {
    QvButton* target = button(name);
    ASSERT_TRUE(target) << name;
    // A click on an inactive button would pass silently and fail some later check, so it is
    // reported here by name.
    ASSERT_TRUE(target->isActive()) << name << " is not active";
    QTest::mouseClick(target, Qt::LeftButton);
    settle();
  }

  void signInToTwoFactor(std::chrono::seconds lifetime = std::chrono::seconds(600)) {
    auth->loginAnswer = Success{AuthResultBo(challenge(QStringLiteral("challenge-1"), lifetime))};
    type("authEmail", QStringLiteral("ana@x.com"));
    type("authPassword", QStringLiteral("secreto-1"));
    click("authSubmit");
  }

  // Saves what the window shows in the shots folder for a look.
  void shoot(const QString& name) {
    settle();
    root.window()->grab().save(test::shotPath(QStringLiteral("quorvanta_auth"), name + QStringLiteral(".png")));
  }

  ComponentEnvironment env;
  VirtualClock sessionClock;
  std::shared_ptr<ScriptedAuthenticationService> auth = std::make_shared<ScriptedAuthenticationService>();
  std::shared_ptr<SessionExpirationNotifier> expiration = std::make_shared<SessionExpirationNotifier>();
  std::shared_ptr<RecordingSessionRecovery> recovery = std::make_shared<RecordingSessionRecovery>();
  std::shared_ptr<ScriptedTwitchAuthService> twitch = std::make_shared<ScriptedTwitchAuthService>();
  // Built from the members above, which must stay declared before it because members are
  // initialised in declaration order.
  std::shared_ptr<GlobalCubit> cubit = std::make_shared<GlobalCubit>(
      auth, expiration, RecordingObservabilityService::create(), recovery, twitch, sessionClock);
  // Uses the same scripted service as the session, so holding its gate delays account requests
  // too.
  AccountAccessCubit accountAccess{auth};
  RecordingNavigator navigator;

  // Declared after the state holders and the navigator, so it is destroyed before them and the
  // widgets never outlive what they borrow.
  QWidget root;
  QWidget* host = nullptr;
  QVBoxLayout* hostLayout = nullptr;
  AuthPage* page = nullptr;
};

}  // namespace qv::test
