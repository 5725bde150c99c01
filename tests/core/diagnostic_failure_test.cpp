// Failures a service decides on itself, with and without the exception behind them.
#include "core/app_error_mapper.h"
#include "core/format_error.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

// Checks how diagnosticFailure joins a decided AppError, a context and an optional cause into one
// failure. The code and message come from the decided error; a cause contributes its type and
// frames and turns the condition into exceptionCaptured.
const DiagnosticContext kPick{.area = DiagnosticArea::files, .action = DiagnosticAction::pickFile};
const AppError kDecided(AppErrorCode::permission, QStringLiteral("Sin permiso."));

TEST(DiagnosticFailure, withoutACauseKeepsTheErrorAndTheContextAsBuilt) {
  const AppError error = diagnosticFailure(kDecided, kPick).error;
  EXPECT_EQ(error.code(), AppErrorCode::permission);
  EXPECT_EQ(error.message(), QStringLiteral("Sin permiso."));
  ASSERT_TRUE(error.diagnostics());
  EXPECT_EQ(error.diagnostics()->context, kPick);
  EXPECT_EQ(error.diagnostics()->exceptionType, QStringLiteral("AppError"));
}

TEST(DiagnosticFailure, aCauseAddsItsEvidenceAndRecordsTheCapturedException) {
  // Building the FormatError here is what puts this file into the first of the two frames expected
  // below; the second comes from the capture() argument.
  const auto cause = std::make_exception_ptr(FormatError(QStringLiteral("bad")));
  const AppError error = diagnosticFailure(kDecided, kPick, cause, StackTrace::capture()).error;
  EXPECT_EQ(error.message(), QStringLiteral("Sin permiso."));
  ASSERT_TRUE(error.diagnostics() && error.diagnostics()->context);
  EXPECT_EQ(error.diagnostics()->exceptionType, QStringLiteral("FormatError"));
  EXPECT_EQ(error.diagnostics()->context->condition, DiagnosticCondition::exceptionCaptured);
  // The throw site, then the place that built the failure.
  const auto& frames = error.diagnostics()->frames;
  ASSERT_EQ(frames.size(), 2);
  EXPECT_TRUE(frames.at(0).source.startsWith(QStringLiteral("diagnostic_failure_test.cpp:")));
  EXPECT_TRUE(frames.at(1).source.startsWith(QStringLiteral("diagnostic_failure_test.cpp:")));
}

TEST(DiagnosticFailure, evidenceAlreadyOnTheErrorWins) {
  // kDecided is const and stays without diagnostics; the evidence goes onto a copy. That evidence
  // has a type but no context, so kPick can still fill the gap.
  const AppError withOwn = kDecided.withDiagnostics(ErrorDiagnostics{.exceptionType = QStringLiteral("Own")});
  const AppError error =
      diagnosticFailure(withOwn, kPick, std::make_exception_ptr(std::runtime_error("x"))).error;
  EXPECT_EQ(error.diagnostics()->exceptionType, QStringLiteral("Own"));
  // Precedence is settled part by part: the type stays "Own", yet the condition still records that
  // an exception was behind the failure.
  EXPECT_EQ(error.diagnostics()->context->condition, DiagnosticCondition::exceptionCaptured);
}

}  // namespace
}  // namespace qv
