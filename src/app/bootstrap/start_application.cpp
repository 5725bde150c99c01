// The entry's start sequence and the loader of the two start-up stages.
#include "bootstrap/start_application.h"

#include "bootstrap/after_first_frame.h"
#include "bootstrap/bootstrap_app.h"
#include "bootstrap/application_shutdown.h"
#include "bootstrap/bootstrap_initialization_failure.h"
#include "bootstrap/configure_dependencies.h"
#include "bootstrap/global_error_handlers.h"
#include "bootstrap/global_error_reporter.h"
#include "services/images/image_cache_limits.h"
#include "bootstrap/quorvanta_bootstrap.h"
#include "bootstrap/window_close_wait.h"
#include "core/app_error_mapper.h"
#include "platform/platform_plugins.h"
#include "platform/secure_storage_plugin.h"
#include "state/auth/global_cubit.h"

#include <QMainWindow>
#include <QPixmapCache>
#include <QPointer>

namespace qv {
namespace {

Task<std::shared_ptr<GlobalCubit>> loadServices(AppConfig config, ServiceLocator* locator) {
  try {
    config.validate();
  } catch (...) {
    throw BootstrapInitializationFailure(BootstrapFailureStage::configuration,
                                         AppErrorMapper::traceOf(std::current_exception(), StackTrace::capture()));
  }
  std::exception_ptr failure;
  try {
    co_await configureDependencies(*locator, config);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure)
    throw BootstrapInitializationFailure(BootstrapFailureStage::localServices,
                                         AppErrorMapper::traceOf(failure, StackTrace::capture()));
  // Not wrapped: its first lookup creates it (and the session recovery and Twitch services).
  co_return locator->get<GlobalCubit>();
}

}  // namespace

BootstrapCubit::Loader startupLoader(AppConfig config, ServiceLocator& locator) {
  return [config = std::move(config), locator = &locator] { return loadServices(config, locator); };
}

QuorvantaBootstrap* bootstrap(QMainWindow* window, PluginRegistry* registry) {
  // Qt binds itself to the window system when the host creates the application; only the image
  // bounds are left to set. QPixmapCache counts kilobytes and has no count limit of its own.
  QPixmapCache::setCacheLimit(static_cast<int>(kImageCacheMaxBytes / 1024));
  return startApplication(window, registry);
}

QuorvantaBootstrap* startApplication(QMainWindow* window, PluginRegistry* registry) {
  installGlobalErrorHandlers(registry);
  // At quit the views and holders close first (their last writes go out), then the services go,
  // while the application still exists, not in static destruction after it.
  shutDownApplicationOnQuit(window);
  // A close during a restore waits for its answer, which carries the only copy of the data as it
  // was before.
  WindowCloseWait::install(window);
  // Lives as long as the window: the start-up view hands it to the root view, never closes it.
  auto* cubit = new BootstrapCubit(startupLoader(AppConfig::compiled()),
                                   [](const QString& source, std::exception_ptr error, const StackTrace& trace) {
                                     reportGlobalError(source, error, trace);
                                   },
                                   window);
  return showStartupView(window, cubit);
}

QuorvantaBootstrap* showStartupView(QMainWindow* window, BootstrapCubit* cubit, ServiceLocator& locator) {
  auto* view = new QuorvantaBootstrap(cubit, nullptr, locator);
  window->setCentralWidget(view);
  // The start-up screen, not the view: the view is covered by it and never painted itself.
  runAfterFirstFrame(view->startupScreen(), [cubit = QPointer<BootstrapCubit>(cubit)] {
    // The keychain, which start-up reads before the sign-in screen, comes up off the UI thread
    // while the services are set up.
    if (auto keychain = platformPlugin<SecureStoragePlugin>()) keychain->prepare();
    if (cubit) detach(cubit->initialize());
  });
  return view;
}

}  // namespace qv
