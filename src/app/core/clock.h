// The only sources of "now", timers and sleeps. Production uses the system clock and precise Qt
// timers; tests use VirtualClock, which advances instantly.
#pragma once

#include "core/cancel_token.h"
#include "core/task.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace qv {

using Instant = std::chrono::sys_time<std::chrono::microseconds>;
using Duration = std::chrono::microseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  // Wall-clock time in UTC; it jumps when the system clock is set.
  virtual Instant now() const = 0;
  // Monotonic time since an arbitrary origin: only the difference between two readings means
  // anything, and it never goes back or jumps with the wall clock. For measuring how long
  // something took.
  virtual Duration elapsed() const = 0;
};

// A scheduled callback; cancelling (or destroying the last copy of) the handle stops it.
class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::function<void()> cancel);
  TimerHandle(TimerHandle&&) noexcept;
  TimerHandle& operator=(TimerHandle&&) noexcept;
  TimerHandle(const TimerHandle&) = delete;
  TimerHandle& operator=(const TimerHandle&) = delete;
  ~TimerHandle();

  void cancel();
  bool isActive() const { return static_cast<bool>(m_cancel); }

 private:
  std::function<void()> m_cancel;
};

class Scheduler {
 public:
  virtual ~Scheduler() = default;

  // Runs `callback` once after `delay`.
  [[nodiscard]] virtual TimerHandle singleShot(Duration delay, std::function<void()> callback) = 0;
  // Runs `callback` every `interval` until the handle is cancelled.
  [[nodiscard]] virtual TimerHandle repeating(Duration interval, std::function<void()> callback) = 0;

  // Completes after `delay`; returns false instead when `cancel` fires first. awaitUntil with no
  // event (core/await_until.h).
  Task<bool> sleep(Duration delay, CancelToken cancel = CancelToken());
};

class SystemClock final : public Clock {
 public:
  Instant now() const override;
  Duration elapsed() const override;
};

class QtScheduler final : public Scheduler {
 public:
  TimerHandle singleShot(Duration delay, std::function<void()> callback) override;
  TimerHandle repeating(Duration interval, std::function<void()> callback) override;
};

// Deterministic time for tests: nothing happens until advance() moves the clock. Timers run on the
// monotonic reading, like Qt's timers, so setNow() (the system clock being set) moves neither.
class VirtualClock final : public Clock, public Scheduler {
 public:
  explicit VirtualClock(Instant start = Instant(std::chrono::seconds(1'700'000'000)));

  Instant now() const override { return m_now; }
  // Moves with advance() only; setNow() changes the wall clock and leaves it alone.
  Duration elapsed() const override { return m_elapsed; }
  TimerHandle singleShot(Duration delay, std::function<void()> callback) override;
  TimerHandle repeating(Duration interval, std::function<void()> callback) override;

  // Moves both readings forward, firing every timer that falls due on the way, in due order. A
  // negative step only sets the wall clock back.
  void advance(Duration by);
  void setNow(Instant instant);
  std::size_t pendingTimers() const { return m_timers.size(); }

 private:
  struct Timer {
    Duration due;  // on the monotonic reading
    Duration interval;  // zero for single shots
    std::function<void()> callback;
  };
  TimerHandle add(Duration delay, Duration interval, std::function<void()> callback);

  Instant m_now;
  Duration m_elapsed{};
  std::uint64_t m_nextId = 1;
  std::map<std::uint64_t, Timer> m_timers;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

 public:
  ~VirtualClock() override { *m_alive = false; }
};

// Process-wide production instances; services receive them unless a test injects its own.
Clock& systemClock();
Scheduler& systemScheduler();

}  // namespace qv
