// Providers, routes, theme and the workspace of the root view.
#include "bootstrap/quorvanta.h"

#include "bootstrap/sign_in_listener.h"
#include "config/app_config.h"
#include "l10n/app_localizations.h"
#include "l10n/toolkit_translations.h"
#include "services/academy/academy_audio_service.h"
#include "services/academy/academy_progress_queue_service.h"
#include "services/academy/academy_service.h"
#include "services/analytics/product_analytics_service.h"
#include "services/auth/authentication_service.h"
#include "services/catalog/product_catalog_service.h"
#include "services/connectivity/connectivity_service.h"
#include "services/data/data_portability_service.h"
#include "services/demo/demo_market_insights_service.h"
#include "services/demo/demo_portfolio_research_service.h"
#include "services/demo/demo_portfolio_service.h"
#include "services/demo/demo_product_analytics_service.h"
#include "services/demo/demo_product_catalog_service.h"
#include "services/demo/demo_workspace_metadata_service.h"
#include "services/experience/experience_preferences_service.h"
#include "services/files/file_service.h"
#include "services/external/external_link_service.h"
#include "services/images/artwork_loader.h"
#include "services/insights/market_insights_service.h"
#include "services/metadata/workspace_metadata_service.h"
#include "services/mcp/local_mcp_server_service.h"
#include "services/observability/console_log_service.h"
#include "services/observability/observability_service.h"
#include "services/onboarding/onboarding_preferences_service.h"
#include "services/portfolio/app_search_history_service.h"
#include "services/portfolio/portfolio_service.h"
#include "services/reporting/reporting_service.h"
#include "services/research/portfolio_research_service.h"
#include "services/settings/desktop_preferences_service.h"
#include "services/settings/settings_service.h"
#include "services/storage/draft_store.h"
#include "services/storage/local_cache_service.h"
#include "services/update/update_gate_service.h"
#include "services/update/update_service.h"
#include "state/academy/academy_cubit.h"
#include "state/auth/account_access_cubit.h"
#include "state/auth/global_cubit.h"
#include "state/data/data_portability_cubit.h"
#include "state/experience/experience_cubit.h"
#include "state/insights/market_insights_cubit.h"
#include "state/keywords/discovered_keywords_cubit.h"
#include "state/keywords/keyword_discovery_cubit.h"
#include "state/keywords/keyword_picker_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "state/mcp/mcp_cubit.h"
#include "state/metadata/metadata_workspace_cubit.h"
#include "state/onboarding/onboarding_cubit.h"
#include "state/portfolio/portfolio_cubit.h"
#include "state/reporting/reporting_cubit.h"
#include "state/research/app_context_cubit.h"
#include "state/research/app_overview_cubit.h"
#include "state/settings/settings_cubit.h"
#include "state/shell/desktop_shell_cubit.h"
#include "state/update/update_cubit.h"
#include "views/auth/auth_page.h"
#include "views/components/qv_accessibility_settings.h"
#include "views/components/qv_theme.h"
#include "views/home/home_page.h"
#include "views/keywords/discovered_keywords_sheet.h"
#include "views/navigation/app_routes.h"
#include "views/navigation/session_route_observer.h"
#include "views/navigation/view_scope.h"
#include "views/onboarding/onboarding_gate.h"
#include "views/update/update_gate_overlay.h"
#include "views/workspace/empty_workspace_page.h"
#include "views/workspace/experience_workspace.h"
#include "views/workspace/mcp_mutation_refresh.h"
#include "views/workspace/mode_workspace.h"

#include <QApplication>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv {

