// The global error reporter: what it builds from any thrown object, which collaborators take part
// depending on what is registered, incident ids per thrown object, and the quiet handling of
// expected interruptions.
#include "bootstrap/global_error_reporter.h"

#include "services/observability/console_log_service.h"
#include "services/observability/observability_service.h"
#include "services/reporting/reporting_service.h"

#include "services/observability/recording_sinks.h"
#include "support/async_wait.h"
#include "support/qt_printers.h"
#include "support/recording_observability_service.h"
#include "support/recording_reporting_service.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

using namespace std::chrono_literals;

// One frame from application sources and one from a Qt header. The tests below expect both to be
// kept as frames, but just the first to become a source reference, cut down to file name, line and
// column: portfolio_cubit.cpp:88:3.
const StackTrace kTrace(QStringLiteral("#0 Portfolio.load (src/app/state/portfolio/portfolio_cubit.cpp:88:3)\n"
                                       "#1 QObject.event (/usr/include/qt6/QtCore/qobject.h:120)\n"));

// Makes a new exception object at each call, even for equal values, which the incident test relies
// on. The argument is taken by value, so a string literal is thrown as a const char*.
template <typename T>
std::exception_ptr thrown(T value) {
  return std::make_exception_ptr(std::move(value));
}

// Throws at whichever level the reporter picks, so a report that reaches the console is sure to
// fail there.
class ThrowingConsole final : public ConsoleLogService {
 public:
  void debug(const QString&, const Json&) override { fail(); }
  void info(const QString&, const Json&) override { fail(); }
  void warning(const QString&, const Json&) override { fail(); }
  void error(const QString&, const Json&) override { fail(); }

 private:
  [[noreturn]] static void fail() { throw std::runtime_error("console down"); }
};

class GlobalErrorReporterTest : public ::testing::Test {
 protected:
  std::shared_ptr<test::RecordingConsoleLogService> registerConsole() {
    auto console = std::make_shared<test::RecordingConsoleLogService>();
    locator.registerSingleton<ConsoleLogService>(console);
    return console;
  }
  std::shared_ptr<test::RecordingObservabilityService> registerObservability() {
    auto observability = test::RecordingObservabilityService::create();
    locator.registerSingleton<ObservabilityService>(observability);
    return observability;
  }
  // Uses one fixed source and trace, so that two results can differ through nothing but the thrown
  // object and the clock.
  QString incidentOf(const std::exception_ptr& error) {
    return reporter.incidentError(kUiFrameworkSource, error, kTrace).incidentId().value_or(QString());
  }

  // Starts empty: each test registers the collaborators it wants after the reporter is built, so
  // the reporter has to look them up when it reports, not when it is constructed.
  ServiceLocator locator;
  std::shared_ptr<test::RecordingDeveloperLogSink> developerLog = std::make_shared<test::RecordingDeveloperLogSink>();
  VirtualClock clock;
  // Declared after the three members it is built from, since members are initialised in order of
  // declaration and destroyed in reverse.
  GlobalErrorReporter reporter{locator, developerLog, clock};
};

TEST_F(GlobalErrorReporterTest, beforeAnyServiceIsRegisteredOnlyTheDeveloperLogHearsOfIt) {
  reporter.report(QStringLiteral("bootstrap_configuration"), thrown(std::runtime_error("bad key")), kTrace);

  // The whole line is compared: it names level, event and source, while the exception's text "bad
  // key" and the trace stay out of it.
  EXPECT_EQ(developerLog->lines,
            QStringList{
                QStringLiteral(R"({"level":"error","event":"application_failure","source":"bootstrap_configuration"})")});
}

TEST_F(GlobalErrorReporterTest, withServicesTheErrorIsLoggedAndRecordedInsteadOfTheDeveloperLine) {
  auto console = registerConsole();
  auto observability = registerObservability();

  reporter.report(kUiFrameworkSource, thrown(std::logic_error("broken slot")), kTrace);

  ASSERT_EQ(console->entries.size(), 1u);
  const test::ConsoleEntry& entry = console->entries.front();
  EXPECT_EQ(entry.level, AppLogLevel::error);
  EXPECT_EQ(entry.event, QStringLiteral("application_error"));
  EXPECT_EQ(entry.data["support_code"], "QV-FL-RUN-10");
  EXPECT_EQ(entry.data["category"], "runtime");
  // The type name is written with a dot in place of the scope operator, so std::logic_error is
  // logged as std.logic_error.
  EXPECT_EQ(entry.data["error_type"], "std.logic_error");
  EXPECT_EQ(entry.data["diagnostic_context"]["operation"], "runtime.framework");
  EXPECT_EQ(entry.data["source_reference"], Json::array({"portfolio_cubit.cpp:88:3"}));
  EXPECT_EQ(observability->applicationFailures(), QList<QString>{kUiFrameworkSource});
  EXPECT_TRUE(developerLog->lines.isEmpty());
}

