// Registrations in the client's fixed order. A slot whose service is not part of the client yet
// is kept as a comment at its place, so each lands where the order needs it.
#include "bootstrap/configure_dependencies.h"

#include "bootstrap/global_error_reporter.h"
#include "entities/storage/storage_errors.h"
#include "services/academy/academy_progress_queue_service.h"
#include "services/academy/django_academy_service.h"
#include "services/analytics/django_product_analytics_service.h"
#include "services/auth/auth_api_service.h"
#include "services/auth/default_session_recovery_service.h"
#include "services/auth/django_authentication_service.h"
#include "services/auth/mac_os_keychain_credential_store.h"
#include "services/auth/preferences_session_storage_service.h"
#include "services/auth/session_expiration_notifier.h"
#include "services/auth/twitch_auth_service.h"
#include "services/catalog/django_product_catalog_service.h"
#include "services/connectivity/desktop_connectivity_service.h"
#include "services/data/desktop_data_portability_service.h"
#include "services/demo/demo_fixture_repository.h"
#include "services/demo/demo_market_insights_service.h"
#include "services/demo/demo_portfolio_research_service.h"
#include "services/demo/demo_portfolio_service.h"
#include "services/demo/demo_product_analytics_service.h"
#include "services/demo/demo_product_catalog_service.h"
#include "services/demo/demo_workspace_metadata_service.h"
#include "services/experience/shared_preferences_experience_preferences_service.h"
#include "services/external/platform_external_link_service.h"
#include "services/files/platform_file_service.h"
#include "services/http/http_client_factory.h"
#include "services/http/interceptors/conditional_http_cache_service.h"
#include "services/http/interceptors/http_interceptor_chains.h"
#include "services/http/interceptors/jwt_interceptor.h"
#include "services/observability/console_parse_error_logger.h"
#include "services/observability/http_console_logging.h"
#include "services/observability/logger_console_log_service.h"
#include "services/observability/qt_developer_log_sink.h"
#include "services/observability/safe_observability_service.h"
#include "services/onboarding/shared_preferences_onboarding_preferences_service.h"
#include "services/insights/django_market_insights_service.h"
#include "services/metadata/django_workspace_metadata_service.h"
#include "services/portfolio/django_portfolio_service.h"
#include "services/portfolio/preferences_app_search_history_service.h"
#include "services/reporting/access_token_user_id.h"
#include "services/reporting/diagnostic_queue_service.h"
#include "services/reporting/django_reporting_service.h"
#include "services/reporting/reporting_api_service.h"
#include "services/research/django_discovered_keyword_service.h"
#include "services/research/django_keyword_search_service.h"
#include "services/research/django_portfolio_research_service.h"
#include "services/research/portfolio_research_api_service.h"
#include "services/settings/quorvanta_settings_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "services/storage/draft_store.h"
#include "services/storage/json_file_preference_store.h"
#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/object_box_local_database_service.h"
#include "services/update/desktop_update_gate_service.h"
#include "services/update/package_client_build_service.h"
#include "services/update/secure_desktop_update_service.h"
#include "state/auth/global_cubit.h"
#include "state/keywords/discovered_keywords_cubit.h"
#include "state/keywords/keyword_picker_cubit.h"
#include "state/shell/desktop_shell_cubit.h"

#include <QUrl>

#include <memory>
#include <stdexcept>

