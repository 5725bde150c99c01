// Results as services hand them over: built with Success/Failure, read back, and used from coroutines.
#include "core/result.h"
#include "support/async_wait.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

Task<Result<QString>> greet(bool fail) {
  if (fail) co_return Failure{AppError::validation(QStringLiteral("no name"))};
  co_return Success{"hola"};  // a const char* converts into the QString result
}

Task<Result<void>> touch(bool fail) {
  if (fail) co_return Failure{AppError::genericFailure()};
  co_return Success{};
}

TEST(Result, successAndFailureFromCoroutinesReadBack) {
  const auto ok = test::await(greet(false));
  ASSERT_TRUE(ok.isSuccess());
  EXPECT_FALSE(ok.isFailure());
  EXPECT_EQ(ok.value(), QStringLiteral("hola"));
  EXPECT_THROW((void)ok.error(), std::logic_error);

  const auto failed = test::await(greet(true));
  ASSERT_TRUE(failed.isFailure());
  EXPECT_EQ(failed.error().code(), AppErrorCode::validation);
  EXPECT_EQ(failed.error().message(), QStringLiteral("no name"));
}

TEST(Result, valueOfAFailureThrowsItsOwnErrorObject) {
  const auto failed = test::await(greet(true));
  try {
    (void)failed.value();
    FAIL() << "value() of a failure must throw";
  } catch (const AppError& thrown) {
    EXPECT_EQ(thrown, failed.error());  // the same error object, not a copy with a new identity
  }
}

TEST(Result, voidResultsCarryNoValue) {
  const auto ok = test::await(touch(false));
  EXPECT_TRUE(ok.isSuccess());
  EXPECT_NO_THROW(ok.value());
  const auto failed = test::await(touch(true));
  EXPECT_TRUE(failed.isFailure());
  EXPECT_THROW(failed.value(), AppError);
}

TEST(Result, movingTheValueOut) {
  Result<std::unique_ptr<int>> owned = Success{std::make_unique<int>(7)};
  std::unique_ptr<int> taken = std::move(owned).value();
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, 7);
}

}  // namespace
}  // namespace qv
