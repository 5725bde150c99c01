// Start-up with the real loader and the real services over fake plug-ins: the entry function,
// the first frame painted before anything loads, the configuration failure, the database failure
// retried from the screen after the locator was reset, an unreadable database replaced, and the
// services shut down when the application quits.
#include "bootstrap/entry_point.h"
#include "bootstrap/bootstrap_app.h"
#include "bootstrap/bootstrap_initialization_failure.h"
#include "bootstrap/quorvanta.h"
#include "bootstrap/quorvanta_bootstrap.h"
#include "bootstrap/start_application.h"
#include "core/service_locator.h"
#include "platform/ui_framework_error_hook.h"
#include "services/auth/authentication_service.h"
#include "services/http/http_client.h"
#include "services/observability/observability_service.h"
#include "services/storage/local_cache_service.h"
#include "services/storage/local_database_service.h"
#include "services/storage/local_store.h"
#include "services/storage/object_box_local_database_service.h"
#include "services/storage/preference_store.h"
#include "services/update/update_gate_service.h"
#include "views/navigation/stack_navigator.h"
#include "views/navigation/view_scope.h"
#include "state/auth/global_cubit.h"
#include "state/update/update_cubit.h"
#include "views/components/qv_button.h"

#include "session_fixture.h"

#include "support/async_wait.h"
#include "support/call_gate.h"
#include "support/component_environment.h"
#include "support/fake_platform.h"
#include "support/qt_printers.h"
#include "support/screen_shots.h"
#include "support/valid_app_config.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPixmapCache>
#include <QSqlDatabase>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qv {
namespace {

// Looks in what the start-up view shows now; replaced content may linger hidden until deleted.
QString textOf(const QuorvantaBootstrap& view, const char* name) {
  // A missing label and a hidden one both give an empty string, so a text comparison fails in
  // either case. isVisible() also depends on the ancestors, so the window must be shown before
  // this is asked.
  const auto* label = view.content()->findChild<QLabel*>(QString::fromLatin1(name));
  return label && label->isVisible() ? label->text() : QString();
}

// Null covers both "no such button" and "button present but hidden", so a test can use the result
// as "a retry is offered" and click it directly.
QvButton* retryButton(const QuorvantaBootstrap& view) {
  auto* button = view.content()->findChild<QvButton*>(QStringLiteral("bootstrapRetry"));
  return button && button->isVisible() ? button : nullptr;
}

// Empty until the content is the root view, which lets a caller tell "still on the start-up
// screen" from any real route.
QString currentRoute(const QuorvantaBootstrap& view) {
  auto* root = qobject_cast<Quorvanta*>(view.content());
  return root ? root->navigator()->currentRouteName() : QString();
}

// Records whether a widget has been painted yet.
class PaintWatcher final : public QObject {
 public:
  // The filter has to be installed before the widget is first shown, or the first paint goes
  // unnoticed. Once set, the flag is not cleared by later events.
  explicit PaintWatcher(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
  bool painted = false;

 protected:
  // Returning false passes the event on; returning true for a paint would keep the widget from
  // drawing itself.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_widget && event->type() == QEvent::Paint) painted = true;
    return false;
  }

