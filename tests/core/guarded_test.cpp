// The service guard: whatever the body throws comes back as a Failure with the operation's context.
#include "core/guarded.h"
#include "core/async_event.h"
#include "core/format_error.h"
#include "support/async_wait.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace qv {
namespace {

// Runs bodies through guarded, and synchronous ones through guardedNow, and checks the Result that
// comes back. A returned value becomes a success, a returned Result is passed on, and a thrown
// object becomes a failure that carries kLoad. An AppError keeps its code and message; other
// objects become the generic failure unless an ErrorMapping, given as the last argument, decides
// otherwise.
const DiagnosticContext kLoad{.area = DiagnosticArea::portfolio,
                              .action = DiagnosticAction::load,
                              .variables = {{DiagnosticVariableName::page, 2}}};

// Has no standard base class, so a handler for std::exception would miss it; only its own type or
// a catch-all takes it.
struct Unrelated {
  int code;
};

TEST(Guarded, valuesComeBackAsSuccess) {
  auto plain = test::await(guarded(kLoad, []() -> Task<int> { co_return 4; }));
  ASSERT_TRUE(plain.isSuccess());
  EXPECT_EQ(plain.value(), 4);

  // A value that owns memory arrives whole and is released once (the sanitizer build would catch
  // a second release).
  const QString text = QStringLiteral("a text long enough to live on the heap");
  for (int i = 0; i < 3; ++i) {
    // append() works on a copy of the captured text and detaches from it, so each turn returns a
    // buffer of its own.
    auto owned = test::await(guarded(kLoad, [text]() -> Task<QString> { co_return QString(text).append(u'!'); }));
    ASSERT_TRUE(owned.isSuccess());
    EXPECT_EQ(owned.value(), text + u'!');
  }

  auto voided = test::await(guarded(kLoad, []() -> Task<void> { co_return; }));
  EXPECT_TRUE(voided.isSuccess());

  // A body that decides a failure itself hands it over untouched.
  const AppError decided = AppError::validation(QStringLiteral("no"));
  // A body that already yields a Result is not wrapped a second time: the outcome is a Result<int>
  // whose error is the one decided inside.
  auto result = test::await(guarded(kLoad, [decided]() -> Task<Result<int>> { co_return Failure{decided}; }));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error(), decided);
}

TEST(Guarded, anAppErrorThrownInsidePassesThroughWithTheContext) {
  const AppError thrown(AppErrorCode::notFound, QStringLiteral("gone"));
  auto result = test::await(guarded(kLoad, [thrown]() -> Task<Result<int>> {
    // The co_return after the throw is unreachable but makes the lambda a coroutine, so the
    // exception arises inside the task and not while the task is being created.
    throw thrown;
    co_return Success{1};
  }));
  ASSERT_TRUE(result.isFailure());
  const AppError& error = result.error();
  EXPECT_EQ(error.code(), AppErrorCode::notFound);
  EXPECT_EQ(error.message(), QStringLiteral("gone"));
  ASSERT_TRUE(error.diagnostics());
  EXPECT_EQ(error.diagnostics()->exceptionType, QStringLiteral("AppError"));
  EXPECT_EQ(error.diagnostics()->context, kLoad);  // condition as built: operationFailed
}

TEST(Guarded, anyOtherThrownObjectBecomesTheGenericFailureWithEvidence) {
  struct Case {
    const char* name;
    // A std::function lets one coroutine body raise all four kinds of object, since the thrown
    // type is not part of its signature.
    std::function<void()> raise;
    QString type;
  };
  const std::vector<Case> cases{
      {"standard exception", [] { throw std::out_of_range("index"); }, QStringLiteral("std.out_of_range")},
      {"format error", [] { throw FormatError(QStringLiteral("bad")); }, QStringLiteral("FormatError")},
      {"unknown type", [] { throw Unrelated{3}; }, QStringLiteral("Unrelated")},
      {"a plain int", [] { throw 42; }, QStringLiteral("int")},
  };
  for (const auto& c : cases) {
    auto raise = c.raise;
    auto result = test::await(guarded(kLoad, [raise]() -> Task<QString> {
      raise();
      co_return QString();
    }));
    ASSERT_TRUE(result.isFailure()) << c.name;
    const AppError& error = result.error();
    EXPECT_EQ(error.code(), AppErrorCode::unknown) << c.name;
    EXPECT_EQ(error.message(), AppError::genericFailure().message()) << c.name;
    ASSERT_TRUE(error.diagnostics()) << c.name;
    // The name is that of the object actually thrown, with dots for scopes: std::out_of_range
    // reads std.out_of_range. Unrelated appears without the namespaces around it.
    EXPECT_EQ(error.diagnostics()->exceptionType, c.type) << c.name;
    // Unlike a thrown AppError, which leaves the context as built, these objects switch the
    // condition to exceptionCaptured.
    EXPECT_EQ(error.diagnostics()->context, kLoad.withExceptionEvidence()) << c.name;
    // The guard's caller is named in the evidence.
    EXPECT_FALSE(error.diagnostics()->frames.isEmpty()) << c.name;
  }
}

