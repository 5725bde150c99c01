// The race of an event, a deadline and a cancellation behind every wait of the client.
#include "core/await_until.h"

namespace qv {
namespace {

// Ends one wait with the first outcome that comes; later ones change nothing.
struct Settlement {
  AsyncEvent woken;
  WaitOutcome outcome = WaitOutcome::happened;

  void settle(WaitOutcome first) {
    if (woken.isSet()) return;
    outcome = first;
    woken.set();
  }
};

// Hands the event on to one wait. The event cannot drop a waiter that gave up, so each wait has
// its own settlement, which whichever comes first settles.
Task<void> relay(std::shared_ptr<AsyncEvent> event, std::shared_ptr<Settlement> settlement) {
  co_await event->wait();
  settlement->settle(WaitOutcome::happened);
}

}  // namespace

Task<WaitOutcome> awaitUntil(std::shared_ptr<AsyncEvent> event, Deadline deadline, std::optional<CancelToken> cancel) {
  if (event && event->isSet()) co_return WaitOutcome::happened;
  if (cancel && cancel->isCancelled()) co_return WaitOutcome::cancelled;

  auto settlement = std::make_shared<Settlement>();
  if (event) detach(relay(std::move(event), settlement));
  TimerHandle timer;
  if (deadline.scheduler()) {
    timer = deadline.scheduler()->singleShot(deadline.delay(),
                                             [settlement] { settlement->settle(WaitOutcome::timedOut); });
  }
  CancelToken::Subscription subscription = 0;
  if (cancel) {
    subscription = cancel->onCancel([settlement](const QString&) { settlement->settle(WaitOutcome::cancelled); });
  }
  co_await settlement->woken.wait();
  if (cancel) cancel->unsubscribe(subscription);
  timer.cancel();
  co_return settlement->outcome;
}

}  // namespace qv