 private:
  // Kept only to compare with the event's target; it is not dereferenced, so the watcher may
  // outlive content that the view has replaced.
  QWidget* m_widget;
};

// A loader held at a gate; each run notes whether the start-up screen had been painted, then
// throws the next scripted failure or answers a session state holder.
struct GatedLoader {
  test::CallGate gate;
  // Taken from the front, one per run; once the list is empty, a run succeeds.
  std::vector<std::exception_ptr> failures;
  // One entry per run, added before the gate, so its size also tells how many runs have begun.
  std::vector<bool> paintedWhenRun;
  // Must be set before the first run: calling an empty std::function throws.
  std::function<bool()> painted;
  test::SessionFixture session;
};

// The coroutine keeps only the pointer, so the loader must outlive each run. Painting is noted
// before the first suspension, which makes the entry describe the moment loading began and not the
// moment the gate opened.
Task<std::shared_ptr<GlobalCubit>> gatedLoad(GatedLoader* loader) {
  loader->paintedWhenRun.push_back(loader->painted());
  co_await loader->gate.pass();
  if (!loader->failures.empty()) {
    // Copied out first because erasing destroys the element, and erased before the throw so that
    // the next run moves on. With one scripted failure, run one throws and run two answers a
    // holder.
    const std::exception_ptr failure = loader->failures.front();
    loader->failures.erase(loader->failures.begin());
    std::rethrow_exception(failure);
  }
  co_return loader->session.makeCubit();
}

// Whether a call queued now runs while start-up waits: the window keeps answering.
bool eventLoopTurns() {
  // A zero timer fires only when the event loop gets control, so a start-up step that blocked the
  // thread would leave the flag false.
  bool ran = false;
  QTimer::singleShot(0, [&ran] { ran = true; });
  return test::pumpUntil([&ran] { return ran; });
}

// Tests either call start(), which uses the real loader, or build the cubit themselves around a
// scripted one. Both ways fill the same `cubit`, `view` and `reports`, and the assertions pump
// events until the cubit reaches the expected status.
class StartApplicationTest : public ::testing::Test {
 protected:
  // Runs before any member is destroyed, so the services are released while the window and the
  // fake platform still exist.
  void TearDown() override { test::await(locator.reset()); }

  // A start-up over the test's own locator, reporting into `reports`.
  BootstrapCubit* start(AppConfig config) {
    // Only the source name of each report is kept, which lets a test compare the exact list of
    // failed stages in order.
    cubit = new BootstrapCubit(
        startupLoader(std::move(config), locator),
        [this](const QString& source, std::exception_ptr, const StackTrace&) { reports << source; }, &window);
    // Created without a parent; setCentralWidget() then hands it to the window, which deletes it.
    view = new QuorvantaBootstrap(cubit, nullptr, locator);
    window.setCentralWidget(view);
    window.resize(900, 600);
    window.show();
    // Not awaited: start() returns while loading is still under way, so callers must pump events
    // until the status they expect.
    detach(cubit->initialize());
    return cubit;
  }

  test::ComponentEnvironment env;
  test::FakePlatform platform;
  // Declared before the window, so it is destroyed after the window and the view that was given
  // this locator.
  ServiceLocator locator;
  QMainWindow window;
  BootstrapCubit* cubit = nullptr;
  QuorvantaBootstrap* view = nullptr;
  QStringList reports;
};

TEST_F(StartApplicationTest, anUnusableConfigurationIsFinalAndRegistersNothing) {
  AppConfig config = test::validAppConfig();
  // The scheme is the point: this plain http address is the only change to the valid
  // configuration, so the failure below stems from it.
  config.apiBaseUrl = QStringLiteral("http://quorvanta.test");
  start(config);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == BootstrapStatus::failure; }));

  EXPECT_EQ(textOf(*view, "bootstrapTitle"), QStringLiteral("No hemos podido iniciar Quorvanta"));
  EXPECT_EQ(textOf(*view, "bootstrapCode"), QStringLiteral("Código QV-FL-CFG-02"));
  EXPECT_FALSE(retryButton(*view));
  EXPECT_EQ(reports, QStringList{QStringLiteral("bootstrap_configuration")});
  EXPECT_EQ(locator.size(), 0u);
}

