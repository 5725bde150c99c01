// The generic user text for an error, in the language of the widget's localisation scope.
#pragma once

#include "core/app_error.h"

class QWidget;

namespace qv {

// The fixed sentence for the error's code; the error's own message is ignored (screens that want
// the server's words read them from the error).
QString localizedError(const QWidget* context, const AppError& error);

}  // namespace qv
