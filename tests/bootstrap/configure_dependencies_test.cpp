// Filling the service locator: what is registered and built, the three HTTP clients with their
// interceptors, and what a reset or a start-up retry disposes.
#include "bootstrap/configure_dependencies.h"

#include "services/academy/academy_api_service.h"
#include "services/academy/academy_progress_queue_service.h"
#include "services/academy/academy_service.h"
#include "services/analytics/product_analytics_service.h"
#include "services/auth/auth_api_service.h"
#include "services/auth/authentication_service.h"
#include "services/auth/secure_credential_store.h"
#include "services/auth/session_expiration_service.h"
#include "services/auth/session_recovery_service.h"
#include "services/auth/session_storage_service.h"
#include "services/auth/twitch_auth_service.h"
#include "services/catalog/product_api_service.h"
#include "services/catalog/product_catalog_service.h"
#include "services/connectivity/connectivity_service.h"
#include "services/data/data_portability_api_service.h"
#include "services/data/data_portability_service.h"
#include "services/demo/demo_workspace_metadata_service.h"
#include "services/experience/experience_preferences_service.h"
#include "services/external/external_link_service.h"
#include "services/files/file_service.h"
#include "services/http/http_client.h"
#include "services/http/http_client_factory.h"
#include "services/metadata/django_workspace_metadata_service.h"
#include "services/research/django_keyword_search_service.h"
#include "state/keywords/keyword_picker_cubit.h"
#include "services/http/interceptors/conditional_http_cache_service.h"
#include "services/observability/console_log_service.h"
#include "services/observability/observability_service.h"
#include "services/onboarding/onboarding_preferences_service.h"
#include "services/portfolio/app_search_history_service.h"
#include "services/portfolio/portfolio_api_service.h"
#include "services/portfolio/portfolio_service.h"
#include "services/reporting/diagnostic_queue_error.h"
#include "services/reporting/diagnostic_queue_service.h"
#include "services/reporting/reporting_api_service.h"
#include "services/reporting/reporting_service.h"
#include "services/research/portfolio_research_api_service.h"
#include "services/research/portfolio_research_service.h"
#include "services/settings/desktop_preferences_service.h"
#include "services/settings/settings_api_service.h"
#include "services/settings/settings_service.h"
#include "services/storage/local_cache_service.h"
#include "services/storage/local_database_service.h"
#include "services/storage/preference_store.h"
#include "services/update/client_build_service.h"
#include "services/update/secure_desktop_update_service.h"
#include "services/update/update_gate_service.h"
#include "state/auth/global_cubit.h"
#include "state/shell/desktop_shell_cubit.h"

#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/fake_platform.h"
#include "support/valid_app_config.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Each test gets its own configuration, platform and locator. The tests call
// configureDependencies() themselves, since several change the configuration or the platform
// beforehand.
class ConfigureDependenciesTest : public ::testing::Test {
 protected:
  // Disposing is asynchronous, so it is awaited here while the platform and the configuration
  // still exist. It also runs after a test that has already reset the locator, or whose set-up
  // threw.
  void TearDown() override { test::await(locator.reset()); }

  AppConfig config = test::validAppConfig();
  test::FakePlatform platform;
  // Declared last and so destroyed first, before the platform that its services may use.
  ServiceLocator locator;
};

