// The content area's choice, the app view's header and panes, and the header's requests.
#include "views/home/workspace_content.h"

#include "l10n/app_localizations_context.h"
#include "state/experience/experience_cubit.h"
#include "state/insights/market_insights_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "state/metadata/metadata_workspace_cubit.h"
#include "state/portfolio/portfolio_cubit.h"
#include "state/research/app_context_cubit.h"
#include "state/research/app_overview_cubit.h"
#include "state/shell/desktop_shell_cubit.h"
#include "views/experience/guarded_action.h"
#include "views/components/async_state_panel.h"
#include "views/components/qv_scroll_list.h"
#include "views/components/qv_scrollable_viewport.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/home/app_context_header.h"
#include "views/home/onboarding_content.h"
#include "views/insights/market_insights_page.h"
#include "views/keyword_dashboard/keyword_dashboard.h"
#include "views/metadata/metadata_workspace_page.h"
#include "views/navigation/view_scope.h"
#include "views/portfolio/portfolio_home.h"
#include "views/research/app_overview_page.h"
#include "views/settings/settings_page.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>

namespace qv {

namespace {

constexpr int kWorkspaceContentPadding = 24;
constexpr int kWorkspaceContentCardPadding = 24;
constexpr int kWorkspaceContentScrollBar = 8;

// A pane of a later change: a card naming what will stand here. The read-only flag it would be
// given is kept as the property "readOnly".
AsyncStatePanel* workspaceContentPendingPane(const QString& objectName, const QString& title, QWidget* parent) {
  auto* panel = new AsyncStatePanel({.state = QvAsyncState::empty,
                                     .title = title,
                                     .message = QStringLiteral("Esta vista estará disponible muy pronto."),
                                     .variant = AsyncStatePanelVariant::card},
                                    parent);
  panel->setObjectName(objectName);
  return panel;
}

// `child` with room around it, as the content area's pages stand.
QWidget* workspaceContentPadded(QWidget* child, QWidget* parent, Qt::Alignment alignment = {}) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(kWorkspaceContentPadding, kWorkspaceContentPadding, kWorkspaceContentPadding,
                             kWorkspaceContentPadding);
  child->setParent(box);
  layout->addWidget(child, 1, alignment);
  return box;
}

AsyncStatePanel::Params monetizationPanel(const PortfolioItemBo& item) {
  return {.state = QvAsyncState::empty,
          .title = QStringLiteral("Esta vista no está disponible para una app temporal."),
          .message = item.type == PortfolioItemType::temporary
                         ? QString::fromUtf8(kResearchSpaceText)
                         : QStringLiteral("Esta región se completará en su historia correspondiente."),
          .variant = AsyncStatePanelVariant::card};
}

// The pane of a market-dependent tab while the item has no active market: what its contexts'
// load says, and after a failure the retry of what failed.
AsyncStatePanel::Params marketStatePanel(const AppContextState& contexts, const QString& errorMessage,
                                         std::function<void()> retry) {
  const MarketStatePane pane = marketStatePane(contexts, errorMessage);
  AsyncStatePanel::Params params{.title = pane.title, .message = pane.message, .variant = AsyncStatePanelVariant::card};
  switch (pane.kind) {
    case MarketStatePane::Kind::loading: params.state = QvAsyncState::loading; break;
    case MarketStatePane::Kind::empty: params.state = QvAsyncState::empty; break;
    case MarketStatePane::Kind::error:
      params.state = QvAsyncState::error;
      params.action = QvAction::retry();
      params.onAction = std::move(retry);
      break;
  }
  return params;
}

AsyncStatePanel::Params storeListingPanel(bool loading) {
  return {.state = loading ? QvAsyncState::loading : QvAsyncState::empty,
          .title = loading ? QStringLiteral("Cargando mercado") : QStringLiteral("Selecciona un mercado"),
          .message = QStringLiteral("La ficha estará disponible al cargar el contexto de la app."),
          .variant = AsyncStatePanelVariant::card};
}

}  // namespace

WorkspaceContent::WorkspaceContent(Params params, QWidget* parent)
    : QWidget(parent),
      m_params(std::move(params)),
      m_portfolioCubit(&read<PortfolioCubit>(parent)),
      m_appContextCubit(&read<AppContextCubit>(parent)),
      m_shellCubit(&read<DesktopShellCubit>(parent)),
      m_experience(&read<ExperienceCubit>(parent)) {
  setObjectName(QStringLiteral("workspaceContent"));
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  apply();
}

