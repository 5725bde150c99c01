// The root view: the holders it provides, the routes by session (a restored session moving from
// "/auth" to "/", workspace locations, unknown names), the owner key and scope, the per-mode
// workspace rebuilt on a mode switch under surviving shell and experience holders, the sign-in
// transition, the first-run guide in front of the routes, and the theme.
#include "bootstrap/quorvanta.h"
#include "bootstrap/sign_in_listener.h"
#include "l10n/app_localizations.h"
#include "services/auth/authentication_service.h"
#include "services/demo/demo_portfolio_research_service.h"
#include "services/demo/demo_portfolio_service.h"
#include "services/demo/demo_product_analytics_service.h"
#include "services/demo/demo_product_catalog_service.h"
#include "services/demo/demo_workspace_metadata_service.h"
#include "services/experience/shared_preferences_experience_preferences_service.h"
#include "services/files/platform_file_service.h"
#include "services/onboarding/shared_preferences_onboarding_preferences_service.h"
#include "services/portfolio/preferences_app_search_history_service.h"
#include "services/insights/market_insights_service.h"
#include "services/reporting/reporting_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "services/storage/local_cache_service.h"
#include "services/update/desktop_update_gate_service.h"
#include "state/auth/account_access_cubit.h"
#include "state/data/data_portability_cubit.h"
#include "state/experience/experience_cubit.h"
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
#include "views/navigation/navigator_observer.h"
#include "views/navigation/view_scope.h"
#include "views/onboarding/onboarding_gate.h"
#include "views/onboarding/onboarding_page.h"
#include "views/update/update_gate_overlay.h"
#include "views/workspace/mcp_mutation_refresh.h"
#include "views/workspace/mode_workspace.h"

#include "session_fixture.h"
#include "state/data/data_portability_fakes.h"
#include "support/fake_file_selector.h"
#include "state/portfolio/portfolio_state_fakes.h"
#include "state/research/analytics_state_fakes.h"
#include "state/research/research_state_fakes.h"
#include "state/settings/settings_fakes.h"
#include "state/update/update_state_fakes.h"

#include "services/observability/recording_sinks.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/failing_market_insights_service.h"
#include "support/fake_external_link_service.h"
#include "support/fake_preference_store.h"
#include "support/null_local_cache_service.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"
#include "support/recording_observability_service.h"
#include "support/recording_reporting_service.h"
#include "support/reserved_port.h"
#include "support/screen_shots.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

const QString kOwner = QStringLiteral("ana@example.com");
// Has to contain the same address as kOwner. Under another one the stored mode would not be found,
// and the workspace would open in demo mode as if nothing were stored.
const std::string kModeKey = "workspace.ana@example.com.experience-mode";

// Delivers pending deleteLater() calls at once, which processEvents() does not do for objects
// retired outside a running event loop. The tests call it before they check that a QPointer has
// become null; without it the retired objects would still exist.
void deleteRetired() {
  // A retired page goes first, then the holders its scope released.
  for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Mounts the real root view over a locator that holds just the services the constructor registers.
// A holder whose service is absent is not provided, and the tests use that in both directions:
// they look a holder up in vain, register its service, and mount again.
class QuorvantaTest : public ::testing::Test {
 protected:
  // Both preference services work on the same fake store, which is also where storeMode() and the
  // tests write, so a stored value is visible to the view as if an earlier run had left it.
  QuorvantaTest() {
    locator.registerSingleton<DesktopPreferencesService>(
        std::make_shared<SharedPreferencesDesktopPreferencesService>(store));
    locator.registerSingleton<ExperiencePreferencesService>(
        std::make_shared<SharedPreferencesExperiencePreferencesService>(store));
    locator.registerSingleton<ExternalLinkService>(test::FakeExternalLinkService::create());
    locator.registerSingleton<ObservabilityService>(test::RecordingObservabilityService::create());
  }
  // The program ends while a derived fixture's members still exist.
  void TearDown() override {
    root.reset();
    deleteRetired();
  }

  // Leaves the owner's mode as an earlier run would have, so it belongs before mount(). In a
  // workspace already on screen the mode is changed through requestMode() of the ExperienceCubit
  // instead.
  void storeMode(const char* mode) { ASSERT_TRUE(test::await(store->setString(QString::fromStdString(kModeKey), QString::fromLatin1(mode)))); }

  // Runs the start-up session check without an answer prepared for it, which ends signed out. The
  // ASSERT macros need a function returning void, and a failure leaves just this helper, not the
  // test that called it.
  void signOut() {
    test::await(global->initializeSession());  // no stored session
    ASSERT_EQ(global->state().status, GlobalStatus::unauthenticated);
  }

  // Signs in by restoring a stored session, not through login(). Called before mount(), it lets
  // the view start directly on "/" without passing through "/auth".
  void signIn() {
    session.auth->restoreAnswer = Success{std::optional<AuthSessionBo>(test::sessionFor(kOwner))};
    test::await(global->initializeSession());
    ASSERT_TRUE(global->state().isAuthenticated());
  }

  // A second call builds the new view before the assignment destroys the previous one, so for a
  // moment both exist over the same global holder and locator. Pointers taken from the earlier
  // view must not be used afterwards. The view is shown because page() and modeWorkspace() skip
  // hidden widgets.
  Quorvanta& mount() {
    root = std::make_unique<Quorvanta>(global, locator);
    root->resize(900, 600);
    root->show();
    return *root;
  }

  QString route() const { return root->navigator()->currentRouteName(); }
  // What the top route shows behind its update overlay and onboarding gate.
  QWidget* shownPage() const {
    QWidget* current = root->navigator()->currentPage();
    // The overlay is the outer layer and the gate the inner one, so they are unwrapped in this
    // order. Either can be missing when its services are not registered; the cast then yields null
    // and the step is passed over.
    if (auto* overlay = qobject_cast<UpdateGateOverlay*>(current)) current = overlay->child();
    if (auto* gate = qobject_cast<OnboardingGate*>(current)) return gate->current();
    return current;
  }
  // Answers an empty string for a page that is missing or hidden, so comparing the name checks
  // visibility as well.
  QString page() const {
    QWidget* current = shownPage();
    return current && current->isVisible() ? current->objectName() : QString();
  }
  // The per-mode part of the workspace on screen, once the mode is known.
  ModeWorkspace* modeWorkspace() const {
    // The mode becomes known through the event loop, so pending events run first. After a switch
    // the replaced part can still exist until its deferred deletion, which is why the visible one
    // is picked and not simply the first found.
    QCoreApplication::processEvents();
    for (auto* found : root->findChildren<ModeWorkspace*>(QStringLiteral("modeWorkspace")))
      if (found->isVisible()) return found;
    return nullptr;
  }

  test::ComponentEnvironment env;
  test::SessionFixture session;
  // Made from the session fixture, which therefore has to be declared above it. The view receives
  // this holder from outside and does not close it.
  std::shared_ptr<GlobalCubit> global = session.makeCubit();
  std::shared_ptr<test::FakePreferenceStore> store = test::FakePreferenceStore::create();
  ServiceLocator locator;
  std::unique_ptr<Quorvanta> root;
};

TEST_F(QuorvantaTest, aStoredSessionStartsOnTheSignInRouteThenOpensTheWorkspaceAlone) {
  session.auth->restoreAnswer = Success{std::optional<AuthSessionBo>(test::sessionFor(kOwner))};
  // The held gate keeps the restore unanswered, so that the view is built while the status is
  // still initializing.
  session.auth->gate.hold(true);
  // Awaiting the call here would wait for the gate that was just closed, so it runs detached and
  // finishes once the gate is opened further down.
  detach(global->initializeSession());
  ASSERT_EQ(global->state().status, GlobalStatus::initializing);

  mount();
  EXPECT_EQ(root->objectName(), QStringLiteral("rootView"));
  EXPECT_EQ(route(), QStringLiteral("/auth"));
  EXPECT_EQ(page(), QStringLiteral("authPage"));
  // The sign-in page shows the restore under way.
  auto* progress = root->findChild<QWidget*>(QStringLiteral("authRestoreProgress"));
  ASSERT_TRUE(progress);
  EXPECT_TRUE(progress->isVisible());
  QCoreApplication::processEvents();  // the page settles its layout from the event loop
  test::snapshot(*root).save(test::shotPath({}, QStringLiteral("qv_root_auth.png")));

  session.auth->gate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return route() == QStringLiteral("/"); }));
  // The workspace takes the place of "/auth" instead of standing on top of it: with a single route
  // left, there is no way back to the sign-in page.
  EXPECT_EQ(root->navigator()->routeNames(), QStringList{QStringLiteral("/")});
  EXPECT_EQ(page(), QStringLiteral("workspace"));
  ModeWorkspace* mode = modeWorkspace();
  ASSERT_TRUE(mode);
  // Nothing stored: a signed-in owner starts in demo mode, on the demo scope.
  EXPECT_EQ(mode->mode(), ExperienceMode::demo);
  EXPECT_EQ(mode->ownerScope(), QStringLiteral("ana@example.com#demo"));
  ASSERT_TRUE(mode->page());
  // This fixture registers no demo services, so the demo mode has no portfolio and context holders
  // to put a home page on and shows the empty page.
  EXPECT_EQ(mode->page()->objectName(), QStringLiteral("emptyWorkspacePage"));
  EXPECT_TRUE(mode->page()->isVisible());
  test::snapshot(*root).save(test::shotPath({}, QStringLiteral("qv_root_workspace.png")));
}

