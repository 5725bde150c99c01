// The home page's portfolio menus and the store-page opener they share with the actions.
#include "views/home/home_page.h"

#include "entities/portfolio/portfolio_item_bo.h"
#include "state/portfolio/portfolio_cubit.h"
#include "state/research/app_context_cubit.h"
#include "state/shell/desktop_shell_cubit.h"

namespace qv {

void HomePage::showAppMenu(const QString&, std::optional<QPoint>) {
  // Slot: the app's context menu.
}

void HomePage::showFolderMenu(const QString&) {
  // Slot: the folder's context menu.
}

void HomePage::showAddMenu(QPoint) {
  // Slot: the add menu.
}

void HomePage::openAppStore(const PortfolioItemBo& item) {
  if (!m_shellCubit) return;
  std::optional<QString> storefront;
  const bool selected = m_portfolio && m_portfolio->state().selectedItemUuid == item.uuid;
  if (selected && m_appContext && m_appContext->state().active) storefront = m_appContext->state().active->storefront;
  // The shell falls back to "us" for a missing or malformed storefront.
  detach(m_shellCubit->openAppStore(item.storeAppId, storefront.value_or(QStringLiteral("us"))));
}

}  // namespace qv
