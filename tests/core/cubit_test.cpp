// State holders: emit rules and the lifetime guard around awaits.
#include "core/clock.h"
#include "core/cubit.h"
#include "support/async_wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv {
namespace {

// Exercises Cubit through a counter whose incrementLater() sleeps five seconds and then writes.
// The tests close or delete the holder during that sleep and advance the clock, so the coroutine
// resumes and meets its guard. The last test follows an exception out of a detached coroutine.
struct CounterState {
  int value = 0;
  QString label;
  bool operator==(const CounterState&) const = default;
};

class CounterCubit : public Cubit<CounterState> {
 public:
  explicit CounterCubit(Scheduler& scheduler) : Cubit(CounterState{}), m_scheduler(scheduler) {}

  // Waits, then writes to a member: the pattern every asynchronous operation follows.
  Task<void> incrementLater() {
    // Taken before the suspension and kept in the coroutine frame: QPointer turns null when the
    // object is destroyed, whereas this would dangle.
    QPointer<CounterCubit> self(this);
    co_await m_scheduler.sleep(5s);
    // The null test must come first, since isClosed() is a call on the object that may be gone.
    if (!self || isClosed()) co_return;
    // Written directly, so touched() shows whether the guard stopped the coroutine; after close()
    // emit would change nothing either way.
    m_touched = true;
    emit(CounterState{state().value + 1, state().label});
  }

  bool touched() const { return m_touched; }

 private:
  Scheduler& m_scheduler;
  bool m_touched = false;
};

TEST(Cubit, emitsOnlyChangesAndNothingAfterClose) {
  VirtualClock clock;
  CounterCubit cubit(clock);
  QSignalSpy changed(&cubit, &CubitBase::changed);
  cubit.emit(CounterState{1, QStringLiteral("a")});
  // Equal to the current state, so it sends no second signal.
  cubit.emit(CounterState{1, QStringLiteral("a")});
  EXPECT_EQ(changed.count(), 1);
  cubit.close();
  cubit.emit(CounterState{2, QStringLiteral("b")});
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(cubit.state().value, 1);
}

TEST(Cubit, aCoroutineFinishingAfterCloseChangesNothing) {
  VirtualClock clock;
  CounterCubit cubit(clock);
  detach(cubit.incrementLater());
  cubit.close();
  clock.advance(5s);
  EXPECT_EQ(cubit.state().value, 0);
  EXPECT_FALSE(cubit.touched());
}

// Under the sanitizer build this proves the guard: the coroutine resumes after its object died.
TEST(Cubit, aHolderDeletedWhileItsCoroutineWaitsIsNotTouched) {
  VirtualClock clock;
  auto* cubit = new CounterCubit(clock);
  detach(cubit->incrementLater());
  cubit->close();
  delete cubit;
  clock.advance(5s);
  SUCCEED();
}

TEST(Detach, routesAnEscapedExceptionToTheInstalledHandler) {
  std::exception_ptr seen;
  setDetachErrorHandler([&](std::exception_ptr e) { seen = e; });
  detach([]() -> Task<void> {
    // The co_return below is never reached but makes the lambda a coroutine; without it the throw
    // would leave the lambda before detach had a task.
    throw std::runtime_error("escaped");
    co_return;
  }());
  // The handler refers to the local seen, so it is replaced before an assertion can end the test.
  setDetachErrorHandler({});
  ASSERT_TRUE(seen);
  EXPECT_THROW(std::rethrow_exception(seen), std::runtime_error);
}

}  // namespace
}  // namespace qv
