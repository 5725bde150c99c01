// The hook objects and the terminate handler that lead uncaught errors to the global reporter.
#include "bootstrap/global_error_handlers.h"

#include "bootstrap/global_error_reporter.h"
#include "core/app_error_mapper.h"
#include "core/task.h"
#include "platform/plugin_registry.h"
#include "platform/ui_framework_error_hook.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdlib>

namespace qv {
namespace {

class UiFrameworkErrorHookImpl final : public UiFrameworkErrorHook {
 public:
  void report(std::exception_ptr error) noexcept override {
    try {
      handleUiFrameworkError(error);
    } catch (...) {
      // Even the trace could not be built; the event loop must go on regardless.
    }
  }
};

std::terminate_handler previousTerminateHandler = nullptr;
bool terminateHandlerInstalled = false;

[[noreturn]] void onTerminate() {
  // Only the GUI thread may touch the services; a second terminate while reporting goes
  // straight on.
  static std::atomic_flag entered = ATOMIC_FLAG_INIT;
  const auto* app = QCoreApplication::instance();
  if (!entered.test_and_set() && app && QThread::currentThread() == app->thread()) {
    try {
      if (const std::exception_ptr error = std::current_exception()) handlePlatformError(error);
    } catch (...) {
      // The process ends below either way.
    }
  }
  if (previousTerminateHandler) previousTerminateHandler();
  std::abort();
}

}  // namespace

void installGlobalErrorHandlers(PluginRegistry* registry) {
  if (registry) registry->publish<UiFrameworkErrorHook>(std::make_shared<UiFrameworkErrorHookImpl>());
  setDetachErrorHandler([](std::exception_ptr error) { handlePlatformError(error); });
  if (!terminateHandlerInstalled) {
    previousTerminateHandler = std::set_terminate(onTerminate);
    terminateHandlerInstalled = true;
  }
}

void handleUiFrameworkError(const std::exception_ptr& error, const StackTrace& stackTrace) {
  StackTrace trace = AppErrorMapper::traceOf(error, stackTrace);
  if (trace.isEmpty()) trace = StackTrace::capture();
  reportGlobalError(kUiFrameworkSource, error, trace);
}

bool handlePlatformError(const std::exception_ptr& error, const StackTrace& stackTrace) {
  reportGlobalError(kPlatformDispatcherSource, error, AppErrorMapper::traceOf(error, stackTrace));
  return true;
}

}  // namespace qv
