// The host's event dispatch guard: an exception thrown inside a slot reaches the library's
// UI-framework hook with the source "ui_framework" and the event loop goes on.
#include "host_application.h"

#include "bootstrap/global_error_handlers.h"
#include "core/app_error.h"
#include "core/service_locator.h"
#include "platform/plugin_registry.h"
#include "services/observability/observability_service.h"

#include "support/async_wait.h"
#include "support/recording_observability_service.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

class HostApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    serviceLocator().registerSingleton<ObservabilityService>(observability);
    installGlobalErrorHandlers(&registry);
    hook = registry.plugin<UiFrameworkErrorHook>();
    ASSERT_TRUE(hook);
  }
  void TearDown() override { test::await(serviceLocator().reset()); }

  // Queues `slot` on a receiver and delivers it through the guard, as the host's notify does.
  template <typename Slot>
  bool deliverQueued(Slot slot) {
    QObject receiver;
    QTimer::singleShot(0, &receiver, slot);
    return host::deliverReportingErrors(hook.get(), [&] {
      QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
      return true;
    });
  }

  PluginRegistry registry;
  std::shared_ptr<test::RecordingObservabilityService> observability = test::RecordingObservabilityService::create();
  std::shared_ptr<UiFrameworkErrorHook> hook;
};

TEST_F(HostApplicationTest, aThrowInsideASlotIsReportedAsTheUiFramework) {
  EXPECT_FALSE(deliverQueued([] { throw std::runtime_error("slot failed"); }));
  EXPECT_EQ(observability->applicationFailures(), QList<QString>{QStringLiteral("ui_framework")});

  EXPECT_TRUE(deliverQueued([] {}));  // later events are delivered as usual
  EXPECT_EQ(observability->applicationFailures().size(), 1);
}

TEST_F(HostApplicationTest, anExpectedInterruptionThrownInASlotIsNotReported) {
  const AppError signedOut(AppErrorCode::authentication, QStringLiteral("Inicia sesión."));
  EXPECT_FALSE(deliverQueued([signedOut] { throw signedOut; }));
  EXPECT_TRUE(observability->applicationFailures().isEmpty());
}

TEST(HostApplication, withoutAHookTheExceptionPropagatesAsBefore) {
  EXPECT_THROW(host::deliverReportingErrors(nullptr, []() -> bool { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_TRUE(host::deliverReportingErrors(nullptr, [] { return true; }));
}

}  // namespace
}  // namespace qv
