// Repeats a backend calculation request while the server answers "still calculating, ask again
// in N seconds", for at most five minutes in all, and only while the caller still wants it.
//
//   Result<AppOverviewJobBo> job = co_await pollInsight<AppOverviewJobBo>(
//       [service, owner, id, storefront] { return service->requestOverview(owner, id, storefront); },
//       [self = QPointer(this), ticket] { return self && !self->isClosed() && self->m_generation.isCurrent(ticket); });
//
// The still-wanted test captures a QPointer or a lifetime token, never a raw `this`: it is asked
// after every answer and after every wait, when the caller may be gone.
#pragma once

#include "core/app_error_code.h"
#include "core/clock.h"
#include "core/result.h"
#include "core/task.h"

#include <chrono>
#include <functional>
#include <optional>

namespace qv {

// The whole polling, requests included, ends before this much monotonic time has passed: a wait
// that would reach it is not started.
inline constexpr Duration kInsightPollLimit = std::chrono::seconds(300);

namespace insight_polling_detail {

// The wait the server asked for, when the failure is one the polling repeats: a retryable
// "service unavailable" that carries a positive retry-after. Nothing else is repeated, not even a
// rate limit with a retry-after.
inline std::optional<Duration> retryWait(const AppError& error) {
  if (error.code() != AppErrorCode::serviceUnavailable || !error.retryable() || !error.retryAfter()) {
    return std::nullopt;
  }
  const Duration wait = *error.retryAfter();
  if (wait < Duration(1)) return std::nullopt;
  return wait;
}

template <typename T>
Task<Result<T>> poll(std::function<Task<Result<T>>()> request, std::function<bool()> stillWanted,
                     const Clock* clock, Scheduler* scheduler) {
  const Duration start = clock->elapsed();
  for (;;) {
    // Named first: GCC 12 destroys a value awaited inside an initialiser expression twice.
    Result<T> last = co_await request();
    if (!stillWanted() || last.isSuccess()) co_return last;
    const std::optional<Duration> wait = retryWait(last.error());
    if (!wait) co_return last;
    // Monotonic time, so setting the system clock neither shortens nor stretches the polling.
    if (clock->elapsed() - start + *wait >= kInsightPollLimit) co_return last;
    // Exactly what the server asked for: one timer, no jitter, no clamp, no growth.
    co_await scheduler->sleep(*wait);
    if (!stillWanted()) co_return last;
  }
}

}  // namespace insight_polling_detail

// Calls `request` once, and again after each retryable "service unavailable" answer that carries
// a retry-after, waiting exactly that long; returns the last result unchanged. `stillWanted` is
// asked after each answer and after each wait; once it says false the last result is returned.
// A request that throws ends the polling with that exception.
template <typename T>
Task<Result<T>> pollInsight(std::function<Task<Result<T>>()> request, std::function<bool()> stillWanted,
                            const Clock& clock = systemClock(), Scheduler& scheduler = systemScheduler()) {
  return insight_polling_detail::poll<T>(std::move(request), std::move(stillWanted), &clock, &scheduler);
}

}  // namespace qv
