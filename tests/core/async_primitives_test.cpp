// Serial chains, single flights, cancellation and the virtual clock.
#include "core/cancel_token.h"
#include "core/clock.h"
#include "core/generation.h"
#include "core/serial_chain.h"
#include "core/single_flight.h"
#include "support/async_wait.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;

namespace qv {
namespace {

// Both steps are queued before virtual time moves. The first waits on a timer and then throws, so
// the log shows both that the second was held back and that a failure does not block the chain.
TEST(SerialChain, secondStepStartsOnlyAfterTheFirstEndedEvenWhenItThrew) {
  VirtualClock clock;
  SerialChain chain;
  QStringList log;

  // The coroutine reaches log and clock through the closure, which is a temporary here. The chain
  // therefore has to keep the closure alive beyond this statement, until the step has ended.
  auto first = chain.run([&]() -> Task<int> {
    log << QStringLiteral("1 start");
    co_await clock.sleep(10s);
    log << QStringLiteral("1 end");
    throw std::runtime_error("step one failed");
  });
  auto second = chain.run([&]() -> Task<int> {
    log << QStringLiteral("2 start");
    co_return 2;
  });

  // The first step has already run up to its sleep, with no wait needed to start it; the second
  // has not begun.
  EXPECT_EQ(log, QStringList{QStringLiteral("1 start")});
  EXPECT_TRUE(chain.isBusy());
  clock.advance(10s);

  // Checked before any await, so the throw of the first step and the start of the second both
  // happen inside advance().
  EXPECT_EQ(log, (QStringList{QStringLiteral("1 start"), QStringLiteral("1 end"), QStringLiteral("2 start")}));
  // The exception belongs to the first caller alone; the second still gets its 2.
  EXPECT_THROW(test::await(std::move(first)), std::runtime_error);
  EXPECT_EQ(test::await(std::move(second)), 2);
  EXPECT_FALSE(chain.isBusy());
}

TEST(SerialChain, eachCallerGetsItsOwnResult) {
  VirtualClock clock;
  SerialChain chain;
  auto slow = chain.run([&]() -> Task<QString> {
    co_await clock.sleep(5s);
    co_return QStringLiteral("slow");
  });
  auto fast = chain.run([]() -> Task<QString> { co_return QStringLiteral("fast"); });
  clock.advance(5s);
  // Awaited in the opposite order to the queue, so results must be matched to their callers and
  // not handed out in order of completion.
  EXPECT_EQ(test::await(std::move(fast)), QStringLiteral("fast"));
  EXPECT_EQ(test::await(std::move(slow)), QStringLiteral("slow"));
}

TEST(SingleFlight, concurrentCallersShareOneRunAndAfterCompletionANewRunStarts) {
  VirtualClock clock;
  SingleFlight<int> flight;
  int runs = 0;
  auto operation = [&]() -> Task<int> {
    // The run number is copied before the sleep, so a later increment of runs cannot change this
    // run's result.
    const int mine = ++runs;
    co_await clock.sleep(1s);
    co_return mine * 10;
  };

  auto a = flight.run(operation);
  auto b = flight.run(operation);
  EXPECT_TRUE(flight.isRunning());
  clock.advance(1s);
  // Both callers get 1 * 10. A second run would have given 20 to one of them and left runs at 2.
  EXPECT_EQ(test::await(std::move(a)), 10);
  EXPECT_EQ(test::await(std::move(b)), 10);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(flight.isRunning());

  // The finished result is not kept as a cache: this call runs the operation again and gets 2 * 10
  // = 20.
  auto c = flight.run(operation);
  clock.advance(1s);
  EXPECT_EQ(test::await(std::move(c)), 20);
  EXPECT_EQ(runs, 2);
}

// Each waiter gets its own copy: a value handed out by moving would reach only the first.
TEST(SingleFlight, everyWaiterReceivesTheWholeValue) {
  VirtualClock clock;
  SingleFlight<QString> flight;
  auto operation = [&]() -> Task<QString> {
    co_await clock.sleep(1s);
    co_return QStringLiteral("a text long enough to live on the heap");
  };
  // All three join before the clock moves, so they wait on the same run.
  auto a = flight.run(operation);
  auto b = flight.run(operation);
  auto c = flight.run(operation);
  clock.advance(1s);
  for (auto* waiter : {&a, &b, &c})
    EXPECT_EQ(test::await(std::move(*waiter)), QStringLiteral("a text long enough to live on the heap"));
}

TEST(SingleFlight, sharesAFailureWithEveryWaiter) {
  VirtualClock clock;
  // Also covers the flight without a value, where waiters receive only completion or the
  // exception.
  SingleFlight<void> flight;
  auto failing = [&]() -> Task<void> {
    co_await clock.sleep(1s);
    throw std::runtime_error("boom");
  };
  auto a = flight.run(failing);
  auto b = flight.run(failing);
  clock.advance(1s);
  EXPECT_THROW(test::await(std::move(a)), std::runtime_error);
  // The second await must throw as well; a stored exception that is used up by the first waiter
  // would fail here.
  EXPECT_THROW(test::await(std::move(b)), std::runtime_error);
}

// A forgotten run still answers the callers that joined it, while a later caller gets a run of
// its own, and the forgotten run ending does not end the new one.
TEST(SingleFlight, afterForgetTheNextCallerStartsItsOwnRun) {
  VirtualClock clock;
  SingleFlight<int> flight;
  int runs = 0;
  auto operation = [&]() -> Task<int> {
    const int mine = ++runs;
    // The runs have different lengths so that their ends fall apart: the old one ends at 1s and
    // the new one at 2s, which leaves a moment to check the state between them.
    co_await clock.sleep(mine == 1 ? 1s : 2s);
    co_return mine;
  };

  auto old = flight.run(operation);
  auto joined = flight.run(operation);
  // Forgetting does not cancel. The old run goes on and isRunning() turns false only because the
  // flight no longer tracks it.
  flight.forget();
  EXPECT_FALSE(flight.isRunning());
  auto fresh = flight.run(operation);
  auto joinedFresh = flight.run(operation);
  clock.advance(1s);
  EXPECT_EQ(test::await(std::move(old)), 1);
  EXPECT_EQ(test::await(std::move(joined)), 1);
  // The old run has just ended here. If its ending cleared the flight without checking which run
  // is tracked, this would be false and a later caller would start a third run.
  EXPECT_TRUE(flight.isRunning());
  clock.advance(1s);
  EXPECT_EQ(test::await(std::move(fresh)), 2);
  EXPECT_EQ(test::await(std::move(joinedFresh)), 2);
  EXPECT_EQ(runs, 2);
}

TEST(VirtualClock, aLongSleepCompletesWhenTimeIsAdvancedWithoutRealWaiting) {
  VirtualClock clock;
  QElapsedTimer real;
  real.start();
  const Instant start = clock.now();
  auto sleeper = clock.sleep(300s);
  clock.advance(299s);
  // One second short of the due time the sleep must still be pending; the next advance reaches
  // exactly 300s, and due at that instant counts as due.
  EXPECT_FALSE(sleeper.isReady());
  clock.advance(1s);
  EXPECT_TRUE(test::await(std::move(sleeper)));
  EXPECT_EQ(clock.now() - start, Duration(300s));
  // Real time in milliseconds: a sleep that waited on the system would take far longer than this
  // bound.
  EXPECT_LT(real.elapsed(), 1000);
}

TEST(VirtualClock, firesTimersInDueOrderAndRepeatsUntilCancelled) {
  VirtualClock clock;
  std::vector<int> fired;
  // The later timer is registered first, so firing in order of registration would give {3, 1}
  // instead of {1, 3}.
  auto late = clock.singleShot(3s, [&] { fired.push_back(3); });
  auto early = clock.singleShot(1s, [&] { fired.push_back(1); });
  int ticks = 0;
  auto ticker = clock.repeating(1s, [&] { ++ticks; });
  clock.advance(5s);
  EXPECT_EQ(fired, (std::vector<int>{1, 3}));
  // The single advance of 5s must stop at each second in between, giving ticks at 1s to 5s, the
  // last one included.
  EXPECT_EQ(ticks, 5);
  ticker.cancel();
  clock.advance(5s);
  EXPECT_EQ(ticks, 5);
}

TEST(VirtualClock, aCancelledSleepEndsAtOnceWithFalse) {
  VirtualClock clock;
  CancelToken token;
  auto sleeper = clock.sleep(60s, token);
  token.cancel(QStringLiteral("user"));
  // The clock is never advanced, so the cancellation alone ends the sleep. False tells the caller
  // that the time did not run out.
  EXPECT_FALSE(test::await(std::move(sleeper)));
  // The timer must be removed too, otherwise it would stay queued for the rest of its 60s.
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// The clock keeps two readings: now(), which setNow can move, and elapsed(), which the timers
// follow. Callers that measure or wait must rely on the second.
TEST(VirtualClock, timersAndElapsedTimeIgnoreWallClockChanges) {
  VirtualClock clock;
  const Duration start = clock.elapsed();
  std::vector<Duration> firedAt;
  auto early = clock.singleShot(2s, [&] {
    firedAt.push_back(clock.elapsed() - start);
    // Runs in the middle of an advance, so the remaining 3s must be added to the changed wall time
    // and not to a value saved at the start.
    clock.setNow(clock.now() - 1h);  // the system clock is set back while time runs
  });
  auto late = clock.singleShot(4s, [&] { firedAt.push_back(clock.elapsed() - start); });
  const Instant wall = clock.now();
  clock.advance(5s);
  EXPECT_EQ(firedAt, (std::vector<Duration>{2s, 4s}));
  EXPECT_EQ(clock.elapsed() - start, Duration(5s));
  EXPECT_EQ(clock.now(), wall + 5s - 1h) << "the change made inside a timer is kept";

  // Set at 5s elapsed, so it is due at 15s. The step back is ignored: 5s + 9s gives 14s and
  // nothing fires, then 1s more reaches 15s. Had the step counted, the last advance would end at
  // 14s.
  auto pending = clock.singleShot(10s, [&] { firedAt.push_back(clock.elapsed() - start); });
  clock.setNow(clock.now() + 3h);
  clock.advance(-1s);
  clock.advance(9s);
  EXPECT_EQ(firedAt.size(), 2u) << "neither setNow nor a step back brings a timer closer";
  clock.advance(1s);
  EXPECT_EQ(firedAt.back(), Duration(15s));
}

TEST(SystemClock, elapsedNeverGoesBack) {
  Duration previous = systemClock().elapsed();
  for (int i = 0; i < 1000; ++i) {
    const Duration reading = systemClock().elapsed();
    // Equal readings are allowed, because two calls can fall within one clock step. ASSERT ends
    // the test at the first drop instead of repeating the failure.
    ASSERT_GE(reading, previous);
    previous = reading;
  }
}

TEST(SystemScheduler, sleepsOnRealTimers) {
  // Nothing advances this scheduler by hand, so the await has to let real time pass until the
  // timer fires.
  auto sleeper = systemScheduler().sleep(5ms);
  EXPECT_TRUE(test::await(std::move(sleeper)));
}

TEST(CancelToken, runsCallbacksOnceAndAtOnceWhenAlreadyCancelled) {
  CancelToken token;
  QStringList seen;
  token.onCancel([&](const QString& r) { seen << QStringLiteral("early:") + r; });
  const auto dropped = token.onCancel([&](const QString&) { seen << QStringLiteral("dropped"); });
  // Unsubscribing before the cancel must keep this callback out of the log.
  token.unsubscribe(dropped);
  token.cancel(QStringLiteral("stop"));
  // The second cancel runs nothing and does not replace the reason, so the callback added
  // afterwards still receives "stop", at once.
  token.cancel(QStringLiteral("again"));
  token.onCancel([&](const QString& r) { seen << QStringLiteral("late:") + r; });
  EXPECT_EQ(seen, (QStringList{QStringLiteral("early:stop"), QStringLiteral("late:stop")}));
  EXPECT_TRUE(token.isCancelled());
}

// Taking a new ticket outdates the one before it. Work that holds a ticket can check it when it
// ends and drop its result if newer work has begun.
TEST(Generation, onlyTheLatestTicketIsCurrent) {
  Generation generation;
  const auto first = generation.next();
  const auto second = generation.next();
  EXPECT_FALSE(generation.isCurrent(first));
  EXPECT_TRUE(generation.isCurrent(second));
}

}  // namespace
}  // namespace qv
