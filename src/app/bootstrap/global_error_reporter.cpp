// The global reporter's steps: describe, remember the occurrence, then log, report and record.
#include "bootstrap/global_error_reporter.h"

#include "core/json.h"
#include "core/task.h"
#include "core/support_error_codes.h"
#include "core/type_name.h"
#include "services/observability/console_error_logging.h"
#include "services/observability/console_log_service.h"
#include "services/observability/observability_service.h"
#include "services/observability/qt_developer_log_sink.h"
#include "services/auth/authentication_service.h"
#include "services/reporting/reporting_service.h"

namespace qv {
namespace {

// Rethrowing is the only way to learn what the pointer holds. An AppError comes back as a copy
// with its own code and diagnostics, so the other four arguments matter only for everything else.
AppError asAppError(const std::exception_ptr& error, const QString& supportCode, const DiagnosticContext& context,
                    Instant occurredAt, const StackTrace& stackTrace) {
  // std::rethrow_exception must not be given a null pointer, so a null error skips to the generic
  // runtime error below.
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const AppError& appError) {
      return appError;
    } catch (...) {
      // Anything else is described below.
    }
  }
  // The text is the default one for the runtime code. The exception's own what() is not copied;
  // only its type name and the stack evidence describe it.
  return AppError(AppErrorFields{
      .code = AppErrorCode::runtime,
      .message = defaultMessage(AppErrorCode::runtime),
      .retryable = false,
      .supportCode = supportCode,
      .diagnostics = ErrorDiagnostics{.exceptionType = thrownTypeName(error),
                                      .capturedAt = occurredAt,
                                      .sourceReferences = ErrorDiagnostics::references(stackTrace),
                                      .context = context,
                                      .frames = ErrorDiagnostics::stackFrames(stackTrace)},
  });
}

// The report is queued without waiting; whatever becomes of it is the queue's business, and a
// failure here must not come back to the reporter as another uncaught error.
Task<void> sendReport(std::shared_ptr<ReportingService> reporting, AppError error, QString supportCode) {
  // The parameters are taken by value because this detached coroutine can outlive its caller; the
  // shared_ptr keeps the service alive until the send ends. The try covers both the call and the
  // await.
  try {
    Task<Result<std::int64_t>> sending = reporting->reportError(std::move(error), std::move(supportCode));
    co_await std::move(sending);
  } catch (...) {
    // Ignored on purpose.
  }
}

}  // namespace

// Locator and clock are kept by reference and must outlive the reporter.
GlobalErrorReporter::GlobalErrorReporter(ServiceLocator& locator, std::shared_ptr<DeveloperLogSink> developerLog,
                                         const Clock& clock)
    : m_locator(locator), m_developerLog(std::move(developerLog)), m_clock(clock) {}

DiagnosticContext GlobalErrorReporter::contextFor(const QString& source) {
  DiagnosticContext context{.area = DiagnosticArea::runtime,
                            .action = DiagnosticAction::capture,
                            .phase = DiagnosticPhase::runtime,
                            .condition = DiagnosticCondition::exceptionCaptured};
  if (source == kUiFrameworkSource) {
    context.action = DiagnosticAction::framework;
  } else if (source == kPlatformDispatcherSource) {
    context.action = DiagnosticAction::asyncRuntime;
  } else if (source == QLatin1String("bootstrap_configuration") || source == QLatin1String("bootstrap_localServices")) {
    // The action stays "capture" here; a source matching no branch keeps all four starting values.
    context.area = DiagnosticArea::bootstrap;
    context.phase = DiagnosticPhase::execution;
  }
  return context;
}

