// The road from the entry function to the start-up view: bounds for decoded images, the global
// error hooks, the start-up state holder and view, and initialisation started without waiting.
#pragma once

#include "bootstrap/bootstrap_cubit.h"
#include "config/app_config.h"
#include "core/service_locator.h"

class QMainWindow;

namespace qv {

class PluginRegistry;
class QuorvantaBootstrap;

// Limits the image caches, then startApplication. Returns once the start-up view is in `window`.
QuorvantaBootstrap* bootstrap(QMainWindow* window, PluginRegistry* registry);

// Installs the global error hooks and the shutdown at quit, then shows the start-up view over a
// new BootstrapCubit (showStartupView).
QuorvantaBootstrap* startApplication(QMainWindow* window, PluginRegistry* registry);

// Makes the start-up view over `cubit` the window's content and starts initialize() from the event
// loop, without awaiting it, once the view's first frame has been painted: nothing of start-up
// runs before "Preparando Quorvanta…" is on screen. The platform keychain is asked to prepare
// just before.
QuorvantaBootstrap* showStartupView(QMainWindow* window, BootstrapCubit* cubit,
                                    ServiceLocator& locator = serviceLocator());

// The two start-up stages: `config` is validated (any error becomes the configuration failure),
// then `locator` is filled (any error becomes the local-services failure).
BootstrapCubit::Loader startupLoader(AppConfig config, ServiceLocator& locator = serviceLocator());

}  // namespace qv