void WorkspaceContent::setParams(Params params) {
  m_params = std::move(params);
  apply();
}

Task<void> WorkspaceContent::guard(PremiumFeature feature, QString source, std::function<void()> action) {
  return runGuardedAction(this, m_experience, feature, std::move(source), std::move(action));
}

std::optional<WorkspacePaneKind> WorkspaceContent::pane() const {
  if (m_kind != WorkspaceContentKind::app) return std::nullopt;
  return m_paneKind;
}

std::optional<DesktopTabBo> WorkspaceContent::shownTab() const {
  const std::optional<PortfolioItemBo> item = selectedItem();
  if (m_kind != WorkspaceContentKind::app || !item) return std::nullopt;
  return effectiveTab(*item, m_params.shell.route.tab);
}

AsyncStatePanel* WorkspaceContent::statePanel() const {
  if (m_kind != WorkspaceContentKind::loading && m_kind != WorkspaceContentKind::error) return nullptr;
  return m_current ? m_current->findChild<AsyncStatePanel*>() : nullptr;
}

OnboardingContent* WorkspaceContent::onboarding() const {
  if (m_kind != WorkspaceContentKind::onboarding || !m_current) return nullptr;
  return m_current->findChild<OnboardingContent*>();
}

PortfolioHome* WorkspaceContent::home() const {
  return m_kind == WorkspaceContentKind::home ? qobject_cast<PortfolioHome*>(m_current) : nullptr;
}

QLabel* WorkspaceContent::countLabel() const {
  return m_kind == WorkspaceContentKind::appCount ? qobject_cast<QLabel*>(m_current) : nullptr;
}

SettingsPage* WorkspaceContent::settingsPage() const {
  return m_kind == WorkspaceContentKind::settings ? qobject_cast<SettingsPage*>(m_current) : nullptr;
}

bool WorkspaceContent::demo() const { return m_experience && m_experience->state().mode == ExperienceMode::demo; }

void WorkspaceContent::apply() {
  m_kind = workspaceContentKind(m_params.shell.route, m_params.portfolio);
  if (m_builtKind != m_kind) {
    m_builtKind = m_kind;
    m_header = nullptr;
    m_pane = nullptr;
    m_paneKind.reset();
    m_appColumn = nullptr;
    m_homeShown.reset();
    replaceCurrent(buildContent());
  }
  updateContent();
}

void WorkspaceContent::replaceCurrent(QWidget* next) {
  if (m_current) {
    m_current->hide();
    m_layout->removeWidget(m_current);
    m_current->deleteLater();
  }
  m_current = next;
  m_layout->addWidget(m_current, 1);
}

QWidget* WorkspaceContent::buildContent() {
  const QPointer<WorkspaceContent> self(this);
  switch (m_kind) {
    case WorkspaceContentKind::settings:
      return new SettingsPage({.section = m_params.shell.route.settingsSection}, this);
    case WorkspaceContentKind::loading:
      return workspaceContentPadded(new AsyncStatePanel({.state = QvAsyncState::loading,
                                                         .title = QStringLiteral("Cargando tu portfolio"),
                                                         .message = QStringLiteral("Estamos recuperando tus apps y carpetas."),
                                                         .variant = AsyncStatePanelVariant::fullPage}),
                                    this);
    case WorkspaceContentKind::error:
      return workspaceContentPadded(new AsyncStatePanel({.state = QvAsyncState::error,
                                                         .title = QStringLiteral("No hemos podido cargar tu portfolio"),
                                                         .message = {},
                                                         .action = QvAction::retry(),
                                                         .variant = AsyncStatePanelVariant::fullPage}),
                                    this);
    case WorkspaceContentKind::onboarding: {
      return workspaceContentPadded(new OnboardingContent({}), this, Qt::AlignCenter);
    }
    case WorkspaceContentKind::home: {
      auto* home = new PortfolioHome({.onSelectItem = [self](QString uuid) { if (self) self->selectLandingItem(uuid); }},
                                     this);
      home->setObjectName(QStringLiteral("portfolioHome"));
      return home;
    }
    case WorkspaceContentKind::appCount: {
      QLabel* line = createQvTextLabel(tokens::bodyMedium, tokens::secondaryText, this);
      line->setObjectName(QStringLiteral("workspaceAppCount"));
      line->setAlignment(Qt::AlignCenter);
      return line;
    }
    case WorkspaceContentKind::app:
      return buildAppView();
  }
  return new QWidget(this);
}