// Requested and resulting route are separate because a name may be redirected: "/elsewhere" ends
// on "/" when signed in, and a workspace location ends on "/auth" when signed out.
struct RouteCase {
  const char* name;
  bool signedIn;
  const char* requested;
  const char* route;
  const char* page;
  const char* shellLocation;  // of the workspace's shell holder, when the workspace shows
};
// Found by googletest through argument-dependent lookup; a failing case is then printed by its
// name instead of as raw bytes.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class QuorvantaRoutes : public QuorvantaTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(QuorvantaRoutes, aNameOpensTheRouteThatFitsTheSession) {
  const RouteCase& c = GetParam();
  if (c.signedIn) {
    signIn();
  } else {
    signOut();
  }
  mount();
  // The starting route depends on the session alone; the requested name has not been pushed yet.
  EXPECT_EQ(route(), c.signedIn ? QStringLiteral("/") : QStringLiteral("/auth"));

  root->navigator()->pushNamed(QString::fromLatin1(c.requested));
  EXPECT_EQ(route(), QString::fromLatin1(c.route));
  EXPECT_EQ(page(), QString::fromLatin1(c.page));
  // The three signed-out cases give no location: two of them end on the sign-in page, and the one
  // for "/" checks the route and the page alone.
  if (c.shellLocation) {
    auto* shell = lookup<DesktopShellCubit>(shownPage());
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->state().route.location(), QString::fromLatin1(c.shellLocation));
    // No mode is stored, so the workspace is in demo mode, and the shell still belongs to the
    // plain owner without the "#demo" suffix. It has to, because it is kept when the mode changes.
    EXPECT_EQ(shell->ownerScope(), kOwner);
  }
}