// A registration may be lazy, and a mistake in its builder then shows only at the first lookup.
// That is why the test asks for the services one by one instead of checking isRegistered().
TEST_F(ConfigureDependenciesTest, registersTheClientsServicesAndOpensTheLocalDatabase) {
  test::await(configureDependencies(locator, config));

  // Compared by value: the registered configuration must equal the given one but may be a copy.
  EXPECT_EQ(*locator.get<AppConfig>(), config);
  EXPECT_TRUE(locator.get<LocalDatabaseService>()->isOpen());
  // Set-up alone does not hold requests back: the gate starts open and closes only when something
  // blocks it.
  EXPECT_FALSE(locator.get<UpdateGateService>()->blocked());
  // Nothing has reported a connection yet, so the status must not claim one.
  EXPECT_EQ(locator.get<ConnectivityService>()->status(), ConnectivityStatusBo::unknown);
  // Every registration can be built.
  EXPECT_TRUE(locator.get<ConsoleLogService>());
  EXPECT_TRUE(locator.get<PreferenceStore>());
  EXPECT_TRUE(locator.get<AppSearchHistoryService>());
  EXPECT_TRUE(locator.get<DesktopPreferencesService>());
  EXPECT_TRUE(locator.get<ExperiencePreferencesService>());
  EXPECT_TRUE(locator.get<ExternalLinkService>());
  EXPECT_TRUE(locator.get<FileService>());
  EXPECT_TRUE(locator.get<SecureCredentialStore>());
  EXPECT_TRUE(locator.get<ObservabilityService>());
  EXPECT_TRUE(locator.get<OnboardingPreferencesService>());
  EXPECT_TRUE(locator.get<ClientBuildService>());
  EXPECT_TRUE(locator.get<LocalCacheService>());
  EXPECT_TRUE(locator.get<AuthApiService>());
  EXPECT_TRUE(locator.get<SessionStorageService>());
  EXPECT_TRUE(locator.get<ConditionalHttpCacheService>());
  EXPECT_TRUE(locator.get<TwitchAuthService>());
  EXPECT_TRUE(locator.get<SessionRecoveryService>());
  EXPECT_TRUE(locator.get<ProductApiService>());
  EXPECT_TRUE(locator.get<ProductCatalogService>());
  EXPECT_TRUE(locator.get<PortfolioApiService>());
  EXPECT_TRUE(locator.get<PortfolioService>());
  EXPECT_TRUE(locator.get<SettingsApiService>());
  // Two lookups that give the same object prove a singleton. The other comparisons of a lookup
  // with itself in this test check the same thing.
  EXPECT_EQ(locator.get<SettingsService>(), locator.get<SettingsService>());
  EXPECT_TRUE(locator.get<PortfolioResearchApiService>());
  EXPECT_TRUE(locator.get<PortfolioResearchService>());
  EXPECT_EQ(locator.get<GlobalCubit>(), locator.get<GlobalCubit>());
  EXPECT_TRUE(locator.get<ReportingApiService>());
  EXPECT_TRUE(locator.get<ReportingService>());
  EXPECT_TRUE(locator.get<DiagnosticQueueService>());
  EXPECT_TRUE(locator.get<AcademyApiService>());
  EXPECT_EQ(locator.get<AcademyService>(), locator.get<AcademyService>());
  EXPECT_EQ(locator.get<AcademyProgressQueueService>(), locator.get<AcademyProgressQueueService>());
  EXPECT_EQ(locator.get<ProductAnalyticsService>(), locator.get<ProductAnalyticsService>());
  EXPECT_TRUE(locator.get<DataPortabilityApiService>());
  EXPECT_TRUE(locator.get<DataPortabilityService>());
  EXPECT_TRUE(locator.get<WorkspaceMetadataApiService>());
  // The lookup is by the general type, so the cast is what shows which implementation was
  // registered for it.
  EXPECT_TRUE(std::dynamic_pointer_cast<DjangoWorkspaceMetadataService>(locator.get<WorkspaceMetadataService>()));
  EXPECT_EQ(locator.get<DemoWorkspaceMetadataService>(), locator.get<DemoWorkspaceMetadataService>());
  EXPECT_TRUE(std::dynamic_pointer_cast<SecureDesktopUpdateService>(locator.get<UpdateService>()));
  // No session has begun or ended yet, so the count starts from zero.
  EXPECT_EQ(locator.get<AuthenticationService>()->sessionGeneration(), 0u);
  EXPECT_EQ(locator.get<ExternalLinkService>(), locator.get<ExternalLinkService>());
  // The shell state holder is a factory: one per lookup, owned by whoever asked.
  EXPECT_NE(locator.get<DesktopShellCubit>(), locator.get<DesktopShellCubit>());
  // The keyword search is the backend's in every mode; each add-keywords sheet gets its own picker.
  EXPECT_TRUE(std::dynamic_pointer_cast<DjangoKeywordSearchService>(locator.get<KeywordSearchService>()));
  // The lookup passes its arguments on to the factory, and the first comes back as the picker's
  // context.
  const auto picker = locator.get<KeywordPickerCubit>(QStringLiteral("ctx-1"), QStringLiteral("ana@example.com"));
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->contextUuid(), QStringLiteral("ctx-1"));
  EXPECT_EQ(picker->state(), KeywordPickerState{});
  // Even equal arguments must give a new picker: the locator does not cache one per context.
  EXPECT_NE(picker, locator.get<KeywordPickerCubit>(QStringLiteral("ctx-1"), QStringLiteral("ana@example.com")));
  // The picker belongs to the test, which asked for it, so the test closes it.
  picker->close();

  // Three registrations share one type and differ by name. The one without a name is the main
  // client.
  const auto main = locator.get<HttpClient>();
  const auto authentication = locator.get<HttpClient>(kAuthenticationHttpClient);
  const auto updates = locator.get<HttpClient>(kUpdatesHttpClient);
  EXPECT_NE(main, authentication);
  EXPECT_NE(main, updates);
  // The main and authentication clients talk to the same backend. What sets them apart is their
  // interceptors, not their address.
  EXPECT_EQ(main->options().baseUrl, QStringLiteral("https://quorvanta.test"));
  EXPECT_EQ(authentication->options().baseUrl, QStringLiteral("https://quorvanta.test"));
}

