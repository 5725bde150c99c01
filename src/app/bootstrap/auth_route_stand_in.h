// The page of the sign-in route until the sign-in page exists: the page background and the
// logo; once the session turns signed in it opens the route to restore (or the workspace) and
// removes every other route, as the sign-in page does.
#pragma once

#include <QPointer>
#include <QWidget>

namespace qv {

class GlobalCubit;

class AuthRouteStandIn final : public QWidget {
  Q_OBJECT

 public:
  // `parent` must already be below the providers of GlobalCubit and the navigator.
  explicit AuthRouteStandIn(QWidget* parent);

 private:
  void sessionChanged();

  QPointer<GlobalCubit> m_globalCubit;
  bool m_wasAuthenticated;
};

}  // namespace qv
