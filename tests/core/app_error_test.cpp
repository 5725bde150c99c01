// AppError: the code table, identity of error objects, the copy operations and the
// classification of expected interruptions.
#include "core/app_error.h"

#include <gtest/gtest.h>

#include <array>

namespace qv {
namespace {

using namespace std::chrono_literals;

// Two different contexts, so a test that applies both can see which one was kept.
const DiagnosticContext kAppErrorKeywords{.area = DiagnosticArea::keywords, .action = DiagnosticAction::keywords};
const DiagnosticContext kPortfolio{.area = DiagnosticArea::portfolio, .action = DiagnosticAction::load};

// Fixes three separate texts for a code. Support digits are two characters wide with a leading
// zero, so a change that renumbers offline, rateLimit or unknown fails here.
TEST(AppErrorCode, orderGivesSupportDigitsAndWireNamesAreTheBackendOnes) {
  EXPECT_EQ(supportDigits(AppErrorCode::offline), QStringLiteral("01"));
  EXPECT_EQ(supportDigits(AppErrorCode::rateLimit), QStringLiteral("04"));
  EXPECT_EQ(supportDigits(AppErrorCode::unknown), QStringLiteral("11"));
  // Wire names use snake case while valueName gives camel case, so one cannot stand in for the
  // other in a request or a log.
  EXPECT_EQ(wireName(AppErrorCode::rateLimit), QStringLiteral("rate_limit"));
  EXPECT_EQ(wireName(AppErrorCode::serviceUnavailable), QStringLiteral("service_unavailable"));
  EXPECT_EQ(valueName(AppErrorCode::notFound), QStringLiteral("notFound"));
  EXPECT_EQ(defaultMessage(AppErrorCode::notFound), QStringLiteral("No hemos encontrado lo que buscas."));
}

TEST(AppError, constantsAndValidation) {
  const AppError& generic = AppError::genericFailure();
  EXPECT_EQ(generic.code(), AppErrorCode::unknown);
  EXPECT_EQ(generic.message(), QStringLiteral("No hemos podido completar la operación. Inténtalo de nuevo."));
  EXPECT_FALSE(generic.retryable());
  // Equality of errors goes by object identity, so this holds only if both calls give the same
  // object or copies of it. Building a new error on each call would fail here even with equal
  // fields.
  EXPECT_EQ(generic, AppError::genericFailure());  // one constant object

  EXPECT_EQ(AppError::sessionChangedFailure().code(), AppErrorCode::authentication);
  EXPECT_EQ(AppError::sessionChangedFailure().message(), QStringLiteral("La sesión ha cambiado."));

  const AppError invalid = AppError::validation(QStringLiteral("Falta el nombre."));
  EXPECT_EQ(invalid.code(), AppErrorCode::validation);
  EXPECT_FALSE(invalid.retryable());
  EXPECT_TRUE(invalid.details().isEmpty());
  EXPECT_FALSE(invalid.diagnostics());
  // what() joins the code's name and the message with a colon. EXPECT_STREQ compares the
  // characters, where EXPECT_EQ would compare the pointers.
  EXPECT_STREQ(invalid.what(), "validation: Falta el nombre.");
}

// Identity is carried by objectId: a plain copy keeps it, while a second construction or a with...
// call gets a new one. Code that compares errors therefore asks whether it is the same failure,
// not whether the failures look alike.
TEST(AppError, copiesAreTheSameObjectWhileEveryDerivedErrorIsANewOne) {
  const AppError original(AppErrorCode::conflict, QStringLiteral("x"));
  const AppError copy = original;
  EXPECT_EQ(copy, original);
  EXPECT_EQ(copy.objectId(), original.objectId());

  const AppError twin(AppErrorCode::conflict, QStringLiteral("x"));
  EXPECT_NE(twin, original);  // equal fields, another object

  // The original is const and is left as it was; withIncident returns a changed error with its own
  // id.
  const AppError derived = original.withIncident(QStringLiteral("i-1"), Instant(1s));
  EXPECT_NE(derived, original);
  EXPECT_NE(derived.objectId(), original.objectId());
}

TEST(AppError, withContextMakesDiagnosticsOnceAndNeverReplacesAContext) {
  const AppError plain(AppErrorCode::notFound, QStringLiteral("x"));
  // The plain error has no diagnostics, so withContext has to create them: the type becomes
  // "AppError" and the lists stay empty, since there is no exception to describe.
  const AppError first = plain.withContext(kAppErrorKeywords);
  ASSERT_TRUE(first.diagnostics());
  EXPECT_EQ(first.diagnostics()->exceptionType, QStringLiteral("AppError"));
  EXPECT_TRUE(first.diagnostics()->sourceReferences.isEmpty());
  EXPECT_TRUE(first.diagnostics()->frames.isEmpty());
  EXPECT_EQ(first.diagnostics()->context, kAppErrorKeywords);
  EXPECT_EQ(first.message(), plain.message());

  // The first context wins, so an outer layer can add its own context without hiding the more
  // exact one set nearer to the failure.
  const AppError second = first.withContext(kPortfolio);
  EXPECT_EQ(second.diagnostics()->context, kAppErrorKeywords);

  // Existing diagnostics without a context receive it and keep everything else.
  const AppError withStatus = plain.withDiagnostics({.exceptionType = QStringLiteral("HttpFailure"), .status = 404});
  // Only the context was missing, so the type "HttpFailure" and status 404 must come through
  // untouched.
  const AppError contextual = withStatus.withContext(kPortfolio);
  EXPECT_EQ(contextual.diagnostics()->exceptionType, QStringLiteral("HttpFailure"));
  EXPECT_EQ(contextual.diagnostics()->status, 404);
  EXPECT_EQ(contextual.diagnostics()->context, kPortfolio);
}

TEST(AppError, withDiagnosticsNeverReplacesPresentDiagnostics) {
  const AppError base(AppErrorCode::unknown, QStringLiteral("x"));
  const AppError first = base.withDiagnostics({.exceptionType = QStringLiteral("first")});
  // The second diagnostics are dropped as a whole, so the evidence recorded first is the evidence
  // that stays.
  const AppError second = first.withDiagnostics({.exceptionType = QStringLiteral("second")});
  EXPECT_EQ(second.diagnostics()->exceptionType, QStringLiteral("first"));
}

// The two arguments follow different rules. After ("a", 100s) and then ("b", 200s), the result has
// id "b" but still the time 100s.
TEST(AppError, withIncidentReplacesTheIdButNeverAnOccurrenceTime) {
  const AppError base(AppErrorCode::unknown, QStringLiteral("x"));
  const AppError first = base.withIncident(QStringLiteral("a"), Instant(100s));
  EXPECT_EQ(first.incidentId(), QStringLiteral("a"));
  EXPECT_EQ(first.occurredAt(), Instant(100s));
  const AppError second = first.withIncident(QStringLiteral("b"), Instant(200s));
  EXPECT_EQ(second.incidentId(), QStringLiteral("b"));
  EXPECT_EQ(second.occurredAt(), Instant(100s));
}

// Builds an error with one detail that has nothing but a code, which is what the checks for a
// required update and the portfolio limit look at.
AppError withDetail(AppErrorCode code, const char* detailCode) {
  return AppError({.code = code, .message = QStringLiteral("x"), .details = {{.code = QString::fromLatin1(detailCode)}}});
}

// A required update is recognised in two independent ways: by the detail code, which is matched
// with case, or by HTTP status 426 even when the error code is unknown.
TEST(AppError, updateRequiredAndPortfolioLimit) {
  EXPECT_TRUE(withDetail(AppErrorCode::conflict, "APP_UPDATE_REQUIRED").isUpdateRequired());
  EXPECT_FALSE(withDetail(AppErrorCode::conflict, "app_update_required").isUpdateRequired());
  EXPECT_TRUE(AppError(AppErrorCode::unknown, QStringLiteral("x")).withDiagnostics({.status = 426}).isUpdateRequired());

  EXPECT_TRUE(withDetail(AppErrorCode::permission, "portfolio_limit").isPortfolioLimit());
  // The same detail under validation does not count: the portfolio limit needs both the permission
  // code and the detail.
  EXPECT_FALSE(withDetail(AppErrorCode::validation, "portfolio_limit").isPortfolioLimit());
}

// One row of the interruption table; the name is printed on failure, because all rows run inside a
// single test.
struct InterruptionCase {
  const char* name;
  AppError error;
  bool expected;
};

// Both arguments are optional so that a row can leave out the status or the cause. Diagnostics are
// present either way, which the "no diagnostics" row complements.
AppError authentication(std::optional<int> status, std::optional<QString> cause) {
  return AppError(AppErrorCode::authentication, QStringLiteral("x"))
      .withDiagnostics({.exceptionType = QStringLiteral("HttpFailure"), .causeType = cause, .status = status});
}

TEST(AppError, expectedInterruptions) {
  // An authentication error counts as expected when it has status 401 or no status, and no cause.
  // A cause or status 500 makes it a real failure. A required update overrides this: the row with
  // status 500 and APP_UPDATE_REQUIRED is still expected. A permission error alone is not.
  const std::array cases{
      InterruptionCase{"401 without cause", authentication(401, std::nullopt), true},
      InterruptionCase{"401 with a cause", authentication(401, QStringLiteral("std.runtime_error")), false},
      InterruptionCase{"refusal without status", authentication(std::nullopt, std::nullopt), true},
      InterruptionCase{"no diagnostics", AppError(AppErrorCode::authentication, QStringLiteral("x")), true},
      InterruptionCase{"500", authentication(500, std::nullopt), false},
      InterruptionCase{"update-required conflict", withDetail(AppErrorCode::conflict, "APP_UPDATE_REQUIRED"), true},
      InterruptionCase{"500 and update-required",
                       AppError({.code = AppErrorCode::authentication,
                                 .message = QStringLiteral("x"),
                                 .details = {{.code = QStringLiteral("APP_UPDATE_REQUIRED")}},
                                 .diagnostics = ErrorDiagnostics{.status = 500}}),
                       true},
      InterruptionCase{"other code", AppError(AppErrorCode::permission, QStringLiteral("x")), false},
  };
  // EXPECT_EQ does not stop the loop, so one run reports each row that is wrong.
  for (const auto& c : cases) EXPECT_EQ(c.error.isExpectedInterruption(), c.expected) << c.name;
}

}  // namespace
}  // namespace qv
