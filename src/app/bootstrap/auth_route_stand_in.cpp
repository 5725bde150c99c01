// Logo page of the sign-in route and its move to the workspace once signed in.
#include "bootstrap/auth_route_stand_in.h"

#include "state/auth/global_cubit.h"
#include "views/components/qv_brand.h"
#include "views/components/qv_tokens.h"
#include "views/navigation/app_routes.h"
#include "views/navigation/route_navigator.h"
#include "views/navigation/view_scope.h"

#include <QVBoxLayout>

namespace qv {

AuthRouteStandIn::AuthRouteStandIn(QWidget* parent)
    : QWidget(parent), m_globalCubit(&read<GlobalCubit>(parent)), m_wasAuthenticated(false) {
  setObjectName(QStringLiteral("authPage"));
  setAutoFillBackground(true);
  QPalette page = palette();
  page.setColor(QPalette::Window, tokens::pageBackground);
  setPalette(page);
  setAccessibleName(AppRoutes::auth());

  auto* brand = new QvBrand({.size = 72}, this);
  brand->setObjectName(QStringLiteral("authPageBrand"));
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  layout->addWidget(brand, 0, Qt::AlignCenter);
  layout->addStretch(1);

  m_wasAuthenticated = m_globalCubit->state().status == GlobalStatus::authenticated;
  connect(m_globalCubit, &CubitBase::changed, this, &AuthRouteStandIn::sessionChanged);
}

void AuthRouteStandIn::sessionChanged() {
  if (!m_globalCubit) return;
  const GlobalState& state = m_globalCubit->state();
  const bool reached = !m_wasAuthenticated && state.status == GlobalStatus::authenticated;
  m_wasAuthenticated = state.status == GlobalStatus::authenticated;
  // Only the page on top acts: not one under another route or on its way out.
  if (!reached || isHidden()) return;
  if (RouteNavigator* navigator = lookup<RouteNavigator>(this))
    navigator->pushNamedAndRemoveAll(state.restoreRoute.value_or(AppRoutes::workspace()));
}

}  // namespace qv
