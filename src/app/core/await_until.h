// The one way to wait for whichever comes first: an event, a deadline on the injected scheduler,
// or a cancellation. Scheduler::sleep (no event), the update gate's wait and polling loops are all
// this race; write no other.
//
//   const WaitOutcome waited =
//       co_await awaitUntil(gate->pendingCheck(), Deadline::in(scheduler, 45s), request.cancelToken);
//
// Already set or already cancelled answers at once (the event first); a deadline always passes
// through the scheduler, so even a zero one lets the event loop turn. The wait leaves nothing
// behind on the event, the timer or the token once it ends.
#pragma once

#include "core/async_event.h"
#include "core/cancel_token.h"
#include "core/clock.h"
#include "core/task.h"

#include <memory>
#include <optional>

namespace qv {

enum class WaitOutcome { happened, timedOut, cancelled };

// How long a wait may last, on a scheduler's time; `none()` waits without a limit.
class Deadline {
 public:
  static Deadline in(Scheduler& scheduler, Duration delay) { return Deadline(&scheduler, delay); }
  static Deadline none() { return Deadline(nullptr, Duration::zero()); }

  Scheduler* scheduler() const { return m_scheduler; }
  Duration delay() const { return m_delay; }

 private:
  Deadline(Scheduler* scheduler, Duration delay) : m_scheduler(scheduler), m_delay(delay) {}
  Scheduler* m_scheduler;
  Duration m_delay;
};

// `event` null: nothing but the deadline or the cancellation ends the wait. The event may outlive
// the wait; each wait hears it through its own relay.
Task<WaitOutcome> awaitUntil(std::shared_ptr<AsyncEvent> event, Deadline deadline,
                             std::optional<CancelToken> cancel = std::nullopt);

}  // namespace qv