TEST_F(GlobalErrorReporterTest, theReportCarriesTheIncidentAndTheSourcesCodeAndItsFailureIsIgnored) {
  auto reporting = test::RecordingReportingService::create();
  locator.registerSingleton<ReportingService>(reporting);
  auto observability = registerObservability();
  // The recorder notes the call and then fails, which is why one report is still found below.
  reporting->throwOnReport = true;

  reporter.report(QStringLiteral("bootstrap_localServices"), thrown(std::runtime_error("db")), kTrace);
  // Gives work the report may have queued a turn of the event loop before the results are read.
  QCoreApplication::processEvents();

  ASSERT_EQ(reporting->reported.size(), 1);
  EXPECT_EQ(reporting->codes, QStringList{QStringLiteral("QV-FL-STA-10")});
  // The id ends in the clock's raw tick count. The virtual clock stands still until a test
  // advances it, so the id can be predicted: for a count of N it reads 0-fl-global-N.
  EXPECT_EQ(reporting->reported[0].incidentId(),
            QStringLiteral("0-fl-global-%1").arg(clock.now().time_since_epoch().count()));
  EXPECT_EQ(observability->applicationFailures(), QList<QString>{QStringLiteral("bootstrap_localServices")});
  // No console is registered and the report itself fails, yet the developer line stays unwritten:
  // the failure recorded by observability is enough. A throwing console, in the next test, has the
  // opposite effect.
  EXPECT_TRUE(developerLog->lines.isEmpty());
}

TEST_F(GlobalErrorReporterTest, aFailingCollaboratorEndsInTheDeveloperLineAndNothingEscapes) {
  locator.registerSingleton<ConsoleLogService>(std::make_shared<ThrowingConsole>());
  auto observability = registerObservability();

  EXPECT_NO_THROW(reporter.report(kPlatformDispatcherSource, thrown(std::runtime_error("x")), kTrace));

  // The console throws before observability has its turn, which cuts the report short; the
  // developer line is then the one trace of the failure.
  EXPECT_TRUE(observability->applicationFailures().isEmpty());
  EXPECT_EQ(developerLog->lines,
            QStringList{
                QStringLiteral(R"({"level":"error","event":"application_failure","source":"platform_dispatcher"})")});
}

// A source key with the values the reporter derives from it. The condition is not a column because
// it is exceptionCaptured for each source tested.
struct SourceCase {
  const char* source;
  DiagnosticArea area;
  DiagnosticAction action;
  DiagnosticPhase phase;
  const char* supportCode;
};

class GlobalErrorReporterSources : public GlobalErrorReporterTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(GlobalErrorReporterSources, eachSourceHasItsContextAndSupportArea) {
  const SourceCase& c = GetParam();
  const AppError error = reporter.incidentError(QString::fromLatin1(c.source), thrown(std::runtime_error("x")), kTrace);

  EXPECT_EQ(error.supportCode(), QString::fromLatin1(c.supportCode));
  ASSERT_TRUE(error.diagnostics() && error.diagnostics()->context);
  EXPECT_EQ(*error.diagnostics()->context, (DiagnosticContext{.area = c.area,
                                                              .action = c.action,
                                                              .phase = c.phase,
                                                              .condition = DiagnosticCondition::exceptionCaptured}));
}

// The first two rows share the code QV-FL-RUN-10 and differ in their action; the two bootstrap
// rows share the whole context and differ in their code, CFG against STA. The last row is a key
// without an entry of its own: it falls back to the runtime area and QV-FL-GEN-10.
INSTANTIATE_TEST_SUITE_P(
    All, GlobalErrorReporterSources,
    ::testing::Values(SourceCase{"ui_framework", DiagnosticArea::runtime, DiagnosticAction::framework,
                                 DiagnosticPhase::runtime, "QV-FL-RUN-10"},
                      SourceCase{"platform_dispatcher", DiagnosticArea::runtime, DiagnosticAction::asyncRuntime,
                                 DiagnosticPhase::runtime, "QV-FL-RUN-10"},
                      SourceCase{"bootstrap_configuration", DiagnosticArea::bootstrap, DiagnosticAction::capture,
                                 DiagnosticPhase::execution, "QV-FL-CFG-10"},
                      SourceCase{"bootstrap_localServices", DiagnosticArea::bootstrap, DiagnosticAction::capture,
                                 DiagnosticPhase::execution, "QV-FL-STA-10"},
                      SourceCase{"somewhere_else", DiagnosticArea::runtime, DiagnosticAction::capture,
                                 DiagnosticPhase::runtime, "QV-FL-GEN-10"}));