void WorkspaceContent::updateContent() {
  const QPointer<WorkspaceContent> self(this);
  const auto calling = [self](std::function<void()> Params::*callback) {
    return [self, callback] {
      if (!self) return;
      if (const std::function<void()> run = self->m_params.*callback) run();
    };
  };
  switch (m_kind) {
    case WorkspaceContentKind::settings: {
      const QPointer<DesktopShellCubit> shell = m_shellCubit;
      settingsPage()->setParams({.section = m_params.shell.route.settingsSection,
                                 .onSectionSelected =
                                     [shell](SettingsSectionBo section) {
                                       if (shell)
                                         shell->navigateTo({.section = DesktopSectionBo::settings,
                                                            .tab = DesktopTabBo::overview,
                                                            .settingsSection = section});
                                     },
                                 .onOpenDocumentation = calling(&Params::onOpenDocumentation),
                                 .onOpenSupport = calling(&Params::onSupport),
                                 .onSendFeedback = calling(&Params::onFeedback)});
      return;
    }
    case WorkspaceContentKind::loading:
      return;
    case WorkspaceContentKind::error: {
      AsyncStatePanel::Params panel = statePanel()->params();
      const std::optional<AppError>& error = m_params.portfolio.error;
      panel.message = error ? localizedError(this, *error) : QStringLiteral("No hemos podido completar la búsqueda.");
      panel.onAction = calling(&Params::onRetry);
      statePanel()->setParams(std::move(panel));
      return;
    }
    case WorkspaceContentKind::onboarding:
      onboarding()->setParams({.onAddApp = calling(&Params::onAddApp),
                               .onCreateTemporaryApp = calling(&Params::onCreateTemporaryApp),
                               .onOpenDocumentation = calling(&Params::onOpenDocumentation)});
      return;
    case WorkspaceContentKind::home: {
      PortfolioHome* view = home();
      PortfolioHome::Params params = view->params();
      params.onAddApp = calling(&Params::onAddApp);
      params.onResearchIdea = calling(&Params::onCreateTemporaryApp);
      params.onGettingStarted = calling(&Params::onSupport);
      view->setParams(std::move(params));
      // The landing view rebuilds its cards from a state, and a card's own press changes the
      // selection: the cards are rebuilt only for what they show, and never inside that press.
      const HomeShown shown{m_params.portfolio.overview, m_params.portfolio.stale, m_params.portfolio.refreshing};
      if (m_homeShown == shown) return;
      m_homeShown = shown;
      QMetaObject::invokeMethod(
          view,
          [self, view] {
            if (self && self->home() == view) view->showState(self->m_params.portfolio);
          },
          Qt::QueuedConnection);
      return;
    }
    case WorkspaceContentKind::appCount:
      countLabel()->setText(appCountText(m_params.portfolio.overview.items.size()));
      return;
    case WorkspaceContentKind::app:
      if (const std::optional<PortfolioItemBo> item = selectedItem()) updateAppView(*item);
      return;
  }
}

QWidget* WorkspaceContent::buildAppView() {
  auto* view = new QWidget(this);
  view->setObjectName(QStringLiteral("workspaceAppView"));
  m_appColumn = new QVBoxLayout(view);
  m_appColumn->setContentsMargins(0, 0, 0, 0);
  m_appColumn->setSpacing(0);
  return view;
}

