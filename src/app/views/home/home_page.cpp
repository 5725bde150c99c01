// The home page's frame, listeners, load fan-out, workspace start, guarded actions and global
// search key.
#include "views/home/home_page.h"

#include "core/task.h"
#include "state/auth/global_cubit.h"
#include "state/data/data_portability_cubit.h"
#include "state/experience/experience_cubit.h"
#include "state/insights/market_insights_cubit.h"
#include "state/keywords/keyword_picker_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "state/metadata/metadata_workspace_cubit.h"
#include "state/onboarding/onboarding_cubit.h"
#include "state/portfolio/portfolio_cubit.h"
#include "state/portfolio/portfolio_notice.h"
#include "state/research/app_context_cubit.h"
#include "state/research/app_overview_cubit.h"
#include "state/settings/settings_cubit.h"
#include "state/shell/desktop_shell_cubit.h"
#include "views/components/qv_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/data/data_change_reload.h"
#include "views/data/data_portability_dialog.h"
#include "views/home/workspace_model.h"
#include "views/experience/experience_mode_selector.h"
#include "views/experience/guarded_action.h"
#include "views/home/artwork_shelf.h"
#include "views/components/qv_toast.h"
#include "views/home/state_listener.h"
#include "views/home/workspace_content.h"
#include "views/workspace/mode_workspace.h"
#include "views/keywords/keyword_picker_sheet.h"
#include "views/navigation/app_routes.h"
#include "views/navigation/route_navigator.h"
#include "views/navigation/stack_navigator.h"
#include "views/navigation/view_scope.h"
#include "views/portfolio/app_search_dialog.h"
#include "views/portfolio/app_search_sheet.h"
#include "views/shell/desktop_app_shell.h"
#include "views/shell/desktop_shortcut_scope.h"
#include "views/shell/desktop_status_bar.h"
#include "views/shell/desktop_top_bar.h"
#include "views/shell/global_overlay_host.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <set>

