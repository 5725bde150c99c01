// The real process runner with harmless system programs.
#include "services/files/qprocess_runner.h"

#include "support/async_wait.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(QProcessRunner, reportsTheExitCodeOrThatTheProgramDidNotStart) {
  QProcessRunner runner;
  EXPECT_EQ(test::await(runner.run(QStringLiteral("true"), {})), (ProcessOutcome{.started = true, .exitCode = 0}));
  EXPECT_EQ(test::await(runner.run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")})),
            (ProcessOutcome{.started = true, .exitCode = 3}));
  EXPECT_EQ(test::await(runner.run(QStringLiteral("quorvanta-no-such-program"), {})), ProcessOutcome{});
}

TEST(QProcessRunner, argumentsReachTheProgramVerbatim) {
  // No shell sits in between: quotes, spaces and semicolons arrive as written.
  QProcessRunner runner;
  const QString odd = QStringLiteral("a b;'c\" $(false)");
  EXPECT_EQ(test::await(runner.run(QStringLiteral("test"), {odd, QStringLiteral("="), odd})),
            (ProcessOutcome{.started = true, .exitCode = 0}));
}

}  // namespace
}  // namespace qv