TEST_F(StartApplicationTest, aDatabaseThatCannotBeOpenedIsRetriedAfterTheLocatorIsReset) {
  // Has to come before start(), since the loader opens the database during its first run.
  test::FakePlatform::blockLocalDatabase();
  start(test::validAppConfig());
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == BootstrapStatus::failure; }));

  EXPECT_EQ(textOf(*view, "bootstrapCode"), QStringLiteral("Código QV-FL-STA-09"));
  EXPECT_EQ(textOf(*view, "bootstrapMessage"),
            QStringLiteral("Quorvanta no ha podido preparar los servicios locales. Inténtalo de nuevo."));
  ASSERT_TRUE(retryButton(*view));
  EXPECT_EQ(reports, QStringList{QStringLiteral("bootstrap_localServices")});
  test::snapshot(window).save(test::shotPath({}, QStringLiteral("qv_bootstrap_database_failure_window.png")));
  // Holding the first gate keeps it alive across the reset. It can then still be asked whether it
  // is blocked, and its address cannot be reused, so the inequality below really proves that a new
  // gate was made.
  const auto firstGate = locator.get<UpdateGateService>();

  test::FakePlatform::unblockLocalDatabase();
  QTest::mouseClick(retryButton(*view), Qt::LeftButton);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == BootstrapStatus::ready; }));

  EXPECT_TRUE(firstGate->blocked());  // the failed attempt's gate was disposed
  EXPECT_NE(locator.get<UpdateGateService>(), firstGate);
  EXPECT_TRUE(locator.get<LocalDatabaseService>()->isOpen());
  EXPECT_EQ(view->content()->objectName(), QStringLiteral("rootView"));
  EXPECT_EQ(cubit->globalCubit(), locator.get<GlobalCubit>());
  // Ready can be reached before initialization has ended, so the session status is read only after
  // the run is over.
  ASSERT_TRUE(test::pumpUntil([&] { return !cubit->isRunning(); }));
  EXPECT_EQ(cubit->globalCubit()->state().status, GlobalStatus::unauthenticated);  // nothing stored
}

TEST_F(StartApplicationTest, theStartUpScreenIsPaintedBeforeLoadingAndTheWindowAnswersWhileItLoads) {
  GatedLoader loader;
  loader.gate.hold(true);
  // A single failure: the first run ends on the retry screen and the second one succeeds.
  loader.failures.push_back(std::make_exception_ptr(
      BootstrapInitializationFailure(BootstrapFailureStage::localServices, StackTrace::capture())));
  cubit = new BootstrapCubit([&loader] { return gatedLoad(&loader); },
                             [this](const QString& source, std::exception_ptr, const StackTrace&) { reports << source; },
                             &window);
  // Unlike start(), nothing here calls initialize(). Loading has to begin by itself, and the
  // checks below pin it to after the first paint.
  view = showStartupView(&window, cubit, locator);
  PaintWatcher screen(view->content());
  loader.painted = [&screen] { return screen.painted; };
  window.resize(900, 600);
  // Gives a load that was queued too early the chance to run, so that the empty list below means
  // something.
  QCoreApplication::processEvents();
  EXPECT_TRUE(loader.paintedWhenRun.empty()) << "nothing may load before the window is shown";
  EXPECT_EQ(platform.keychain->prepareCalls(), 0);

  window.show();
  ASSERT_TRUE(test::pumpUntil([&] { return loader.gate.waiting() == 1; }));
  // The single true entry checks two things: there was one run, and the screen had been painted
  // before it.
  EXPECT_EQ(loader.paintedWhenRun, std::vector<bool>{true});
  // The keychain comes up alongside the loader, once.
  EXPECT_EQ(platform.keychain->prepareCalls(), 1);
  EXPECT_EQ(textOf(*view, "bootstrapTitle"), QStringLiteral("Preparando Quorvanta…"));
  test::snapshot(window).save(test::shotPath({}, QStringLiteral("qv_bootstrap_first_frame.png")));
  EXPECT_TRUE(eventLoopTurns());
  // Still one waiting at the gate, so the timer ran during the load and not after it.
  EXPECT_EQ(loader.gate.waiting(), 1u);

  loader.gate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return retryButton(*view) != nullptr; }));

  // A retry shows the progress again at once and keeps the window answering the same way.
  loader.gate.hold(true);
  // The gate was closed again before this click; otherwise the second run would pass straight
  // through and the progress screen could be missed.
  QTest::mouseClick(retryButton(*view), Qt::LeftButton);
  ASSERT_TRUE(test::pumpUntil([&] { return loader.gate.waiting() == 1; }));
  EXPECT_EQ(textOf(*view, "bootstrapTitle"), QStringLiteral("Preparando Quorvanta…"));
  EXPECT_TRUE(eventLoopTurns());
  test::snapshot(window).save(test::shotPath({}, QStringLiteral("qv_bootstrap_retry_frame.png")));
  EXPECT_EQ(loader.gate.waiting(), 1u);

  // No scripted failure is left, so this run answers a holder and start-up becomes ready.
  loader.gate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == BootstrapStatus::ready; }));
  EXPECT_EQ(view->content()->objectName(), QStringLiteral("rootView"));
  ASSERT_TRUE(test::pumpUntil([&] { return !cubit->isRunning(); }));
  EXPECT_EQ(platform.keychain->prepareCalls(), 1) << "a retry does not prepare it again";
}

