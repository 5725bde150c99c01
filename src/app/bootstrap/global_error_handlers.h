// Connects the hooks through which uncaught errors reach the global reporter: exceptions out of
// slots and event handlers (the host's event dispatch), exceptions escaping detached tasks, and
// std::terminate.
#pragma once

#include "core/stack_trace.h"

#include <exception>

namespace qv {

class PluginRegistry;

// Publishes the UI-framework hook in `registry` (when given), routes detached tasks' escaped
// exceptions to the platform hook, and reports the exception behind std::terminate before the
// previous terminate handler ends the process. Installing again replaces nothing twice.
void installGlobalErrorHandlers(PluginRegistry* registry);

// The UI toolkit's hook: reports with the source "ui_framework" and the error's own trace, or
// the current one when it has none.
void handleUiFrameworkError(const std::exception_ptr& error, const StackTrace& stackTrace = {});

// The platform's uncaught-error hook: reports with the source "platform_dispatcher" and answers
// that the error was handled, so nothing passes it on.
bool handlePlatformError(const std::exception_ptr& error, const StackTrace& stackTrace = {});

}  // namespace qv