void WorkspaceContent::updateAppView(const PortfolioItemBo& item) {
  const DesktopTabBo tab = effectiveTab(item, m_params.shell.route.tab);
  const QPointer<WorkspaceContent> self(this);
  const QPointer<AppContextCubit> contexts = m_appContextCubit;
  const QPointer<PortfolioCubit> portfolio = m_portfolioCubit;
  const QString uuid = item.uuid;
  AppContextHeader::Params header{
      .app = item,
      .contextState = m_params.appContext,
      .tab = tab,
      .onSelectContext = [contexts](const QString& contextUuid) { if (contexts) detach(contexts->selectContext(contextUuid)); },
      .onSelectPreset = [contexts](AppDatePreset preset) { if (contexts) contexts->selectPreset(preset); },
      .onTab = [self](DesktopTabBo chosen) { if (self) self->showTab(chosen); },
      .onRefresh =
          [self] {
            if (!self) return;
            detach(self->guard(PremiumFeature::refreshData, QStringLiteral("app_header_refresh"), [self] {
              if (self) self->refreshShownTab();
            }));
          },
      .onFavorite =
          [self, portfolio, uuid] {
            if (!self) return;
            detach(self->guard(PremiumFeature::modifyPortfolio, QStringLiteral("app_header_favorite"), [portfolio, uuid] {
              if (portfolio) detach(portfolio->toggleFavorite(uuid));
            }));
          },
      .onPause =
          [self, portfolio, uuid] {
            if (!self) return;
            detach(self->guard(PremiumFeature::modifyPortfolio, QStringLiteral("app_header_pause"), [portfolio, uuid] {
              if (portfolio) detach(portfolio->togglePaused(uuid));
            }));
          },
      .onMoreActions =
          [self, uuid](const QPoint& position) {
            if (!self) return;
            if (const auto onAppMenu = self->m_params.onAppMenu) onAppMenu(uuid, position);
          },
      .onBeginAddMarket = [contexts] { if (contexts) contexts->beginAddingContext(); },
      .onAddMarket =
          [self, contexts](const QString& code) {
            if (!self) return;
            detach(self->guard(PremiumFeature::modifyPortfolio, QStringLiteral("app_header_add_store"), [contexts, code] {
              if (contexts) detach(contexts->addContext(code));
            }));
          },
      .refreshEnabled = !isReadOnlyItem(item),
      .demo = demo(),
  };
  if (m_header) {
    m_header->setParams(std::move(header));
  } else {
    // Built with its first parameters, above where the pane goes.
    m_header = new AppContextHeader(std::move(header), m_current);
    m_appColumn->insertWidget(0, m_header);
  }

  const WorkspacePaneKind kind = workspacePaneKind(tab, m_params.appContext, item.uuid);
  if (m_paneKind != kind) {
    m_paneKind = kind;
    if (m_pane) {
      m_pane->hide();
      m_appColumn->removeWidget(m_pane);
      m_pane->deleteLater();
    }
    m_pane = buildPane(kind, item);
    m_appColumn->addWidget(m_pane, 1);
  }
  updatePane(item);
}

namespace {

// The market insights page of the route's tab, the active market and the app's tracking.
MarketInsightsPage::Params workspaceInsightsParams(const WorkspaceContent::Params& params, const PortfolioItemBo& item) {
  const std::optional<MarketContextBo>& active = params.appContext.active;
  return {.tab = params.shell.route.tab,
          .activeStorefront = active ? active->storefront : QString(),
          .paused = isReadOnlyItem(item)};
}

}  // namespace