// Both unknown names lead a signed-in user to "/" with the shell at "/workspace/home". Signed out,
// a location below "/workspace" leads to "/auth", whether it is known or not, while the bare "/"
// is opened as requested.
INSTANTIATE_TEST_SUITE_P(
    Names, QuorvantaRoutes,
    ::testing::Values(
        RouteCase{"app_keywords_tab_signed_in", true, "/workspace/apps/u-1/keywords", "/workspace/apps/u-1/keywords",
                  "workspace", "/workspace/apps/u-1/keywords"},
        RouteCase{"settings_section_signed_in", true, "/workspace/settings/mcp", "/workspace/settings/mcp", "workspace",
                  "/workspace/settings/mcp"},
        RouteCase{"app_keywords_tab_signed_out", false, "/workspace/apps/u-1/keywords", "/auth", "authPage", nullptr},
        RouteCase{"unknown_section_signed_in", true, "/workspace/unknown", "/", "workspace", "/workspace/home"},
        RouteCase{"unknown_section_signed_out", false, "/workspace/unknown", "/auth", "authPage", nullptr},
        RouteCase{"other_name_signed_in", true, "/elsewhere", "/", "workspace", "/workspace/home"},
        RouteCase{"workspace_signed_out", false, "/", "/", "workspace", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The session address is optional because a missing and an empty one are different inputs; both
// have to end in the same key, "unknown".
struct OwnerCase {
  const char* name;
  const char* profileEmail;
  std::optional<QString> email;
  const char* owner;
};

TEST(QuorvantaOwner, theOwnerKeyIsTheProfileEmailElseTheSessionEmailElseUnknownAndDemoHasItsOwnScope) {
  const OwnerCase cases[] = {
      {"profile_first", "Ana@Example.com", QStringLiteral("other@example.com"), "Ana@Example.com"},
      {"kept_as_it_is", " ana@example.com ", std::nullopt, " ana@example.com "},
      {"state_email", "", QStringLiteral("bea@example.com"), "bea@example.com"},
      {"nothing", "", std::nullopt, "unknown"},
      {"empty_state_email", "", QString(), "unknown"},
  };
  for (const OwnerCase& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalState state{.status = GlobalStatus::authenticated, .email = c.email};
    state.profile.email = QString::fromLatin1(c.profileEmail);
    const QString owner = Quorvanta::ownerUserId(state);
    EXPECT_EQ(owner, QString::fromLatin1(c.owner));
    EXPECT_EQ(Quorvanta::ownerScope(owner, ExperienceMode::normal), owner);
    EXPECT_EQ(Quorvanta::ownerScope(owner, ExperienceMode::demo), owner + QStringLiteral("#demo"));
  }
}

TEST_F(QuorvantaTest, aModeSwitchRebuildsThePerModePartUnderTheSameShellAndExperienceHolders) {
  storeMode("normal");
  signIn();
  mount();
  ASSERT_EQ(route(), QStringLiteral("/"));
  // A QPointer becomes null when its object is destroyed, which lets the test see the old part
  // disappear without touching freed memory. The same goes for the two holders below.
  QPointer<ModeWorkspace> normal = modeWorkspace();
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->mode(), ExperienceMode::normal);
  EXPECT_EQ(normal->ownerScope(), kOwner);
  // The lookups start at the page around the per-mode part, since that is what has to survive the
  // switch.
  QWidget* workspacePage = shownPage();
  QPointer<DesktopShellCubit> shell = lookup<DesktopShellCubit>(workspacePage);
  QPointer<ExperienceCubit> experience = lookup<ExperienceCubit>(workspacePage);
  ASSERT_TRUE(shell && experience);

  test::await(experience->requestMode(ExperienceMode::demo));
  deleteRetired();
  // The replaced part is retired through deferred deletion, so it is certain to be gone only after
  // deleteRetired().
  EXPECT_FALSE(normal);
  ModeWorkspace* demo = modeWorkspace();
  ASSERT_TRUE(demo);
  EXPECT_EQ(demo->ownerScope(), QStringLiteral("ana@example.com#demo"));
  // Looked up from inside the new part, the search still arrives at the very same objects: the
  // shell and experience holders are provided above the part that was rebuilt.
  EXPECT_EQ(lookup<DesktopShellCubit>(demo), shell.data());
  EXPECT_EQ(lookup<ExperienceCubit>(demo), experience.data());
  EXPECT_FALSE(shell->isClosed());
  EXPECT_FALSE(experience->isClosed());

  // Signing out: the page goes to "/auth" and the workspace route takes both holders with it.
  QSignalSpy shellClosed(shell.data(), &CubitBase::closed);
  // The spies are connected after the mode switch, so a count of one means that the holder closed
  // exactly once, during the sign-out. After the deletion isClosed() could no longer be asked.
  QSignalSpy experienceClosed(experience.data(), &CubitBase::closed);
  root->navigator()->pushNamedAndRemoveAll(QStringLiteral("/auth"));
  deleteRetired();
  EXPECT_EQ(shellClosed.count(), 1);
  EXPECT_EQ(experienceClosed.count(), 1);
  EXPECT_FALSE(shell);
  EXPECT_FALSE(experience);
}

TEST_F(QuorvantaTest, theNormalModeProvidesTheAppContextHolderAtFirstUseOverTheRegisteredServicesAndTheScope) {
  storeMode("normal");
  signIn();
  mount();
  EXPECT_FALSE(lookup<AppContextCubit>(modeWorkspace()));  // no research service registered

  const auto research = test::ScriptedResearchService::create();
  locator.registerSingleton<PortfolioResearchService>(research);
  locator.registerSingleton<ProductCatalogService>(test::ScriptedCatalogService::create());
  // The services registered above are picked up by a newly built workspace, hence the second
  // mount.
  mount();
  ModeWorkspace* normal = modeWorkspace();
  ASSERT_TRUE(normal);
  // findCreated() reports a holder that already exists, whereas lookup() creates a missing one.
  // Asking through lookup() here would bring about the very thing whose absence is checked.
  EXPECT_FALSE(ViewScope::existing(normal)->findCreated(typeid(AppContextCubit)));
  QPointer<AppContextCubit> appContext = lookup<AppContextCubit>(normal);
  ASSERT_TRUE(appContext);
  EXPECT_EQ(appContext->ownerScope(), kOwner);
  // A repeated lookup has to return the same object; a second holder would split the state between
  // the views that use it.
  EXPECT_EQ(lookup<AppContextCubit>(normal), appContext.data());
  test::await(appContext->loadFor(PortfolioItemBo{.uuid = "app-1"}));
  // The entry in the scripted service's record shows that the holder works on the service from the
  // locator.
  EXPECT_EQ(research->calls.first(), "contexts tracked app-1");

  // Without the demo services registered here, the holder goes with the normal part and none
  // takes its place.
  test::await(lookup<ExperienceCubit>(normal)->requestMode(ExperienceMode::demo));
  deleteRetired();
  EXPECT_FALSE(appContext);
  ModeWorkspace* demo = modeWorkspace();
  ASSERT_TRUE(demo);
  EXPECT_FALSE(lookup<AppContextCubit>(demo));
}

TEST_F(QuorvantaTest, bothModesProvideADataPortabilityHolderAtFirstUseOverTheSameServiceAndASwitchClosesIt) {
  storeMode("normal");
  signIn();
  mount();
  EXPECT_FALSE(lookup<DataPortabilityCubit>(modeWorkspace()));  // no data service registered

  const auto data = test::ScriptedDataPortabilityService::create();
  locator.registerSingleton<DataPortabilityService>(data);
  locator.registerSingleton<FileService>(std::make_shared<PlatformFileService>(test::FakeFileSelector::create()));
  mount();
  ModeWorkspace* normal = modeWorkspace();
  ASSERT_TRUE(normal);
  // Asked without creating, as lookup() on the next line would make the holder.
  EXPECT_FALSE(ViewScope::existing(normal)->findCreated(typeid(DataPortabilityCubit)));
  QPointer<DataPortabilityCubit> holder = lookup<DataPortabilityCubit>(normal);
  ASSERT_TRUE(holder);
  test::await(holder->createBackup());
  EXPECT_EQ(data->calls, QStringList{"backup"});

  QSignalSpy closed(holder.data(), &CubitBase::closed);
  test::await(lookup<ExperienceCubit>(normal)->requestMode(ExperienceMode::demo));
  deleteRetired();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(holder);
  ModeWorkspace* demo = modeWorkspace();
  ASSERT_TRUE(demo);
  DataPortabilityCubit* demoHolder = lookup<DataPortabilityCubit>(demo);
  ASSERT_TRUE(demoHolder);
  // The demo holder is a new object in its default state: nothing of the backup made in normal
  // mode is carried over.
  EXPECT_EQ(demoHolder->state(), DataPortabilityState());
  test::await(demoHolder->createBackup());
  // Both backups are in the record of one service. Unlike the portfolio, this holder has no demo
  // counterpart and works on the registered service in either mode.
  EXPECT_EQ(data->calls, QStringList({"backup", "backup"}));
}

TEST_F(QuorvantaTest, theNormalModeProvidesTheAppOverviewHolderAtFirstUseOverTheAnalyticsServiceAndTheScope) {
  storeMode("normal");
  signIn();
  mount();
  EXPECT_FALSE(lookup<AppOverviewCubit>(modeWorkspace()));  // no analytics service registered

  const auto analytics = std::make_shared<test::ScriptedAnalyticsService>(systemClock());
  locator.registerSingleton<ProductAnalyticsService>(analytics);
  mount();
  ModeWorkspace* normal = modeWorkspace();
  ASSERT_TRUE(normal);
  EXPECT_FALSE(ViewScope::existing(normal)->findCreated(typeid(AppOverviewCubit)));
  QPointer<AppOverviewCubit> overview = lookup<AppOverviewCubit>(normal);
  ASSERT_TRUE(overview);
  EXPECT_EQ(overview->ownerScope(), kOwner);
  // Prepared for store id 111, which is the id of the item loaded below. The job is already in the
  // state "ready", so the single request recorded afterwards is all that loadFor() sends.
  analytics->answerRequest("111", Success{test::overviewJob("", "ready", "111", "us", 0, 0, test::visibilityOverview({}))});
  test::await(overview->loadFor(test::contextBo("ctx-1"), PortfolioItemBo{.uuid = "app-1", .storeAppId = "111"}));
  // The entry names owner, store id and market, which shows that the holder passes its scope on to
  // the service as the owner.
  EXPECT_EQ(analytics->calls, QStringList{"request ana@example.com 111 us"});

  // The holder goes with the normal part (the demo services are not registered here).
  QSignalSpy closed(overview.data(), &CubitBase::closed);
  test::await(lookup<ExperienceCubit>(normal)->requestMode(ExperienceMode::demo));
  deleteRetired();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(overview);
  ModeWorkspace* demo = modeWorkspace();
  ASSERT_TRUE(demo);
  EXPECT_FALSE(lookup<AppOverviewCubit>(demo));
}

// Follows the life of the holder as the two tests above do for theirs: absent without services,
// not created by the mount, made by the first lookup, shared by the second, and closed once when
// its mode goes.
TEST_F(QuorvantaTest, theNormalModeProvidesTheKeywordsHolderAtFirstUseAndAModeSwitchClosesIt) {
  storeMode("normal");
  signIn();
  mount();
  EXPECT_FALSE(lookup<KeywordsCubit>(modeWorkspace()));  // no research or analytics service registered

  locator.registerSingleton<PortfolioResearchService>(test::ScriptedResearchService::create());
  locator.registerSingleton<ProductAnalyticsService>(test::ScriptedAnalyticsService::create());
  mount();
  ModeWorkspace* normal = modeWorkspace();
  ASSERT_TRUE(normal);
  EXPECT_FALSE(ViewScope::existing(normal)->findCreated(typeid(KeywordsCubit)));
  QPointer<KeywordsCubit> keywords = lookup<KeywordsCubit>(normal);
  ASSERT_TRUE(keywords);
  EXPECT_EQ(keywords->ownerScope(), kOwner);
  EXPECT_EQ(lookup<KeywordsCubit>(normal), keywords.data());

  QSignalSpy closed(keywords.data(), &CubitBase::closed);
  test::await(lookup<ExperienceCubit>(normal)->requestMode(ExperienceMode::demo));
  deleteRetired();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(keywords);
  ModeWorkspace* demo = modeWorkspace();
  ASSERT_TRUE(demo);
  EXPECT_FALSE(lookup<KeywordsCubit>(demo));  // the demo services are not registered here
}

TEST_F(QuorvantaTest, theNormalModeProvidesItsPortfolioHolderOnFirstUseAndAModeSwitchClosesIt) {
  auto portfolio = std::make_shared<test::ScriptedPortfolioService>();
  auto connectivity = std::make_shared<test::FakeConnectivityService>();
  locator.registerSingleton<PortfolioService>(portfolio);
  locator.registerSingleton<ConnectivityService>(connectivity);
  locator.registerSingleton<AppSearchHistoryService>(std::make_shared<PreferencesAppSearchHistoryService>(store));
  storeMode("normal");
  signIn();
  mount();
  ModeWorkspace* normal = modeWorkspace();
  ASSERT_TRUE(normal);
  // Creating the holder probes the connection once, as the check further down shows. No probe at
  // this point therefore means that building the workspace has not created it.
  EXPECT_EQ(connectivity->probes, 0);  // not created before it is used

  QPointer<PortfolioCubit> holder = lookup<PortfolioCubit>(normal->page());
  ASSERT_TRUE(holder);
  // The page and the workspace around it have to reach one holder, whichever of them asks first.
  EXPECT_EQ(lookup<PortfolioCubit>(normal), holder.data());
  EXPECT_EQ(holder->ownerKey(), kOwner);
  EXPECT_EQ(connectivity->probes, 1);
  EXPECT_TRUE(connectivity->heard());
  test::await(holder->load());
  // Loading asks for the cached copy first and for fresh data second, both under the owner's key.
  EXPECT_EQ(portfolio->calls, (QStringList{"cached ana@example.com", "refresh ana@example.com"}));

  QSignalSpy closed(holder.data(), &CubitBase::closed);
  test::await(lookup<ExperienceCubit>(normal)->requestMode(ExperienceMode::demo));
  deleteRetired();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(holder);
  // The connectivity service outlives the holder, so the holder has to give up its subscription
  // when it closes; otherwise the service would go on notifying an object that no longer exists.
  EXPECT_FALSE(connectivity->heard());
  // The demo portfolio service is not registered here: demo mode has no portfolio holder.
  ModeWorkspace* demo = modeWorkspace();
  ASSERT_TRUE(demo);
  EXPECT_FALSE(lookup<PortfolioCubit>(demo));
}

TEST_F(QuorvantaTest, aNewUsersDemoWorkspaceProvidesItsHoldersOverTheDemoServices) {
  auto repository = std::make_shared<DemoFixtureRepository>();
  // The locator and the five demo services share one repository, so an id handed out by one
  // service is known to the others and can be compared with the catalogue read below.
  locator.registerSingleton<DemoFixtureRepository>(repository);
  locator.registerSingleton<DemoPortfolioService>(std::make_shared<DemoPortfolioService>(repository));
  locator.registerSingleton<DemoPortfolioResearchService>(std::make_shared<DemoPortfolioResearchService>(repository));
  locator.registerSingleton<DemoProductAnalyticsService>(std::make_shared<DemoProductAnalyticsService>(repository));
  locator.registerSingleton<DemoProductCatalogService>(std::make_shared<DemoProductCatalogService>(repository));
  locator.registerSingleton<DemoWorkspaceMetadataService>(std::make_shared<DemoWorkspaceMetadataService>(repository));
  // The normal services of the mode stay unused in demo mode.
  auto rest = std::make_shared<test::ScriptedPortfolioService>();
  locator.registerSingleton<PortfolioService>(rest);
  locator.registerSingleton<AppSearchHistoryService>(std::make_shared<PreferencesAppSearchHistoryService>(store));
  signIn();  // nothing stored: demo mode
  mount();
  ModeWorkspace* demo = modeWorkspace();
  ASSERT_TRUE(demo);
  ASSERT_EQ(demo->mode(), ExperienceMode::demo);

  PortfolioCubit* portfolio = lookup<PortfolioCubit>(demo);
  ASSERT_TRUE(portfolio);
  EXPECT_EQ(portfolio->ownerKey(), QStringLiteral("ana@example.com#demo"));
  test::await(portfolio->load());
  // The scripted normal service acts as a witness: a demo holder that used it by mistake would
  // leave an entry in its record.
  EXPECT_TRUE(rest->calls.isEmpty());
  const DemoCatalog& catalog = repository->catalog();
  ASSERT_EQ(portfolio->state().overview.items.size(), catalog.apps.size());
  const PortfolioItemBo first = portfolio->state().overview.items.first();
  EXPECT_EQ(first.uuid, catalog.apps.first().uuid);

  AppContextCubit* appContext = lookup<AppContextCubit>(demo);
  ASSERT_TRUE(appContext);
  // The order of the loads matters from here on: the overview, the keywords and the metadata below
  // are all loaded for the active context, which exists only after this call.
  test::await(appContext->loadFor(first));
  ASSERT_TRUE(appContext->state().active);
  EXPECT_EQ(appContext->state().active->uuid, QStringLiteral("d2000001-0001-4000-8000-000000000000"));
  // The app gets one context for each store it is listed in.
  EXPECT_EQ(appContext->state().contexts.size(), catalog.apps.first().stores.size());

  AppOverviewCubit* overview = lookup<AppOverviewCubit>(demo);
  ASSERT_TRUE(overview);
  test::await(overview->loadFor(*appContext->state().active, first));
  ASSERT_TRUE(overview->state().overview);
  EXPECT_EQ(overview->state().overview->points.last().value, 13753.0);

  // The keyword table: the first demo page and the generated dashboard, under the demo scope.
  KeywordsCubit* keywords = lookup<KeywordsCubit>(demo);
  ASSERT_TRUE(keywords);
  EXPECT_EQ(keywords->ownerScope(), QStringLiteral("ana@example.com#demo"));
  test::await(keywords->loadFor(*appContext->state().active, std::nullopt, first, std::nullopt));
  ASSERT_TRUE(keywords->state().page);
  // Each base keyword yields six tracked ones, so an app with 10 of them would have a count of 60.
  // The count is the total for the app, while the items are those of the page that was loaded.
  EXPECT_EQ(keywords->state().page->count, catalog.apps.first().baseKeywords.size() * 6);
  EXPECT_FALSE(keywords->state().page->items.isEmpty());
  // The dashboard may arrive later than the page, so the test waits for it separately instead of
  // relying on loadFor() having finished.
  ASSERT_TRUE(test::pumpUntil([&] { return keywords->state().dashboard.has_value(); }));
  EXPECT_EQ(keywords->state().dashboard->keywordCount, keywords->state().page->count);
  EXPECT_EQ(keywords->state().dashboard->volumeHistory.size(), 90);
  EXPECT_FALSE(keywords->state().dashboardError);
  // Checked again, because the context, the overview and the keywords have been loaded since the
  // first check.
  EXPECT_TRUE(rest->calls.isEmpty());

  MetadataWorkspaceCubit* metadata = lookup<MetadataWorkspaceCubit>(demo);
  ASSERT_TRUE(metadata);
  test::await(metadata->loadFor(*appContext->state().active, first));
  // The status is an ASSERT because the lines below read the rules and the analysis, which a load
  // that failed need not have filled in.
  ASSERT_EQ(metadata->state().status, MetadataWorkspaceStatus::loaded);
  EXPECT_EQ(metadata->state().title, QStringLiteral("FocusFlow: Focus Timer"));
  EXPECT_EQ(metadata->state().rules->limitFor(QStringLiteral("keyword_field")), 100);
  ASSERT_TRUE(metadata->state().analysis);
  EXPECT_EQ(metadata->state().analysis->coverage.size(), 5);
}

TEST_F(QuorvantaTest, aModeWithItsPortfolioAndContextHoldersShowsTheHomePageAndOneWithoutThemTheEmptyPage) {
  locator.registerSingleton<PortfolioService>(std::make_shared<test::ScriptedPortfolioService>());
  locator.registerSingleton<AppSearchHistoryService>(std::make_shared<PreferencesAppSearchHistoryService>(store));
  locator.registerSingleton<PortfolioResearchService>(test::ScriptedResearchService::create());
  locator.registerSingleton<ProductCatalogService>(test::ScriptedCatalogService::create());
  storeMode("normal");
  signIn();
  mount();
  ModeWorkspace* normal = modeWorkspace();
  ASSERT_TRUE(normal && normal->page());
  // The four services registered above are what the portfolio and context holders need; with both
  // holders available the mode shows the home page instead of the empty one.
  EXPECT_EQ(normal->page()->objectName(), QStringLiteral("homePage"));
  EXPECT_TRUE(normal->page()->isVisible());
  QCoreApplication::processEvents();
  test::snapshot(*root).save(test::shotPath({}, QStringLiteral("qv_root_home.png")));

  // Demo mode has no services of its own yet.
  test::await(lookup<ExperienceCubit>(normal)->requestMode(ExperienceMode::demo));
  deleteRetired();
  ModeWorkspace* demo = modeWorkspace();
  ASSERT_TRUE(demo && demo->page());
  EXPECT_EQ(demo->page()->objectName(), QStringLiteral("emptyWorkspacePage"));

  // Signing out: the home page leaves only the sign-in route.
  test::await(lookup<ExperienceCubit>(demo)->requestMode(ExperienceMode::normal));
  deleteRetired();
  // A second workspace route is put on top first, so that the check below shows the sign-out
  // clearing the whole stack and not just its uppermost route.
  root->navigator()->pushNamed(QStringLiteral("/workspace/settings/general"));
  test::await(global->logout());
  QCoreApplication::processEvents();
  EXPECT_EQ(root->navigator()->routeNames(), QStringList{QStringLiteral("/auth")});
}

TEST_F(QuorvantaTest, aDemoPortfolioHolderHearsNoConnectivityAndUsesTheDemoScope) {
  auto connectivity = std::make_shared<test::FakeConnectivityService>();
  locator.registerSingleton<ConnectivityService>(connectivity);
  locator.registerSingleton<AppSearchHistoryService>(std::make_shared<PreferencesAppSearchHistoryService>(store));
  mount();
  const QString scope = Quorvanta::ownerScope(kOwner, ExperienceMode::demo);

  // Calls the factory method directly with a service of the test's own, because no demo portfolio
  // service is registered. The returned holder belongs to the caller, hence the unique_ptr.
  std::unique_ptr<PortfolioCubit> holder(
      root->createPortfolioCubit(ExperienceMode::demo, std::make_shared<test::ScriptedPortfolioService>(), scope));

  EXPECT_EQ(holder->ownerKey(), QStringLiteral("ana@example.com#demo"));
  // A connectivity service is registered and could be used, yet the demo holder neither probes it
  // nor listens to it. In normal mode creating the holder costs one probe.
  EXPECT_EQ(connectivity->probes, 0);
  EXPECT_FALSE(connectivity->heard());
  // No scope owns this holder, so the test closes it itself before the pointer deletes it.
  holder->close();
}

TEST_F(QuorvantaTest, providesTheGlobalHoldersWhoseServicesAreRegisteredAndClosesOnlyThoseItCreated) {
  {
    mount();
    QWidget* page = root->navigator()->currentPage();
    // The holder passed to the constructor is provided as it is: the same object, not a second
    // one.
    EXPECT_EQ(lookup<GlobalCubit>(page), global.get());
    EXPECT_EQ(lookup<RouteNavigator>(page), root->navigator());
    EXPECT_FALSE(lookup<AccountAccessCubit>(page));
    EXPECT_FALSE(lookup<ReportingCubit>(page));
    EXPECT_EQ(AppLocalizations::of(page).localeName(), QStringLiteral("es"));
  }
  locator.registerSingleton<AuthenticationService>(session.auth);
  locator.registerSingleton<ReportingService>(test::RecordingReportingService::create());
  locator.registerSingleton<ConsoleLogService>(std::make_shared<test::RecordingConsoleLogService>());
  // The first view was built without these services and offered neither holder; this one is built
  // with them in place.
  mount();
  QWidget* page = root->navigator()->currentPage();
  QPointer<AccountAccessCubit> access = lookup<AccountAccessCubit>(page);
  QPointer<ReportingCubit> reporting = lookup<ReportingCubit>(page);
  ASSERT_TRUE(access && reporting);
  EXPECT_EQ(lookup<AccountAccessCubit>(page), access.data());

  root.reset();
  // Checked between the destruction of the view and the deferred deletion: the holder is closed at
  // once, but the object lives on until deleteRetired().
  EXPECT_TRUE(access->isClosed());
  deleteRetired();
  EXPECT_FALSE(access);
  EXPECT_FALSE(reporting);
  EXPECT_FALSE(global->isClosed());
}

TEST_F(QuorvantaTest, withoutASettingsServiceProvidesTheDefaultSettingsAndSpeaksSpanish) {
  mount();
  QWidget* page = root->navigator()->currentPage();
  SettingsCubit* settings = lookup<SettingsCubit>(page);
  ASSERT_TRUE(settings);
  // The settings fall back to "anonymous" here, which is not the "unknown" that ownerUserId()
  // gives for a state without an address.
  EXPECT_EQ(settings->owner(), QStringLiteral("anonymous"));
  // Without a service there is nothing to wait for, so the defaults count as loaded from the
  // start.
  EXPECT_EQ(settings->state().status, SettingsStatus::loaded);
  EXPECT_EQ(AppLocalizations::of(page).localeName(), QStringLiteral("es"));
  QPointer<SettingsCubit> watched = settings;
  root.reset();
  deleteRetired();
  EXPECT_FALSE(watched);
}

// Signed in when the view is built: one load, no activation. Signed out when it is built: nothing
// until a sign-in, which activates the new owner once.
TEST_F(QuorvantaTest, loadsTheSettingsOfASignedInOwnerAndActivatesThoseOfEachNewSignIn) {
  auto service = test::ScriptedSettingsService::create();
  locator.registerSingleton<SettingsService>(service);
  signIn();
  mount();
  SettingsCubit* settings = lookup<SettingsCubit>(root.get());
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->owner(), kOwner);
  ASSERT_TRUE(test::pumpUntil([&] { return settings->state().status == SettingsStatus::loaded; }));
  // A plain load leaves a single entry. An activation also leaves a "consent" entry, as seen
  // further down, so its absence shows that none took place.
  EXPECT_EQ(service->calls, QStringList{"load " + kOwner});

  // The first view is removed and the record cleared before the sign-out, so the calls counted
  // from here on belong to the second view alone.
  root.reset();
  deleteRetired();
  service->calls.clear();
  test::await(global->logout());
  ASSERT_FALSE(global->state().isAuthenticated());
  mount();
  settings = lookup<SettingsCubit>(root.get());
  EXPECT_TRUE(service->calls.isEmpty());

  const QString other = QStringLiteral("bo@example.com");
  session.auth->loginAnswer = Success{AuthResultBo(test::sessionFor(other))};
  test::await(global->login(other, QStringLiteral("secret")));
  ASSERT_TRUE(test::pumpUntil([&] { return settings->state().status == SettingsStatus::loaded; }));
  EXPECT_EQ(settings->owner(), other);
  // The activation shows in the record as two calls, the consent first and the load after it, both
  // under the new owner.
  EXPECT_EQ(service->calls, (QStringList{"consent " + other, "load " + other}));
  global->clearMessage();  // another state while signed in activates nothing
  QCoreApplication::processEvents();
  EXPECT_EQ(service->calls.size(), 2);
}

// Before sign-in a stored beta channel counts only with automatic checks on; after sign-in it
// counts whatever the flag, and the periodic check follows the signed-in flag.
TEST_F(QuorvantaTest, theUpdateHolderChecksAtOnceAndAgainAfterSignInWithTheUsersChannel) {
  struct Case {
    bool automatic;
    QString channelAtCreation;
  };
  // With automatic checks on, the stored beta channel is used from the first check. With them off,
  // the first check asks for "production" and the one after the sign-in for "beta".
  for (const Case& c : {Case{true, "beta"}, Case{false, "production"}}) {
    SCOPED_TRACE(c.automatic);
    auto settings = test::ScriptedSettingsService::create();
    auto updates = test::ScriptedUpdateService::create();
    // Each case gets a locator of its own, since its settings and update services are new. The
    // remaining services are borrowed from the fixture.
    ServiceLocator services;
    services.registerSingleton<DesktopPreferencesService>(locator.get<DesktopPreferencesService>());
    services.registerSingleton<ExperiencePreferencesService>(locator.get<ExperiencePreferencesService>());
    services.registerSingleton<ExternalLinkService>(locator.get<ExternalLinkService>());
    services.registerSingleton<ObservabilityService>(locator.get<ObservabilityService>());
    services.registerSingleton<AuthenticationService>(session.auth);
    services.registerSingleton<SettingsService>(settings);
    services.registerSingleton<UpdateService>(updates);
    services.registerSingleton<UpdateGateService>(std::make_shared<DesktopUpdateGateService>());
    UserPreferencesBo stored = UserPreferencesBo::defaults();
    stored.updateChannel = UpdateChannel::beta;
    stored.automaticUpdateChecks = c.automatic;
    // The local set is stored under the key of the signed-out state. Asking ownerUserId() for it
    // avoids writing a key into the test that the view might not use.
    settings->localSets.insert(Quorvanta::ownerUserId(global->state()), stored);
    // The same preferences are the answer after the sign-in, so a change of channel between the
    // two checks can come only from the sign-in and not from different settings.
    settings->loadAnswer = Success{stored};

    auto view = std::make_unique<Quorvanta>(global, services);
    view->resize(900, 600);
    view->show();
    QPointer<UpdateCubit> update = lookup<UpdateCubit>(view.get());
    ASSERT_TRUE(update);
    ASSERT_TRUE(test::pumpUntil([&] { return update->state().status == UpdateStatus::upToDate; }));
    // A pending update is verified before the check for a new one.
    EXPECT_EQ(updates->calls, (QStringList{"verifyPending", "check " + c.channelAtCreation}));
    EXPECT_EQ(update->hasPeriodicCheck(), c.automatic);
    // Every page stands in the update overlay.
    EXPECT_EQ(view->navigator()->currentPage()->objectName(), QStringLiteral("updateGateOverlay"));

    session.auth->loginAnswer = Success{AuthResultBo(test::sessionFor(kOwner))};
    test::await(global->login(kOwner, QStringLiteral("secret")));
    // Two calls from the creation and two from the sign-in make four, so mid(2) below picks out
    // the second pair.
    ASSERT_TRUE(test::pumpUntil([&] { return updates->calls.size() == 4; }));
    EXPECT_EQ(updates->calls.mid(2), (QStringList{"verifyPending", "check beta"}));
    ASSERT_TRUE(test::pumpUntil([&] { return update->state().status == UpdateStatus::upToDate; }));
    // The channel and the periodic check follow different rules: in the second case the user's
    // beta channel is used, and still no periodic check is running.
    EXPECT_EQ(update->hasPeriodicCheck(), c.automatic);

    // The view goes before the sign-out and before the services of this case. The sign-out then
    // returns the shared global holder to the state from which the next case starts.
    view.reset();
    deleteRetired();
    EXPECT_FALSE(update);
    test::await(global->logout());
  }
}

// A sign-out while the settings activate leaves the update channel alone.
TEST_F(QuorvantaTest, aSignOutDuringTheSettingsActivationChoosesNoUpdateChannel) {
  auto settings = test::ScriptedSettingsService::create();
  auto updates = test::ScriptedUpdateService::create();
  locator.registerSingleton<AuthenticationService>(session.auth);
  locator.registerSingleton<SettingsService>(settings);
  locator.registerSingleton<UpdateService>(updates);
  locator.registerSingleton<UpdateGateService>(std::make_shared<DesktopUpdateGateService>());
  mount();
  // Waits for the verification and the check made at creation, so that the two calls are a fixed
  // baseline before the sign-in begins.
  ASSERT_TRUE(test::pumpUntil([&] { return updates->calls.size() == 2; }));
  // Closed after the mount and before the sign-in, so that it is the activation that gets stuck
  // and not the start-up.
  settings->gate.hold(true);
  session.auth->loginAnswer = Success{AuthResultBo(test::sessionFor(kOwner))};
  test::await(global->login(kOwner, QStringLiteral("secret")));
  // One waiting call proves that the activation has reached the service; signing out earlier would
  // test a different case.
  ASSERT_TRUE(test::pumpUntil([&] { return settings->gate.waiting() == 1; }));
  test::await(global->logout());
  settings->gate.hold(false);
  QCoreApplication::processEvents();
  // The activation has been released after the sign-out. Had it gone on to choose a channel,
  // another verification and check would follow, and the record would grow from two calls to four.
  EXPECT_EQ(updates->calls.size(), 2);
}

TEST_F(QuorvantaTest, followsTheHighContrastSettingWithTheApplicationTheme) {
  const QColor standard = QvTheme::materialTheme().palette().color(QPalette::Highlight);
  const QColor highContrast = QvTheme::highContrastMaterialTheme().palette().color(QPalette::Highlight);
  // Were the two colours equal, the comparisons below would pass whichever theme is in use.
  ASSERT_NE(standard, highContrast);
  mount();
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), standard);
  env.setFlags({.highContrast = true, .disableAnimations = true});
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), highContrast);
  // The flags are replaced as a set, so leaving highContrast out switches it off again. Animations
  // stay disabled in both calls.
  env.setFlags({.disableAnimations = true});
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), standard);
}

