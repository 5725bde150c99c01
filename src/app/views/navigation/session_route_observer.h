// Tells the session which place the user is at, so that signing in again after an expiry can
// bring them back there.
#pragma once

#include "views/navigation/navigator_observer.h"

#include <QPointer>

namespace qv {

class GlobalCubit;

class SessionRouteObserver final : public NavigatorObserver {
 public:
  explicit SessionRouteObserver(GlobalCubit* globalCubit);

  void didPush(const QString& route, const std::optional<QString>& previous) override;
  void didReplace(const QString& newRoute, const QString& oldRoute) override;
  void didPop(const QString& route, const std::optional<QString>& shownAgain) override;
  // A removed route is no place the user is at.
  void didRemove(const QString& route) override;

 private:
  // The session decides which names count ("/auth" and empty ones do not).
  void remember(const std::optional<QString>& name);

  QPointer<GlobalCubit> m_globalCubit;
};

}  // namespace qv