Quorvanta::Quorvanta(std::shared_ptr<GlobalCubit> globalCubit, ServiceLocator& locator, QWidget* parent)
    : QWidget(parent), m_globalCubit(std::move(globalCubit)), m_locator(locator) {
  setObjectName(QStringLiteral("rootView"));
  applyTheme();
  connect(&QvAccessibilitySettings::instance(), &QvAccessibilitySettings::changed, this, &Quorvanta::applyTheme);

  provideGlobalHolders();
  // The window speaks the language of the settings (always Spanish), read again on every
  // settings state; this first read creates the settings holder.
  SettingsCubit* settings = lookup<SettingsCubit>(this);
  const auto applyLocale = [this, settings] {
    const AppLocale locale(AppLocale::fromName(settings->state().preferences.locale).languageCode());
    AppLocalizations::setScope(this, locale);
    // The toolkit's own texts (the text fields' menus, dialogs, standard buttons) speak it too.
    installToolkitTranslations(locale);
  };
  applyLocale();
  connect(settings, &CubitBase::changed, this, applyLocale);

  m_navigator = new StackNavigator([this](const QString& name) { return generateRoute(name); }, this);
  m_navigator->addObserver(std::make_shared<SessionRouteObserver>(m_globalCubit.get()));
  provideBorrowed<RouteNavigator>(this, m_navigator);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_navigator->view());

  m_signInListener = new SignInListener(
      m_globalCubit.get(), [this](const GlobalState& signedIn) { detach(activateSignedInOwner(ownerUserId(signedIn))); },
      this);
  // Signed in already (no transition to hear): the cache is still someone's alone.
  if (isAuthenticated()) forgetOtherOwnersCache(ownerUserId(m_globalCubit->state()));

  // The session is restored after start-up is ready, so this is normally "/auth", whose page shows
  // the restore and moves on by itself.
  m_navigator->pushNamed(isAuthenticated() ? AppRoutes::workspace() : AppRoutes::auth());
}

Quorvanta::~Quorvanta() = default;

QString Quorvanta::ownerUserId(const GlobalState& state) { return state.ownerKey(); }

QString Quorvanta::ownerScope(const QString& ownerKey, ExperienceMode mode) {
  return mode == ExperienceMode::demo ? ownerKey + QStringLiteral("#demo") : ownerKey;
}

void Quorvanta::provideGlobalHolders() {
  ServiceLocator* services = &m_locator;
  provideBorrowed<GlobalCubit>(this, m_globalCubit.get());
  if (services->isRegistered<AuthenticationService>()) {
    provideLazy<AccountAccessCubit>(
        this, [services] { return new AccountAccessCubit(services->get<AuthenticationService>()); });
  }
  if (services->isRegistered<ReportingService>()) {
    provideLazy<ReportingCubit>(this, [services] {
      std::shared_ptr<AuthenticationService> authentication;
      if (services->isRegistered<AuthenticationService>()) authentication = services->get<AuthenticationService>();
      return new ReportingCubit(services->get<ReportingService>(), services->get<ConsoleLogService>(),
                                [authentication] {
                                  return authentication ? static_cast<int>(authentication->sessionGeneration()) : 0;
                                });
    });
  }
  // The guide's progress belongs to the installation: one holder for the life of the window.
  OnboardingCubit* onboarding = nullptr;
  if (services->isRegistered<OnboardingPreferencesService>()) {
    std::shared_ptr<ObservabilityService> observability;
    if (services->isRegistered<ObservabilityService>()) observability = services->get<ObservabilityService>();
    onboarding = new OnboardingCubit(services->get<OnboardingPreferencesService>(), std::move(observability));
  } else {
    onboarding = OnboardingCubit::disabled().release();
  }
  provideNow<OnboardingCubit>(this, onboarding);
  // Otherwise the gates start the decision once the session check ends.
  const GlobalState& session = m_globalCubit->state();
  if (session.status != GlobalStatus::initializing && session.status != GlobalStatus::sessionRestoreFailure)
    detach(onboarding->initialize(session.isAuthenticated()));
  // The first version check starts with the window, alongside the session restore. Before sign-in
  // the stored beta channel counts only with automatic checks on.
  if (services->isRegistered<UpdateService>() && services->isRegistered<SettingsService>()) {
    const UserPreferencesBo stored = services->get<SettingsService>()->local(ownerUserId(m_globalCubit->state()));
    auto* update = provideNow<UpdateCubit>(
        this, new UpdateCubit(services->get<UpdateService>(), services->get<UpdateGateService>(),
                              services->get<ObservabilityService>()));
    const bool beta = stored.updateChannel == UpdateChannel::beta && stored.automaticUpdateChecks;
    detach(update->initialize(beta ? UpdateChannelBo::beta : UpdateChannelBo::production,
                              stored.automaticUpdateChecks));
  }
  GlobalCubit* global = m_globalCubit.get();
  provideLazy<SettingsCubit>(this, [services, global]() -> SettingsCubit* {
    if (!services->isRegistered<SettingsService>()) return SettingsCubit::defaults().release();
    std::shared_ptr<ProductCatalogService> catalog;
    if (services->isRegistered<ProductCatalogService>()) catalog = services->get<ProductCatalogService>();
    auto* settings = new SettingsCubit(services->get<SettingsService>(), catalog, ownerUserId(global->state()));
    if (global->state().isAuthenticated()) detach(settings->load());
    return settings;
  });
}