TEST_F(GlobalErrorReporterTest, anythingButAnAppErrorBecomesTheUnexpectedErrorWithItsEvidence) {
  const AppError error = reporter.incidentError(kUiFrameworkSource, thrown(42), kTrace);

  EXPECT_EQ(error.code(), AppErrorCode::runtime);
  EXPECT_EQ(error.message(), QStringLiteral("Quorvanta ha detectado un error inesperado."));
  EXPECT_FALSE(error.retryable());
  EXPECT_TRUE(error.details().isEmpty());
  ASSERT_TRUE(error.diagnostics());
  // Even a built-in type, which has no what() to ask, leaves a readable type name as evidence.
  EXPECT_EQ(error.diagnostics()->exceptionType, QStringLiteral("int"));
  EXPECT_EQ(error.diagnostics()->capturedAt, clock.now());
  EXPECT_EQ(error.diagnostics()->sourceReferences, QStringList{QStringLiteral("portfolio_cubit.cpp:88:3")});
  EXPECT_EQ(error.diagnostics()->frames.size(), 2);
  EXPECT_EQ(error.occurredAt(), clock.now());
}

TEST_F(GlobalErrorReporterTest, anAppErrorIsKeptAndOnlyGainsItsIncident) {
  // The code, the message and the retryable flag all differ from those of the unexpected error, so
  // an error rebuilt instead of kept would show up in each of the three checks.
  const AppError original(AppErrorCode::conflict, QStringLiteral("Otra versión."), true);

  const AppError reported = reporter.incidentError(kUiFrameworkSource, thrown(original), kTrace);

  EXPECT_EQ(reported.code(), AppErrorCode::conflict);
  EXPECT_EQ(reported.message(), QStringLiteral("Otra versión."));
  EXPECT_TRUE(reported.retryable());
  // The trace passed in leaves no mark on an AppError; diagnostics are built for other exceptions.
  EXPECT_FALSE(reported.diagnostics());
  EXPECT_EQ(reported.incidentId(),
            QStringLiteral("0-fl-global-%1").arg(clock.now().time_since_epoch().count()));
}

TEST_F(GlobalErrorReporterTest, theSameThrownObjectKeepsItsIncidentWhilePlainValuesGetANewOneEachTime) {
  const std::exception_ptr exception = thrown(std::runtime_error("same"));
  const AppError appError(AppErrorCode::unknown, QStringLiteral("x"));
  const QString firstException = incidentOf(exception);
  // Each call of thrown() makes a new exception object around a copy of appError, so the incident
  // has to follow the AppError's own identity and not the exception_ptr.
  const QString firstAppError = incidentOf(thrown(appError));  // a copy is the same error object

  // The id is taken from the clock, so time has to move before a kept id can be told from a newly
  // made one.
  clock.advance(5s);
  EXPECT_EQ(incidentOf(exception), firstException);
  EXPECT_EQ(incidentOf(thrown(appError)), firstAppError);
  // The time of the first report is kept with the incident: it lies five seconds behind the
  // advanced clock.
  EXPECT_EQ(reporter.incidentError(kUiFrameworkSource, exception, kTrace).occurredAt(), clock.now() - 5s);
  EXPECT_NE(incidentOf(thrown(std::runtime_error("same"))), firstException);  // another object

  // A const char* and an int. The same exception_ptr is handed in twice below and still gets two
  // ids, because for such values no incident is remembered.
  const std::exception_ptr text = thrown("plain text");
  const std::exception_ptr number = thrown(7);
  const QString firstText = incidentOf(text);
  const QString firstNumber = incidentOf(number);
  clock.advance(1ms);
  EXPECT_NE(incidentOf(text), firstText);
  EXPECT_NE(incidentOf(number), firstNumber);
}

TEST_F(GlobalErrorReporterTest, expectedInterruptionsAndPortfolioLimitsAreLoggedButNeitherReportedNorRecorded) {
  auto console = registerConsole();
  auto observability = registerObservability();
  auto reporting = test::RecordingReportingService::create();
  locator.registerSingleton<ReportingService>(reporting);
  const AppError signedOut(AppErrorFields{.code = AppErrorCode::authentication,
                                          .message = QStringLiteral("Inicia sesión."),
                                          .supportCode = QStringLiteral("QV-BE-AUT-06")});
  // Given no support code, so its console entry takes the one that belongs to the source:
  // platform_dispatcher yields QV-FL-RUN-10. The session error above keeps QV-BE-AUT-06 although
  // its source would yield the same RUN code.
  const AppError limit(AppErrorFields{.code = AppErrorCode::permission,
                                      .message = QStringLiteral("Límite."),
                                      .details = {{.code = QStringLiteral("portfolio_limit")}}});

  reporter.report(kUiFrameworkSource, thrown(signedOut), kTrace);
  reporter.report(kPlatformDispatcherSource, thrown(limit), kTrace);

  ASSERT_EQ(console->entries.size(), 2u);
  // Such errors are logged as application_warning, where other errors are logged as
  // application_error.
  EXPECT_EQ(console->entries[0].event, QStringLiteral("application_warning"));
  EXPECT_EQ(console->entries[0].data["support_code"], "QV-BE-AUT-06");  // its own code
  EXPECT_EQ(console->entries[1].data["support_code"], "QV-FL-RUN-10");  // it has none
  EXPECT_TRUE(observability->applicationFailures().isEmpty());
  EXPECT_TRUE(reporting->reported.isEmpty());
  EXPECT_TRUE(developerLog->lines.isEmpty());
}

}  // namespace
}  // namespace qv
