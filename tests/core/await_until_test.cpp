// The one race of an event, a deadline and a cancellation: whichever comes first ends the wait,
// and the wait leaves no timer or subscription behind.
#include "core/await_until.h"
#include "support/async_wait.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;

// Drives awaitUntil on a VirtualClock, so time moves by calls to advance() and not by real
// waiting. Timers on the same clock play the event and the cancellation, while the coroutine timed
// pairs each outcome with the clock's reading. After a wait has ended, pendingTimers() shows
// whether its deadline timer went with it.
struct Ended {
  WaitOutcome outcome;
  Instant at;
};

// Reads the clock as soon as the wait resumes, before the test looks at the result. The clock
// comes as a pointer and must outlive the coroutine.
Task<Ended> timed(VirtualClock* clock, Task<WaitOutcome> waiting) {
  const WaitOutcome outcome = co_await std::move(waiting);
  co_return Ended{outcome, clock->now()};
}

TEST(AwaitUntil, theFirstOfEventDeadlineAndCancellationEndsTheWait) {
  struct Case {
    const char* name;
    bool withEvent;
    std::optional<Duration> eventAt;
    std::optional<Duration> cancelAt;
    std::optional<Duration> deadline;
    WaitOutcome expected;
    Duration endsAt;
  };
  const std::vector<Case> cases{
      {"event first", true, 2s, 5s, 10s, WaitOutcome::happened, 2s},
      {"deadline first", true, 15s, std::nullopt, 10s, WaitOutcome::timedOut, 10s},
      {"cancellation first", true, 8s, 3s, 10s, WaitOutcome::cancelled, 3s},
      {"no deadline", true, 30s, std::nullopt, std::nullopt, WaitOutcome::happened, 30s},
      {"no event", false, std::nullopt, 12s, 10s, WaitOutcome::timedOut, 10s},
      {"zero deadline", true, 1s, std::nullopt, 0s, WaitOutcome::timedOut, 0s},
  };
  for (const Case& c : cases) {
    VirtualClock clock;
    const Instant start = clock.now();
    auto event = c.withEvent ? std::make_shared<AsyncEvent>() : nullptr;
    CancelToken token;
    std::vector<TimerHandle> drivers;
    // A case with eventAt must also have withEvent, because the driver dereferences the event; the
    // "no event" row leaves eventAt empty.
    if (c.eventAt) drivers.push_back(clock.singleShot(*c.eventAt, [event] { event->set(); }));
    // The lambda cancels its own copy of the token, so these cases rely on copies sharing one
    // cancellation state.
    if (c.cancelAt) drivers.push_back(clock.singleShot(*c.cancelAt, [token]() mutable { token.cancel(); }));
    const Deadline deadline = c.deadline ? Deadline::in(clock, *c.deadline) : Deadline::none();

    auto waiting = timed(&clock, awaitUntil(event, deadline, token));
    // Holds for the zero deadline too: it ends the wait when the clock is advanced, even by 0s,
    // and not inside the call.
    EXPECT_FALSE(waiting.isReady()) << c.name;
    clock.advance(c.endsAt);
    ASSERT_TRUE(waiting.isReady()) << c.name;
    const Ended ended = test::await(std::move(waiting));
    EXPECT_EQ(ended.outcome, c.expected) << c.name;
    EXPECT_EQ(ended.at - start, c.endsAt) << c.name;

    // Only the test's own drivers that are still due remain: the deadline is gone with the wait.
    std::size_t due = 0;
    // In "event first" the wait ends at 2s with the cancellation set for 5s, so one timer is still
    // due; in "no deadline" the event fired at 30s and none is.
    for (const auto& at : {c.eventAt, c.cancelAt})
      if (at && *at > c.endsAt) ++due;
    EXPECT_EQ(clock.pendingTimers(), due) << c.name;
    clock.advance(60s);  // what comes later changes nothing
  }
}

TEST(AwaitUntil, answersAtOnceWhenTheEventIsSetOrTheTokenCancelled) {
  VirtualClock clock;
  auto set = std::make_shared<AsyncEvent>();
  set->set();
  CancelToken cancelled;
  cancelled.cancel();

  // The event is asked first.
  auto both = awaitUntil(set, Deadline::in(clock, 5s), cancelled);
  ASSERT_TRUE(both.isReady());
  EXPECT_EQ(test::await(std::move(both)), WaitOutcome::happened);

  auto onlyCancelled = awaitUntil(std::make_shared<AsyncEvent>(), Deadline::in(clock, 5s), cancelled);
  ASSERT_TRUE(onlyCancelled.isReady());
  EXPECT_EQ(test::await(std::move(onlyCancelled)), WaitOutcome::cancelled);
  // Both calls were given a 5s deadline, yet neither may leave a timer when it answers at once.
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(AwaitUntil, aWaiterThatGaveUpDoesNotHoldBackTheOthersOfTheSameEvent) {
  VirtualClock clock;
  auto event = std::make_shared<AsyncEvent>();
  CancelToken impatient;
  auto first = awaitUntil(event, Deadline::none(), impatient);
  auto second = awaitUntil(event, Deadline::in(clock, 45s), std::nullopt);
  impatient.cancel();
  // The clock has not moved: the waiter is finished by the time cancel() returns.
  ASSERT_TRUE(first.isReady());
  EXPECT_EQ(test::await(std::move(first)), WaitOutcome::cancelled);

  clock.advance(10s);
  // Only 10s of the 45s have passed, so the event and not the deadline ends this wait, and the
  // timer with 35s to run must go.
  EXPECT_FALSE(second.isReady());
  event->set();
  ASSERT_TRUE(second.isReady());
  EXPECT_EQ(test::await(std::move(second)), WaitOutcome::happened);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace qv