// Notes what the navigator announces as one list of texts such as "push /", so that a test can
// compare the order of the events as well as their number. The neighbouring route that comes with
// an event is dropped.
class RecordingObserver final : public NavigatorObserver {
 public:
  void didPush(const QString& route, const std::optional<QString>&) override { events << "push " + route; }
  void didReplace(const QString& route, const QString&) override { events << "replace " + route; }
  void didPop(const QString& route, const std::optional<QString>&) override { events << "pop " + route; }
  void didRemove(const QString& route) override { events << "remove " + route; }
  QStringList events;
};

// Adds the onboarding preferences, on the same fake store, to the services of the base fixture.
// With them the guide can stand in front of the routes; the tests of the base fixture run without
// it.
class QuorvantaOnboardingTest : public QuorvantaTest {
 protected:
  QuorvantaOnboardingTest() {
    locator.registerSingleton<OnboardingPreferencesService>(
        std::make_shared<SharedPreferencesOnboardingPreferencesService>(store));
  }
  // Answers null as long as something other than the guide is shown, so the tests also use it to
  // wait for the guide to appear or to go.
  OnboardingPage* guide() const { return qobject_cast<OnboardingPage*>(shownPage()); }
  // The guide's forward key, as the user presses it, and the stored move after it.
  void pressRight() {
    ASSERT_TRUE(guide());
    QTest::keyClick(guide(), Qt::Key_Right);
    // Each move is stored before the next key is pressed; a key sent while the holder is still
    // saving would not be a clean second step.
    ASSERT_TRUE(test::pumpUntil([&] { return !lookup<OnboardingCubit>(root.get())->state().saving; }));
    QCoreApplication::processEvents();
  }
};

