// The installed hooks: the UI-framework hook published for the host, escaped asynchronous work
// and std::terminate, each reaching the global reporter with its source key.
#include "bootstrap/global_error_handlers.h"

#include "bootstrap/global_error_reporter.h"
#include "core/service_locator.h"
#include "core/task.h"
#include "platform/plugin_registry.h"
#include "platform/ui_framework_error_hook.h"
#include "services/observability/observability_service.h"

#include "support/async_wait.h"
#include "support/recording_observability_service.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

// The zero-length sleep makes the coroutine suspend before it throws, so the exception comes out
// of a later event-loop turn, when no caller is left to catch it.
Task<void> failLater() {
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  throw std::runtime_error("escaped a detached task");
}

class GlobalErrorHandlersTest : public ::testing::Test {
 protected:
  // The installer is handed nothing but the plugin registry, so the recorder goes into the
  // process-wide locator, and before the installation, to be in place for the first failure.
  void SetUp() override {
    serviceLocator().registerSingleton<ObservabilityService>(observability);
    installGlobalErrorHandlers(&registry);
  }
  // The locator outlives the fixture; without the awaited reset the next test would start with
  // this recorder still registered.
  void TearDown() override { test::await(serviceLocator().reset()); }

  PluginRegistry registry;
  std::shared_ptr<test::RecordingObservabilityService> observability = test::RecordingObservabilityService::create();
};

TEST_F(GlobalErrorHandlersTest, theHostReachesTheUiFrameworkHookThroughTheRegistry) {
  const auto hook = registry.plugin<UiFrameworkErrorHook>();
  ASSERT_TRUE(hook);

  hook->report(std::make_exception_ptr(std::runtime_error("thrown in a slot")));

  EXPECT_EQ(observability->applicationFailures(), QList<QString>{QStringLiteral("ui_framework")});
}

TEST_F(GlobalErrorHandlersTest, anExceptionEscapingDetachedWorkGoesToThePlatformHook) {
  detach(failLater());
  ASSERT_TRUE(test::pumpUntil([&] { return !observability->applicationFailures().isEmpty(); }));

  EXPECT_EQ(observability->applicationFailures(), QList<QString>{QStringLiteral("platform_dispatcher")});
  // The value thrown here is a plain int, not a std::exception, and the handler still has to
  // answer true.
  EXPECT_TRUE(handlePlatformError(std::make_exception_ptr(42)));
}

TEST(GlobalErrorHandlersDeathTest, terminateReportsTheExceptionBeforeTheProcessEnds) {
  // The threadsafe style runs the statement in a freshly started process instead of continuing
  // from a fork of this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        installGlobalErrorHandlers(nullptr);
        try {
          throw std::runtime_error("nobody caught this");
        } catch (...) {
          // Terminating inside the catch block keeps the runtime_error current, so a terminate
          // handler can still get at it through std::current_exception().
          std::terminate();
        }
      },
      R"(application_failure.*platform_dispatcher)");
}

}  // namespace
}  // namespace qv
