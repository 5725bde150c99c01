// Fills the service locator at start-up, in the one fixed order in which the client's services
// depend on each other, after resetting it (so a start-up retry first disposes what the failed
// attempt had built).
#pragma once

#include "config/app_config.h"
#include "core/service_locator.h"
#include "core/task.h"

namespace qv {

// Throws whatever a step throws (no preferences plug-in, a database that cannot be opened …),
// leaving the registrations made so far in place until the next reset.
Task<void> configureDependencies(ServiceLocator& locator = serviceLocator(), AppConfig config = AppConfig::compiled());

}  // namespace qv