TEST_F(QuorvantaOnboardingTest, aFreshInstallationGuidesTheFirstUserAndASignInOnTheLastSlideOpensTheWorkspaceOnce) {
  mount();
  auto observer = std::make_shared<RecordingObserver>();
  // Added after the mount, so the opening of the first "/auth" route is not in the record compared
  // below.
  root->navigator()->addObserver(observer);
  EXPECT_EQ(page(), QStringLiteral("authPage"));  // the session check
  signOut();
  ASSERT_TRUE(test::pumpUntil([&] { return guide() != nullptr; }));
  EXPECT_EQ(route(), QStringLiteral("/auth"));
  EXPECT_EQ(guide()->findChild<QLabel*>(QStringLiteral("onboardingTitle"))->text(),
            QStringLiteral("Encuentra dónde crecer"));
  // The step is written as soon as the guide shows, not at the first move.
  EXPECT_EQ(store->getInt(QStringLiteral("onboarding.v1.step")), 0);
  // The steps count from 0, so three presses lead to step 3, the last slide, which holds the
  // sign-in page.
  for (int i = 0; i < 3; ++i) pressRight();
  ASSERT_TRUE(guide()->authPage());
  EXPECT_EQ(guide()->authPage()->mode(), AuthMode::register_);
  test::saveScreenShot(test::screenImage(*root), QStringLiteral("root_last_slide"));

  session.auth->loginAnswer = Success{AuthResultBo(test::sessionFor(kOwner))};
  test::await(global->login(kOwner, QStringLiteral("secret")));
  ASSERT_TRUE(test::pumpUntil([&] { return page() == QStringLiteral("workspace"); }));
  deleteRetired();
  EXPECT_EQ(route(), QStringLiteral("/"));
  // The workspace is pushed before "/auth" is removed, so the navigator is not left without a
  // route in between. One entry of each kind shows that the workspace was opened once, although
  // both the end of the guide and the sign-in lead to it.
  EXPECT_EQ(observer->events, (QStringList{QStringLiteral("push /"), QStringLiteral("remove /auth")}));
  EXPECT_EQ(lookup<OnboardingCubit>(root.get())->state().status, OnboardingStatus::completed);
  // The holder reports completion first and the store follows, so the stored flag is waited for.
  ASSERT_TRUE(test::pumpUntil([&] { return store->getBool(QStringLiteral("onboarding.v1.completed")) == true; }));
  // The remembered step is removed on completion; otherwise a finished guide would still have a
  // slide to resume.
  EXPECT_FALSE(store->containsKey(QStringLiteral("onboarding.v1.step")));
  // Neither the sign-in page inside the guide nor the one of the removed route may be left behind.
  EXPECT_TRUE(root->findChildren<AuthPage*>().isEmpty());
}

