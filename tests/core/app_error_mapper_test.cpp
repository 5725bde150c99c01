// Failures a service decides on itself, with or without the evidence of an underlying exception.
#include "core/app_error_mapper.h"
#include "core/format_error.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

// Has no exception evidence yet, so comparing a result with it or with withExceptionEvidence()
// tells whether a cause was recorded.
const DiagnosticContext kDownload{.area = DiagnosticArea::updates, .action = DiagnosticAction::download};
const AppError kMismatch(AppErrorCode::validation, QStringLiteral("artifact_size_mismatch"), true);

// With no cause, the evidence names AppError itself as the exception type and leaves the context
// unmarked.
TEST(DiagnosticFailure, withoutACauseKeepsTheContextAsBuilt) {
  const Failure failure = AppErrorMapper::diagnosticFailure(kMismatch, kDownload);
  EXPECT_EQ(failure.error.code(), AppErrorCode::validation);
  // Asserts instead of expecting, because the next lines dereference the diagnostics.
  ASSERT_TRUE(failure.error.diagnostics());
  EXPECT_EQ(failure.error.diagnostics()->exceptionType, QStringLiteral("AppError"));
  EXPECT_EQ(failure.error.diagnostics()->context, kDownload);
}

TEST(AppErrorMapper, aDiagnosticFailureAddsItsCausesEvidenceAndRecordsTheCapturedException) {
  // make_exception_ptr wraps the error without a throw in the test, so the trace is captured
  // separately and passed in.
  const auto cause = std::make_exception_ptr(FormatError(QStringLiteral("Missing manifest.")));
  const Failure failure = AppErrorMapper::diagnosticFailure(kMismatch, kDownload, cause, StackTrace::capture());
  const ErrorDiagnostics& evidence = *failure.error.diagnostics();
  EXPECT_EQ(evidence.exceptionType, QStringLiteral("FormatError"));
  EXPECT_EQ(evidence.context, kDownload.withExceptionEvidence());
  EXPECT_FALSE(evidence.frames.isEmpty());
  // The cause adds evidence only; the text stays that of the service's own error.
  EXPECT_EQ(failure.error.message(), kMismatch.message());

  // Evidence the error already carries wins over the cause's.
  const AppError traced = kMismatch.withDiagnostics(ErrorDiagnostics{.exceptionType = QStringLiteral("Own")});
  const Failure kept = AppErrorMapper::diagnosticFailure(traced, kDownload, cause);
  EXPECT_EQ(kept.error.diagnostics()->exceptionType, QStringLiteral("Own"));
  // The carried evidence had no context, so that gap is filled even though its type "Own" is kept.
  EXPECT_EQ(kept.error.diagnostics()->context, kDownload.withExceptionEvidence());

  // An AppError cause without evidence adds none.
  const Failure plain = AppErrorMapper::diagnosticFailure(
      kMismatch, kDownload, std::make_exception_ptr(AppError(AppErrorCode::offline, QStringLiteral("x"))));
  // The same type as with no cause at all; the offline code and text of the cause do not replace
  // the mismatch.
  EXPECT_EQ(plain.error.diagnostics()->exceptionType, QStringLiteral("AppError"));
}

}  // namespace
}  // namespace qv
