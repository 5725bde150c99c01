// The page stack: what observers are told, which pages stay, which go with their holders, the
// factory's naming, and navigation asked for while a page is being built.
#include "core/cubit.h"
#include "services/auth/session_expiration_notifier.h"
#include "state/auth/global_cubit.h"
#include "views/navigation/session_route_observer.h"
#include "views/navigation/stack_navigator.h"
#include "views/navigation/view_scope.h"

#include "state/auth/auth_state_fakes.h"
#include "support/async_wait.h"
#include "support/qt_printers.h"
#include "support/recording_observability_service.h"

#include <QCoreApplication>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

// The tests call the navigator, which asks the fixture for a route by name, builds its page and
// tells its observers. This observer turns what it hears into lines of text, so the order of the
// events can be compared as one list, with "-" where there is no other route. Pages taken off the
// stack are deleted later, so the tests that check for this send the deferred deletions
// themselves. The last test puts a session observer in its place and follows the route names into
// the session's state.
class RecordingObserver final : public NavigatorObserver {
 public:
  void didPush(const QString& route, const std::optional<QString>& previous) override {
    events << QStringLiteral("push %1 over %2").arg(route, previous.value_or(QStringLiteral("-")));
  }
  void didReplace(const QString& newRoute, const QString& oldRoute) override {
    events << QStringLiteral("replace %1 by %2").arg(oldRoute, newRoute);
  }
  void didPop(const QString& route, const std::optional<QString>& shownAgain) override {
    events << QStringLiteral("pop %1 to %2").arg(route, shownAgain.value_or(QStringLiteral("-")));
  }
  void didRemove(const QString& route) override { events << QStringLiteral("remove %1").arg(route); }

  QStringList events;
};

struct Probe {
  bool operator==(const Probe&) const = default;
};
class ProbeCubit final : public Cubit<Probe> {
 public:
  ProbeCubit() : Cubit<Probe>({}) {}
};

// Pages named after their route; a page of "/held" provides a holder; "/empty" has no page;
// "/alias" is known as "/auth".
class StackNavigatorTest : public ::testing::Test {
 protected:
  StackNavigatorTest() {
    // The navigator is a child of the window and is deleted with it, so the raw pointer needs no
    // delete.
    navigator = new StackNavigator([this](const QString& name) { return route(name); }, &window);
    navigator->addObserver(observer);
    window.resize(400, 300);
    // Has to be on show, or isVisible() in shownPage() would be false for the pages inside it.
    window.show();
  }

  NavigatorRoute route(const QString& name) {
    if (name == QStringLiteral("/empty")) return {.name = name, .buildPage = {}};
    const QString known = name == QStringLiteral("/alias") ? QStringLiteral("/auth") : name;
    // The name is captured by value because the builder can run after route() has returned.
    return {.name = known, .buildPage = [this, known](QWidget* parent) {
              auto* page = new QWidget(parent);
              page->setObjectName(known);
              if (known == QStringLiteral("/held")) provideLazy<ProbeCubit>(page, [] { return new ProbeCubit(); });
              // Runs inside the builder, before the navigator has received the page, so a test can
              // navigate at the most awkward moment.
              if (onBuild) onBuild(known);
              return page;
            }};
  }

  // Gives an empty string when there is no page or the current one is hidden, so comparing with a
  // route name checks both.
  QString shownPage() const {
    QWidget* page = navigator->view()->currentWidget();
    return page && page->isVisible() ? page->objectName() : QString();
  }

  QWidget window;
  StackNavigator* navigator;
  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
  std::function<void(const QString&)> onBuild;
};

TEST_F(StackNavigatorTest, pushReplacePopAndRemoveAllKeepTheStackAndTellTheObservers) {
  EXPECT_EQ(navigator->currentRouteName(), QString());
  navigator->pop();  // nothing to go back to
  navigator->pushNamed(QStringLiteral("/a"));
  navigator->pushNamed(QStringLiteral("/b"));
  // Follows the page of "/b", to see when it is deleted after being replaced.
  QPointer<QWidget> b = navigator->currentPage();
  navigator->pushReplacementNamed(QStringLiteral("/c"));
  EXPECT_EQ(navigator->routeNames(), (QStringList{QStringLiteral("/a"), QStringLiteral("/c")}));
  EXPECT_EQ(shownPage(), QStringLiteral("/c"));
  navigator->pop();
  EXPECT_EQ(shownPage(), QStringLiteral("/a"));
  navigator->pop();  // the last route stays
  EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/a"));
  navigator->pushNamed(QStringLiteral("/d"));
  navigator->pushNamedAndRemoveAll(QStringLiteral("/e"));

  // The two calls to pop() that had nowhere to go left no event. With pushNamedAndRemoveAll the
  // new route is announced first, over "/d", and then the old ones are removed from the top down.
  EXPECT_EQ(observer->events, (QStringList{
                                  QStringLiteral("push /a over -"),
                                  QStringLiteral("push /b over /a"),
                                  QStringLiteral("replace /b by /c"),
                                  QStringLiteral("pop /c to /a"),
                                  QStringLiteral("push /d over /a"),
                                  QStringLiteral("push /e over /d"),
                                  QStringLiteral("remove /d"),
                                  QStringLiteral("remove /a"),
                              }));
  EXPECT_EQ(navigator->routeNames(), QStringList{QStringLiteral("/e")});
  EXPECT_EQ(shownPage(), QStringLiteral("/e"));
  // Pages taken off go once their events are handled; the rest stay.
  EXPECT_TRUE(b);
  // No event loop runs in the test, so deletions put off with deleteLater have to be sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(b);
  // Just "/e" is left; the pages of "/a", "/b", "/c" and "/d" have gone from the view too.
  EXPECT_EQ(navigator->view()->count(), 1);
}

