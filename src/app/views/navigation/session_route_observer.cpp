// Route changes handed to the session state holder.
#include "views/navigation/session_route_observer.h"

#include "state/auth/global_cubit.h"

namespace qv {

// Hands the session holder the name of the route on top after a push, replacement or pop. The
// holder is watched, not owned: once it is destroyed the pointer reads null and route changes are
// ignored.
SessionRouteObserver::SessionRouteObserver(GlobalCubit* globalCubit) : m_globalCubit(globalCubit) {}

void SessionRouteObserver::didPush(const QString& route, const std::optional<QString>&) { remember(route); }

void SessionRouteObserver::didReplace(const QString& newRoute, const QString&) { remember(newRoute); }

void SessionRouteObserver::didPop(const QString&, const std::optional<QString>& shownAgain) {
  // A pop that leaves no route forwards nothing.
  if (shownAgain) remember(shownAgain);
}

void SessionRouteObserver::didRemove(const QString&) {}

void SessionRouteObserver::remember(const std::optional<QString>& name) {
  if (m_globalCubit) m_globalCubit->rememberSafeRoute(name);
}

}  // namespace qv