TEST_F(QuorvantaOnboardingTest, aRestoredSessionSkipsTheGuideAndAReplayEndsBackInTheWorkspace) {
  signIn();
  mount();
  ASSERT_EQ(page(), QStringLiteral("workspace"));
  auto* onboarding = lookup<OnboardingCubit>(root.get());
  ASSERT_TRUE(onboarding);
  EXPECT_EQ(onboarding->state().status, OnboardingStatus::completed);
  // The skipped guide is also stored as completed, so a later start without a session does not
  // bring it up.
  ASSERT_TRUE(test::pumpUntil([&] { return store->getBool(QStringLiteral("onboarding.v1.completed")) == true; }));

  onboarding->replayForTesting();
  ASSERT_TRUE(test::pumpUntil([&] { return guide() != nullptr; }));
  deleteRetired();
  // The guide takes the place of the workspace and does not merely cover it: after the deferred
  // deletion the page is no longer in the widget tree.
  EXPECT_FALSE(root->findChild<QWidget*>(QStringLiteral("workspace")));
  for (int i = 0; i < 3; ++i) pressRight();
  ASSERT_TRUE(test::pumpUntil([&] { return page() == QStringLiteral("workspace"); }));
  // The replay happens within the route that was open, so the stack is the same as before it.
  EXPECT_EQ(root->navigator()->routeNames(), QStringList{QStringLiteral("/")});
  EXPECT_EQ(onboarding->state().status, OnboardingStatus::completed);
}