void Quorvanta::applyTheme() {
  const bool highContrast = QvAccessibilitySettings::instance().highContrast();
  if (m_highContrastApplied == highContrast) return;  // restyling every widget is not free
  m_highContrastApplied = highContrast;
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return;
  (highContrast ? QvTheme::highContrastMaterialTheme() : QvTheme::materialTheme()).applyTo(*app);
}

void Quorvanta::forgetOtherOwnersCache(const QString& ownerKey) {
  // What an earlier user left cached (an expiry, then a restart, forgets who that was) is dropped
  // before anything of this one's is cached; a failure reaches the error reporter.
  if (m_locator.isRegistered<LocalCacheService>()) detach(m_locator.get<LocalCacheService>()->removeOtherOwners(ownerKey));
}

Task<void> Quorvanta::activateSignedInOwner(QString ownerKey) {
  forgetOtherOwnersCache(ownerKey);
  // Everything of this view is read before the first suspension: the view may be gone after it.
  QPointer<SettingsCubit> settings = lookup<SettingsCubit>(this);
  QPointer<UpdateCubit> update = lookup<UpdateCubit>(this);
  const std::shared_ptr<GlobalCubit> global = m_globalCubit;
  if (!settings) co_return;
  co_await settings->activate(ownerKey);
  // A sign-out or a closed view during activation must not choose the channel. Signed in, the
  // user's beta channel counts whatever the automatic-check setting.
  if (!update || update->isClosed() || !settings || settings->isClosed() || !global->state().isAuthenticated())
    co_return;
  const UserPreferencesBo preferences = settings->state().preferences;
  co_await update->initialize(
      preferences.updateChannel == UpdateChannel::beta ? UpdateChannelBo::beta : UpdateChannelBo::production,
      preferences.automaticUpdateChecks);
}

bool Quorvanta::isAuthenticated() const { return m_globalCubit->state().isAuthenticated(); }

NavigatorRoute Quorvanta::generateRoute(const QString& name) {
  if (name == AppRoutes::auth()) return authRoute();
  if (name == AppRoutes::workspace()) return workspaceRoute(name, false);
  if (AppRoutes::isWorkspaceLocation(name)) return isAuthenticated() ? workspaceRoute(name, true) : authRoute();
  // Any other name: the route that fits the session now, and the page that fits it when built.
  return {.name = isAuthenticated() ? AppRoutes::workspace() : AppRoutes::auth(), .buildPage = [this](QWidget* parent) {
            return wrapPage(
                [this](QWidget* contentParent) {
                  return isAuthenticated() ? workspace(nullptr, contentParent) : authPage(contentParent);
                },
                parent);
          }};
}

NavigatorRoute Quorvanta::authRoute() {
  return {.name = AppRoutes::auth(), .buildPage = [this](QWidget* parent) {
            return wrapPage([this](QWidget* contentParent) { return authPage(contentParent); }, parent);
          }};
}

NavigatorRoute Quorvanta::workspaceRoute(const QString& name, bool atLocation) {
  return {.name = name, .buildPage = [this, name, atLocation](QWidget* parent) {
            // Built each time the gate shows the workspace, with a shell holder of its own.
            return wrapPage(
                [this, name, atLocation](QWidget* contentParent) {
                  DesktopShellCubit* shell = nullptr;
                  if (atLocation) {
                    shell = createDesktopShellCubit();
                    shell->navigateTo(AppRoutes::workspaceRouteOrFallback(name));
                  }
                  return workspace(shell, contentParent);
                },
                parent);
          }};
}

QWidget* Quorvanta::authPage(QWidget* parent) {
  // In sign-in mode, full page. It moves on to the workspace by itself once signed in.
  auto* page = new AuthPage(parent);
  page->setObjectName(QStringLiteral("authPage"));
  return page;
}