TEST_F(StartApplicationTest, anUnreadableDatabaseIsKeptAsideAndStartUpReachesTheSignInRouteOnAFreshOne) {
  const QString folder = ObjectBoxLocalDatabaseService::directory();
  ASSERT_TRUE(QDir().mkpath(folder));
  // Known content, so the file set aside can be compared byte for byte at the end.
  const QByteArray garbage(8192, '\x5a');
  {
    // The inner block closes the file, flushing the bytes to disk before start-up opens the same
    // path.
    QFile file(QDir(folder).filePath(QString::fromLatin1(LocalStore::kFileName)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(garbage);
  }
  start(test::validAppConfig());
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == BootstrapStatus::ready; }));
  EXPECT_EQ(currentRoute(*view), QStringLiteral("/auth"));
  EXPECT_TRUE(reports.isEmpty()) << "start-up itself did not fail";

  // The part after the fixed suffix varies, hence the wildcard; exactly one match means the file
  // was set aside once.
  const QStringList kept = QDir(folder).entryList({QString::fromLatin1(LocalStore::kFileName) + QStringLiteral(".corrupt-*")});
  ASSERT_EQ(kept.size(), 1) << kept.join(QLatin1Char(' ')).toStdString();
  QFile keptFile(QDir(folder).filePath(kept.first()));
  ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(keptFile.readAll(), garbage);

  auto cache = locator.get<LocalCacheService>();
  // A write followed by a read shows that the replacement database is usable, not merely open.
  LocalCacheEntryBo entry;
  entry.cacheNamespace = LocalCacheNamespace::catalogs;
  entry.resourceKey = QStringLiteral("storefronts");
  entry.payload = QStringLiteral("[\"es\"]");
  entry.cachedAt = systemClock().now();
  // The read follows at once, well inside these 600 seconds, so the entry must come back as fresh.
  entry.expiresAt = entry.cachedAt + std::chrono::seconds(600);
  test::await(cache->put(entry));
  EXPECT_EQ(test::await(cache->read(entry.cacheNamespace, std::nullopt, entry.resourceKey)).status,
            LocalCacheReadStatus::fresh);

  // The replacement is reported: an error report waits in the persistent queue.
  auto preferences = locator.get<PreferenceStore>();
  EXPECT_TRUE(test::pumpUntil([&] { return preferences->keys().contains(QStringLiteral("qv.diagnostic_queue.v1.pro")); }));
  ASSERT_TRUE(test::pumpUntil([&] { return !cubit->isRunning(); }));
}

// Records whether the start-up view was already the window's content when the loader first
// touched the platform.
class WatchingPreferencesPlugin final : public PreferencesPlugin {
 public:
  explicit WatchingPreferencesPlugin(QMainWindow* window) : m_window(window) {}
  // The cast gives null when the window has no central widget or one of another type, so the flag
  // is true only with the start-up view in place. The path itself comes from the scratch plug-in.
  QString storageFilePath() const override {
    touched = true;
    viewWasShown = qobject_cast<QuorvantaBootstrap*>(m_window->centralWidget()) != nullptr;
    return test::ScratchPreferencesPlugin().storageFilePath();
  }
  // Mutable because the overridden method is const.
  mutable bool touched = false;
  mutable bool viewWasShown = false;