TEST_F(QuorvantaOnboardingTest, aStoredStepShowsItsSlideAtTheNextStartAlsoWhenSignedIn) {
  // Step 2 is the third slide, the last one before the sign-in slide. For a signed-in user a
  // single press is therefore enough to reach the workspace, as checked at the end.
  ASSERT_TRUE(test::await(store->setInt(QStringLiteral("onboarding.v1.step"), 2)));
  session.auth->restoreAnswer = Success{std::optional<AuthSessionBo>(test::sessionFor(kOwner))};
  // Mounted before the session is restored, so the view has to bring together a stored step and a
  // user who turns out to be signed in.
  mount();
  test::await(global->initializeSession());
  // Both conditions are needed: the route already moves to "/" for the signed-in user, while the
  // guide still stands in front of its page.
  ASSERT_TRUE(test::pumpUntil([&] { return route() == QStringLiteral("/") && guide() != nullptr; }));
  EXPECT_EQ(guide()->findChild<QLabel*>(QStringLiteral("onboardingTitle"))->text(),
            QStringLiteral("Decide, cambia y mide"));
  pressRight();
  ASSERT_TRUE(test::pumpUntil([&] { return page() == QStringLiteral("workspace"); }));
}

// Only the move into a signed-in state counts: not the state at construction, not changes while
// signed in (signing out passes through signed-in states), and again after a sign-out.
TEST(SignInListenerTest, handsOnEachTransitionIntoASignedInStateOnce) {
  test::SessionFixture session;
  const auto global = session.makeCubit();
  QStringList owners;
  SignInListener listener(global.get(),
                          [&](const GlobalState& state) { owners << Quorvanta::ownerUserId(state); });
  test::await(global->initializeSession());
  ASSERT_EQ(global->state().status, GlobalStatus::unauthenticated);
  test::await(global->login(QStringLiteral("ana@x.com"), QStringLiteral("secret")));
  // The listener was built before the session check, and the check ended signed out, so the login
  // is the first transition it hands on.
  EXPECT_EQ(owners, QStringList{QStringLiteral("ana@x.com")});

  session.auth->gate.hold(true);
  // The held gate keeps the sign-out in its loggingOut state, so the listener sees that state
  // before the session ends. It must not take it for a new sign-in.
  detach(global->logout());
  ASSERT_EQ(global->state().status, GlobalStatus::loggingOut);
  session.auth->gate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return global->state().status == GlobalStatus::unauthenticated; }));
  EXPECT_EQ(owners.size(), 1);

  session.auth->loginAnswer = Success{AuthResultBo(test::sessionFor(QStringLiteral("bea@x.com")))};
  test::await(global->login(QStringLiteral("bea@x.com"), QStringLiteral("secret")));
  EXPECT_EQ(owners, (QStringList{QStringLiteral("ana@x.com"), QStringLiteral("bea@x.com")}));

  // Built while bea is already signed in, and writing to the same list as the first listener.
  // Clearing the message emits one more signed-in state, which neither of them may hand on, so the
  // list stays at two.
  SignInListener late(global.get(), [&](const GlobalState& state) { owners << Quorvanta::ownerUserId(state); });
  global->clearMessage();
  EXPECT_EQ(owners.size(), 2);
}

TEST_F(QuorvantaTest, theToolkitsOwnTextsAreSpanishWhateverTheSystemLanguage) {
  // Copies the default locale in force. It is a setting of the whole process, so it has to be put
  // back at the end for the tests that follow.
  const QLocale systemLocale;
  // Set before the mount, so that the view starts in an environment whose language is not its own.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  mount();
  auto* field = root->findChild<QWidget*>(QStringLiteral("authEmail"));
  ASSERT_TRUE(field);
  auto* email = field->findChild<QLineEdit*>();
  ASSERT_TRUE(email);
  email->setText(QStringLiteral("ana@example.com"));

  // The e-mail field's own context menu, as a right click opens it.
  std::unique_ptr<QMenu> menu(email->createStandardContextMenu());
  QStringList labels;
  for (const QAction* action : menu->actions()) {
    // An action's text holds a mnemonic mark and may have its shortcut after a tab:
    // "&Copiar\tCtrl+C" is reduced to "Copiar". Without this the comparison would depend on both.
    if (!action->isSeparator()) labels << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
  }
  for (const char* expected : {"Deshacer", "Copiar", "Pegar"})
    EXPECT_TRUE(labels.contains(QString::fromUtf8(expected))) << labels.join(QStringLiteral(", ")).toStdString();
  // popup() returns at once, unlike exec(), which would block the test until somebody closed the
  // menu.
  menu->popup(email->mapToGlobal(QPoint(20, 10)));
  QCoreApplication::processEvents();
  test::snapshot(*menu).save(test::shotPath({}, QStringLiteral("qv_root_view_context_menu.png")));
  menu->close();
  QLocale::setDefault(systemLocale);
}

