// What the app context header shows, derived from the app, its context state and the tab, so the
// view itself only lays the answers out.
#pragma once

#include "entities/portfolio/portfolio_item_bo.h"
#include "entities/shell/desktop_route_bo.h"
#include "state/research/app_context_state.h"
#include "views/components/qv_select_option.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv {

// The line below the name: a temporary app's platform; for a tracked app the store app id (when
// known), the platform and the primary genre (when not empty), joined by " · ".
QString appHeaderSubtitle(const PortfolioItemBo& app);

// The name's tooltip and the header's accessible label: the official name (the name without
// one), or, for an app with an alias, "<name>. Nombre oficial: <official name>".
QString appHeaderLabel(const PortfolioItemBo& app);

// The artwork to show: the snapshot's size-100 icon address, none when there is none.
std::optional<QString> appHeaderArtworkAddress(const PortfolioItemBo& app);

// "Mercado": the enabled "ios" contexts in their order, labelled by the upper-case storefront
// code and valued by the context uuid.
std::vector<QvSelectOption<QString>> appHeaderMarketOptions(const AppContextState& state);

// "Añadir mercado": the catalogue's storefronts the app does not have as an "ios" context yet
// (codes compared without case), labelled "<name> (<CODE>)" and valued by the code.
std::vector<QvSelectOption<QString>> appHeaderAddableStorefronts(const AppContextState& state);

// "Periodo" for a tab: the overview and competitors tabs fix it at thirty days.
struct AppHeaderPeriod {
  std::vector<QvSelectOption<AppDatePreset>> options;
  AppDatePreset value;
  bool enabled;

  bool operator==(const AppHeaderPeriod&) const = default;
};
AppHeaderPeriod appHeaderPeriod(DesktopTabBo tab, AppDatePreset preset);

struct AppHeaderTab {
  DesktopTabBo tab;
  QString label;

  bool operator==(const AppHeaderTab&) const = default;
};
// Seven tabs for a tracked app (the store listing, "Ficha", last), three (summary, keywords,
// competitors) for a temporary one.
std::vector<AppHeaderTab> appHeaderTabs(PortfolioItemType type);

// Why "Actualizar" is off: the store no longer returns the app, else it is paused. Empty while
// refresh is enabled.
QString appHeaderRefreshTooltip(const PortfolioItemBo& app, bool refreshEnabled);

// The failed add-market attempt's message, or the fallback text; none unless the last attempt failed.
std::optional<QString> appHeaderAddMarketFailure(const AppContextState& state);

}  // namespace qv