QWidget* Quorvanta::wrapPage(PageBuilder content, QWidget* parent) {
  // The theme is the application's (a style sheet on a page would hide its palette from the
  // page's children), so pages need no wrapper of their own for it.
  QWidget* page = wrapInOnboardingGate(std::move(content), parent);
  // The update overlay, outermost, wherever the window has an update holder.
  if (lookup<UpdateCubit>(parent)) page = new UpdateGateOverlay(page ? page : new QWidget(parent), parent);
  return page ? page : new QWidget(parent);
}

QWidget* Quorvanta::wrapInOnboardingGate(PageBuilder content, QWidget* parent) {
  // The session check while restoring, then the guide or the content, built only when shown.
  return new OnboardingGate(std::move(content), parent);
}

DesktopShellCubit* Quorvanta::createDesktopShellCubit() const {
  return new DesktopShellCubit(m_locator.get<DesktopPreferencesService>(), m_locator.get<ExternalLinkService>(),
                               m_locator.get<ObservabilityService>(), ownerUserId(m_globalCubit->state()));
}

PortfolioCubit* Quorvanta::createPortfolioCubit(ExperienceMode mode, std::shared_ptr<PortfolioService> service,
                                               const QString& scope) const {
  std::shared_ptr<ConnectivityService> connectivity;
  if (mode == ExperienceMode::normal && m_locator.isRegistered<ConnectivityService>())
    connectivity = m_locator.get<ConnectivityService>();
  auto* portfolio = new PortfolioCubit(std::move(service), m_locator.get<DesktopPreferencesService>(),
                                       std::move(connectivity), scope, m_locator.get<AppSearchHistoryService>());
  if (m_locator.isRegistered<DraftStore>()) portfolio->setDraftStore(m_locator.get<DraftStore>());
  return portfolio;
}

QWidget* Quorvanta::workspace(DesktopShellCubit* given, QWidget* parent) {
  auto* area = new QWidget(parent);
  area->setObjectName(QStringLiteral("workspace"));
  if (given) {
    provideNow<DesktopShellCubit>(area, given);
  } else {
    provideLazy<DesktopShellCubit>(area, [this] { return createDesktopShellCubit(); });
  }
  ServiceLocator* services = &m_locator;
  GlobalCubit* global = m_globalCubit.get();
  provideLazy<ExperienceCubit>(area, [services, global] {
    return new ExperienceCubit(services->get<ExperiencePreferencesService>(), services->get<ObservabilityService>(),
                               ownerUserId(global->state()));
  });
  // Store artwork for the workspace's views, shared by both modes.
  provideLazy<ArtworkLoader>(area, [] { return new ArtworkLoader(); });
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ExperienceWorkspace(
      global, [this](ExperienceMode mode, QWidget* modeParent) { return modeWorkspace(mode, modeParent); }, area));
  return area;
}

namespace {

// A getter of the mode's implementation of a data service; empty when it is not registered.
template <typename Service, typename DemoService>
std::function<std::shared_ptr<Service>()> modeService(ServiceLocator* services, ExperienceMode mode) {
  if (mode == ExperienceMode::demo) {
    if (!services->isRegistered<DemoService>()) return {};
    return [services]() -> std::shared_ptr<Service> { return services->get<DemoService>(); };
  }
  if (!services->isRegistered<Service>()) return {};
  return [services] { return services->get<Service>(); };
}

}  // namespace