// The MCP holder is made with the workspace, starts the server when the owner asked for it, wraps
// the home page so that each write refreshes the portfolio (after a refresh already running, too),
// and goes (its server stopped) with its mode; the demo one never starts.
TEST_F(QuorvantaTest, theNormalModeStartsTheOwnersMcpServerAtOnceAndEachWriteRefreshesThePortfolio) {
  auto portfolio = std::make_shared<test::ScriptedPortfolioService>();
  locator.registerSingleton<PortfolioService>(portfolio);
  locator.registerSingleton<AppSearchHistoryService>(std::make_shared<PreferencesAppSearchHistoryService>(store));
  locator.registerSingleton<PortfolioResearchService>(test::ScriptedResearchService::create());
  locator.registerSingleton<ProductCatalogService>(test::ScriptedCatalogService::create());
  locator.registerSingleton<MarketInsightsService>(std::make_shared<test::FailingMarketInsightsService>());
  locator.registerSingleton<LocalCacheService>(std::make_shared<test::NullLocalCacheService>());
  const test::ReservedPort reserved;
  const quint16 port = reserved.port();
  ASSERT_TRUE(test::await(store->setBool(QStringLiteral("workspace.ana@example.com.mcp-enabled"), true)));
  ASSERT_TRUE(test::await(store->setBool(QStringLiteral("workspace.ana@example.com.mcp-start-with-app"), true)));
  // The three preferences are stored before the workspace is built, because the holder is created
  // along with it and has to find them then. The port is chosen by the test so that the endpoint
  // is known in advance.
  ASSERT_TRUE(test::await(store->setInt(QStringLiteral("workspace.ana@example.com.mcp-port"), port)));
  storeMode("normal");
  signIn();
  mount();
  ModeWorkspace* normal = modeWorkspace();
  ASSERT_TRUE(normal && normal->page());
  // Searched without creating: lookup() would make a missing holder and hide that the workspace
  // had not done so itself.
  QPointer<McpCubit> mcp = qobject_cast<McpCubit*>(ViewScope::existing(normal)->findCreated(typeid(McpCubit)));
  ASSERT_TRUE(mcp) << "made with the workspace, not at first use";
  EXPECT_TRUE(mcp->available());
  ASSERT_TRUE(test::pumpUntil([&] { return mcp->state().status == McpServerStatusBo::running; }));
  EXPECT_EQ(mcp->state().endpoint, QStringLiteral("http://127.0.0.1:%1/mcp").arg(port));
  // Here the page of the mode is the refreshing wrapper, and the home page is its child. In a mode
  // without this holder, page() is the home page itself.
  auto* refresh = qobject_cast<McpMutationRefresh*>(normal->page());
  ASSERT_TRUE(refresh);
  EXPECT_EQ(refresh->child()->objectName(), QStringLiteral("homePage"));

  PortfolioCubit* holder = lookup<PortfolioCubit>(normal);
  test::await(holder->load());
  // The entries of the first load are dropped, so the next one can come only from the announced
  // write.
  portfolio->calls.clear();
  McpState written = mcp->state();
  // A write is announced by a raised mutationSequence. The test copies the current state and
  // raises that number alone, which stands for a tool call without going through the server.
  written.mutationSequence += 1;
  mcp->emit(written);
  ASSERT_TRUE(test::pumpUntil([&] { return !portfolio->calls.isEmpty(); }));
  EXPECT_EQ(portfolio->calls, QStringList{QStringLiteral("refresh ana@example.com")});
  // A write announced while a refresh runs: that refresh may have read the portfolio before the
  // write, so one more read follows it.
  test::pumpUntil([&] { return !holder->state().refreshing; });
  portfolio->calls.clear();
  portfolio->refreshGate.hold(true);
  // Started but not awaited: the held gate keeps this refresh open while the next write is
  // announced.
  auto running = holder->refresh();
  written.mutationSequence += 1;
  mcp->emit(written);
  // Lets the announcement arrive while the refresh is still held; opening the gate first would let
  // the refresh end before the write and miss the overlap.
  test::settleEvents(3);
  portfolio->refreshGate.hold(false);
  test::await(std::move(running));
  // Exactly two entries: the refresh that was running and the one that follows it. One would mean
  // that the write was lost, three that it was answered twice.
  EXPECT_EQ(portfolio->calls, QStringList(2, QStringLiteral("refresh ana@example.com")));

  QSignalSpy closed(mcp.data(), &CubitBase::closed);
  test::await(lookup<ExperienceCubit>(normal)->requestMode(ExperienceMode::demo));
  deleteRetired();
  EXPECT_EQ(closed.count(), 1);
  QTcpServer again;
  // Another listener can take the port only once the server has given it up, so this checks the
  // socket itself and not just the state of the holder.
  EXPECT_TRUE(again.listen(QHostAddress::LocalHost, port)) << "the server stopped with its workspace";
  again.close();

  ModeWorkspace* demo = modeWorkspace();
  ASSERT_TRUE(demo);
  // No demo services are registered here: the demo mode has no server.
  EXPECT_FALSE(lookup<McpCubit>(demo));
}

// A write that ends while the user signs out refreshes nothing: its requests would go out without
// a session, or with the next user's.
TEST_F(QuorvantaTest, anAssistantsWriteEndingDuringTheSignOutSendsNoRequest) {
  auto portfolio = std::make_shared<test::ScriptedPortfolioService>();
  auto research = test::ScriptedResearchService::create();
  locator.registerSingleton<AuthenticationService>(session.auth);
  locator.registerSingleton<PortfolioService>(portfolio);
  locator.registerSingleton<AppSearchHistoryService>(std::make_shared<PreferencesAppSearchHistoryService>(store));
  locator.registerSingleton<PortfolioResearchService>(research);
  locator.registerSingleton<ProductCatalogService>(test::ScriptedCatalogService::create());
  locator.registerSingleton<MarketInsightsService>(std::make_shared<test::FailingMarketInsightsService>());
  locator.registerSingleton<LocalCacheService>(std::make_shared<test::NullLocalCacheService>());
  storeMode("normal");
  signIn();
  mount();
  ModeWorkspace* normal = modeWorkspace();
  ASSERT_TRUE(normal);
  QPointer<McpCubit> mcp = lookup<McpCubit>(normal);
  ASSERT_TRUE(mcp);
  // Loaded once and then cleared, so an entry found at the end can come only from the write.
  test::await(lookup<PortfolioCubit>(normal)->load());
  portfolio->calls.clear();
  // Keyword and tag reads are added up as a baseline, because the research service may have been
  // used by the workspace before the write.
  const int researchReads = research->keywordQueries.size() + research->tagCalls;

  // The sign-out waits for the server while the assistant's write ends.
  session.auth->gate.hold(true);
  detach(global->logout());
  ASSERT_EQ(global->state().status, GlobalStatus::loggingOut);
  McpState written = mcp->state();
  written.mutationSequence += 1;
  // Emitted while the status is loggingOut: the workspace and its holders still exist, so the
  // refresh has to be held back by the state of the session and not by the absence of its objects.
  mcp->emit(written);
  // Gives a wrongly started refresh the chance to show up before the sign-out goes on.
  QCoreApplication::processEvents();

  session.auth->gate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return route() == QStringLiteral("/auth"); }));
  deleteRetired();
  EXPECT_FALSE(mcp) << "gone with its workspace";
  EXPECT_TRUE(portfolio->calls.isEmpty()) << portfolio->calls.join(QStringLiteral(", ")).toStdString();
  // The same total as before the write: neither the keywords nor the tags were read again.
  EXPECT_EQ(research->keywordQueries.size() + research->tagCalls, researchReads);
}

}  // namespace
}  // namespace qv