// The backend records the headers it receives, so each client is recognised by what its
// interceptors added and not by how it was registered.
TEST_F(ConfigureDependenciesTest, eachClientSendsThroughItsOwnInterceptorsAndTelemetryUsesTheMainClient) {
  test::FakeBackend backend;
  // The answers are scripted before any request goes out. The storefronts path serves two clients,
  // so a difference between those requests comes from the client.
  backend.on(QStringLiteral("GET"), QStringLiteral("/api/v1/desktop/catalogs/storefronts/"),
             test::FakeAnswer::json(Json::object()));
  backend.on(QStringLiteral("POST"), QStringLiteral("/api/v1/desktop/telemetry/"), test::FakeAnswer::empty(204));
  backend.on(QStringLiteral("GET"), QStringLiteral("/artifact"), test::FakeAnswer::text("bytes"));
  // The locator takes the address as it is; only the configuration check would refuse http.
  config.apiBaseUrl = QStringLiteral("  ") + backend.baseUrl() + QStringLiteral(" ");
  // The address above has two spaces before it and one after. The requests only arrive if it is
  // trimmed on the way into the clients, and it must be set before this call.
  test::await(configureDependencies(locator, config));

  // Each request is awaited before the next starts. That fixes the order in which the backend
  // lists them, and the checks by index below depend on it.
  test::await(locator.get<HttpClient>()->get(QStringLiteral("/api/v1/desktop/catalogs/storefronts/")));
  test::await(locator.get<HttpClient>(kAuthenticationHttpClient)->get(QStringLiteral("/api/v1/desktop/catalogs/storefronts/")));
  // The updates client is given a full address here, while the other two add the path to their
  // base address.
  test::await(locator.get<HttpClient>(kUpdatesHttpClient)->get(backend.baseUrl() + QStringLiteral("/artifact")));
  // Recording an event returns nothing to await, so the test pumps the event loop until the fourth
  // request has arrived.
  locator.get<ObservabilityService>()->recordProductEvent(AppProductEvent::publicGuideOpened);
  ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == 4; }));

  const QList<test::FakeRequest> sent = backend.requests();
  // The correlation header is the one that all three clients must add, so it is checked on the
  // telemetry request as well.
  for (const test::FakeRequest& request : sent) {
    EXPECT_TRUE(request.headers.contains(QStringLiteral("X-Correlation-ID"))) << request.path.toStdString();
  }
  EXPECT_TRUE(sent[0].headers.contains(QStringLiteral("X-Quorvanta-Build")));  // main
  EXPECT_TRUE(sent[1].headers.contains(QStringLiteral("X-Quorvanta-Build")));  // authentication
  // The updates client leaves the build header out, which makes that header a sign of the other
  // two.
  EXPECT_FALSE(sent[2].headers.contains(QStringLiteral("X-Quorvanta-Build")));  // updates
  EXPECT_EQ(sent[3].path, QStringLiteral("/api/v1/desktop/telemetry/"));
  // The build header could not tell the main client from the authentication one, but this key can.
  EXPECT_TRUE(sent[3].headers.contains(QStringLiteral("Idempotency-Key")));  // only the main client adds one
}

