// The workspace's derived values: content choice, effective tab, panes, sidebar rows and labels.
#include "views/home/workspace_model.h"

#include "state/portfolio/portfolio_state.h"

#include <QStringList>

namespace qv {

// The order of the checks is the priority. Settings comes first, so it opens even while the
// portfolio is loading or has failed; the load status comes next, so nothing below reads an
// overview that is not loaded.
WorkspaceContentKind workspaceContentKind(const DesktopRouteBo& route, const PortfolioState& portfolio) {
  if (route.section == DesktopSectionBo::settings) return WorkspaceContentKind::settings;
  switch (portfolio.loadStatus) {
    // Before the first load starts nothing is known yet: an empty portfolio would flash the
    // onboarding card for a frame.
    case PortfolioLoadStatus::initial:
    case PortfolioLoadStatus::loading:
      return WorkspaceContentKind::loading;
    case PortfolioLoadStatus::error:
      return WorkspaceContentKind::error;
    case PortfolioLoadStatus::loaded:
      break;
  }
  // Checked before the section, so a loaded but empty portfolio shows onboarding in the home
  // section too.
  if (portfolio.overview.isEmpty()) return WorkspaceContentKind::onboarding;
  if (route.section == DesktopSectionBo::home) return WorkspaceContentKind::home;
  if (!portfolio.selectedItem()) return WorkspaceContentKind::appCount;
  return WorkspaceContentKind::app;
}

// A temporary item has no pane of its own for three tabs and shows keywords in their place. The
// route is left as it is: with the route on ratings, a temporary item shows keywords, and
// selecting another type of item shows ratings again.
DesktopTabBo effectiveTab(const PortfolioItemBo& item, DesktopTabBo routeTab) {
  if (item.type != PortfolioItemType::temporary) return routeTab;
  switch (routeTab) {
    case DesktopTabBo::overview:
    case DesktopTabBo::rankings:
    case DesktopTabBo::ratings:
      return DesktopTabBo::keywords;
    default:
      return routeTab;
  }
}

// Both parts are needed: after a change of selection the contexts may still hold the previous
// item's market, and an item may own the contexts without an active one.
bool hasMarketFor(const AppContextState& contexts, const QString& itemUuid) {
  return contexts.active && contexts.ownerItemUuid == itemUuid;
}

// Expects the tab from effectiveTab, not the raw route tab, or a temporary item could get the
// overview pane. Tabs that need market data fall back to marketState until the item has a market;
// summary and monetization do not look at the contexts.
WorkspacePaneKind workspacePaneKind(DesktopTabBo effective, const AppContextState& contexts, const QString& itemUuid) {
  const bool market = hasMarketFor(contexts, itemUuid);
  switch (effective) {
    case DesktopTabBo::keywords:
      return market ? WorkspacePaneKind::keywordDashboard : WorkspacePaneKind::marketState;
    case DesktopTabBo::rankings:
    case DesktopTabBo::competitors:
    case DesktopTabBo::ratings:
      return market ? WorkspacePaneKind::marketInsights : WorkspacePaneKind::marketState;
    case DesktopTabBo::overview:
      return market ? WorkspacePaneKind::overview : WorkspacePaneKind::marketState;
    case DesktopTabBo::summary:
      return WorkspacePaneKind::summary;
    case DesktopTabBo::appStore:
      if (market) return WorkspacePaneKind::metadataWorkspace;
      // Without a market, this item's own error gives marketState, which can show the failure.
      // Otherwise loading gives storeListingLoading, and what remains, such as initial or empty,
      // gives storeListingEmpty.
      if (contexts.ownerItemUuid == itemUuid && contexts.status == AppContextStatus::error)
        return WorkspacePaneKind::marketState;
      return contexts.status == AppContextStatus::loading ? WorkspacePaneKind::storeListingLoading
                                                          : WorkspacePaneKind::storeListingEmpty;
    case DesktopTabBo::monetization:
      return WorkspacePaneKind::monetization;
  }
  // The switch has no default, so a compiler can warn when a new tab is not handled; this return
  // only covers a value outside the cases.
  return WorkspacePaneKind::overview;
}

MarketStatePane marketStatePane(const AppContextState& contexts, const QString& errorMessage) {
  switch (contexts.status) {
    case AppContextStatus::error:
      // The portfolio is being read again, and will not list it.
      if (contexts.itemGone) {
        return {.kind = MarketStatePane::Kind::error,
                .title = QStringLiteral("Esta app ya no está en tu portfolio"),
                .message = QStringLiteral("Se ha quitado desde otro dispositivo o sesión. Estamos actualizando tu portfolio.")};
      }
      // The caller's message is shown when there is one; an empty one is replaced, so the card
      // never lacks a text.
      return {.kind = MarketStatePane::Kind::error,
              .title = QStringLiteral("No se pudo cargar el mercado"),
              .message = errorMessage.isEmpty() ? QStringLiteral("Inténtalo de nuevo.") : errorMessage};
    case AppContextStatus::empty:
      return {.kind = MarketStatePane::Kind::empty,
              .title = QStringLiteral("Selecciona un mercado"),
              .message = QStringLiteral("Añade un mercado desde la cabecera para ver los datos de la app.")};
    case AppContextStatus::initial:
    case AppContextStatus::loading:
    // workspacePaneKind picks this pane only when the item has no market, so loaded here means
    // that the contexts belong to another item or have no active one. Waiting is then shown
    // instead of an empty card.
    case AppContextStatus::loaded:
      break;
  }
  return {.kind = MarketStatePane::Kind::loading,
          .title = QStringLiteral("Cargando mercado"),
          .message = QStringLiteral("Los datos estarán disponibles al cargar el contexto de la app.")};
}

bool isReadOnlyItem(const PortfolioItemBo& item) { return item.paused || item.isBanned; }

// The type is tested first, so a temporary item gets the fixed text even if it has a snapshot. A
// description that is present but empty is returned as it is; the fallback is for a missing one.
QString summaryPaneText(const PortfolioItemBo& item) {
  if (item.type == PortfolioItemType::temporary) return QString::fromUtf8(kResearchSpaceText);
  if (item.snapshot && item.snapshot->description) return *item.snapshot->description;
  return QStringLiteral("Sin descripción disponible.");
}

QString appCountText(qsizetype count) {
  if (count == 0) return QStringLiteral("Ninguna app");
  if (count == 1) return QStringLiteral("1 app");
  return QStringLiteral("%1 apps").arg(count);
}

// The states follow the name in a fixed order, whatever their number: a paused favorite called
// Notas reads "Notas, Pausada, Favorito", and one without states just "Notas".
QString appSemanticLabel(const PortfolioItemBo& item) {
  QStringList words;
  if (item.type == PortfolioItemType::temporary) words << QStringLiteral("Temporal");
  if (item.paused) words << QStringLiteral("Pausada");
  if (item.favorite) words << QStringLiteral("Favorito");
  if (item.isBanned) words << QStringLiteral("retirada de App Store");
  if (words.isEmpty()) return item.name;
  return item.name + QStringLiteral(", ") + words.join(QStringLiteral(", "));
}

QvAppSummary summary(const PortfolioItemBo& item) {
  return {.id = item.uuid,
          .name = item.name,
          .artwork = std::nullopt,
          .paused = item.paused,
          .temporary = item.type == PortfolioItemType::temporary,
          .favorite = item.favorite,
          .removedFromStore = item.isBanned,
          .semanticLabel = appSemanticLabel(item)};
}

// Items go first because the folder rows need the finished counts. With two items in folder A and
// one without a folder, A gets count 2 and the third goes to unfiledApps. Rows keep the order of
// the overview.
SidebarTree sidebarTree(const PortfolioOverviewBo& overview) {
  SidebarTree tree;
  QHash<QString, int> counts;
  for (const PortfolioItemBo& item : overview.items) {
    if (item.folderUuid) {
      tree.appsByFolder[*item.folderUuid].append(summary(item));
      ++counts[*item.folderUuid];
    } else {
      tree.unfiledApps.append(summary(item));
    }
  }
  for (const PortfolioFolderBo& folder : overview.folders) {
    // value() gives 0 for a folder that no item named, without adding an entry to counts.
    tree.folders.append({.id = folder.uuid, .name = folder.name, .count = counts.value(folder.uuid)});
    // A folder without items still lists (an empty list of) apps.
    if (!tree.appsByFolder.contains(folder.uuid)) tree.appsByFolder.insert(folder.uuid, {});
  }
  return tree;
}

// The last three entries share one link status, so while one link is loading all three are
// disabled; any other status, a failure included, enables them again.
std::vector<QvAction> topBarUtilities(ExternalLinkStatus linkStatus) {
  const bool linkIdle = linkStatus != ExternalLinkStatus::loading;
  return {{QStringLiteral("academy"), QStringLiteral("Academia"), QvIcon::school, true},
          {QStringLiteral("settings"), QStringLiteral("Settings"), QvIcon::settings, true},
          {QStringLiteral("documentation"), QStringLiteral("Documentación"), QvIcon::book, linkIdle},
          {QStringLiteral("support"), QStringLiteral("Soporte"), QvIcon::help, linkIdle},
          {QStringLiteral("feedback"), QStringLiteral("Feedback"), QvIcon::review, linkIdle}};
}

// Signed in, the list is about, revoke-device, logout; signed out, about, login. The divider sets
// the session entry apart in both.
std::vector<QvMenuItem> profileMenuItems(bool signedIn) {
  std::vector<QvMenuItem> items{{.id = QStringLiteral("about"), .label = QStringLiteral("Acerca de Quorvanta"), .icon = QvIcon::info}};
  if (signedIn) {
    items.push_back({.id = QStringLiteral("revoke-device"),
                     .label = QStringLiteral("Dejar de confiar en este ordenador"),
                     .icon = QvIcon::deviceRemove});
    items.push_back({.id = QStringLiteral("logout"),
                     .label = QStringLiteral("Cerrar sesión"),
                     .icon = QvIcon::signOut,
                     .dividerBefore = true});
  } else {
    items.push_back({.id = QStringLiteral("login"),
                     .label = QStringLiteral("Entrar en Quorvanta"),
                     .icon = QvIcon::signIn,
                     .dividerBefore = true});
  }
  return items;
}

}  // namespace qv
