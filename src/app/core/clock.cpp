/*
 * Supplies time and timers in two forms: real ones on the standard clocks and QTimer, and a
 * virtual one that moves only when told. Both kinds of timer hand back a TimerHandle holding the
 * closure that stops them, so dropping the handle stops the timer. Sleeping is built on the same
 * timers through awaitUntil.
 */
#include "core/clock.h"

#include "core/await_until.h"

#include <QPointer>
#include <QTimer>

#include <limits>

namespace qv {

TimerHandle::TimerHandle(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}

// A moved-from std::function has an unspecified value, so the source is emptied explicitly;
// otherwise both handles could cancel the timer.
TimerHandle::TimerHandle(TimerHandle&& other) noexcept : m_cancel(std::move(other.m_cancel)) {
  other.m_cancel = nullptr;
}

TimerHandle& TimerHandle::operator=(TimerHandle&& other) noexcept {
  if (this != &other) {
    cancel();
    m_cancel = std::move(other.m_cancel);
    other.m_cancel = nullptr;
  }
  return *this;
}

TimerHandle::~TimerHandle() { cancel(); }

void TimerHandle::cancel() {
  // The closure is taken out before it runs, so a second or nested cancel finds nothing to do.
  if (auto cancel = std::move(m_cancel)) {
    m_cancel = nullptr;
    cancel();
  }
}

Task<bool> Scheduler::sleep(Duration delay, CancelToken cancel) {
  Task<WaitOutcome> waiting = awaitUntil(nullptr, Deadline::in(*this, delay), std::move(cancel));
  const WaitOutcome outcome = co_await std::move(waiting);
  // With no event passed, the wait can only time out or be cancelled.
  co_return outcome == WaitOutcome::timedOut;
}

Instant SystemClock::now() const {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

Duration SystemClock::elapsed() const {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

namespace {
int toMilliseconds(Duration d) {
  // Rounded up so that a timer is not set shorter than asked: 1500 µs becomes 2 ms. Negative
  // delays become 0 and huge ones stop at the largest int, the type QTimer takes.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
  if (ms <= 0) return 0;
  return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

TimerHandle startQtTimer(Duration delay, bool repeat, std::function<void()> callback) {
  auto* timer = new QTimer();
  timer->setTimerType(Qt::PreciseTimer);
  timer->setSingleShot(!repeat);
  timer->setInterval(toMilliseconds(delay));
  QObject::connect(timer, &QTimer::timeout, timer, [timer, repeat, callback = std::move(callback)] {
    // Deletion is only queued here, so the timer and the callback it holds outlive the call below.
    if (!repeat) timer->deleteLater();
    callback();
  });
  timer->start();
  // The timer has no parent and may delete itself after firing; the guard then reads null and a
  // late cancel does nothing.
  QPointer<QTimer> guard(timer);
  return TimerHandle([guard] {
    if (guard) {
      guard->stop();
      guard->deleteLater();
    }
  });
}
}  // namespace

TimerHandle QtScheduler::singleShot(Duration delay, std::function<void()> callback) {
  return startQtTimer(delay, false, std::move(callback));
}

TimerHandle QtScheduler::repeating(Duration interval, std::function<void()> callback) {
  return startQtTimer(interval, true, std::move(callback));
}

VirtualClock::VirtualClock(Instant start) : m_now(start) {}

TimerHandle VirtualClock::add(Duration delay, Duration interval, std::function<void()> callback) {
  const auto id = m_nextId++;
  m_timers.emplace(id, Timer{m_elapsed + std::max(delay, Duration::zero()), interval, std::move(callback)});
  // Lets a handle outlive the clock: once the flag is gone or false, cancelling no longer touches
  // the timers.
  std::weak_ptr<bool> alive = m_alive;
  return TimerHandle([this, id, alive] {
    if (auto a = alive.lock(); a && *a) m_timers.erase(id);
  });
}

TimerHandle VirtualClock::singleShot(Duration delay, std::function<void()> callback) {
  return add(delay, Duration::zero(), std::move(callback));
}

TimerHandle VirtualClock::repeating(Duration interval, std::function<void()> callback) {
  // A zero interval would spin forever inside advance().
  return add(interval, std::max(interval, Duration(1)), std::move(callback));
}

// Fires due timers one by one, each seeing the clock at its own due time. With a 10 µs repeating
// timer added at 0, advance(25) fires it at 10 and 20, leaves it due at 30 and ends at 25.
void VirtualClock::advance(Duration by) {
  if (by < Duration::zero()) {
    m_now += by;  // the wall clock only; monotonic time and timers stay
    return;
  }
  // Both readings move together, so a wall-clock change made meanwhile (setNow in a timer) is kept.
  const auto moveTo = [this](Duration elapsed) {
    m_now += elapsed - m_elapsed;
    m_elapsed = elapsed;
  };
  const Duration target = m_elapsed + by;
  for (;;) {
    auto next = m_timers.end();
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
      // The strict comparison lets the lowest id win a tie, so timers due together fire in the
      // order they were added.
      if (it->second.due <= target && (next == m_timers.end() || it->second.due < next->second.due)) next = it;
    }
    if (next == m_timers.end()) break;
    if (next->second.due > m_elapsed) moveTo(next->second.due);
    // Copied, and the timer rescheduled or erased, before the call: the callback may cancel its
    // own timer or add others. For the same reason the search starts afresh each round.
    auto callback = next->second.callback;
    if (next->second.interval > Duration::zero()) {
      next->second.due += next->second.interval;
    } else {
      m_timers.erase(next);
    }
    callback();
  }
  moveTo(target);
}

void VirtualClock::setNow(Instant instant) { m_now = instant; }

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

Scheduler& systemScheduler() {
  static QtScheduler scheduler;
  return scheduler;
}

}  // namespace qv
