// Hearing a state holder the way the home page does: an effect that runs for a change only when a
// filter on the previous and the new state holds.
#pragma once

#include "core/cubit.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace qv {

// `effect(next)` runs after each change of `holder` for which `filter(previous, next)` holds, as
// long as `context` lives. The previous state starts as the holder's state now. The listener
// hears a change once the code that made it has returned to the event loop, as a stream's
// listener would: a caller that selects an item and then moves the route is heard with both
// done, and changes made in one go are heard as one, with the holder's state at that moment.
// Yet no change that matters is lost in that merge: every change is filtered as it is made, so
// "no context, then the same context again" within one turn still runs the effect (with the
// state of the last change that mattered when the merged result alone would not pass). Listeners
// of one holder run in the order they were added.
template <typename Holder, typename Filter, typename Effect>
void listenTo(QObject* context, Holder* holder, Filter filter, Effect effect) {
  using State = std::decay_t<decltype(holder->state())>;
  struct Heard {
    State delivered;                // what the effect last heard about
    State made;                     // the holder's last change, as it was made
    std::optional<State> mattered;  // the last change since delivery that passed the filter
    bool queued = false;
  };
  auto heard = std::make_shared<Heard>(Heard{holder->state(), holder->state(), std::nullopt, false});
  auto shared = std::make_shared<std::pair<Filter, Effect>>(std::move(filter), std::move(effect));
  const QPointer<Holder> watched(holder);
  const QPointer<QObject> receiver(context);
  QObject::connect(holder, &CubitBase::changed, context, [watched, receiver, heard, shared] {
    if (!watched || !receiver) return;
    State next = watched->state();
    if (next == heard->made) return;
    if (shared->first(heard->made, next)) heard->mattered = next;
    heard->made = std::move(next);
    if (heard->queued) return;
    heard->queued = true;
    QMetaObject::invokeMethod(
        receiver.data(),
        [watched, heard, shared] {
          heard->queued = false;
          if (!watched) return;
          State now = watched->state();
          std::optional<State> mattered = std::exchange(heard->mattered, std::nullopt);
          const State before = std::exchange(heard->delivered, now);
          if (!(now == before) && shared->first(before, now)) {
            shared->second(now);
          } else if (mattered) {
            shared->second(*mattered);
          }
        },
        Qt::QueuedConnection);
  });
}

}  // namespace qv
