// Start-up with the real loader and the real services over fake plug-ins: the entry function,
// the configuration failure, and the database failure retried from the screen after the locator
// was reset.
#include "bootstrap/entry_point.h"
#include "bootstrap/bootstrap_app.h"
#include "bootstrap/quorvanta_bootstrap.h"
#include "bootstrap/start_application.h"
#include "core/service_locator.h"
#include "platform/ui_framework_error_hook.h"
#include "services/storage/local_database_service.h"
#include "services/update/update_gate_service.h"
#include "state/auth/global_cubit.h"
#include "views/components/qv_button.h"

#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/fake_platform.h"
#include "support/qt_printers.h"
#include "support/valid_app_config.h"

#include <QLabel>
#include <QMainWindow>
#include <QPixmapCache>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Looks in what the start-up view shows now; replaced content may linger hidden until deleted.
QString textOf(const QuorvantaBootstrap& view, const char* name) {
  const auto* label = view.content()->findChild<QLabel*>(QString::fromLatin1(name));
  return label && label->isVisible() ? label->text() : QString();
}

QvButton* retryButton(const QuorvantaBootstrap& view) {
  auto* button = view.content()->findChild<QvButton*>(QStringLiteral("bootstrapRetry"));
  return button && button->isVisible() ? button : nullptr;
}

class StartApplicationTest : public ::testing::Test {
 protected:
  void TearDown() override { test::await(locator.reset()); }

  // A start-up over the test's own locator, reporting into `reports`.
  BootstrapCubit* start(AppConfig config) {
    cubit = new BootstrapCubit(
        startupLoader(std::move(config), locator),
        [this](const QString& source, std::exception_ptr, const StackTrace&) { reports << source; }, &window);
    view = new QuorvantaBootstrap(cubit, nullptr, locator);
    window.setCentralWidget(view);
    window.resize(900, 600);
    window.show();
    detach(cubit->initialize());
    return cubit;
  }

  test::ComponentEnvironment env;
  test::FakePlatform platform;
  ServiceLocator locator;
  QMainWindow window;
  BootstrapCubit* cubit = nullptr;
  QuorvantaBootstrap* view = nullptr;
  QStringList reports;
};

TEST_F(StartApplicationTest, anUnusableConfigurationIsFinalAndRegistersNothing) {
  AppConfig config = test::validAppConfig();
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
  test::FakePlatform::blockLocalDatabase();
  start(test::validAppConfig());
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == BootstrapStatus::failure; }));

  EXPECT_EQ(textOf(*view, "bootstrapCode"), QStringLiteral("Código QV-FL-STA-09"));
  EXPECT_EQ(textOf(*view, "bootstrapMessage"),
            QStringLiteral("Quorvanta no ha podido preparar los servicios locales. Inténtalo de nuevo."));
  ASSERT_TRUE(retryButton(*view));
  EXPECT_EQ(reports, QStringList{QStringLiteral("bootstrap_localServices")});
  test::snapshot(window).save(QStringLiteral("/tmp/qv_bootstrap_database_failure_window.png"));
  const auto firstGate = locator.get<UpdateGateService>();

  test::FakePlatform::unblockLocalDatabase();
  QTest::mouseClick(retryButton(*view), Qt::LeftButton);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == BootstrapStatus::ready; }));

  EXPECT_TRUE(firstGate->blocked());  // the failed attempt's gate was disposed
  EXPECT_NE(locator.get<UpdateGateService>(), firstGate);
  EXPECT_TRUE(locator.get<LocalDatabaseService>()->isOpen());
  EXPECT_EQ(view->content()->objectName(), QStringLiteral("rootView"));
  EXPECT_EQ(cubit->globalCubit(), locator.get<GlobalCubit>());
  ASSERT_TRUE(test::pumpUntil([&] { return !cubit->isRunning(); }));
  EXPECT_EQ(cubit->globalCubit()->state().status, GlobalStatus::unauthenticated);  // nothing stored
}

// Records whether the start-up view was already the window's content when the loader first
// touched the platform.
class WatchingPreferencesPlugin final : public PreferencesPlugin {
 public:
  explicit WatchingPreferencesPlugin(QMainWindow* window) : m_window(window) {}
  QString storageFilePath() const override {
    viewWasShown = qobject_cast<QuorvantaBootstrap*>(m_window->centralWidget()) != nullptr;
    return test::ScratchPreferencesPlugin().storageFilePath();
  }
  mutable bool viewWasShown = false;

 private:
  QMainWindow* m_window;
};

TEST(EntryPoint, showsTheStartUpViewBeforeInitialisingAndEndsOnTheRootWithHooksAndImageBounds) {
  test::ComponentEnvironment env;
  test::FakePlatform platform;
  QMainWindow window;
  auto preferences = std::make_shared<WatchingPreferencesPlugin>(&window);
  platform.registry.publish<PreferencesPlugin>(preferences);

  quorvanta_main(&platform.registry, &window);
  auto* view = qobject_cast<QuorvantaBootstrap*>(window.centralWidget());
  ASSERT_TRUE(view);
  ASSERT_TRUE(test::pumpUntil([&] { return view->cubit()->state().status == BootstrapStatus::ready; }));

  EXPECT_TRUE(preferences->viewWasShown);
  EXPECT_EQ(view->content()->objectName(), QStringLiteral("rootView"));
  EXPECT_TRUE(platform.registry.plugin<UiFrameworkErrorHook>());
  EXPECT_EQ(QPixmapCache::cacheLimit(), 64 * 1024);
  test::await(serviceLocator().reset());
}

}  // namespace
}  // namespace qv