AppError GlobalErrorReporter::incidentError(const QString& source, const std::exception_ptr& error,
                                            const StackTrace& stackTrace) {
  const QString supportCode = SupportErrorCodes::forClient(AppErrorCode::runtime, source);
  const DiagnosticContext context = contextFor(source);
  // Looked up before the error is built, because its time serves as both the diagnostics' capture
  // time and the incident time. A std::exception reported again thus carries the time of its first
  // report.
  const GlobalOccurrence occurrence = m_occurrences.occurrenceOf(error, m_clock.now());
  const std::int64_t generation = sessionGeneration();
  const AppError appError = asAppError(error, supportCode, context, occurrence.at, stackTrace);
  // Generation 3 and occurrence "fl-global-1700000000000000" give the id
  // "3-fl-global-1700000000000000".
  return appError.withIncident(QStringLiteral("%1-%2").arg(generation).arg(occurrence.id), occurrence.at);
}

std::int64_t GlobalErrorReporter::sessionGeneration() {
  // Errors from before the authentication service is registered get ids starting with "0-".
  if (!m_locator.isRegistered<AuthenticationService>()) return 0;
  return static_cast<std::int64_t>(m_locator.get<AuthenticationService>()->sessionGeneration());
}

void GlobalErrorReporter::report(const QString& source, const std::exception_ptr& error,
                                 const StackTrace& stackTrace) noexcept {
  try {
    // Building the support code or the incident error can throw outside the inner try blocks; the
    // catch below still leaves a developer line for those cases.
    reportUnguarded(source, error, stackTrace);
  } catch (...) {
    writeDeveloperLine(source);
  }
}

void GlobalErrorReporter::reportUnguarded(const QString& source, const std::exception_ptr& error,
                                          const StackTrace& stackTrace) {
  const QString supportCode = SupportErrorCodes::forClient(AppErrorCode::runtime, source);
  const AppError appError = incidentError(source, error, stackTrace);

  if (appError.isExpectedInterruption() || appError.isPortfolioLimit()) {
    try {
      if (m_locator.isRegistered<ConsoleLogService>())
        ConsoleErrorLogging::appError(*m_locator.get<ConsoleLogService>(), appError,
                                      appError.supportCode().value_or(supportCode));
    } catch (...) {
      // Logging an expected interruption is a courtesy; nothing else happens for it.
    }
    // Leaves even when no console service was there or logging threw, so these errors are never
    // queued, recorded or written to the developer log.
    return;
  }

  // One try spans all three steps: if logging throws, queueing and recording are skipped and the
  // developer line is written instead. Each service is checked separately, since start-up may have
  // registered only some.
  try {
    if (m_locator.isRegistered<ConsoleLogService>())
      ConsoleErrorLogging::appError(*m_locator.get<ConsoleLogService>(), appError, supportCode);
    if (m_locator.isRegistered<ReportingService>())
      detach(sendReport(m_locator.get<ReportingService>(), appError, supportCode));
    if (m_locator.isRegistered<ObservabilityService>()) {
      m_locator.get<ObservabilityService>()->recordApplicationFailure(source);
      // Reached only once recording has returned, so a failure is either recorded or sent to the
      // developer log, not both.
      return;
    }
  } catch (...) {
    // Falls through to the developer log, which needs no service.
  }
  writeDeveloperLine(source);
}

// Writes the source key but nothing of the error itself. A null sink drops the line silently.
void GlobalErrorReporter::writeDeveloperLine(const QString& source) noexcept {
  try {
    Json line = Json::object();
    line["level"] = "error";
    line["event"] = "application_failure";
    line["source"] = source.toStdString();
    if (m_developerLog) m_developerLog->write(QString::fromUtf8(jsonText(line)));
  } catch (...) {
    // The last resort has nowhere further to go.
  }
}

GlobalErrorReporter& globalErrorReporter() {
  // Built on first use and shared by all callers, so the different hooks use one occurrence memo.
  // If construction throws, the next call tries again.
  static GlobalErrorReporter reporter(serviceLocator(), std::make_shared<QtDeveloperLogSink>());
  return reporter;
}

void reportGlobalError(const QString& source, const std::exception_ptr& error, const StackTrace& stackTrace) noexcept {
  try {
    globalErrorReporter().report(source, error, stackTrace);
  } catch (...) {
    // Building the reporter itself failed; there is nothing left to report with.
  }
}

}  // namespace qv
