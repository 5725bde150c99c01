// Where every error that no code caught ends: exceptions out of slots and event handlers, escaped
// asynchronous work, and start-up failures. It logs the error, queues its report and records it,
// never throws, and works before the service locator is filled.
#pragma once

#include "bootstrap/global_occurrences.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/diagnostic_context.h"
#include "core/service_locator.h"
#include "core/stack_trace.h"
#include "services/observability/developer_log_sink.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <memory>

namespace qv {

// The source key of the UI toolkit's hook.
inline const QString kUiFrameworkSource = QStringLiteral("ui_framework");
// The source key of the platform's uncaught-error hook.
inline const QString kPlatformDispatcherSource = QStringLiteral("platform_dispatcher");

class GlobalErrorReporter {
 public:
  // Services are looked up in `locator` only after asking whether they are registered.
  GlobalErrorReporter(ServiceLocator& locator, std::shared_ptr<DeveloperLogSink> developerLog,
                      const Clock& clock = systemClock());

  // Expected interruptions and portfolio limits are only logged; everything else is logged,
  // queued as an error report and recorded as "application_failure" (or written to the
  // developer log when no observability service can take it).
  void report(const QString& source, const std::exception_ptr& error, const StackTrace& stackTrace) noexcept;

  // The error a report of `error` carries: an AppError as it is, anything else a runtime error
  // with the evidence of `stackTrace`; with the incident id (session generation, "-", occurrence
  // id) and the occurrence time, both kept across reports of the same object.
  AppError incidentError(const QString& source, const std::exception_ptr& error, const StackTrace& stackTrace);

  // runtime.framework / runtime.asyncRuntime / bootstrap.capture / runtime.capture by source.
  static DiagnosticContext contextFor(const QString& source);

 private:
  void reportUnguarded(const QString& source, const std::exception_ptr& error, const StackTrace& stackTrace);
  std::int64_t sessionGeneration();
  void writeDeveloperLine(const QString& source) noexcept;

  ServiceLocator& m_locator;
  std::shared_ptr<DeveloperLogSink> m_developerLog;
  const Clock& m_clock;
  GlobalOccurrences m_occurrences;
};

// The process's reporter: the global locator, the developer log and the system clock.
GlobalErrorReporter& globalErrorReporter();

// globalErrorReporter().report(…); also the start-up sequence's error reporter.
void reportGlobalError(const QString& source, const std::exception_ptr& error, const StackTrace& stackTrace = {}) noexcept;

}  // namespace qv