TEST(Guarded, exceptionsAfterASuspensionAreCaughtToo) {
  AsyncEvent gate;
  auto task = guarded(kLoad, [&gate]() -> Task<void> {
    // Tasks start at once, so the body is parked here when guarded returns and throws only after
    // the gate is set. A guard around the first call alone would miss it.
    co_await gate.wait();
    throw std::runtime_error("late");
  });
  gate.set();
  auto result = test::await(std::move(task));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error().diagnostics()->exceptionType, QStringLiteral("std.runtime_error"));
}

TEST(Guarded, aFormatErrorKeepsItsThrowSiteBeforeTheGuardFrame) {
  auto result = test::await(guarded(kLoad, []() -> Task<void> {
    throw FormatError(QStringLiteral("bad"));
    co_return;
  }));
  const auto& diagnostics = *result.error().diagnostics();
  // The FormatError brings the position where it was raised, in the lambda, and the guard adds the
  // test that called it. The order matters: the origin comes first.
  ASSERT_EQ(diagnostics.frames.size(), 2);
  EXPECT_TRUE(diagnostics.frames[0].source.startsWith(QStringLiteral("guarded_test.cpp:"))) << diagnostics.frames[0].source.toStdString();
  EXPECT_TRUE(diagnostics.frames[1].symbol.endsWith(QStringLiteral("TestBody"))) << diagnostics.frames[1].symbol.toStdString();
}

TEST(Guarded, theMappingStepDecidesTheErrorAndFailWithKeepsTheEvidence) {
  // Carries no diagnostics, so the evidence checked below can only come from what the body threw.
  const AppError own(AppErrorCode::permission, QStringLiteral("No se pudo."));
  auto failed = test::await(guarded(
      kLoad,
      []() -> Task<int> {
        throw std::runtime_error("disk");
        co_return 1;
      },
      failWith(own)));
  ASSERT_TRUE(failed.isFailure());
  EXPECT_EQ(failed.error().code(), AppErrorCode::permission);
  EXPECT_EQ(failed.error().message(), own.message());
  ASSERT_TRUE(failed.error().diagnostics());
  EXPECT_EQ(failed.error().diagnostics()->exceptionType, QStringLiteral("std.runtime_error"));
  EXPECT_EQ(failed.error().diagnostics()->context, kLoad.withExceptionEvidence());

  // A mapping of the service's own sees what was thrown, the guard's frame and the context.
  std::optional<DiagnosticContext> seen;
  bool sawFrame = false;
  // Captures the locals by reference, which holds because the task is awaited before they go out
  // of scope.
  const ErrorMapping mine = [&](const std::exception_ptr& thrown, const StackTrace& trace,
                                const DiagnosticContext& context) {
    seen = context;
    sawFrame = trace.text().contains(QStringLiteral("guarded_test.cpp"));
    try {
      // Rethrowing gives access to the typed object behind the exception_ptr. The code 7 becomes
      // the message "7"; other types are swallowed by the catch-all and fall through to the
      // generic failure, so the mapping itself does not throw.
      std::rethrow_exception(thrown);
    } catch (const Unrelated& unrelated) {
      return AppError(AppErrorCode::notFound, QString::number(unrelated.code));
    } catch (...) {
    }
    return AppError::genericFailure();
  };
  auto mapped = test::await(guarded(
      kLoad,
      []() -> Task<void> {
        throw Unrelated{7};
        co_return;
      },
      mine));
  ASSERT_TRUE(mapped.isFailure());
  EXPECT_EQ(mapped.error().message(), QStringLiteral("7"));
  // The mapping gets the context as built, without the exceptionCaptured condition that failWith's
  // result carries above.
  EXPECT_EQ(seen, kLoad);
  EXPECT_TRUE(sawFrame);

  // A body that succeeds never reaches the mapping.
  auto fine = test::await(guarded(kLoad, []() -> Task<int> { co_return 3; }, failWith(own)));
  EXPECT_EQ(fine.value(), 3);
}

TEST(Guarded, guardedNowIsTheSameGuardForASynchronousBody) {
  EXPECT_EQ(guardedNow(kLoad, [] { return 5; }).value(), 5);
  // A body that returns nothing gives a Result<void>, which has only success or failure to tell.
  EXPECT_TRUE(guardedNow(kLoad, [] {}).isSuccess());
  const AppError decided = AppError::validation(QStringLiteral("no"));
  EXPECT_EQ(guardedNow(kLoad, [decided]() -> Result<int> { return Failure{decided}; }).error(), decided);

  // The return type must be spelled out: a lambda that only throws is deduced as void and would
  // give a Result<void>.
  const Result<int> thrown = guardedNow(kLoad, []() -> int { throw std::out_of_range("index"); });
  ASSERT_TRUE(thrown.isFailure());
  EXPECT_EQ(thrown.error().code(), AppErrorCode::unknown);
  EXPECT_EQ(thrown.error().diagnostics()->exceptionType, QStringLiteral("std.out_of_range"));
  EXPECT_EQ(thrown.error().diagnostics()->context, kLoad.withExceptionEvidence());

  const AppError own(AppErrorCode::permission, QStringLiteral("No se pudo."));
  // Here the deduced void is what is wanted, so the lambda names no type.
  const Result<void> mapped = guardedNow(kLoad, [] { throw std::runtime_error("x"); }, failWith(own));
  EXPECT_EQ(mapped.error().message(), own.message());
}

}  // namespace
}  // namespace qv
