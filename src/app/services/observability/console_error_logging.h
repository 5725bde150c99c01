// Writes an AppError to the console log with its support code and the evidence a developer needs
// to find it: expected interruptions as warnings, everything else as errors.
#pragma once

#include "core/app_error.h"
#include "services/observability/console_log_service.h"

namespace qv {

class ConsoleErrorLogging {
 public:
  // "application_warning" at level warning when the error is an expected interruption, else
  // "application_error" at level error.
  static void appError(ConsoleLogService& console, const AppError& error, const QString& supportCode);

  // The entry's data: support code, category, server ids, diagnostics and the first 100
  // details, in a fixed key order; absent values are null.
  static Json data(const AppError& error, const QString& supportCode);
};

}  // namespace qv
