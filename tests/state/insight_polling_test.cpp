// Polling a backend calculation on the virtual clock: which answers are asked again, how long it
// waits, the five-minute limit on monotonic time, and the caller losing interest.
#include "state/insight_polling.h"

#include "support/async_wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;

// Tests the retry loop around a request that may answer "still calculating", without real waiting.
// A scripted calculation plays the request, notes when each attempt began and tells the loop
// whether its caller still wants the answer. A test scripts the answers, starts the poll, moves
// the virtual clock until the task is ready and then awaits it for the result. The loop and the
// scripted request share one clock, so the recorded start times show exactly which waits took
// place.
AppError failure(AppErrorCode code, bool retryable, std::optional<std::chrono::seconds> retryAfter) {
  return AppError(AppErrorFields{.code = code, .message = QStringLiteral("Calculando."), .retryable = retryable,
                                 .retryAfter = retryAfter});
}

// The one kind of failure that is asked again: service unavailable, retryable, with a wait above
// zero.
AppError stillCalculating(std::chrono::seconds retryAfter) {
  return failure(AppErrorCode::serviceUnavailable, true, retryAfter);
}

// A scripted service call: records when each attempt started (monotonic time since the poll
// began), takes `requestTime` on the clock, then answers from `answer(attempt)`.
class Calculation {
 public:
  // Start times are measured from construction, so the clock should not move between creating the
  // object and calling poll().
  explicit Calculation(VirtualClock& clock) : m_clock(clock), m_start(clock.elapsed()) {}

  std::function<Result<int>(int attempt)> answer = [](int) { return Result<int>(Success{1}); };
  // Zero means that the request never suspends, so a poll that needs no wait is ready as soon as
  // it is called.
  Duration requestTime{};
  // Runs after the start time is noted and before the request takes its time, so a test can change
  // the world in the middle of an attempt.
  std::function<void(int attempt)> duringRequest;
  bool wanted = true;
  std::vector<Duration> startedAt;

  Task<Result<int>> poll() {
    // Both clock arguments are the same virtual clock, so waiting and measuring advance together.
    // The lambdas capture this, so the object must outlive the task.
    return pollInsight<int>([this] { return call(); }, [this] { return wanted; }, m_clock, m_clock);
  }

  // Moves the virtual clock in small steps until the poll ends; returns when that was.
  Duration finish(Task<Result<int>>& task, Duration limit = 400s) {
    while (!task.isReady() && m_clock.elapsed() - m_start < limit) m_clock.advance(100ms);
    return m_clock.elapsed() - m_start;
  }

 private:
  Task<Result<int>> call() {
    // Attempts are numbered from 1: the list still lacks the current one at this point.
    const int attempt = static_cast<int>(startedAt.size()) + 1;
    startedAt.push_back(m_clock.elapsed() - m_start);
    if (duringRequest) duringRequest(attempt);
    if (requestTime > Duration::zero()) co_await m_clock.sleep(requestTime);
    co_return answer(attempt);
  }

  VirtualClock& m_clock;
  Duration m_start;
};

class InsightPolling : public ::testing::Test {
 protected:
  // Declared before the calculation, which keeps a reference to it and reads it while being
  // constructed.
  VirtualClock clock;
  Calculation calculation{clock};
};

TEST_F(InsightPolling, aRetryableServiceUnavailableWithRetryAfterIsAskedAgainAfterExactlyThatWait) {
  const AppError busy = stillCalculating(5s);
  calculation.answer = [&](int attempt) { return attempt == 1 ? Result<int>(Failure{busy}) : Result<int>(Success{42}); };

  auto task = calculation.poll();
  EXPECT_EQ(calculation.finish(task), Duration(5s));
  const Result<int> result = test::await(std::move(task));
  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(result.value(), 42);
  EXPECT_EQ(calculation.startedAt, (std::vector<Duration>{0s, 5s}));
}

TEST_F(InsightPolling, aSuccessIsReturnedAtOnceEvenWhenNoLongerWanted) {
  // The clock is never advanced here. A success goes straight back without regard to whether it is
  // still wanted.
  calculation.wanted = false;
  auto task = calculation.poll();
  ASSERT_TRUE(task.isReady());
  EXPECT_EQ(test::await(std::move(task)).value(), 1);
  EXPECT_EQ(calculation.startedAt.size(), 1u);
}