TEST_F(StackNavigatorTest, theFactoryNamesTheRouteAndAMissingPageIsAnEmptyBox) {
  navigator->pushNamed(QStringLiteral("/alias"));
  EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/auth"));
  navigator->pushNamed(QStringLiteral("/empty"));
  EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/empty"));
  // A route without a builder still gets a widget, so code that reads the current page finds one.
  ASSERT_TRUE(navigator->currentPage());
  EXPECT_TRUE(navigator->currentPage()->isVisible());
  // Observers hear the name the factory gave, not the "/alias" that was asked for.
  EXPECT_EQ(observer->events.first(), QStringLiteral("push /auth over -"));
}

TEST_F(StackNavigatorTest, aPageThatNavigatesWhileBeingBuiltIsOnTheStackFirst) {
  onBuild = [this](const QString& name) {
    // The inner call runs while the outer pushNamed is still waiting for its page, and takes
    // "/first" off the stack before that page is ready.
    if (name == QStringLiteral("/first")) navigator->pushNamedAndRemoveAll(QStringLiteral("/second"));
  };
  navigator->pushNamed(QStringLiteral("/first"));
  EXPECT_EQ(navigator->routeNames(), QStringList{QStringLiteral("/second")});
  // "/second" goes over "/first", so "/first" was on the stack and announced before its builder
  // ran. When the outer call goes on, it must neither put the route back nor announce it again.
  EXPECT_EQ(observer->events, (QStringList{QStringLiteral("push /first over -"),
                                           QStringLiteral("push /second over /first"),
                                           QStringLiteral("remove /first")}));
}

TEST_F(StackNavigatorTest, theHoldersOfARemovedPageAreClosedWithIt) {
  navigator->pushNamed(QStringLiteral("/held"));
  // The holder is provided lazily, so this lookup is what creates it.
  QPointer<ProbeCubit> holder = lookup<ProbeCubit>(navigator->currentPage());
  ASSERT_TRUE(holder);
  navigator->pushNamed(QStringLiteral("/over"));
  EXPECT_FALSE(holder->isClosed());  // a page under another one lives on
  navigator->pushNamedAndRemoveAll(QStringLiteral("/auth"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The second round covers a deletion that is only posted while the first one deletes the page.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(holder);
}

// The session remembers the places the user is at, so signing in again after an expiry comes
// back to the last one; the sign-in route and removed routes never count.
TEST(SessionRouteObserverTest, theRouteRestoredAfterAnExpiryIsTheLastPlaceShown) {
  auto auth = std::make_shared<test::ScriptedAuthenticationService>();
  auto expiration = std::make_shared<SessionExpirationNotifier>();
  GlobalCubit global(auth, expiration, test::RecordingObservabilityService::create(),
                     std::make_shared<test::RecordingSessionRecovery>(),
                     std::make_shared<test::ScriptedTwitchAuthService>());
  test::await(global.login(QStringLiteral("ana@x.com"), QStringLiteral("secret")));
  ASSERT_EQ(global.state().status, GlobalStatus::authenticated);

  QWidget window;
  StackNavigator navigator(
      [](const QString& name) {
        // Plain widgets will do, because the session observer is told route names and not pages.
        return NavigatorRoute{.name = name, .buildPage = [](QWidget* parent) { return new QWidget(parent); }};
      },
      &window);
  // The observer gets a bare pointer to the session's cubit, which is declared before the
  // navigator and so outlives it.
  navigator.addObserver(std::make_shared<SessionRouteObserver>(&global));
  navigator.pushNamed(QStringLiteral("/"));
  navigator.pushNamed(QStringLiteral("/workspace/keywords"));
  navigator.pushNamed(QStringLiteral("/workspace/apps/u-1/ratings"));
  navigator.pop();  // back on the keywords
  navigator.pushNamed(QStringLiteral("/auth"));
  navigator.pop();
  navigator.pushNamedAndRemoveAll(QStringLiteral("/auth"));  // removing "/" and the keywords changes nothing

  // The session reacts after this call, so the test pumps until the new status shows before it
  // signs in again.
  expiration->notifyExpired();
  ASSERT_TRUE(test::pumpUntil([&] { return global.state().status == GlobalStatus::reauthenticationRequired; }));
  test::await(global.login(QStringLiteral("ana@x.com"), QStringLiteral("secret")));
  ASSERT_EQ(global.state().status, GlobalStatus::authenticated);
  // The ratings page was opened last, but popping it showed the keywords again, and that counts as
  // the newer place. The two visits to "/auth" do not replace it.
  EXPECT_EQ(global.state().restoreRoute, QStringLiteral("/workspace/keywords"));
}

}  // namespace
}  // namespace qv