 private:
  // Borrowed: the registry keeps the plug-in beyond the window's block, so the path may be asked
  // for only while the window lives.
  QMainWindow* m_window;
};

TEST(EntryPoint, returnsBeforeLoadingEndsOnTheRootAndShutsTheServicesDownWhenTheApplicationQuits) {
  test::ComponentEnvironment env;
  test::FakePlatform platform;
  // A baseline, so that connections opened elsewhere in the process do not count against the
  // shutdown check.
  const QStringList connectionsBefore = QSqlDatabase::connectionNames();
  // Held strongly, unlike the three below, so that it can still be asked whether it is open after
  // the locator has let it go.
  std::shared_ptr<LocalDatabaseService> database;
  // Weak, so that the test itself does not keep these services alive when it checks that they are
  // gone.
  std::weak_ptr<HttpClient> mainClient;
  std::weak_ptr<ObservabilityService> observability;
  std::weak_ptr<AuthenticationService> authentication;
  {
    QMainWindow window;
    auto preferences = std::make_shared<WatchingPreferencesPlugin>(&window);
    // Published before the entry call, so the loader already finds this plug-in when it asks for
    // preferences.
    platform.registry.publish<PreferencesPlugin>(preferences);

    quorvanta_main(&platform.registry, &window);
    auto* view = qobject_cast<QuorvantaBootstrap*>(window.centralWidget());
    ASSERT_TRUE(view);
    EXPECT_FALSE(preferences->touched) << "the entry call must return before anything loads";
    window.show();
    ASSERT_TRUE(test::pumpUntil([&] { return view->cubit()->state().status == BootstrapStatus::ready; }));

    EXPECT_TRUE(preferences->viewWasShown);
    EXPECT_EQ(view->content()->objectName(), QStringLiteral("rootView"));
    EXPECT_TRUE(platform.registry.plugin<UiFrameworkErrorHook>());
    // Qt counts this limit in kilobytes: 64 * 1024 is 65536 KB, or 64 MB.
    EXPECT_EQ(QPixmapCache::cacheLimit(), 64 * 1024);
    database = serviceLocator().get<LocalDatabaseService>();
    // Established before quitting; otherwise the closed state checked afterwards would prove
    // nothing.
    ASSERT_TRUE(database->isOpen());
    ASSERT_TRUE(test::pumpUntil([&] { return !view->cubit()->isRunning(); }));
    // The root view's start-up version check ends too (no backend here): a call still in flight
    // when the application quits never completes.
    auto* update = lookup<UpdateCubit>(view->content());
    ASSERT_TRUE(update);
    // Idle is excluded as well as checking, because the check may not have begun yet.
    ASSERT_TRUE(test::pumpUntil([&] {
      return update->state().status != UpdateStatus::idle && update->state().status != UpdateStatus::checking;
    }));
    mainClient = serviceLocator().get<HttpClient>();
    observability = serviceLocator().get<ObservabilityService>();
    authentication = serviceLocator().get<AuthenticationService>();

    // The application quits as it does when its last window closes.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    // quit() has no effect without a running loop, so it was queued to fire inside this one. No
    // events are pumped afterwards, so the shutdown must be complete by the time exec() returns.
    QCoreApplication::exec();
    EXPECT_EQ(serviceLocator().size(), 0u);
    EXPECT_FALSE(database->isOpen());
    EXPECT_EQ(QSqlDatabase::connectionNames(), connectionsBefore);
  }
  // With the window gone nothing is left of the services, though some hold one another.
  EXPECT_TRUE(mainClient.expired());
  EXPECT_TRUE(observability.expired());
  EXPECT_TRUE(authentication.expired());
  // This locator is shared by the whole process, unlike the fixture's own, so it is left empty for
  // whichever test runs next.
  test::await(serviceLocator().reset());
}

}  // namespace
}  // namespace qv