QWidget* Quorvanta::modeWorkspace(ExperienceMode mode, QWidget* parent) {
  const QString scope = ownerScope(ownerUserId(m_globalCubit->state()), mode);
  auto* root = new ModeWorkspace(mode, scope, parent);

  // The six data services of the mode: the demo ones over the fixture repository, else the
  // locator's. A getter is empty while its service is not registered.
  ServiceLocator* services = &m_locator;
  const auto portfolio = modeService<PortfolioService, DemoPortfolioService>(services, mode);
  const auto research = modeService<PortfolioResearchService, DemoPortfolioResearchService>(services, mode);
  const auto analytics = modeService<ProductAnalyticsService, DemoProductAnalyticsService>(services, mode);
  const auto catalog = modeService<ProductCatalogService, DemoProductCatalogService>(services, mode);
  const auto insights = modeService<MarketInsightsService, DemoMarketInsightsService>(services, mode);
  const auto metadata = modeService<WorkspaceMetadataService, DemoWorkspaceMetadataService>(services, mode);
  // The mode's holders, provided on `root` in this order, each given `scope` where it keeps
  // per-user data:
  // 1: McpCubit, at once, when DesktopPreferencesService, PortfolioService,
  //    PortfolioResearchService and MarketInsightsService are registered, over a new
  //    LocalMcpServerService of the mode's services that is granted nothing while the update gate
  //    blocks; available only in normal mode, so the demo one never starts (it gets no insights
  //    service); the holder hears the gate open to make a start it refused; then initialize()
  //    unawaited.
  McpCubit* mcp = nullptr;
  if (portfolio && research && m_locator.isRegistered<DesktopPreferencesService>() &&
      m_locator.isRegistered<MarketInsightsService>() && m_locator.isRegistered<LocalCacheService>()) {
    std::shared_ptr<UpdateGateService> gate;
    if (m_locator.isRegistered<UpdateGateService>()) gate = m_locator.get<UpdateGateService>();
    const auto preferences = m_locator.get<DesktopPreferencesService>();
    const bool available = mode == ExperienceMode::normal;
    auto server = std::make_shared<LocalMcpServerService>(
        m_locator.get<LocalCacheService>(), [gate] { return !gate || !gate->blocked(); },
        available ? m_locator.get<MarketInsightsService>() : nullptr, scope, portfolio(),
        preferences->readMcpRequestsPerMinute(scope), research());
    mcp = provideNow<McpCubit>(root, new McpCubit(std::move(server), preferences, available, scope, gate));
    detach(mcp->initialize());
  }
  // 2: AppContextCubit (research, catalog, DesktopPreferencesService, scope), at first use, when
  //    the mode's research and catalog services are registered.
  if (research && catalog) {
    provideLazy<AppContextCubit>(root, [services, research, catalog, scope] {
      return new AppContextCubit(research(), catalog(), services->get<DesktopPreferencesService>(), scope);
    });
  }
  // 3: KeywordDiscoveryCubit (insights, research, scope), at first use, when the mode's research
  //    and insights services are registered.
  if (research && insights) {
    provideLazy<KeywordDiscoveryCubit>(root, [insights, research, scope] {
      return new KeywordDiscoveryCubit(insights(), research(), scope);
    });
  }
  // 4: MarketInsightsCubit (insights, ExternalLinkService, scope), at first use, when the mode's
  //    insights service and the link service are registered.
  if (insights && services->isRegistered<ExternalLinkService>()) {
    provideLazy<MarketInsightsCubit>(root, [services, insights, scope] {
      return new MarketInsightsCubit(insights(), services->get<ExternalLinkService>(), scope);
    });
  }
  // 5: AppOverviewCubit (analytics, scope), at first use, when the mode's analytics service is
  //    registered.
  if (analytics) {
    provideLazy<AppOverviewCubit>(root, [analytics, scope] { return new AppOverviewCubit(analytics(), scope); });
  }
  // 6: MetadataWorkspaceCubit (metadata, DraftStore when registered, scope), at first use, when
  //    the mode's metadata service is registered.
  if (metadata) {
    provideLazy<MetadataWorkspaceCubit>(root, [services, metadata, scope] {
      std::shared_ptr<DraftStore> drafts;
      if (services->isRegistered<DraftStore>()) drafts = services->get<DraftStore>();
      return new MetadataWorkspaceCubit(metadata(), systemScheduler(), nullptr, std::move(drafts), scope);
    });
  }
  // 7: DataPortabilityCubit (DataPortabilityService, FileService; the same in both modes), at
  //    first use, when both are registered.
  if (services->isRegistered<DataPortabilityService>() && services->isRegistered<FileService>()) {
    provideLazy<DataPortabilityCubit>(root, [services] {
      return new DataPortabilityCubit(services->get<DataPortabilityService>(), services->get<FileService>());
    });
  }
  // 8: KeywordsCubit (research, analytics, DesktopPreferencesService, scope), at first use, when
  //    the mode's research and analytics services are registered; it keeps the notes and tag
  //    names the server has not confirmed in the draft store, when one is registered.
  if (research && analytics) {
    provideLazy<KeywordsCubit>(root, [services, research, analytics, scope] {
      auto* keywords = new KeywordsCubit(research(), analytics(), services->get<DesktopPreferencesService>(), scope);
      if (services->isRegistered<DraftStore>()) keywords->setDraftStore(services->get<DraftStore>());
      return keywords;
    });
  }
  // 9: PortfolioCubit (portfolio, DesktopPreferencesService, ConnectivityService in normal mode
  //    and none in demo mode, scope, AppSearchHistoryService), at first use, when the mode's
  //    portfolio service is registered; it keeps the names the server has not confirmed in the
  //    draft store, when one is registered.
  if (portfolio) {
    provideLazy<PortfolioCubit>(root, [this, portfolio, mode, scope] {
      return createPortfolioCubit(mode, portfolio(), scope);
    });
  }

  // The home page needs the mode's portfolio and market-context holders: a mode without them
  // (demo mode until its services exist) keeps the empty page.
  // The home page sits inside McpMutationRefresh when McpCubit was provided: each write through
  // the server refreshes PortfolioCubit, then KeywordsCubit, then MarketInsightsCubit, as long as
  // the session the workspace was built in lasts.
  const ViewScope* provided = ViewScope::existing(root);
  if (provided && provided->provides(typeid(PortfolioCubit)) && provided->provides(typeid(AppContextCubit))) {
    HomePage::Params home;
    if (m_locator.isRegistered<AppConfig>()) {
      const std::shared_ptr<AppConfig> config = m_locator.get<AppConfig>();
      home.documentationUrl = QUrl(config->documentationUrl);
      home.supportUrl = QUrl(config->supportUrl);
    }
    if (m_locator.isRegistered<KeywordPickerCubit>()) {
      home.keywordPicker = [services](QString contextUuid, QString owner) {
        return services->get<KeywordPickerCubit>(contextUuid, owner);
      };
    }
    // Each opening of the academy gets a holder and an audio player of its own.
    if (m_locator.isRegistered<AcademyService>() && m_locator.isRegistered<AuthenticationService>()) {
      home.academy = [services](QString owner, std::function<bool()> sessionValid) {
        return new AcademyCubit(services->get<AcademyService>(), std::make_shared<AcademyAudioService>(),
                                services->get<AcademyProgressQueueService>(), std::move(owner), std::move(sessionValid),
                                services->get<ExternalLinkService>());
      };
      home.sessionGeneration = [services] { return services->get<AuthenticationService>()->sessionGeneration(); };
    }
    // One discovered-keywords holder per opening of its sheet, over the REST services in every mode.
    if (m_locator.isRegistered<DiscoveredKeywordsCubit>()) {
      provideNow<DiscoveredKeywordsSource>(root, new DiscoveredKeywordsSource([services](QString contextUuid, QString owner) {
        return services->get<DiscoveredKeywordsCubit>(contextUuid, owner);
      }));
    }
    QWidget* page = new HomePage(home, root);
    if (mcp) {
      const QPointer<McpCubit> source(mcp);
      // The session this workspace was built in: a sign-out (or the next sign-in) moves it on.
      std::function<bool()> live;
      if (m_locator.isRegistered<AuthenticationService>()) {
        const std::shared_ptr<AuthenticationService> authentication = m_locator.get<AuthenticationService>();
        const Generation::Ticket session = authentication->sessionGeneration();
        live = [authentication, session] { return authentication->sessionGeneration() == session; };
      }
      page = new McpMutationRefresh(
          page,
          {.holder = mcp,
           .mutationSequence = [source]() -> std::int64_t { return source ? source->state().mutationSequence : 0; },
           .live = std::move(live)},
          {[](QWidget* at) {
             // A refresh already running may have read the portfolio before this write.
             if (auto* cubit = lookup<PortfolioCubit>(at)) detach(cubit->reload());
           },
           [](QWidget* at) {
             if (auto* cubit = lookup<KeywordsCubit>(at)) detach(cubit->refresh());
           },
           [](QWidget* at) {
             if (auto* cubit = lookup<MarketInsightsCubit>(at)) detach(cubit->refresh());
           }},
          root);
    }
    root->setPage(page);
  } else {
    root->setPage(new EmptyWorkspacePage());
  }
  return root;
}

}  // namespace qv
