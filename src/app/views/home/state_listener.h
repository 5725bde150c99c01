// Hearing a state holder the way the home page does: an effect that runs for a change only when a
// filter on the previous and the new state holds.
#pragma once

#include "core/cubit.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <type_traits>
#include <utility>

namespace qv {

// `effect(next)` runs after each change of `holder` for which `filter(previous, next)` holds, as
// long as `context` lives. The previous state starts as the holder's state now. The listener
// hears a change once the code that made it has returned to the event loop, as a stream's
// listener would: a caller that selects an item and then moves the route is heard with both
// done. It reads the holder's state at that moment, so changes made in one go are heard as one.
// Listeners of one holder run in the order they were added.
template <typename Holder, typename Filter, typename Effect>
void listenTo(QObject* context, Holder* holder, Filter filter, Effect effect) {
  using State = std::decay_t<decltype(holder->state())>;
  auto previous = std::make_shared<State>(holder->state());
  QObject::connect(holder, &CubitBase::changed, context,
                   [watched = QPointer<Holder>(holder), previous, filter = std::move(filter),
                    effect = std::move(effect)] {
                     if (!watched) return;
                     State next = watched->state();
                     if (next == *previous) return;
                     const State before = std::exchange(*previous, next);
                     if (filter(before, next)) effect(next);
                   },
                   Qt::QueuedConnection);
}

}  // namespace qv