// Failures that end the polling after one request, returned unchanged.
struct SingleAttemptCase {
  const char* name;
  AppError error;
};

class InsightPollingSingleAttempt : public ::testing::TestWithParam<SingleAttemptCase> {};

TEST_P(InsightPollingSingleAttempt, returnsTheFirstFailureUnchanged) {
  VirtualClock clock;
  Calculation calculation(clock);
  const AppError error = GetParam().error;
  calculation.answer = [&](int) { return Result<int>(Failure{error}); };

  auto task = calculation.poll();
  EXPECT_TRUE(task.isReady());
  const Result<int> result = test::await(std::move(task));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error(), error) << "the very same error object";
  EXPECT_EQ(calculation.startedAt.size(), 1u);
  // No timer is left behind, so the loop did not schedule a wait that it then abandoned.
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// Each case but the last differs from stillCalculating() in a single point: the code, the
// retryable flag, or a wait that is absent, zero or negative. One such difference is enough to end
// the polling.
INSTANTIATE_TEST_SUITE_P(
    Failures, InsightPollingSingleAttempt,
    ::testing::Values(
        SingleAttemptCase{"rateLimitWithRetryAfter", failure(AppErrorCode::rateLimit, true, 5s)},
        SingleAttemptCase{"serviceUnavailableWithoutRetryAfter", failure(AppErrorCode::serviceUnavailable, true, std::nullopt)},
        SingleAttemptCase{"serviceUnavailableWithZeroRetryAfter", failure(AppErrorCode::serviceUnavailable, true, 0s)},
        SingleAttemptCase{"serviceUnavailableWithNegativeRetryAfter", failure(AppErrorCode::serviceUnavailable, true, -5s)},
        SingleAttemptCase{"serviceUnavailableNotRetryable", failure(AppErrorCode::serviceUnavailable, false, 5s)},
        SingleAttemptCase{"offlineWithRetryAfter", failure(AppErrorCode::offline, true, 5s)},
        SingleAttemptCase{"validation", AppError::validation(QStringLiteral("No."))}),
    [](const ::testing::TestParamInfo<SingleAttemptCase>& info) { return std::string(info.param.name); });

// The limit counts the time spent inside the requests: 2 s of request and a retry-after of 298 s
// reach 300 s, so nothing more is asked. Retry-after values are whole seconds (the error mapper
// reads them so), so the sum just under the limit, 299.9 s, comes from a shorter request.
TEST_F(InsightPolling, aWaitThatWouldReachTheLimitIsNotStarted) {
  const AppError busy = stillCalculating(298s);
  calculation.answer = [&](int attempt) { return attempt == 1 ? Result<int>(Failure{busy}) : Result<int>(Success{7}); };

  calculation.requestTime = 2s;
  auto atLimit = calculation.poll();
  // The poll ends when the first request does, at 2 s. It does not sit out a wait whose end it
  // could not use.
  EXPECT_EQ(calculation.finish(atLimit), Duration(2s));
  const Result<int> returned = test::await(std::move(atLimit));
  ASSERT_TRUE(returned.isFailure());
  EXPECT_EQ(returned.error(), busy);
  EXPECT_EQ(calculation.startedAt.size(), 1u);

  VirtualClock secondClock;
  Calculation justUnder(secondClock);
  justUnder.answer = calculation.answer;
  // The first answer comes at 1.9 s and the wait ends at 299.9 s, so the second request starts. It
  // finishes at 301.8 s and its success still counts: the limit decides whether to wait, not how
  // long a request may run.
  justUnder.requestTime = 1900ms;
  auto waited = justUnder.poll();
  justUnder.finish(waited);
  EXPECT_TRUE(test::await(std::move(waited)).isSuccess());
  EXPECT_EQ(justUnder.startedAt, (std::vector<Duration>{0s, 299900ms}));
}

TEST_F(InsightPolling, aConstantRetryAfterOfAMinuteGivesFiveRequestsAndReturnsTheFifthFailure) {
  std::vector<AppError> answers;
  calculation.answer = [&](int) {
    answers.push_back(stillCalculating(60s));
    return Result<int>(Failure{answers.back()});
  };

  auto task = calculation.poll();
  // After the fifth answer at 240 s another minute would reach 300 s exactly, and reaching the
  // limit already stops the polling.
  EXPECT_EQ(calculation.finish(task), Duration(240s));
  const Result<int> result = test::await(std::move(task));
  EXPECT_EQ(calculation.startedAt, (std::vector<Duration>{0s, 60s, 120s, 180s, 240s}));
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(result.error(), answers.back());
}