namespace qv {
namespace {

// Held by the locator only, so the error reports' session readers can tell its entries are gone.
struct ReportingRegistrations {};

// The interceptors' services, looked up now; the observability service is built by its first
// lookup here, with the authentication client.
HttpInterceptorServices interceptorServices(ServiceLocator& locator) {
  return {.observability = locator.get<ObservabilityService>(),
          .clientBuild = locator.get<ClientBuildService>(),
          .updateGate = locator.get<UpdateGateService>()};
}

Task<void> disposeUpdateGate(std::shared_ptr<UpdateGateService> gate) {
  gate->dispose();
  co_return;
}

Task<void> closeLocalDatabase(std::shared_ptr<LocalDatabaseService> database) { co_await database->close(); }

Task<void> disposeConnectivity(std::shared_ptr<ConnectivityService> connectivity) {
  co_await connectivity->dispose();
}

Task<void> disposeSessionExpiration(std::shared_ptr<SessionExpirationService> expiration) {
  co_await expiration->dispose();
}

Task<void> closeGlobalCubit(std::shared_ptr<GlobalCubit> cubit) {
  cubit->close();
  co_return;
}

Task<void> disposeDiagnosticQueue(std::shared_ptr<DiagnosticQueueService> queue) {
  queue->dispose();
  co_return;
}

}  // namespace

Task<void> configureDependencies(ServiceLocator& locator, AppConfig config) {
  co_await locator.reset();
  ServiceLocator* services = &locator;
  // The local database's file work (folder, check, schema) starts at once on a worker, beside the
  // preference file's; the database is registered and its opening awaited at its place below.
  auto database = std::make_shared<ObjectBoxLocalDatabaseService>();
  Task<void> databaseOpening = database->open();

  // Configuration and the console log.
  locator.registerSingleton<AppConfig>(std::make_shared<AppConfig>(config));
  auto console = std::make_shared<LoggerConsoleLogService>();
  locator.registerSingleton<ConsoleLogService>(console);
  auto parseErrors = std::make_shared<const ConsoleParseErrorLogger>(console);
  // Slot: LocaleFormatService, a stateless formatter nothing looks up.

  // The preference store, awaited, and the preference services over it.
  std::shared_ptr<PreferenceStore> preferences = co_await openPlatformPreferenceStore();
  locator.registerSingleton<PreferenceStore>(preferences);
  locator.registerLazySingleton<AppSearchHistoryService>(
      [preferences] { return std::make_shared<PreferencesAppSearchHistoryService>(preferences); });
  locator.registerLazySingleton<DesktopPreferencesService>(
      [preferences] { return std::make_shared<SharedPreferencesDesktopPreferencesService>(preferences); });
  locator.registerLazySingleton<ExperiencePreferencesService>(
      [preferences] { return std::make_shared<SharedPreferencesExperiencePreferencesService>(preferences); });

  // The demo fixture repository, then the demo services over it (portfolio, research, product
  // analytics, market insights, product catalog, workspace metadata).
  locator.registerLazySingleton<DemoFixtureRepository>([] { return std::make_shared<DemoFixtureRepository>(); });
  locator.registerLazySingleton<DemoPortfolioService>(
      [services] { return std::make_shared<DemoPortfolioService>(services->get<DemoFixtureRepository>()); });
  locator.registerLazySingleton<DemoPortfolioResearchService>(
      [services] { return std::make_shared<DemoPortfolioResearchService>(services->get<DemoFixtureRepository>()); });
  locator.registerLazySingleton<DemoProductAnalyticsService>(
      [services] { return std::make_shared<DemoProductAnalyticsService>(services->get<DemoFixtureRepository>()); });
  locator.registerLazySingleton<DemoMarketInsightsService>(
      [services] { return std::make_shared<DemoMarketInsightsService>(services->get<DemoFixtureRepository>()); });
  locator.registerLazySingleton<DemoProductCatalogService>(
      [services] { return std::make_shared<DemoProductCatalogService>(services->get<DemoFixtureRepository>()); });
  locator.registerLazySingleton<DemoWorkspaceMetadataService>(
      [services] { return std::make_shared<DemoWorkspaceMetadataService>(services->get<DemoFixtureRepository>()); });

  locator.registerLazySingleton<ExternalLinkService>(
      [services] { return std::make_shared<PlatformExternalLinkService>(*services->get<AppConfig>()); });
  locator.registerLazySingleton<FileService>([] { return std::make_shared<PlatformFileService>(); });
  locator.registerSingleton<SecureCredentialStore>(createDesktopSecureCredentialStore());

  locator.registerLazySingleton<ObservabilityService>([services, preferences] {
    return std::make_shared<SafeObservabilityService>(*services->get<AppConfig>(), preferences,
                                                      std::make_shared<QtDeveloperLogSink>());
  });
  locator.registerLazySingleton<OnboardingPreferencesService>(
      [preferences] { return std::make_shared<SharedPreferencesOnboardingPreferencesService>(preferences); });

  // Build information, the update gate, and the local database, opened here.
  locator.registerSingleton<ClientBuildService>(std::make_shared<PackageClientBuildService>());
  locator.registerSingleton<UpdateGateService>(std::make_shared<DesktopUpdateGateService>(), disposeUpdateGate);
  locator.registerSingleton<LocalDatabaseService>(database, closeLocalDatabase);
  co_await std::move(databaseOpening);
  locator.registerLazySingleton<LocalCacheService>(
      [services] { return std::make_shared<ObjectBoxLocalCacheService>(services->get<LocalDatabaseService>()); });

  // The authentication client and what works over it.
  const HttpClientFactory clients(config.apiBaseUrl);
  auto authenticationClient = clients.registerAuthenticationClient(locator);
  addAuthenticationInterceptors(*authenticationClient, interceptorServices(locator));
  HttpConsoleLogging::attach(*authenticationClient, console);
  locator.registerLazySingleton<AuthApiService>([services, parseErrors] {
    return std::make_shared<AuthApiService>(services->get<HttpClient>(kAuthenticationHttpClient), parseErrors);
  });
  locator.registerLazySingleton<SessionStorageService>([services, preferences] {
    return std::make_shared<PreferencesSessionStorageService>(preferences, services->get<SecureCredentialStore>());
  });

  // The sessions and Twitch sign-in. Twitch reads its claims through a second REST client over
  // the main client, which exists by the time anything looks Twitch up.
  locator.registerLazySingleton<AuthenticationService>([services] {
    return std::make_shared<DjangoAuthenticationService>(services->get<AuthApiService>(),
                                                         services->get<SessionStorageService>());
  });
  locator.registerLazySingleton<TwitchAuthService>([services, parseErrors] {
    return std::make_shared<TwitchAuthService>(services->get<AuthApiService>(),
                                               std::make_shared<AuthApiService>(services->get<HttpClient>(),
                                                                                parseErrors),
                                               services->get<AuthenticationService>(),
                                               services->get<ExternalLinkService>());
  });
  locator.registerLazySingleton<SessionExpirationService>([] { return std::make_shared<SessionExpirationNotifier>(); },
                                                          disposeSessionExpiration);

  locator.registerLazySingleton<ConditionalHttpCacheService>([] { return std::make_shared<ConditionalHttpCacheService>(); });
  locator.registerSingleton<ConnectivityService>(
      std::make_shared<DesktopConnectivityService>(QUrl(config.apiBaseUrl), clients.network(), console),
      disposeConnectivity);

  // Signing out, or another user after an expiry, empties the ETag cache, then the local cache.
  locator.registerLazySingleton<SessionRecoveryService>([services] {
    return std::make_shared<DefaultSessionRecoveryService>(
        services->get<ConditionalHttpCacheService>(),
        std::dynamic_pointer_cast<ObjectBoxLocalCacheService>(services->get<LocalCacheService>()));
  });

  // The main client.
  auto mainClient = clients.registerMainClient(locator);
  HttpInterceptorServices mainServices = interceptorServices(locator);
  mainServices.httpCache = locator.get<ConditionalHttpCacheService>();
  mainServices.connectivity = locator.get<ConnectivityService>();
  // The bearer token goes last and replays refused calls through this very client.
  addMainInterceptors(*mainClient, mainServices,
                      std::make_shared<JwtInterceptor>(locator.get<AuthenticationService>(), *mainClient,
                                                       locator.get<SessionExpirationService>()));
  HttpConsoleLogging::attach(*mainClient, console);

  // The academy; each opening of it makes its own audio player.
  locator.registerLazySingleton<AcademyApiService>(
      [services, parseErrors] { return std::make_shared<AcademyApiService>(services->get<HttpClient>(), parseErrors); });
  locator.registerLazySingleton<AcademyService>([services] {
    return std::make_shared<DjangoAcademyService>(services->get<AcademyApiService>(), services->get<HttpClient>());
  });
  locator.registerLazySingleton<DraftStore>(
      [services] { return std::make_shared<DraftStore>(services->get<LocalCacheService>()); });
  locator.registerLazySingleton<AcademyProgressQueueService>(
      [services] { return std::make_shared<AcademyProgressQueueService>(services->get<LocalCacheService>()); });

  // Telemetry goes out through the main client from now on.
  if (auto observability = std::dynamic_pointer_cast<SafeObservabilityService>(locator.get<ObservabilityService>()))
    observability->setHttpClient(mainClient);

  // The updates client: artifact downloads only.
  auto updatesClient = clients.registerUpdatesClient(locator);
  addUpdatesInterceptors(*updatesClient, interceptorServices(locator));
  HttpConsoleLogging::attach(*updatesClient, console);

  locator.registerLazySingleton<ProductApiService>(
      [services, parseErrors] { return std::make_shared<ProductApiService>(services->get<HttpClient>(), parseErrors); });
  locator.registerLazySingleton<ProductCatalogService>(
      [services] { return std::make_shared<DjangoProductCatalogService>(services->get<ProductApiService>()); });
  locator.registerLazySingleton<ProductAnalyticsApiService>(
      [services, parseErrors] { return std::make_shared<ProductAnalyticsApiService>(services->get<HttpClient>(), parseErrors); });
  locator.registerLazySingleton<ProductAnalyticsService>([services] {
    return std::make_shared<DjangoProductAnalyticsService>(services->get<ProductAnalyticsApiService>(),
                                                           services->get<LocalCacheService>());
  });
  locator.registerLazySingleton<MarketInsightsApiService>([services, parseErrors] {
    return std::make_shared<MarketInsightsApiService>(services->get<HttpClient>(), parseErrors);
  });
  locator.registerLazySingleton<MarketInsightsService>([services] {
    return std::make_shared<DjangoMarketInsightsService>(services->get<MarketInsightsApiService>(),
                                                         services->get<LocalCacheService>());
  });
  locator.registerLazySingleton<PortfolioApiService>(
      [services, parseErrors] { return std::make_shared<PortfolioApiService>(services->get<HttpClient>(), parseErrors); });
  locator.registerLazySingleton<PortfolioService>([services] {
    return std::make_shared<DjangoPortfolioService>(services->get<PortfolioApiService>(), services->get<LocalCacheService>());
  });
  locator.registerLazySingleton<PortfolioResearchApiService>([services, parseErrors] {
    return std::make_shared<PortfolioResearchApiService>(services->get<HttpClient>(), parseErrors);
  });
  locator.registerLazySingleton<PortfolioResearchService>([services] {
    return std::make_shared<DjangoPortfolioResearchService>(services->get<PortfolioResearchApiService>(),
                                                            services->get<LocalCacheService>());
  });
  locator.registerLazySingleton<KeywordSearchService>(
      [services] { return std::make_shared<DjangoKeywordSearchService>(services->get<PortfolioResearchApiService>()); });
  locator.registerLazySingleton<DiscoveredKeywordService>([services] {
    return std::make_shared<DjangoDiscoveredKeywordService>(services->get<PortfolioResearchApiService>());
  });
  // A holder per opening of the discovered-keywords sheet, over the REST services in every mode.
  locator.registerFactoryParam2<DiscoveredKeywordsCubit>([services](QString contextUuid, QString owner) {
    return std::make_shared<DiscoveredKeywordsCubit>(services->get<DiscoveredKeywordService>(),
                                                     services->get<PortfolioResearchService>(), std::move(contextUuid),
                                                     std::move(owner));
  });
  // A picker per opening of the add-keywords sheet, over the REST services in every mode.
  locator.registerFactoryParam2<KeywordPickerCubit>([services](QString contextUuid, QString owner) {
    return std::make_shared<KeywordPickerCubit>(services->get<KeywordSearchService>(),
                                                services->get<PortfolioResearchService>(), std::move(contextUuid),
                                                std::move(owner));
  });
  // Error reports: the queue and the service share the session's generation and, for the queue,
  // the backend user id read from the access token.
  const QString flavor = flavorName(config.flavor);
  // A report can finish after the registrations it was made under are gone (a reset of a failed
  // start-up, the end of the program): its readers then find no session instead of the locator's
  // old entries.
  const auto registrations = std::make_shared<ReportingRegistrations>();
  locator.registerSingleton<ReportingRegistrations>(registrations);
  const std::weak_ptr<ReportingRegistrations> registered = registrations;
  const SessionGenerationReader sessionGeneration = [services, registered] {
    if (registered.expired()) return -1;
    return static_cast<int>(services->get<AuthenticationService>()->sessionGeneration());
  };
  const AccessTokenReader accessToken = [services, registered] {
    if (registered.expired()) throw std::logic_error("the session's services are gone");
    return services->get<AuthenticationService>()->readAccessToken();
  };
  locator.registerLazySingleton<ReportingApiService>(
      [services, parseErrors] { return std::make_shared<ReportingApiService>(services->get<HttpClient>(), parseErrors); });
  locator.registerLazySingleton<DiagnosticQueueService>(
      [services, flavor, sessionGeneration, accessToken, preferences] {
        return std::make_shared<DiagnosticQueueService>(
            services->get<ReportingApiService>(), flavor, sessionGeneration,
            userIdCallback(accessToken),
            preferences);
      },
      disposeDiagnosticQueue);
  locator.registerLazySingleton<ReportingService>([services, flavor, sessionGeneration] {
    return std::make_shared<DjangoReportingService>(services->get<DiagnosticQueueService>(),
                                                    services->get<ReportingApiService>(),
                                                    services->get<ClientBuildService>(), flavor, sessionGeneration);
  });
  locator.registerLazySingleton<WorkspaceMetadataApiService>([services, parseErrors] {
    return std::make_shared<WorkspaceMetadataApiService>(services->get<HttpClient>(), parseErrors);
  });
  locator.registerLazySingleton<WorkspaceMetadataService>([services] {
    return std::make_shared<DjangoWorkspaceMetadataService>(services->get<WorkspaceMetadataApiService>());
  });
  locator.registerLazySingleton<DataPortabilityApiService>([services, parseErrors] {
    return std::make_shared<DataPortabilityApiService>(services->get<HttpClient>(), parseErrors);
  });
  locator.registerLazySingleton<SettingsApiService>(
      [services, parseErrors] { return std::make_shared<SettingsApiService>(services->get<HttpClient>(), parseErrors); });
  locator.registerLazySingleton<SettingsService>([services] {
    return std::make_shared<QuorvantaSettingsService>(services->get<SettingsApiService>(),
                                                      services->get<DesktopPreferencesService>());
  });
  locator.registerLazySingleton<UpdateService>([services, preferences] {
    return std::make_shared<SecureDesktopUpdateService>(
        services->get<HttpClient>(), services->get<ClientBuildService>(), *services->get<AppConfig>(),
        services->get<HttpClient>(kUpdatesHttpClient), services->get<FileService>(),
        services->get<ExternalLinkService>(), preferences);
  });
  locator.registerLazySingleton<DataPortabilityService>([services, preferences] {
    return std::make_shared<DesktopDataPortabilityService>(
        services->get<DataPortabilityApiService>(), services->get<FileService>(), services->get<LocalCacheService>(),
        DesktopDataPortabilityService::defaultSafetyBackupsFolder(), systemClock(), preferences);
  });
  // The session state holder is shared by the views for the life of the process; start-up looks
  // it up right after this.
  locator.registerLazySingleton<GlobalCubit>(
      [services] {
        return std::make_shared<GlobalCubit>(
            services->get<AuthenticationService>(), services->get<SessionExpirationService>(),
            services->get<ObservabilityService>(), services->get<SessionRecoveryService>(),
            services->get<TwitchAuthService>());
      },
      closeGlobalCubit);

  // The workspace builds its own shell state holder; this one is for other callers.
  locator.registerFactory<DesktopShellCubit>([services] {
    return std::make_shared<DesktopShellCubit>(services->get<DesktopPreferencesService>(),
                                               services->get<ExternalLinkService>(),
                                               services->get<ObservabilityService>());
  });

  // Last: building the queue flushes the stored error reports once and starts their 30 s timer.
  locator.get<DiagnosticQueueService>();

  // A local database that could not be read was set aside and replaced (its warning is logged
  // already); reported now that the report can be queued.
  if (const auto& setAside = database->setAside()) {
    GlobalErrorReporter(locator, std::make_shared<QtDeveloperLogSink>())
        .report(QStringLiteral("local_database"), std::make_exception_ptr(LocalDatabaseReplaced(setAside->reason)),
                StackTrace::capture());
  }
}

}  // namespace qv