namespace qv {

namespace {

const std::set<DesktopActionBo> kHomePageKeyboardActions{DesktopActionBo::addApp,        DesktopActionBo::addKeywords,
                                                 DesktopActionBo::openStore,     DesktopActionBo::find,
                                                 DesktopActionBo::close,         DesktopActionBo::toggleSidebar,
                                                 DesktopActionBo::refresh};

}  // namespace

HomePage::HomePage(Params params, QWidget* parent)
    : QWidget(parent),
      m_params(params),
      m_global(&read<GlobalCubit>(this)),
      m_settings(&read<SettingsCubit>(this)),
      m_shellCubit(&read<DesktopShellCubit>(this)),
      m_experience(&read<ExperienceCubit>(this)),
      m_portfolio(&read<PortfolioCubit>(this)),
      m_appContext(&read<AppContextCubit>(this)),
      m_overview(lookup<AppOverviewCubit>(this)),
      m_keywords(lookup<KeywordsCubit>(this)),
      m_insights(lookup<MarketInsightsCubit>(this)) {
  setObjectName(QStringLiteral("homePage"));
  buildFrame();
  listen();
  // Every key of the application passes here first, before the focus and the shortcuts see it.
  qApp->installEventFilter(this);
  // After the first frame, and only while the page is still there.
  QTimer::singleShot(0, this, [this] { detach(initializeWorkspace()); });
}

HomePage::~HomePage() {
  qApp->removeEventFilter(this);
  m_leaving = true;
  // The sheets stand in the window's overlay layer, outside this page: they go with the page.
  if (m_appSearchSheet) m_appSearchSheet->closeSheet();
  if (m_keywordBatchSheet) m_keywordBatchSheet->closeModal();
  if (m_academySheet) m_academySheet->closeModal();
}

GlobalOverlayHost* HomePage::overlayHost() const { return m_overlayHost; }

void HomePage::buildFrame() {
  const QPointer<HomePage> self(this);
  m_topBar = new DesktopTopBar(topBar(m_shellCubit->state()));
  m_topBar->setObjectName(QStringLiteral("homeTopBar"));
  m_artwork = new ArtworkShelf(this, [self] {
    if (self) self->refreshFrame();
  });
  m_sidebar = new AppSidebar(sidebar(m_shellCubit->state(), m_portfolio->state()));
  m_sidebar->setObjectName(QStringLiteral("homeSidebar"));

  // The content, and on the home section the replay of the first-run guide over its lower right
  // corner.
  m_content = new QWidget(this);
  m_content->setObjectName(QStringLiteral("homeContent"));
  auto* contentStack = new QGridLayout(m_content);
  contentStack->setContentsMargins(0, 0, 0, 0);
  m_workspaceContent = new WorkspaceContent(contentParams(), this);
  contentStack->addWidget(m_workspaceContent, 0, 0);
  auto* replayCorner = new QWidget(m_content);
  auto* replayLayout = new QVBoxLayout(replayCorner);
  replayLayout->setContentsMargins(0, 0, 24, 24);
  m_replayOnboarding = new QvButton({.label = QStringLiteral("Volver a ver el onboarding"),
                                     .tone = QvButtonTone::primary,
                                     .size = QvButtonSize::large,
                                     .variant = QvButtonVariant::text,
                                     .icon = QvIcon::slideshow,
                                     .tooltip = QStringLiteral("Volver a ver el onboarding"),
                                     .onPressed =
                                         [self] {
                                           if (!self) return;
                                           if (auto* onboarding = lookup<OnboardingCubit>(self))
                                             onboarding->replayForTesting();
                                         }},
                                    replayCorner);
  m_replayOnboarding->setObjectName(QStringLiteral("replay-onboarding-fab"));
  replayLayout->addWidget(m_replayOnboarding);
  contentStack->addWidget(replayCorner, 0, 0, Qt::AlignRight | Qt::AlignBottom);
  replayCorner->raise();

  m_statusBar = new DesktopStatusBar({.connection = DesktopConnectionBo::connected,
                                      .lastSynchronisation = std::nullopt,
                                      .stale = false,
                                      .onRefresh = [self] { if (self) self->refreshFromStatusBar(); },
                                      .onConnection = [self] { if (self) self->showConnectionToast(); }});
  m_statusBar->setObjectName(QStringLiteral("homeStatusBar"));
  m_overlayHost = new GlobalOverlayHost({.scheduler = m_params.scheduler});
  m_overlayHost->setObjectName(QStringLiteral("homeOverlayHost"));
  // Views of the workspace show their own toasts and menus through it.
  provideBorrowed<GlobalOverlayHost>(this, m_overlayHost);

  const DesktopShellState& shell = m_shellCubit->state();
  QPointer<DesktopShellCubit> shellCubit = m_shellCubit;
  m_shell = new DesktopAppShell({.topBar = m_topBar,
                                 .sidebar = m_sidebar,
                                 .content = m_content,
                                 .statusBar = m_statusBar,
                                 .sidebarCollapsed = shell.sidebarCollapsed,
                                 .sidebarHidden = shell.sidebarHidden,
                                 .sidebarWidth = shell.sidebarWidth,
                                 .onSidebarWidthChanged =
                                     [shellCubit](double width) {
                                       if (shellCubit) detach(shellCubit->setSidebarWidth(width));
                                     },
                                 .overlayHost = m_overlayHost});
  auto* shortcuts = new DesktopShortcutScope({.onAction = [this](DesktopActionBo action) { runAction(action); },
                                              .onContextMenu = [this] { showWorkspaceMenu(); },
                                              .enabledActions = kHomePageKeyboardActions,
                                              .child = m_shell},
                                             this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(shortcuts);
  refreshFrame();
}

void HomePage::refreshFrame() {
  if (!m_shellCubit || !m_portfolio) return;
  const DesktopShellState& shell = m_shellCubit->state();
  const PortfolioState& portfolio = m_portfolio->state();
  DesktopAppShell::Params frame = m_shell->params();
  frame.sidebarCollapsed = shell.sidebarCollapsed;
  frame.sidebarHidden = shell.sidebarHidden;
  frame.sidebarWidth = shell.sidebarWidth;
  m_shell->setParams(std::move(frame));
  m_sidebar->setParams(sidebar(shell, portfolio));
  DesktopStatusBar::Params status = m_statusBar->params();
  status.connection = portfolio.stale ? DesktopConnectionBo::offline : DesktopConnectionBo::connected;
  status.lastSynchronisation = portfolio.overview.generatedAt;
  status.stale = portfolio.stale;
  m_statusBar->setParams(std::move(status));
  refreshContent();
  queueTopBarRefresh();
}

void HomePage::queueTopBarRefresh() {
  // The top bar's buttons are replaced when their state changes, and the change may come from
  // one of them (a link opening): the bar waits for the event loop.
  if (m_topBarQueued) return;
  m_topBarQueued = true;
  QMetaObject::invokeMethod(this, &HomePage::refreshTopBar, Qt::QueuedConnection);
}

void HomePage::listen() {
  // The frame follows every state of both holders, unfiltered.
  connect(m_shellCubit, &CubitBase::changed, this, &HomePage::refreshFrame);
  connect(m_portfolio, &CubitBase::changed, this, &HomePage::refreshFrame);
  connect(m_appContext, &CubitBase::changed, this, &HomePage::refreshContent);
  connect(m_experience, &CubitBase::changed, this, &HomePage::queueTopBarRefresh);

  // 1. The session.
  listenTo(this, m_global.data(), [](const GlobalState& before, const GlobalState& now) { return before.status != now.status; },
           [this](const GlobalState& state) { onGlobalState(state); });
  // 2. Portfolio failures and notices, and the overview becoming fresh: a refresh clears the
  //    error when it starts, so the one that succeeds changes no error, yet its fresh overview is
  //    what closes the network toast.
  listenTo(
      this, m_portfolio.data(),
      [](const PortfolioState& before, const PortfolioState& now) {
        const auto fresh = [](const PortfolioState& s) { return s.loadStatus == PortfolioLoadStatus::loaded && !s.stale; };
        return before.error != now.error || before.notice != now.notice || fresh(before) != fresh(now);
      },
      [this](const PortfolioState& state) { onPortfolioState(state); });
  // 3. The selection and the route kept in step.
  listenTo(
      this, m_portfolio.data(),
      [](const PortfolioState& before, const PortfolioState& now) {
        return before.selectedItemUuid != now.selectedItemUuid || before.loadStatus != now.loadStatus;
      },
      [this](const PortfolioState& state) { onPortfolioSelection(state); });
  // 4. The load fan-out: another active context (none counts) or another period.
  listenTo(
      this, m_appContext.data(),
      [](const AppContextState& before, const AppContextState& now) {
        const auto uuidOf = [](const AppContextState& s) {
          return s.active ? std::optional<QString>(s.active->uuid) : std::nullopt;
        };
        return uuidOf(before) != uuidOf(now) || before.fromUtc != now.fromUtc || before.toUtc != now.toUtc;
      },
      [this](const AppContextState& state) { onAppContextChanged(state); });
  // 4b. A held-back write waiting for the selected app's market: each step of its load.
  listenTo(
      this, m_appContext.data(),
      [](const AppContextState& before, const AppContextState& now) {
        return before.status != now.status || before.ownerItemUuid != now.ownerItemUuid || before.active != now.active;
      },
      [this](const AppContextState&) { continueMarketReplay(); });
  // 5. The shell's link openings and failures.
  listenTo(
      this, m_shellCubit.data(),
      [](const DesktopShellState& before, const DesktopShellState& now) {
        return before.actionSequence != now.actionSequence || before.externalLinkStatus != now.externalLinkStatus ||
               before.error != now.error;
      },
      [this](const DesktopShellState& state) { onShellState(state); });
  // 6. The experience notice.
  listenTo(
      this, m_experience.data(),
      [](const ExperienceState& before, const ExperienceState& now) { return before.notice != now.notice; },
      [this](const ExperienceState& state) { onExperienceState(state); });
  if (m_keywords) {
    // 7. Keyword table and dashboard failures.
    listenTo(
        this, m_keywords.data(),
        [](const KeywordsState& before, const KeywordsState& now) {
          return before.error != now.error || before.dashboardError != now.dashboardError;
        },
        [this](const KeywordsState& state) {
          if (state.error) detach(presentErrorToast(*state.error, QStringLiteral("keywords")));
          else if (state.dashboardError) detach(presentErrorToast(*state.dashboardError, QStringLiteral("keywords")));
        });
    // 8. What a keyword operation or data update has to say, once per outcome.
    listenTo(
        this, m_keywords.data(),
        [](const KeywordsState& before, const KeywordsState& now) {
          return keywordsOutcomeMessage(before, now).has_value();
        },
        [this](const KeywordsState& state) {
          showInformativeToast(QStringLiteral("keywords-operation"), *state.operationMessage);
        });
  }
  // 9. Market insights failures: the competitors calculation's first.
  if (m_insights) {
    listenTo(
        this, m_insights.data(),
        [](const MarketInsightsState& before, const MarketInsightsState& now) {
          return before.error != now.error || before.competitorsError != now.competitorsError;
        },
        [this](const MarketInsightsState& state) {
          if (state.competitorsError) detach(presentErrorToast(*state.competitorsError, QStringLiteral("market-insights")));
          else if (state.error) detach(presentErrorToast(*state.error, QStringLiteral("market-insights")));
        });
  }
  // 10. Market-context failures.
  listenTo(
      this, m_appContext.data(),
      [](const AppContextState& before, const AppContextState& now) {
        return before.error != now.error || before.contextOperationError != now.contextOperationError;
      },
      [this](const AppContextState& state) {
        // An app removed elsewhere: the portfolio read again drops it and moves the selection,
        // where a report and a retry would only meet the same "not found" again.
        if (state.itemGone) {
          if (m_portfolio) detach(m_portfolio->reload());
        } else if (state.error) {
          detach(presentErrorToast(*state.error, QStringLiteral("app-context")));
        } else if (state.contextOperationError)
          detach(presentErrorToast(*state.contextOperationError, QStringLiteral("app-context")));
      });
  // 11. Overview failures.
  if (m_overview) {
    listenTo(
        this, m_overview.data(),
        [](const AppOverviewState& before, const AppOverviewState& now) { return before.error != now.error; },
        [this](const AppOverviewState& state) {
          if (state.error) detach(presentErrorToast(*state.error, QStringLiteral("overview")));
        });
  }
  // 12. Settings failures.
  listenTo(
      this, m_settings.data(), [](const SettingsState& before, const SettingsState& now) { return before.error != now.error; },
      [this](const SettingsState& state) {
        if (state.error) detach(presentErrorToast(*state.error, QStringLiteral("settings")));
      });
}

void HomePage::showToast(QvToastRequest request) {
  if (m_overlayHost) m_overlayHost->showToast(std::move(request));
}

void HomePage::onGlobalState(const GlobalState& state) {
  switch (state.status) {
    case GlobalStatus::unauthenticated:
    case GlobalStatus::reauthenticationRequired:
      // The root view leaves this to its pages: the whole stack goes, "/auth" alone stays.
      if (auto* navigator = lookup<RouteNavigator>(this)) navigator->pushNamedAndRemoveAll(AppRoutes::auth());
      return;
    case GlobalStatus::revokingTrustedDevice:
      showToast({.id = QStringLiteral("trusted-device"),
                 .message = QStringLiteral("Actualizando la confianza del dispositivo…"),
                 .tone = QvToastTone::info,
                 .persistent = true,
                 .progress = 0.5});
      return;
    case GlobalStatus::trustedDeviceRevoked:
      showToast({.id = QStringLiteral("trusted-device"),
                 .message = state.message.value_or(QStringLiteral("Este dispositivo ya no es de confianza.")),
                 .tone = QvToastTone::success,
                 .persistent = false});
      return;
    case GlobalStatus::trustedDeviceRevocationFailure: {
      // Each failure without an error of its own is an occurrence of its own.
      const AppError error = state.error.value_or(AppError(
          AppErrorCode::unknown, QStringLiteral("No hemos podido completar la operación. Inténtalo de nuevo."), false));
      detach(presentErrorToast(error, QStringLiteral("trusted-device")));
      return;
    }
    default:
      return;
  }
}

void HomePage::onPortfolioState(const PortfolioState& state) {
  if (state.error) {
    // The notice waits: nothing is cleared while a failure is shown.
    detach(presentErrorToast(*state.error, QStringLiteral("portfolio")));
    return;
  }
  if (state.loadStatus == PortfolioLoadStatus::loaded && !state.stale) {
    if (m_overlayHost) m_overlayHost->dismissToast(QStringLiteral("error-network-portfolio"));
  }
  if (!state.notice) return;
  const std::optional<QString> text = portfolio_notice::toastText(*state.notice);
  if (!text) return;
  const QvToastTone tone = portfolio_notice::isUnconfirmed(*state.notice) ? QvToastTone::warning : QvToastTone::success;
  showToast({.id = *state.notice, .message = *text, .tone = tone, .persistent = false});
  if (m_portfolio) m_portfolio->clearFeedback();
}

void HomePage::onPortfolioSelection(const PortfolioState& state) {
  if (state.loadStatus != PortfolioLoadStatus::loaded || !m_shellCubit || !m_portfolio) return;
  const DesktopRouteBo route = m_shellCubit->state().route;
  if (route.section == DesktopSectionBo::settings || route.section == DesktopSectionBo::home) return;

  if (route.appUuid && route.appUuid != state.selectedItemUuid) {
    for (const auto& item : state.overview.items) {
      if (item.uuid != *route.appUuid) continue;
      // The new selection runs this listener again.
      m_portfolio->selectItem(item.uuid);
      return;
    }
  }
  const std::optional<PortfolioItemBo> selected = state.selectedItem();
  if (!selected) return;
  if (!route.appUuid) {
    m_shellCubit->navigateTo({.section = DesktopSectionBo::apps,
                              .appUuid = selected->uuid,
                              .tab = route.tab,
                              .settingsSection = SettingsSectionBo::general});
  }
  // Only a new selection loads here: this runs again on other changes of the portfolio, which must
  // not repeat a failed load. Choosing the app again does (selectPortfolioItem).
  if (m_appContext && m_appContext->state().ownerItemUuid != selected->uuid) {
    detach(m_appContext->loadFor(*selected));
  }
}

void HomePage::onAppContextChanged(const AppContextState& state) {
  if (!m_shellCubit || !m_portfolio) return;
  const std::optional<WorkspaceLoadRequest> request =
      workspaceLoadRequest(m_shellCubit->state().route, state, m_portfolio->state().selectedItem());
  if (request) {
    runLoadFanOut(*request);
  } else if (!state.active) {
    // No market is loaded for the app the header names: nothing may go on showing, or writing
    // to, the market shown before.
    forgetMarket();
  }
}

void HomePage::forgetMarket() {
  if (m_overview) m_overview->reset();
  if (m_keywords) m_keywords->reset();
  if (m_insights) m_insights->reset();
}

void HomePage::runLoadFanOut(const WorkspaceLoadRequest& request) {
  // Each holder starts its load and drops stale answers itself; none is awaited.
  if (request.overview && m_overview) detach(m_overview->loadFor(request.context, request.item));
  // The table's copy destinations are the contexts the context holder loaded for this item: a
  // selection asks the backend for its contexts once.
  std::optional<QList<MarketContextBo>> itemContexts;
  if (m_appContext && m_appContext->state().ownerItemUuid == request.item.uuid)
    itemContexts = m_appContext->state().contexts;
  if (m_keywords)
    detach(m_keywords->loadFor(request.context, request.fromUtc, request.item, request.toUtc, std::move(itemContexts)));
  if (m_insights) detach(m_insights->loadFor(request.context, request.fromUtc, request.item, request.toUtc));
  if (auto* metadata = lookup<MetadataWorkspaceCubit>(this)) detach(metadata->loadFor(request.context, request.item));
}

void HomePage::onShellState(const DesktopShellState& state) {
  if (state.externalLinkStatus == ExternalLinkStatus::loading) {
    showToast({.id = QStringLiteral("external-link"),
               .message = QStringLiteral("Abriendo el navegador…"),
               .tone = QvToastTone::info,
               .persistent = true,
               .progress = 0.0});
    return;
  }
  if (state.error && state.externalLinkStatus == ExternalLinkStatus::error && state.externalAction) {
    detach(presentErrorToast(*state.error, QStringLiteral("external-link")));
  } else if (!state.error) {
    if (state.externalLinkStatus == ExternalLinkStatus::loaded && m_overlayHost)
      m_overlayHost->dismissToast(QStringLiteral("external-link"));
    if (state.pendingAction && m_shellCubit) m_shellCubit->clearPendingAction();
  } else {
    detach(presentErrorToast(*state.error, QStringLiteral("shell")));
  }
}

void HomePage::onExperienceState(const ExperienceState& state) {
  if (!state.notice) return;
  // A notice of a switch belongs to the workspace the switch brings: this page is on its way
  // out, and its toasts with it. The new page shows it once it stands.
  if (workspaceMode() && *workspaceMode() != state.mode) return;
  showToast({.id = QStringLiteral("experience-mode"), .message = *state.notice, .tone = QvToastTone::info});
  if (m_experience) m_experience->clearNotice();
}

Task<void> HomePage::runGuarded(PremiumFeature feature, QString source, std::function<void()> action) {
  return runGuardedAction(this, m_experience, feature, std::move(source), std::move(action));
}

Task<void> HomePage::initializeWorkspace() {
  QPointer<HomePage> self(this);
  QPointer<PortfolioCubit> portfolio = m_portfolio;
  if (!portfolio) co_return;
  // A notice made before this page stood (the switch that built it) is heard only now.
  if (m_experience) onExperienceState(m_experience->state());
  showSafetyBackupKeptAtClose();
  // The remembered selection and contexts come back inside the holders; the listeners then move
  // the route and load the contexts.
  auto loading = portfolio->load();
  co_await std::move(loading);
  if (!self || !m_experience) co_return;
  if (const std::optional<PendingPremiumAction> pending = m_experience->consumePendingAction())
    replayPendingAction(pending->feature);
}

void HomePage::replayPendingAction(PremiumFeature feature) {
  switch (feature) {
    case PremiumFeature::addApp:
      openAppSearch();
      return;
    case PremiumFeature::createTemporaryApp:
      openTemporaryAppDialog();
      return;
    case PremiumFeature::addFolder:
      openNewFolderEditor();
      return;
    case PremiumFeature::addKeyword:
    case PremiumFeature::copyKeywords:
    case PremiumFeature::backup:
      m_marketReplay = feature;
      continueMarketReplay();
      return;
    case PremiumFeature::refreshData:
      if (m_portfolio) detach(m_portfolio->refresh());
      return;
    default:
      // The user repeats any other write.
      return;
  }
}

void HomePage::continueMarketReplay() {
  if (!m_marketReplay || !m_portfolio || !m_appContext || m_appContext->isClosed()) return;
  const std::optional<PortfolioItemBo> item = m_portfolio->state().selectedItem();
  const AppContextState& contexts = m_appContext->state();
  if (item && contexts.ownerItemUuid != item->uuid) {
    // The selection listener loads no market on the home section: the write needs one. The
    // context listener comes back here once it has loaded.
    detach(m_appContext->loadFor(*item));
    return;
  }
  if (item && contexts.status == AppContextStatus::loading) return;
  // Loaded, or failed: the opener runs now and says itself why it cannot open without a market.
  const PremiumFeature feature = *std::exchange(m_marketReplay, std::nullopt);
  if (feature == PremiumFeature::backup) {
    openDataPortabilityDialog();
  } else {
    openKeywordBatchDialog();
  }
}

std::optional<ExperienceMode> HomePage::workspaceMode() const {
  for (const QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
    if (const auto* workspace = qobject_cast<const ModeWorkspace*>(widget)) return workspace->mode();
  return std::nullopt;
}

void HomePage::openAppSearch() {
  if (m_appSearchOpen || !m_portfolio || m_portfolio->isClosed()) return;
  m_portfolio->openSearch();
  m_appSearchOpen = true;
  // Built a turn later, as a page is: an opener that fills the search first (a pick from the top
  // bar's history) gets the dialog started from that search.
  QMetaObject::invokeMethod(this, &HomePage::presentAppSearch, Qt::QueuedConnection);
}

void HomePage::presentAppSearch() {
  if (!m_appSearchOpen) return;
  // Closed again before it was shown (the close action): nothing to show.
  if (!m_portfolio || m_portfolio->isClosed() || !m_portfolio->state().searchOpen || !m_appContext || !m_experience) {
    appSearchClosed();
    return;
  }
  const QPointer<HomePage> self(this);
  try {
    m_appSearchSheet = showAppSearchSheet(
        this, {.clock = m_params.clock,
               .scheduler = m_params.scheduler,
               .portfolio = m_portfolio,
               .appContext = m_appContext,
               .experience = m_experience,
               .onClosed =
                   [self] {
                     if (self) self->appSearchClosed();
                   },
               .onDemoAdd =
                   [self] {
                     if (!self) return;
                     detach(self->runGuarded(PremiumFeature::addApp, QStringLiteral("demo_search_add"), [self] {
                       if (self) self->openAppSearch();
                     }));
                   }});
  } catch (...) {
    appSearchClosed();
    throw;
  }
  raiseToasts();
}

void HomePage::raiseToasts() {
  // The toasts stay above the sheets, which stand in the same overlay layer.
  if (!m_overlayHost) return;
  for (const QString& id : m_overlayHost->toastIds())
    if (QWidget* toast = m_overlayHost->toast(id)) toast->raise();
}

void HomePage::appSearchClosed() {
  m_appSearchOpen = false;
  m_appSearchSheet = nullptr;
  if (m_portfolio && !m_portfolio->isClosed()) m_portfolio->closeSearch();
}

void HomePage::openTemporaryAppDialog() { showTemporaryAppDialog(); }

void HomePage::openNewFolderEditor() { showCreateFolderDialog(); }

void HomePage::openKeywordBatchDialog() { detach(showKeywordBatchDialog()); }

QvModalPresenter* HomePage::keywordBatchSheet() const { return m_keywordBatchSheet; }

namespace {

QString keywordsAddedText(const BatchKeywordResultBo& result) {
  return QString::number(result.added) + QStringLiteral(" añadidas · ") + QString::number(result.duplicate) +
         QStringLiteral(" duplicadas · ") + QString::number(result.rejected) + QStringLiteral(" rechazadas");
}

}  // namespace

Task<void> HomePage::showKeywordBatchDialog() {
  if (m_keywordBatchOpen) co_return;
  // Only the market of the app the screen names: contexts kept from the app selected before are
  // not it.
  const std::optional<PortfolioItemBo> selected = m_portfolio ? m_portfolio->state().selectedItem() : std::nullopt;
  std::optional<MarketContextBo> context = m_appContext ? m_appContext->state().active : std::nullopt;
  if (context && selected && !hasMarketFor(m_appContext->state(), selected->uuid)) context.reset();
  if (!context) {
    // Still loading: the user waits; loaded without a market (or failed): one must be chosen.
    const bool loading = m_appContext && m_appContext->state().status == AppContextStatus::loading;
    showInformativeToast(QStringLiteral("keywords-require-context"),
                         loading ? QStringLiteral("Espera a que termine de cargar el mercado activo.")
                                 : QStringLiteral("Selecciona una app y un mercado para añadir keywords."));
    co_return;
  }
  if (!m_params.keywordPicker || !m_global || !m_shellCubit || !m_portfolio) co_return;
  const std::shared_ptr<KeywordPickerCubit> picker = m_params.keywordPicker(context->uuid, m_global->state().ownerKey());
  // The table behind the sheet is the one of the market the keywords go to.
  m_shellCubit->navigateTo({.section = DesktopSectionBo::apps,
                            .appUuid = m_portfolio->state().selectedItemUuid,
                            .tab = DesktopTabBo::keywords,
                            .settingsSection = SettingsSectionBo::general});
  m_keywordBatchOpen = true;

  const QPointer<HomePage> self(this);
  const QPointer<DesktopShellCubit> shell = m_shellCubit;
  std::exception_ptr failure;
  try {
    auto sheet = std::make_shared<QPointer<QvModalPresenter>>();
    const auto close = [sheet] {
      if (*sheet) (*sheet)->closeModal();
    };
    const QString storefront = context->storefront;
    *sheet = presentKeywordPickerSheet(
        this, picker.get(),
        {.title = context->storefront.toUpper() + QStringLiteral(" · ") + context->platform,
         .onClose = close,
         .onSaved = close,
         .onOpenApp =
             [shell, storefront](const QString& storeAppId) {
               if (shell) detach(shell->openAppStore(storeAppId, storefront));
             }});
    m_keywordBatchSheet = *sheet;
    raiseToasts();
    auto closed = (*sheet)->waitClosed();
    co_await std::move(closed);

    const std::optional<BatchKeywordResultBo> result = picker->state().result;
    if (self && !m_leaving && result) {
      const QPointer<KeywordsCubit> keywords = m_keywords;
      const bool sameMarket =
          m_appContext && m_appContext->state().active && m_appContext->state().active->uuid == context->uuid;
      if (keywords && sameMarket) {
        auto refreshing = keywords->refreshAfterAdding();
        co_await std::move(refreshing);
      }
      if (self && !m_leaving) {
        showToast({.id = QStringLiteral("keywords-added"),
                   .message = keywordsAddedText(*result),
                   .tone = result->rejected == 0 ? QvToastTone::success : QvToastTone::warning,
                   .persistent = false});
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  picker->close();
  if (self) {
    m_keywordBatchOpen = false;
    m_keywordBatchSheet = nullptr;
  }
  if (failure) std::rethrow_exception(failure);
}

void HomePage::openDataPortabilityDialog() {
  if (!m_overlayHost || !m_portfolio || !m_appContext) return;
  const std::optional<PortfolioItemBo> item = m_portfolio->state().selectedItem();
  // The market must be the selected app's own, loaded: contexts still loading (or those of the app
  // selected before) have none to offer.
  const AppContextState& contexts = m_appContext->state();
  const bool contextReady = item && contexts.active && contexts.ownerItemUuid == item->uuid &&
                            contexts.status != AppContextStatus::loading;
  if (!contextReady) {
    showInformativeToast(QStringLiteral("data-context"),
                         QStringLiteral("Selecciona una app y un mercado para gestionar sus datos."));
    return;
  }
  const QPointer<DataPortabilityCubit> data = lookup<DataPortabilityCubit>(this);
  if (!data) return;
  const QPointer<KeywordsCubit> keywords = m_keywords;
  DataPortabilityDialog::Params params{
      .app = *item,
      .contextUuid = contexts.active->uuid,
      // Rows selected in the table of this very market only.
      .selectedKeywordIds = keywords && keywords->state().contextUuid == contexts.active->uuid
                                ? keywords->state().selectedIds
                                : QStringList(),
      .onChanged = dataChangeReload(this),
      .onClose = {}};
  detach(m_overlayHost->showModal<bool>(
      QStringLiteral("data-portability"),
      [params, data](GlobalOverlayHost::ModalClose<bool> close) -> QWidget* {
        DataPortabilityDialog::Params shown = params;
        shown.onClose = [close] { close(true); };
        return new DataPortabilityDialog(std::move(shown), data);
      },
      DataPortabilityDialog::kModalWidth));
}

void HomePage::showSafetyBackupKeptAtClose() {
  const QPointer<DataPortabilityCubit> data = lookup<DataPortabilityCubit>(this);
  if (!data) return;
  const std::optional<SavedPortableFileBo> kept = data->takeSafetyBackupKeptAtClose();
  if (!kept) return;
  const QString path = QDir::toNativeSeparators(QDir(kept->folderUri.toLocalFile()).filePath(kept->fileName));
  // Persistent: the only word of where the data as it was before the restore is.
  showToast({.id = QStringLiteral("safety-backup-kept-at-close"),
             .message = QStringLiteral("La restauración terminó mientras Quorvanta se cerraba. Su backup de seguridad "
                                       "está en %1.")
                            .arg(path),
             .tone = QvToastTone::info,
             .persistent = true,
             .action = QvAction{.id = QStringLiteral("open-folder"), .label = QStringLiteral("Abrir carpeta")},
             .onAction = [data] {
               if (data) detach(data->openFolder());
             }});
}

bool HomePage::isOnCurrentRoute() const {
  // The navigator shows only its top page; the pages under it, and a mode's page on its way out,
  // are hidden.
  if (!isVisible()) return false;
  if (auto* stack = qobject_cast<StackNavigator*>(lookup<RouteNavigator>(this))) {
    QWidget* current = stack->currentPage();
    return current && current->isAncestorOf(this);
  }
  return true;
}

bool HomePage::isGlobalSearchKey(const QKeyEvent& event) const {
  if (event.key() != Qt::Key_F || event.isAutoRepeat()) return false;
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  // Command arrives as Ctrl; the Control key of such keyboards arrives as Meta.
  return modifiers.testFlag(Qt::ShiftModifier) && !modifiers.testFlag(Qt::AltModifier) &&
         (modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::MetaModifier));
}

bool HomePage::handleGlobalSearchShortcut(const QKeyEvent& event) {
  if (event.type() != QEvent::KeyPress || !isGlobalSearchKey(event)) return false;
  if (!isOnCurrentRoute() || m_appSearchOpen) return false;
  openAppSearch();
  return true;
}

bool HomePage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // Claims the key before the window's shortcuts do, so that the press comes here.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (isGlobalSearchKey(*key) && isOnCurrentRoute() && !m_appSearchOpen) {
      event->accept();
      return true;
    }
  } else if (event->type() == QEvent::KeyPress) {
    if (handleGlobalSearchShortcut(*static_cast<QKeyEvent*>(event))) return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv
