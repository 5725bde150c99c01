// The home page's adapters: the sidebar, the top bar and the content pane built from the
// holders' states, with their requests turned into the workspace's actions.
#include "views/home/home_page.h"

#include "state/experience/experience_cubit.h"
#include "state/portfolio/portfolio_cubit.h"
#include "state/research/app_context_cubit.h"
#include "state/shell/desktop_shell_cubit.h"
#include "views/components/qv_button.h"
#include "views/experience/experience_mode_selector.h"
#include "views/home/app_context_header_model.h"
#include "views/home/artwork_shelf.h"
#include "views/home/workspace_model.h"
#include "views/portfolio/app_search_history_menu.h"
#include "views/shell/desktop_shortcut_registry.h"

namespace qv {

// Turns a member function into a callback for the params structs. The page is held by QPointer, so
// a bar or pane that still keeps the callback after the page is destroyed gets a call that does
// nothing.
std::function<void()> HomePage::guardedOpener(PremiumFeature feature, const QString& source, void (HomePage::*open)()) {
  const QPointer<HomePage> self(this);
  return [self, feature, source, open] {
    if (!self) return;
    // The page is looked at a second time because the guard runs as its own task and may call back
    // after the page went. QPointer has no ->* operator, so the member call needs the raw pointer.
    detach(self->runGuarded(feature, source, [self, open] {
      if (self) (self.data()->*open)();
    }));
  };
}

// Builds a complete set of params from the two states on each call. Folders and apps come from
// sidebarTree, the artwork is filled in afterwards, and the callbacks hold the page and the
// portfolio holder weakly, since the sidebar keeps them beyond this call.
AppSidebar::Params HomePage::sidebar(const DesktopShellState& shell, const PortfolioState& portfolio) {
  SidebarTree tree = sidebarTree(portfolio.overview);
  QHash<QString, QString> artwork;  // item uuid → address
  // Only items that yield an address get an entry, so an app without one is later left exactly as
  // sidebarTree made it.
  for (const PortfolioItemBo& item : portfolio.overview.items) {
    if (const std::optional<QString> address = appHeaderArtworkAddress(item)) artwork.insert(item.uuid, *address);
  }
  // Changes the summaries in place, hence the non-const references here and in the loop below. It
  // has to run before the return, where the lists are moved out of the tree.
  const auto addArtwork = [this, &artwork](QList<QvAppSummary>& apps) {
    for (QvAppSummary& app : apps) {
      // The summary's id is matched against the item's uuid, the key used above. A lookup with
      // constFind adds no empty entry for an app that has no artwork.
      const auto address = artwork.constFind(app.id);
      if (address != artwork.cend()) app.artwork = m_artwork->image(*address);
    }
  };
  for (QList<QvAppSummary>& apps : tree.appsByFolder) addArtwork(apps);
  addArtwork(tree.unfiledApps);

  const QPointer<HomePage> self(this);
  const QPointer<PortfolioCubit> cubit = m_portfolio;
  // Moves and reorders change the portfolio: demo mode holds them back.
  const auto guardedEdit = [self](const QString& source, std::function<void()> edit) {
    // The edit is handed over, not run here: the guard decides whether it happens. Each edit
    // passed in therefore checks the portfolio holder again when it finally runs.
    if (self) detach(self->runGuarded(PremiumFeature::modifyPortfolio, source, std::move(edit)));
  };
  // The tree's lists are moved, so nothing after this may read them; the count and the loading
  // flag come from the overview instead. Loading shows only while there are no items: a refresh
  // with 12 apps already listed keeps the 12 on screen, while a first load with none shows the
  // loading state.
  return {
      .folders = std::move(tree.folders),
      .appsByFolder = std::move(tree.appsByFolder),
      .unfiledApps = std::move(tree.unfiledApps),
      .expandedFolders = portfolio.expandedFolderUuids,
      .selectedApp = portfolio.selectedItemUuid,
      .collapsed = shell.sidebarCollapsed,
      .width = shell.sidebarWidth,
      .onAddApp = guardedOpener(PremiumFeature::addApp, QStringLiteral("sidebar_add_app"), &HomePage::openAppSearch),
      .onToggleFolder = [cubit](QString folderId) { if (cubit) cubit->toggleFolder(folderId); },
      .onSelect = [self](QString appId) { if (self) self->selectPortfolioItem(appId); },
      .onNewFolder =
          guardedOpener(PremiumFeature::addFolder, QStringLiteral("sidebar_create_folder"), &HomePage::openNewFolderEditor),
      .onAddMenu = [self](QPoint global) { if (self) self->showAddMenu(global); },
      .onAppMenu = [self](QString appId) { if (self) self->showAppMenu(appId); },
      .onAppMenuAt = [self](QString appId, QPoint global) { if (self) self->showAppMenu(appId, global); },
      .onFolderMenu = [self](QString folderId) { if (self) self->showFolderMenu(folderId); },
      .onMoveApp =
          [guardedEdit, cubit](QString appId, std::optional<QString> folderId) {
            // Without an index the item goes to the end of the folder.
            guardedEdit(QStringLiteral("sidebar_move_app"), [cubit, appId, folderId] {
              // An empty folderId is passed on as it is, meaning no folder was named as the
              // target.
              if (cubit) detach(cubit->moveItem(appId, folderId));
            });
          },
      .onReorderApp =
          [guardedEdit, cubit](QString appId, QString targetAppId, bool before) {
            guardedEdit(QStringLiteral("sidebar_reorder_app"), [cubit, appId, targetAppId, before] {
              if (cubit) detach(cubit->moveItemRelative(appId, targetAppId, before));
            });
          },
      .onReorderFolder =
          [guardedEdit, cubit](QString folderId, QString targetFolderId, QvDropState zone) {
            guardedEdit(QStringLiteral("sidebar_reorder_folder"), [cubit, folderId, targetFolderId, zone] {
              // The drop zone shrinks to one flag: QvDropState::after gives true, and every other
              // zone gives false, which places the folder before the target.
              if (cubit) detach(cubit->reorderFolderRelative(folderId, targetFolderId, zone == QvDropState::after));
            });
          },
      .loading = portfolio.loadStatus == PortfolioLoadStatus::loading && portfolio.overview.items.isEmpty(),
      .countText = appCountText(portfolio.overview.items.size()),
  };
}

// Builds the bar's params from the shell state. Two views in them are kept across calls, the mode
// switch in m_modeSelector and the search history in the bar's own params, so a refresh hands back
// the same widgets.
DesktopTopBar::Params HomePage::topBar(const DesktopShellState& shell) {
  const QPointer<HomePage> self(this);
  // The switch is made on the first call that finds an experience holder. Until then the bar
  // receives a null view, and later calls skip this block, which is why refreshTopBar has to bring
  // the mode up to date itself.
  if (!m_modeSelector && m_experience) {
    const QPointer<ExperienceCubit> experience = m_experience;
    m_modeSelector = new ExperienceModeSelector(
        {.mode = m_experience->state().mode, .onChanged = [experience](ExperienceMode mode) {
           if (experience) detach(experience->requestMode(mode));
         }});
    m_modeSelector->setObjectName(QStringLiteral("homeModeSelector"));
  }
  const QPointer<DesktopShellCubit> shellCubit = m_shellCubit;
  // The first call is made while m_topBar is still null and creates the history view; once the bar
  // exists, its stored pointer is passed back. The bar must therefore be assigned before this is
  // called again.
  return {
      .utilityActions = topBarUtilities(shell.externalLinkStatus),
      .experienceModeView = m_modeSelector,
      .onSearch = [self] { if (self) self->openAppSearch(); },
      // The search history's view, once given, stays with the bar.
      // Made once: the bar deletes a view it is not given again.
      .searchHistoryView = m_topBar ? m_topBar->params().searchHistoryView
                                    : new AppSearchHistoryMenu({.portfolio = m_portfolio,
                                                                .appContext = m_appContext,
                                                                .onPicked = [] {},
                                                                .opener =
                                                                    [self] {
                                                                      if (self) self->openAppSearch();
                                                                    }}),
      .onUtility = [self](const QString& id) { if (self) self->runUtility(id); },
      .onProfile = [self] { if (self) self->showProfileMenu(); },
      .keyHint = DesktopShortcutRegistry::hint(DesktopActionBo::find),
      .searchPlaceholder = QStringLiteral("Buscar apps, keywords, desarrolladores…"),
      .onBrand =
          [shellCubit] {
            // The route is given with its tab and settings section too, so a click on the brand
            // lands on the overview whatever was open before.
            if (shellCubit)
              shellCubit->navigateTo({.section = DesktopSectionBo::home,
                                      .tab = DesktopTabBo::overview,
                                      .settingsSection = SettingsSectionBo::general});
          },
      .brandTooltip = QStringLiteral("Inicio"),
  };
}

void HomePage::refreshTopBar() {
  // Cleared before the early return, so that a refresh which finds no bar still lets the next
  // change queue another one.
  m_topBarQueued = false;
  if (!m_shellCubit || !m_topBar) return;
  // Runs before the mode is compared, because topBar() may create the switch. One just created
  // already has the current mode and is not set again below.
  m_topBar->setParams(topBar(m_shellCubit->state()));
  // The switch is drawn again only when the mode itself changed.
  if (m_modeSelector && m_experience && m_modeSelector->params().mode != m_experience->state().mode) {
    // Starting from a copy of the present params keeps the onChanged callback; only the mode is
    // replaced.
    ExperienceModeSelector::Params mode = m_modeSelector->params();
    mode.mode = m_experience->state().mode;
    m_modeSelector->setParams(std::move(mode));
  }
}

// Takes the states as they are at this moment, with a default-constructed state for a holder that
// is not there, so the pane can be built before the holders exist. Later changes reach it only
// through another refreshContent.
WorkspaceContent::Params HomePage::contentParams() {
  const QPointer<HomePage> self(this);
  const QPointer<PortfolioCubit> portfolio = m_portfolio;
  // Makes one callback per utility id, so the documentation, support and feedback entries share
  // runUtility with the top bar.
  const auto utility = [self](QString id) {
    return [self, id] {
      if (self) self->runUtility(id);
    };
  };
  return {
      .portfolio = m_portfolio ? m_portfolio->state() : PortfolioState(),
      .shell = m_shellCubit ? m_shellCubit->state() : DesktopShellState(),
      .appContext = m_appContext ? m_appContext->state() : AppContextState(),
      .onAddApp = guardedOpener(PremiumFeature::addApp, QStringLiteral("workspace_add_app"), &HomePage::openAppSearch),
      .onCreateTemporaryApp = guardedOpener(PremiumFeature::createTemporaryApp, QStringLiteral("workspace_temporary_app"),
                                            &HomePage::openTemporaryAppDialog),
      .onOpenDocumentation = utility(QStringLiteral("documentation")),
      .onRetry = [portfolio] { if (portfolio) detach(portfolio->refresh()); },
      .onAddKeywords =
          guardedOpener(PremiumFeature::addKeyword, QStringLiteral("keywords_add"), &HomePage::openKeywordBatchDialog),
      .onAppMenu = [self](const QString& itemUuid, const QPoint& position) { if (self) self->showAppMenu(itemUuid, position); },
      .onKeywordDetails = [self](const TrackedKeywordBo& keyword) { if (self) self->showKeywordDetails(keyword); },
      .onKeywordMenu = [self](const TrackedKeywordBo& keyword) { if (self) self->showKeywordMenu(keyword); },
      .onDataPortability =
          guardedOpener(PremiumFeature::backup, QStringLiteral("data_portability"), &HomePage::openDataPortabilityDialog),
      .onSupport = utility(QStringLiteral("support")),
      .onFeedback = utility(QStringLiteral("feedback")),
  };
}

void HomePage::refreshContent() {
  if (!m_workspaceContent || !m_shellCubit) return;
  m_workspaceContent->setParams(contentParams());
  // The replay control is shown or hidden through its parent, so whatever else sits in that parent
  // goes with it. The line relies on the control and its parent existing whenever
  // m_workspaceContent does.
  m_replayOnboarding->parentWidget()->setVisible(m_shellCubit->state().route.section == DesktopSectionBo::home);
}

}  // namespace qv
