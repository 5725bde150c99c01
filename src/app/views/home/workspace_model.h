// What the workspace's views show, derived from the holders' states by pure functions: which
// content fills the pane, the tab an app really shows and its pane, the sidebar's rows, the app
// count and the screen-reader label of an app. The views compute nothing of this themselves.
#pragma once

#include "entities/portfolio/portfolio_item_bo.h"
#include "entities/portfolio/portfolio_overview_bo.h"
#include "entities/shell/desktop_route_bo.h"
#include "state/research/app_context_state.h"
#include "state/shell/desktop_shell_state.h"
#include "views/components/qv_action.h"
#include "views/components/qv_app_summary.h"
#include "views/components/qv_folder_model.h"
#include "views/components/qv_menu_item.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace qv {

class PortfolioState;

// What fills the content area, in the order it is decided: the settings section always shows
// its page; then the portfolio's loading and failure, an empty portfolio, the landing view of
// the home section, the app count when no app is selected, and the selected app.
enum class WorkspaceContentKind { settings, loading, error, onboarding, home, appCount, app };
WorkspaceContentKind workspaceContentKind(const DesktopRouteBo& route, const PortfolioState& portfolio);

// The tab a temporary app shows for the route's tab: it has no overview, rankings or ratings,
// so those show its keywords. A tracked app shows the route's tab.
DesktopTabBo effectiveTab(const PortfolioItemBo& item, DesktopTabBo routeTab);

// The pane below the app header for the tab shown. The tabs that show a market's data (keywords,
// insights, overview, store listing) show the market's own state instead while the selected
// item has no active market: loading, failed (with its retry) or none, never the data of the
// app or market shown before.
enum class WorkspacePaneKind {
  marketState,  // the selected item's market contexts load, failed, or none is active
  keywordDashboard,
  marketInsights,  // rankings, competitors and ratings
  overview,
  summary,
  storeListingLoading,  // the store-listing tab while the market contexts load
  storeListingEmpty,    // the store-listing tab without an active market
  metadataWorkspace,
  monetization,
};
WorkspacePaneKind workspacePaneKind(DesktopTabBo effective, const AppContextState& contexts, const QString& itemUuid);

// The active market of the contexts when they are the item's.
bool hasMarketFor(const AppContextState& contexts, const QString& itemUuid);

// What the market-state pane says for the contexts' status (loading, failed, the app gone or
// without a market) with the message of the failure; the retry is the caller's.
struct MarketStatePane {
  enum class Kind { loading, error, empty } kind = Kind::loading;
  QString title;
  QString message;
  bool operator==(const MarketStatePane&) const = default;
};
MarketStatePane marketStatePane(const AppContextState& contexts, const QString& errorMessage);

// Paused apps and apps the store no longer returns are shown, never changed or refreshed.
bool isReadOnlyItem(const PortfolioItemBo& item);

// The text of the summary card (and of the monetization panel of a temporary app).
QString summaryPaneText(const PortfolioItemBo& item);
inline constexpr const char* kResearchSpaceText =
    "Este es un espacio de investigación. Las valoraciones y el ranking propio aparecerán al vincular una app "
    "publicada.";

// "Ninguna app", "1 app", "N apps".
QString appCountText(qsizetype count);

// The name alone, or the name followed by what applies of "Temporal", "Pausada", "Favorito" and
// "retirada de App Store", in that order.
QString appSemanticLabel(const PortfolioItemBo& item);

// The sidebar row of an item, without artwork: the caller adds the image loaded from
// appHeaderArtworkAddress (app_context_header_model.h), the address the header shows too.
QvAppSummary summary(const PortfolioItemBo& item);

// The portfolio tree of the sidebar: the folders in overview order with the number of items in
// each, the items of each folder and those without one, both in overview order.
struct SidebarTree {
  QList<QvFolderModel> folders;
  QHash<QString, QList<QvAppSummary>> appsByFolder;
  QList<QvAppSummary> unfiledApps;
};
SidebarTree sidebarTree(const PortfolioOverviewBo& overview);

// The top bar's utilities in order; the three that open a web page or the feedback dialog wait
// while a link is being opened.
std::vector<QvAction> topBarUtilities(ExternalLinkStatus linkStatus);

// The profile menu in order: "about" always, then the trusted-device and sign-out entries while
// signed in (`GlobalState::isAuthenticated`, also while signing out), else the sign-in entry.
std::vector<QvMenuItem> profileMenuItems(bool signedIn);

}  // namespace qv
