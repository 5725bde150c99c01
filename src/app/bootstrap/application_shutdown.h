// The program's orderly end, while the application still exists. First the views go, and with
// them every state holder they provided: each closes, sending (or keeping locally) what the user
// typed, and the event loop turns until those last writes and the preference writes still queued
// (`finalWrites()`) have ended, for at most the limit. Then the service locator is reset (each
// dispose step in reverse order, the local database's close among them), so nothing of the
// program's services is left for static destruction and no holder outlives the services it uses.
#pragma once

#include "core/service_locator.h"

#include <chrono>

class QMainWindow;
class QObject;

namespace qv {

// Resets `locator` and returns once the reset has finished, turning the event loop while a
// dispose step waits, for at most `limit`.
void shutDownServices(ServiceLocator& locator = serviceLocator(),
                      std::chrono::milliseconds limit = std::chrono::seconds(5));

// Runs shutDownServices(locator) when the application is about to quit, while `context` lives.
void shutDownServicesOnQuit(QObject* context, ServiceLocator& locator = serviceLocator());

// Deletes the window's content (its views close their holders), waits up to `limit` for the
// holders' last writes, deletes the closed holders, then shutDownServices(locator, limit).
void shutDownApplication(QMainWindow* window, ServiceLocator& locator = serviceLocator(),
                         std::chrono::milliseconds limit = std::chrono::seconds(5));

// Runs shutDownApplication(window, locator) when the application is about to quit.
void shutDownApplicationOnQuit(QMainWindow* window, ServiceLocator& locator = serviceLocator());

}  // namespace qv
