// The program's orderly end: when the application is about to quit, and while it still exists,
// the service locator is reset (each dispose step in reverse order, the local database's close
// among them), so nothing of the program's services is left for static destruction.
#pragma once

#include "core/service_locator.h"

#include <chrono>

class QObject;

namespace qv {

// Resets `locator` and returns once the reset has finished, turning the event loop while a
// dispose step waits, for at most `limit`.
void shutDownServices(ServiceLocator& locator = serviceLocator(),
                      std::chrono::milliseconds limit = std::chrono::seconds(5));

// Runs shutDownServices(locator) when the application is about to quit, while `context` lives.
void shutDownServicesOnQuit(QObject* context, ServiceLocator& locator = serviceLocator());

}  // namespace qv