// The check is what decides whether the gate may open. If the gate also held the check back,
// neither could ever go on.
TEST_F(ConfigureDependenciesTest, theVersionCheckGoesThroughTheMainClientPastAHeldUpdateGate) {
  test::FakeBackend backend;
  backend.on(QStringLiteral("GET"), QStringLiteral("/api/v1/desktop/versions/"),
             test::FakeAnswer::json({{"status", "up_to_date"}, {"beta_eligible", false}, {"schema_version", 2}}));
  config.apiBaseUrl = backend.baseUrl();
  // This address is complete, path included, and it points at the same fake backend as the base
  // address.
  config.updatesUrl = backend.baseUrl() + QStringLiteral("/api/v1/desktop/versions/");
  test::await(configureDependencies(locator, config));
  // Closed before the check starts, so a request that had to wait at the gate would never reach
  // the backend.
  locator.get<UpdateGateService>()->blockUntilChecked();

  const Result<UpdateCheckBo> check = test::await(locator.get<UpdateService>()->check(UpdateChannelBo::production));
  // On failure the error's message is printed, which tells a refused request from an answer that
  // could not be read.
  ASSERT_TRUE(check.isSuccess()) << check.error().message().toStdString();
  // An "up_to_date" answer is a success without a manifest, so callers must not take success to
  // mean that there is something to install.
  EXPECT_FALSE(check.value().manifest);
  ASSERT_EQ(backend.requests().size(), 1);
  // The build header rules out the updates client, which does not send it.
  EXPECT_TRUE(backend.requests().first().headers.contains(QStringLiteral("X-Quorvanta-Build")));
}

// Both clients ask for the same path on the same backend, so only their interceptors can explain
// why one request has the token and the other does not.
TEST_F(ConfigureDependenciesTest, theMainClientCarriesTheSessionsTokenToTheBackendOnly) {
  test::FakeBackend backend;
  backend.on(QStringLiteral("GET"), QStringLiteral("/api/v1/desktop/portfolio/"), test::FakeAnswer::json(Json::object()));
  config.apiBaseUrl = backend.baseUrl();
  // Stored before the set-up, like a token left from an earlier start. The value is sent unchanged
  // after the word "Bearer".
  platform.keychain->items.insert(QStringLiteral("auth.access_token"), QStringLiteral("header.payload.signature"));
  test::await(configureDependencies(locator, config));

  test::await(locator.get<HttpClient>()->get(QStringLiteral("/api/v1/desktop/portfolio/")));
  test::await(locator.get<HttpClient>(kAuthenticationHttpClient)->get(QStringLiteral("/api/v1/desktop/portfolio/")));

  ASSERT_EQ(backend.requests().size(), 2);
  EXPECT_EQ(backend.requests()[0].headers.value(QStringLiteral("Authorization")),
            QStringLiteral("Bearer header.payload.signature"));
  // The authentication client must stay without the token even though one is stored.
  EXPECT_FALSE(backend.requests()[1].headers.contains(QStringLiteral("Authorization")));
}

