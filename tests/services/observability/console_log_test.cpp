// The console log: what the shipped configuration writes (nothing), what the pipeline prints
// when a writer is given, and how errors are logged with their evidence.
#include "services/observability/console_error_logging.h"
#include "services/observability/console_parse_error_logger.h"
#include "services/observability/logger_console_log_service.h"

#include "recording_sinks.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(LoggerConsoleLog, printsOneRedactedLinePerEntryAboveTheMinimumLevel) {
  QStringList lines;
  LoggerConsoleLogService console([&](const QString& line) { lines << line; }, AppLogLevel::info);
  console.debug(QStringLiteral("dropped"));
  console.info(QStringLiteral("probe"));
  console.warning(QStringLiteral("http_error"), parseJson(R"({"path":"/api/v1/x","status":500})"));
  console.error(QStringLiteral("application_error"), parseJson(R"({"message":"ana@x.es"})"));
  EXPECT_EQ(lines, (QStringList{
                       "info probe",
                       R"(warning http_error {"path":"[REDACTED]","status":500})",
                       R"(error application_error {"message":"[REDACTED_EMAIL]"})",
                   }));
}

TEST(LoggerConsoleLog, aFailingWriterDoesNotReachTheCaller) {
  LoggerConsoleLogService console([](const QString&) { throw std::runtime_error("console closed"); });
  EXPECT_NO_THROW(console.error(QStringLiteral("application_error")));
}

AppError errorWithEvidence(AppErrorCode code, std::optional<int> status) {
  ErrorDiagnostics diagnostics{
      .exceptionType = QStringLiteral("HttpFailure"),
      .causeType = QStringLiteral("AppError"),
      .transportType = QStringLiteral("badResponse"),
      .method = QStringLiteral("POST"),
      .status = status,
      .requestId = QStringLiteral("req-7"),
      .durationMs = 120,
      .sourceReferences = {QStringLiteral("portfolio_service.cpp:42:7")},
      .context = DiagnosticContext{.area = DiagnosticArea::portfolio, .action = DiagnosticAction::load},
  };
  QList<AppErrorDetail> details;
  for (int i = 0; i < 105; ++i) details.push_back({.code = QStringLiteral("invalid"), .item = i});
  return AppError(AppErrorFields{
      .code = code,
      .message = QStringLiteral("texto"),
      .retryable = true,
      .retryAfter = std::chrono::seconds(30),
      .correlationId = QStringLiteral("c-1"),
      .reportId = 9,
      .details = details,
      .diagnostics = diagnostics,
  });
}

TEST(ConsoleErrorLogging, anErrorIsLoggedWithItsEvidenceInAFixedOrder) {
  test::RecordingConsoleLogService console;
  ConsoleErrorLogging::appError(console, errorWithEvidence(AppErrorCode::validation, 400), QStringLiteral("QV-FL-POR-02"));

  ASSERT_EQ(console.entries.size(), 1u);
  EXPECT_EQ(console.entries[0].level, AppLogLevel::error);
  EXPECT_EQ(console.entries[0].event, QStringLiteral("application_error"));
  Json data = console.entries[0].data;
  ASSERT_EQ(data["details"].size(), 100u);
  EXPECT_EQ(data["details"][99].dump(), R"({"code":"invalid","item":99})");
  data["details"] = "…";
  data["diagnostic_context"] = data["diagnostic_context"]["operation"];
  EXPECT_EQ(data.dump(), parseJson(R"({"support_code":"QV-FL-POR-02","category":"validation","report_id":9,
      "correlation_id":"c-1","request_id":"req-7","duration_ms":120,"diagnostic_context":"portfolio.load",
      "retryable":true,"retry_after_seconds":30,"error_type":"HttpFailure","cause_type":"AppError",
      "type":"badResponse","method":"POST","status":400,"source_reference":["portfolio_service.cpp:42:7"],
      "details":"…"})").dump());
}

TEST(ConsoleErrorLogging, anExpectedInterruptionIsAWarningAndMissingEvidenceIsNull) {
  test::RecordingConsoleLogService console;
  ConsoleErrorLogging::appError(console, AppError(AppErrorCode::authentication, QStringLiteral("sesión")),
                                QStringLiteral("QV-FL-AUT-06"));

  ASSERT_EQ(console.entries.size(), 1u);
  EXPECT_EQ(console.entries[0].level, AppLogLevel::warning);
  EXPECT_EQ(console.entries[0].event, QStringLiteral("application_warning"));
  EXPECT_EQ(console.entries[0].data.dump(),
            parseJson(R"({"support_code":"QV-FL-AUT-06","category":"authentication","report_id":null,
      "correlation_id":null,"request_id":null,"duration_ms":null,"diagnostic_context":null,"retryable":false,
      "retry_after_seconds":null,"error_type":null,"cause_type":null,"type":null,"method":null,"status":null,
      "source_reference":null,"details":[]})").dump());
}

TEST(ConsoleParseErrorLogger, recordsTheMethodAndTheTypeOfWhatCouldNotBeRead) {
  auto console = std::make_shared<test::RecordingConsoleLogService>();
  ConsoleParseErrorLogger(console).logError(std::make_exception_ptr(FormatError(QStringLiteral("Expected a list."))),
                                            HttpRequest{.method = QStringLiteral("GET"), .path = QStringLiteral("/x/")});
  ASSERT_EQ(console->entries.size(), 1u);
  EXPECT_EQ(console->entries[0].level, AppLogLevel::error);
  EXPECT_EQ(console->entries[0].event, QStringLiteral("response_parse_error"));
  EXPECT_EQ(console->entries[0].data.dump(), R"({"method":"GET","error_type":"FormatError"})");
}

}  // namespace
}  // namespace qv