QWidget* WorkspaceContent::buildPane(WorkspacePaneKind kind, const PortfolioItemBo& item) {
  QWidget* view = m_current;
  const auto inViewport = [view](QWidget* child) {
    auto* viewport = new QvScrollableViewport({.child = workspaceContentPadded(child, nullptr),
                                               .minHeight = kPaneMinHeight,
                                               .minWidth = kPaneMinWidth},
                                              view);
    return viewport;
  };
  switch (kind) {
    case WorkspacePaneKind::marketState: {
      auto* panel = new AsyncStatePanel(marketStatePanel(m_params.appContext, {}, {}));
      panel->setObjectName(QStringLiteral("marketStatePanel"));
      return workspaceContentPadded(panel, view, Qt::AlignTop);
    }
    case WorkspacePaneKind::keywordDashboard:
      // Only the normal mode has the keyword table.
      if (lookup<KeywordsCubit>(view)) return workspaceContentPadded(new KeywordDashboard(keywordDashboardParams(item), view), view);
      return workspaceContentPadded(
          workspaceContentPendingPane(QStringLiteral("keywordDashboardSlot"), QStringLiteral("Panel de keywords"), nullptr),
          view, Qt::AlignTop);
    case WorkspacePaneKind::marketInsights:
      if (lookup<MarketInsightsCubit>(view)) return inViewport(new MarketInsightsPage(workspaceInsightsParams(m_params, item), view));
      return inViewport(
          workspaceContentPendingPane(QStringLiteral("marketInsightsSlot"), QStringLiteral("Market insights"), nullptr));
    case WorkspacePaneKind::metadataWorkspace:
      if (lookup<MetadataWorkspaceCubit>(view)) return inViewport(new MetadataWorkspacePage(metadataPageParams(), view));
      return inViewport(workspaceContentPendingPane(QStringLiteral("metadataWorkspaceSlot"),
                                                    QStringLiteral("Ficha de App Store"), nullptr));
    case WorkspacePaneKind::overview:
      if (lookup<AppOverviewCubit>(view)) return new AppOverviewPage(view);
      return workspaceContentPadded(
          workspaceContentPendingPane(QStringLiteral("appOverviewSlot"), QStringLiteral("Overview"), nullptr), view,
          Qt::AlignTop);
    case WorkspacePaneKind::summary: {
      const QvScrollList scroll = createQvScrollList(Qt::Vertical, kWorkspaceContentScrollBar, view);
      scroll.area->setObjectName(QStringLiteral("summaryPane"));
      scroll.layout->setContentsMargins(kWorkspaceContentPadding, kWorkspaceContentPadding, kWorkspaceContentPadding,
                                        kWorkspaceContentPadding);
      auto* card = new QFrame(scroll.content);
      card->setProperty("qvCard", true);
      auto* cardLayout = new QVBoxLayout(card);
      cardLayout->setContentsMargins(kWorkspaceContentCardPadding, kWorkspaceContentCardPadding,
                                     kWorkspaceContentCardPadding, kWorkspaceContentCardPadding);
      QLabel* text = createQvTextLabel(tokens::bodyMedium, card);
      text->setObjectName(QStringLiteral("summaryText"));
      text->setWordWrap(true);
      text->setTextInteractionFlags(Qt::TextSelectableByMouse);
      cardLayout->addWidget(text);
      scroll.layout->insertWidget(0, card);
      return scroll.area;
    }
    case WorkspacePaneKind::storeListingLoading:
    case WorkspacePaneKind::storeListingEmpty: {
      auto* panel = new AsyncStatePanel(storeListingPanel(kind == WorkspacePaneKind::storeListingLoading));
      panel->setObjectName(QStringLiteral("storeListingPanel"));
      return workspaceContentPadded(panel, view, Qt::AlignTop);
    }
    case WorkspacePaneKind::monetization: {
      auto* panel = new AsyncStatePanel(monetizationPanel(item));
      panel->setObjectName(QStringLiteral("monetizationPanel"));
      return workspaceContentPadded(panel, view, Qt::AlignTop);
    }
  }
  return new QWidget(view);
}

void WorkspaceContent::updatePane(const PortfolioItemBo& item) {
  if (!m_paneKind || !m_pane) return;
  switch (*m_paneKind) {
    case WorkspacePaneKind::marketState:
      if (auto* panel = m_pane->findChild<AsyncStatePanel*>(QStringLiteral("marketStatePanel"))) {
        const std::optional<AppError>& error = m_params.appContext.error;
        const QPointer<AppContextCubit> contexts = m_appContextCubit;
        panel->setParams(marketStatePanel(m_params.appContext, error ? localizedError(this, *error) : QString(), [contexts] {
          if (contexts) detach(contexts->retry());
        }));
      }
      return;
    case WorkspacePaneKind::keywordDashboard:
      if (auto* dashboard = m_pane->findChild<KeywordDashboard*>()) {
        dashboard->setParams(keywordDashboardParams(item));
        return;
      }
      if (auto* pending = m_pane->findChild<AsyncStatePanel*>()) pending->setProperty("readOnly", isReadOnlyItem(item));
      return;
    case WorkspacePaneKind::marketInsights:
      // One page serves the three tabs: another tab only changes its parameters.
      if (auto* page = m_pane->findChild<MarketInsightsPage*>()) {
        page->setParams(workspaceInsightsParams(m_params, item));
        return;
      }
      if (auto* pending = m_pane->findChild<AsyncStatePanel*>()) pending->setProperty("readOnly", isReadOnlyItem(item));
      return;
    case WorkspacePaneKind::summary:
      if (auto* text = m_pane->findChild<QLabel*>(QStringLiteral("summaryText"))) text->setText(summaryPaneText(item));
      return;
    case WorkspacePaneKind::monetization:
      if (auto* panel = m_pane->findChild<AsyncStatePanel*>()) panel->setParams(monetizationPanel(item));
      return;
    case WorkspacePaneKind::metadataWorkspace:
      if (auto* page = m_pane->findChild<MetadataWorkspacePage*>()) page->setParams(metadataPageParams());
      return;
    case WorkspacePaneKind::overview:
    case WorkspacePaneKind::storeListingLoading:
    case WorkspacePaneKind::storeListingEmpty:
      return;
  }
}