TEST_F(InsightPolling, settingTheWallClockNeitherShortensNorStretchesThePolling) {
  calculation.answer = [](int) { return Result<int>(Failure{stillCalculating(60s)}); };
  // The system clock is set an hour ahead during the first request and two hours back during
  // the second: only monotonic time counts.
  calculation.duringRequest = [&](int attempt) {
    // If wall time counted, the jump of an hour would use up the five minutes at once, and the
    // later jump back would prolong the polling.
    if (attempt == 1) clock.setNow(clock.now() + 1h);
    if (attempt == 2) clock.setNow(clock.now() - 2h);
  };

  auto task = calculation.poll();
  calculation.finish(task);
  EXPECT_TRUE(test::await(std::move(task)).isFailure());
  EXPECT_EQ(calculation.startedAt, (std::vector<Duration>{0s, 60s, 120s, 180s, 240s}));
}

TEST_F(InsightPolling, aCallerThatStopsWantingDuringAWaitGetsTheFailureThatCausedItAndNoNewRequest) {
  const AppError busy = stillCalculating(5s);
  calculation.answer = [&](int attempt) { return attempt == 1 ? Result<int>(Failure{busy}) : Result<int>(Success{1}); };
  // Falls inside the wait from 0 s to 5 s. The loop asks again whether it is wanted after the
  // wait, which is why no second request starts.
  auto gone = clock.singleShot(3s, [&] { calculation.wanted = false; });

  auto task = calculation.poll();
  EXPECT_EQ(calculation.finish(task), Duration(5s)) << "a wait that has begun is not cut short";
  const Result<int> result = test::await(std::move(task));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error(), busy);
  EXPECT_EQ(calculation.startedAt.size(), 1u);
}

TEST_F(InsightPolling, aCallerThatNoLongerWantsTheAnswerGetsItEvenWhenItAsksForARetry) {
  const AppError busy = stillCalculating(5s);
  calculation.answer = [&](int) { return Result<int>(Failure{busy}); };
  // Interest is lost during the request itself, so this covers the check made before a wait, not
  // the one after it.
  calculation.duringRequest = [&](int) { calculation.wanted = false; };

  auto task = calculation.poll();
  ASSERT_TRUE(task.isReady());
  EXPECT_EQ(test::await(std::move(task)).error(), busy);
  EXPECT_EQ(clock.pendingTimers(), 0u) << "no wait was started";
}

TEST_F(InsightPolling, anExceptionOfTheRequestReachesTheCaller) {
  calculation.answer = [](int attempt) -> Result<int> {
    // Thrown by the second attempt, so the exception has to pass through a loop that has already
    // waited once. It arrives as an exception, not as a failure result.
    if (attempt == 2) throw std::runtime_error("broken request");
    return Failure{stillCalculating(5s)};
  };
  auto task = calculation.poll();
  calculation.finish(task);
  EXPECT_THROW(test::await(std::move(task)), std::runtime_error);
  EXPECT_EQ(calculation.startedAt.size(), 2u);
}

TEST_F(InsightPolling, pollsRunningAtTheSameTimeShareNothing) {
  Calculation other(clock);
  const AppError fast = stillCalculating(5s);
  const AppError slow = stillCalculating(20s);
  calculation.answer = [&](int attempt) { return attempt < 3 ? Result<int>(Failure{fast}) : Result<int>(Success{1}); };
  other.answer = [&](int attempt) { return attempt < 2 ? Result<int>(Failure{slow}) : Result<int>(Success{2}); };

  auto first = calculation.poll();
  auto second = other.poll();
  // Driving the slower poll to its end at 20 s also completes the faster one, which finishes at 10
  // s on the same clock.
  other.finish(second);
  EXPECT_EQ(test::await(std::move(first)).value(), 1);
  EXPECT_EQ(test::await(std::move(second)).value(), 2);
  EXPECT_EQ(calculation.startedAt, (std::vector<Duration>{0s, 5s, 10s}));
  EXPECT_EQ(other.startedAt, (std::vector<Duration>{0s, 20s}));
}

}  // namespace
}  // namespace qv