// Only services that were built have anything to dispose, so the lookups below come before the
// reset.
TEST_F(ConfigureDependenciesTest, aResetDisposesEveryServiceWithADisposeStepThatWasBuilt) {
  test::await(configureDependencies(locator, config));
  // These shared pointers keep the services alive after the locator lets go of them, so the effect
  // of each dispose step can still be looked at.
  const auto database = locator.get<LocalDatabaseService>();
  const auto gate = locator.get<UpdateGateService>();
  const auto connectivity = locator.get<ConnectivityService>();
  const auto queue = locator.get<DiagnosticQueueService>();
  const auto expiration = locator.get<SessionExpirationService>();
  const auto session = locator.get<GlobalCubit>();
  int expirations = 0;
  // The connection has no receiver object that could end it. Only the service's own dispose step
  // can stop the count from rising.
  QObject::connect(expiration.get(), &SessionExpirationService::expirations, [&] { ++expirations; });

  test::await(locator.reset());

  // The reset removes the registrations too, not just the instances, so set-up can run again on
  // the same locator.
  EXPECT_EQ(locator.size(), 0u);
  EXPECT_FALSE(database->isOpen());
  // Disposing leaves the gate closed, so a request that still asks it is not let through.
  EXPECT_TRUE(gate->blocked());
  connectivity->markOnline();  // a disposed monitor keeps its last status
  EXPECT_EQ(connectivity->status(), ConnectivityStatusBo::unknown);
  // A disposed queue refuses new entries with an error instead of dropping them silently.
  EXPECT_THROW(test::await(queue->enqueue({.clientEventId = QStringLiteral("e1")}, 0)), DiagnosticQueueError);
  expiration->notifyExpired();  // its listeners were let go
  EXPECT_EQ(expirations, 0);
  // Closing the session holder is part of its dispose step, so it is closed even while this test
  // still holds a pointer to it.
  EXPECT_TRUE(session->isClosed());
}

// The failed run does not clean up after itself. It leaves what it had registered, and the next
// run starts by resetting the locator.
TEST_F(ConfigureDependenciesTest, aFailedDatabaseOpeningLeavesItsRegistrationsForTheRetryToDispose) {
  test::FakePlatform::blockLocalDatabase();
  EXPECT_ANY_THROW(test::await(configureDependencies(locator, config)));
  // The gate is registered before the database is opened, so it can be looked up after the
  // failure. The pointer is kept to see what the retry does to it.
  const auto firstGate = locator.get<UpdateGateService>();
  EXPECT_FALSE(firstGate->blocked());
  // The connectivity service and the named client come after the database, so the failure kept
  // them from being registered.
  EXPECT_FALSE(locator.isRegistered<ConnectivityService>());
  EXPECT_FALSE(locator.isRegistered<HttpClient>(kAuthenticationHttpClient));

  test::FakePlatform::unblockLocalDatabase();
  // The retry uses the same locator with no reset by the caller.
  test::await(configureDependencies(locator, config));

  EXPECT_TRUE(firstGate->blocked());  // disposed by the reset the retry began with
  // The first gate was disposed, so the retry has to register a new one: reusing the old one would
  // leave every request waiting.
  EXPECT_NE(locator.get<UpdateGateService>(), firstGate);
  EXPECT_TRUE(locator.get<LocalDatabaseService>()->isOpen());
}

TEST_F(ConfigureDependenciesTest, withoutAPreferenceStoreNothingAfterTheConsoleLogIsRegistered) {
  // An empty registry offers no preference store, which is the first thing the set-up needs from
  // the platform.
  PluginRegistry bare;
  setPlatformRegistry(&bare);

  // The set-up stops with an exception and does not go on without stored preferences.
  EXPECT_THROW(test::await(configureDependencies(locator, config)), std::runtime_error);

  // The exact count proves that nothing else was registered: the two named below are all there is.
  // They also stay in place, as nothing is undone on failure.
  EXPECT_EQ(locator.size(), 2u);
  EXPECT_TRUE(locator.isRegistered<AppConfig>());
  EXPECT_TRUE(locator.isRegistered<ConsoleLogService>());
}

}  // namespace
}  // namespace qv