KeywordDashboard::Params WorkspaceContent::keywordDashboardParams(const PortfolioItemBo& item) const {
  return {.onAddKeywords = m_params.onAddKeywords,
          .onOpenKeyword = m_params.onKeywordDetails,
          .onKeywordMenu = m_params.onKeywordMenu,
          .item = item,
          .paused = isReadOnlyItem(item)};
}

MetadataWorkspacePage::Params WorkspaceContent::metadataPageParams() const {
  // The pane is built only while a context is active.
  const MarketContextBo active = m_params.appContext.active.value_or(MarketContextBo{});
  const QPointer<AppContextCubit> contexts = m_appContextCubit;
  return {.contexts = m_params.appContext.contexts,
          .active = active,
          .onContextSelected =
              [contexts](const MarketContextBo& context) {
                if (contexts) detach(contexts->selectContext(context.uuid));
              }};
}

void WorkspaceContent::selectLandingItem(const QString& uuid) {
  if (!m_portfolioCubit || !m_shellCubit) return;
  m_portfolioCubit->selectItem(uuid);
  m_shellCubit->navigateTo({.section = DesktopSectionBo::apps,
                            .appUuid = uuid,
                            .tab = DesktopTabBo::overview,
                            .settingsSection = SettingsSectionBo::general});
  if (!m_appContextCubit || !m_portfolioCubit) return;
  if (const std::optional<PortfolioItemBo> selected = m_portfolioCubit->state().selectedItem())
    detach(m_appContextCubit->loadFor(*selected));
}

void WorkspaceContent::showTab(DesktopTabBo tab) {
  const std::optional<PortfolioItemBo> item = selectedItem();
  if (!item || !m_shellCubit) return;
  m_shellCubit->navigateTo(
      {.section = DesktopSectionBo::apps, .appUuid = item->uuid, .tab = tab, .settingsSection = SettingsSectionBo::general});
  if (demo() && m_experience) m_experience->recordDemoTabViewed(desktopTabName(tab), item->name);
  if (tab != DesktopTabBo::overview) return;
  // A context still loading for the previous app would load that app's overview.
  const std::optional<MarketContextBo>& active = m_params.appContext.active;
  AppOverviewCubit* overview = lookup<AppOverviewCubit>(this);
  if (overview && active && active->ownerUuid == item->uuid) detach(overview->loadFor(*active, *item));
}

void WorkspaceContent::refreshShownTab() {
  const std::optional<DesktopTabBo> tab = shownTab();
  // A tab that stands over its market's failure renews that market first.
  if (m_paneKind == WorkspacePaneKind::marketState && m_appContextCubit) {
    detach(m_appContextCubit->retry());
    return;
  }
  if (tab == DesktopTabBo::overview) {
    if (AppOverviewCubit* overview = lookup<AppOverviewCubit>(this)) detach(overview->refresh());
  } else if (tab == DesktopTabBo::keywords) {
    // Only the normal mode has the keyword table.
    if (KeywordsCubit* keywords = lookup<KeywordsCubit>(this)) detach(keywords->refresh());
  } else if (MarketInsightsCubit* insights = lookup<MarketInsightsCubit>(this);
             insights && (tab == DesktopTabBo::rankings || tab == DesktopTabBo::competitors || tab == DesktopTabBo::ratings)) {
    detach(insights->refresh());
  } else if (m_portfolioCubit) {
    detach(m_portfolioCubit->refresh());
  }
}

}  // namespace qv
