// The real process runner with harmless system programs.
#include "services/files/qprocess_runner.h"

#include "files_test_support.h"
#include "support/async_wait.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace qv {
namespace {

// Starts real system programs through QProcessRunner and compares the ProcessOutcome each run
// gives: whether it started, its exit code, its captured output and whether it timed out. Most
// runs are simply awaited; the time limit test keeps the task pending and moves a virtual clock
// instead, so no run has to last its 45 seconds.
TEST(QProcessRunner, reportsTheExitCodeOrThatTheProgramDidNotStart) {
  QProcessRunner runner;
  EXPECT_EQ(test::await(runner.run(QStringLiteral("true"), {})), (ProcessOutcome{.started = true, .exitCode = 0}));
  EXPECT_EQ(test::await(runner.run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")})),
            (ProcessOutcome{.started = true, .exitCode = 3}));
  // A program that cannot be found gives the default outcome: not started and without an exit
  // code, rather than an exception.
  EXPECT_EQ(test::await(runner.run(QStringLiteral("quorvanta-no-such-program"), {})), ProcessOutcome{});
}

TEST(QProcessRunner, argumentsReachTheProgramVerbatim) {
  // No shell sits in between: quotes, spaces and semicolons arrive as written.
  QProcessRunner runner;
  const QString odd = QStringLiteral("a b;'c\" $(false)");
  // The program "test" exits with 0 only if both operands are equal and there are exactly three
  // arguments, so splitting or expanding the odd string would change the exit code.
  EXPECT_EQ(test::await(runner.run(QStringLiteral("test"), {odd, QStringLiteral("="), odd})),
            (ProcessOutcome{.started = true, .exitCode = 0}));
}

TEST(QProcessRunner, passesEnvironmentVariablesAndCapturesBothOutputsAsUtf8) {
  QProcessRunner runner;
  // The octal escapes 303 251 are the UTF-8 bytes of é, and 377 cannot occur in UTF-8. The
  // non-zero exit shows that output is kept for failing programs too.
  const ProcessOutcome outcome = test::await(runner.run(ProcessRequest{
      .program = QStringLiteral("sh"),
      .arguments = {QStringLiteral("-c"),
                    QStringLiteral("printf '%s|\\303\\251\\377' \"$QV_RUNNER_VALUE\"; printf 'oops' >&2; exit 5")},
      .environment = {{QStringLiteral("QV_RUNNER_VALUE"), QStringLiteral("a b;$(c)")}},
      .captureOutput = true}));
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.exitCode, 5);
  EXPECT_FALSE(outcome.timedOut);
  // The malformed byte becomes the replacement character; the rest is read as UTF-8.
  EXPECT_EQ(outcome.standardOutput, QStringLiteral("a b;$(c)|\u00e9\ufffd"));
  EXPECT_EQ(outcome.standardError, QStringLiteral("oops"));
  // The inherited environment is still there beside the added variable.
  EXPECT_EQ(test::await(runner.run(ProcessRequest{.program = QStringLiteral("sh"),
                                                  .arguments = {QStringLiteral("-c"), QStringLiteral("test -n \"$HOME\"")},
                                                  .environment = {{QStringLiteral("QV_OTHER"), QStringLiteral("1")}}}))
                .exitCode,
            0);
}

// The request and the result slot are taken by value, so the coroutine frame keeps them alive
// while suspended. The runner is a plain pointer and must outlive the task.
Task<void> runInto(QProcessRunner* runner, ProcessRequest request, std::shared_ptr<std::optional<ProcessOutcome>> out) {
  *out = co_await runner->run(std::move(request));
}

TEST(QProcessRunner, killsAProgramStillRunningAtItsTimeLimit) {
  VirtualClock clock;
  QProcessRunner runner(clock);
  const QString marker = test::scratchPath(QStringLiteral("runner-started"));
  auto outcome = std::make_shared<std::optional<ProcessOutcome>>();
  // The second "sh" fills $0, which makes the marker $1. With exec, sleep takes over the shell's
  // process, so killing that process leaves no child holding the output pipes.
  const Task<void> running = runInto(
      &runner,
      ProcessRequest{.program = QStringLiteral("sh"),
                     .arguments = {QStringLiteral("-c"), QStringLiteral("touch \"$1\"; exec sleep 60"),
                                   QStringLiteral("sh"), marker},
                     .captureOutput = true,
                     .timeLimit = std::chrono::seconds(45)},
      outcome);
  // The marker proves the program is running before the clock moves.
  ASSERT_TRUE(test::pumpUntil([&] { return QFileInfo::exists(marker); }));

  clock.advance(std::chrono::seconds(44));
  // A short real wait gives a wrong early kill at 44 of 45 seconds the chance to show.
  EXPECT_FALSE(test::pumpUntil([&] { return outcome->has_value(); }, std::chrono::milliseconds(100)));
  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(test::pumpUntil([&] { return outcome->has_value(); }));
  EXPECT_EQ(**outcome, (ProcessOutcome{.started = true, .timedOut = true}));
}

}  // namespace
}  // namespace qv
