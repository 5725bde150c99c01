// The home page as the root view shows it, over real holders and scripted services: a window
// with a navigator ("/" the workspace, "/auth" and "/elsewhere" plain pages), the session,
// settings and reporting holders on the window, the shell and experience holders on the
// workspace, and a mode builder that gives both modes their own scripted portfolio and research
// services, so demo-mode paths run before the demo services exist. Time is a virtual clock.
#pragma once

#include "l10n/app_localizations.h"
#include "services/experience/shared_preferences_experience_preferences_service.h"
#include "services/demo/demo_fixture_repository.h"
#include "services/demo/demo_portfolio_research_service.h"
#include "services/demo/demo_portfolio_service.h"
#include "services/demo/demo_product_analytics_service.h"
#include "services/demo/demo_product_catalog_service.h"
#include "services/portfolio/preferences_app_search_history_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "state/data/data_portability_cubit.h"
#include "state/experience/experience_cubit.h"
#include "state/keywords/keyword_picker_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "state/metadata/metadata_workspace_cubit.h"
#include "state/onboarding/onboarding_cubit.h"
#include "state/portfolio/portfolio_cubit.h"
#include "state/reporting/reporting_cubit.h"
#include "state/research/app_context_cubit.h"
#include "state/research/app_overview_cubit.h"
#include "state/settings/settings_cubit.h"
#include "state/shell/desktop_shell_cubit.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_toast.h"
#include "views/home/home_page.h"
#include "views/navigation/stack_navigator.h"
#include "views/navigation/view_scope.h"
#include "views/components/qv_context_menu.h"
#include "views/shell/global_overlay_host.h"
#include "views/workspace/experience_workspace.h"
#include "views/workspace/mode_workspace.h"

#include "bootstrap/session_fixture.h"
#include "state/data/data_portability_fakes.h"
#include "services/observability/recording_sinks.h"
#include "state/keywords/keywords_builders.h"
#include "state/metadata/metadata_state_fakes.h"
#include "state/portfolio/portfolio_cubit_fixture.h"
#include "state/research/analytics_state_fakes.h"
#include "state/portfolio/portfolio_state_fakes.h"
#include "state/research/research_state_fakes.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/fake_external_link_service.h"
#include "support/fake_preference_store.h"
#include "support/recording_observability_service.h"
#include "support/qt_printers.h"
#include "support/recording_reporting_service.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace qv::test {

inline const QString kHomeOwner = QStringLiteral("ana@example.com");

// The services one experience mode's holders run over.
struct ModeServices {
  // The keyword table of a selected app loads empty, with its tags and dashboard, unless a test
  // scripts otherwise.
  explicit ModeServices(const Clock& clock) : analytics(std::make_shared<ScriptedAnalyticsService>(clock)) {
    research->keywordsAnswer = [](const KeywordPageQuery& query) -> Result<PageBo<TrackedKeywordBo>> {
      return Success{keywordPage({}, 0, query.page, query.pageSize)};
    };
    research->tagsAnswer = Success{QList<UserTagBo>()};
    analytics->dashboardAnswer = [](const QString&) -> Result<KeywordDashboardBo> { return Success{dashboardOf(0)}; };
    // Every app has a stored "us" draft.
    metadata->draftsAnswers = {Success{QList<MetadataDraftBo>{metadataDraft(QStringLiteral("draft-us"), QStringLiteral("us"), 1,
                                                                            QStringLiteral("Título guardado"))}}};
    metadata->rulesAnswers = {Success{metadataLimits()}};
    metadata->createAnswers = {Success{metadataDraft(QStringLiteral("draft-new"), QStringLiteral("new"))}};
  }

  std::shared_ptr<ScriptedAnalyticsService> analytics;
  std::shared_ptr<ScriptedPortfolioService> portfolio = std::make_shared<ScriptedPortfolioService>();
  std::shared_ptr<ScriptedResearchService> research = ScriptedResearchService::create();
  std::shared_ptr<ScriptedCatalogService> catalog = ScriptedCatalogService::create();
  std::shared_ptr<ScriptedDataPortabilityService> data = ScriptedDataPortabilityService::create();
  std::shared_ptr<ScriptedMetadataService> metadata = std::make_shared<ScriptedMetadataService>();
};

inline void deleteRetiredWidgets() {
  // A retired page goes first, then the holders its scope released.
  for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class HomeFixture : public ::testing::Test {
 protected:
  HomeFixture() {
    window.resize(1280, 800);
    // As in the program, the language is the root view's, inside the window: the window's
    // overlay layer stands beside it.
    rootView = new QWidget(&window);
    rootView->setObjectName(QStringLiteral("rootView"));
    AppLocalizations::setScope(rootView, AppLocale(QStringLiteral("es")));
    QvTheme::materialTheme().applyTo(*qApp);
    provideBorrowed<GlobalCubit>(&window, global.get());
    provideLazy<SettingsCubit>(&window, [] { return SettingsCubit::defaults().release(); });
    provideNow<OnboardingCubit>(&window, OnboardingCubit::disabled().release());
    provideLazy<ReportingCubit>(&window, [this] {
      return new ReportingCubit(reportingService, console, [] { return 1; }, clock);
    });
    navigator = new StackNavigator([this](const QString& name) { return route(name); }, &window);
    provideBorrowed<RouteNavigator>(&window, navigator);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rootView);
    auto* rootLayout = new QVBoxLayout(rootView);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->addWidget(navigator->view());
  }
  // Everything the window holds goes while the clock and the services still exist, and before a
  // derived fixture's members do: what the program does as it ends may still reach them.
  void TearDown() override {
    windowOwner.reset();
    deleteRetiredWidgets();
  }

  // Signs the owner in with `mode` stored, shows the workspace at `location` and lets its mode
  // start.
  void open(ExperienceMode mode = ExperienceMode::normal, const QString& location = QStringLiteral("/")) {
    const bool stored = test::await(store->setString(QStringLiteral("workspace.ana@example.com.experience-mode"),
                                                     mode == ExperienceMode::normal ? QStringLiteral("normal")
                                                                                    : QStringLiteral("demo")));
    ASSERT_TRUE(stored);
    session.auth->restoreAnswer = Success{std::optional<AuthSessionBo>(sessionFor(kHomeOwner))};
    test::await(global->initializeSession());
    ASSERT_TRUE(global->state().isAuthenticated());
    window.show();
    QApplication::setActiveWindow(&window);
    navigator->pushNamed(location);
    settle();
    ASSERT_TRUE(page());
  }

  // Runs what the first frame and the finished calls queued.
  void settle() {
    for (int round = 0; round < 12; ++round) QCoreApplication::processEvents();
  }

  // The home page of the mode shown now.
  HomePage* page() const {
    for (auto* found : window.findChildren<HomePage*>(QStringLiteral("homePage")))
      if (found->isVisible()) return found;
    return nullptr;
  }
  GlobalOverlayHost& host() const { return *page()->overlayHost(); }
  QvContextMenu* menu() const { return host().contextMenu(); }
  // Chooses an entry of the shown menu as a click does: the menu goes, then the entry runs.
  void choose(const QString& id) {
    ASSERT_TRUE(menu());
    const auto onSelected = menu()->params().onSelected;
    onSelected(id);
    settle();
  }
  QvToast* toast(const QString& id) const { return host().toast(id); }
  template <typename Holder>
  Holder& holder() const {
    return read<Holder>(page());
  }
  TestablePortfolioCubit& portfolio() const {
    return static_cast<TestablePortfolioCubit&>(holder<PortfolioCubit>());
  }
  ModeServices& services(ExperienceMode mode) { return modeServices.try_emplace(mode, clock).first->second; }

  // "/" and the workspace locations show the workspace (a location as its shell's first place).
  NavigatorRoute route(const QString& name) {
    const std::optional<DesktopRouteBo> location = DesktopRouteBo::tryParse(name);
    if (name != QStringLiteral("/") && !location) {
      return {.name = name, .buildPage = [](QWidget* parent) { return new QWidget(parent); }};
    }
    return {.name = name, .buildPage = [this, location](QWidget* parent) { return workspace(parent, location); }};
  }

  QWidget* workspace(QWidget* parent, std::optional<DesktopRouteBo> location) {
    auto* area = new QWidget(parent);
    provideLazy<DesktopShellCubit>(area, [this, location] {
      auto* shell = new DesktopShellCubit(preferences(), links, RecordingObservabilityService::create(), kHomeOwner);
      if (location) shell->navigateTo(*location);
      return shell;
    });
    provideLazy<ExperienceCubit>(area, [this] {
      return new ExperienceCubit(std::make_shared<SharedPreferencesExperiencePreferencesService>(store),
                                 RecordingObservabilityService::create(), kHomeOwner);
    });
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ExperienceWorkspace(
        global.get(), [this](ExperienceMode mode, QWidget* modeParent) { return modeWorkspace(mode, modeParent); },
        area));
    return area;
  }

  QWidget* modeWorkspace(ExperienceMode mode, QWidget* parent) {
    const QString scope = mode == ExperienceMode::demo ? kHomeOwner + QStringLiteral("#demo") : kHomeOwner;
    auto* root = new ModeWorkspace(mode, scope, parent);
    const ModeServices used = services(mode);
    // Demo mode over the program's own demo services when a test asks for them.
    const bool demo = mode == ExperienceMode::demo && realDemoServices;
    std::shared_ptr<PortfolioResearchService> research = used.research;
    std::shared_ptr<ProductCatalogService> catalog = used.catalog;
    std::shared_ptr<ProductAnalyticsService> analytics = used.analytics;
    std::shared_ptr<PortfolioService> portfolioService = used.portfolio;
    if (demo) {
      research = std::make_shared<DemoPortfolioResearchService>(demoRepository);
      catalog = std::make_shared<DemoProductCatalogService>(demoRepository);
      analytics = std::make_shared<DemoProductAnalyticsService>(demoRepository);
      portfolioService = std::make_shared<DemoPortfolioService>(demoRepository);
    }
    provideLazy<AppContextCubit>(root, [this, research, catalog, scope] {
      return new AppContextCubit(research, catalog, preferences(), scope, clock);
    });
    provideLazy<AppOverviewCubit>(root, [this, analytics, scope] {
      return new AppOverviewCubit(analytics, scope, clock, clock);
    });
    // As in the program, the keyword table exists in normal mode only.
    if (mode == ExperienceMode::normal) {
      provideLazy<KeywordsCubit>(root, [this, used, scope] {
        return new KeywordsCubit(used.research, used.analytics, preferences(), scope, clock, clock);
      });
    }
    provideLazy<MetadataWorkspaceCubit>(root, [this, used] { return new MetadataWorkspaceCubit(used.metadata, clock); });
    provideLazy<DataPortabilityCubit>(root, [used] { return new DataPortabilityCubit(used.data, nullptr); });
    provideLazy<PortfolioCubit>(root, [this, portfolioService, scope] {
      return new TestablePortfolioCubit(portfolioService, preferences(), nullptr, scope,
                                        std::make_shared<PreferencesAppSearchHistoryService>(store), clock, clock);
    });
    root->setPage(new HomePage({.clock = &clock,
                                .scheduler = &clock,
                                .documentationUrl = QUrl(QStringLiteral("https://quorvanta.example/documentation/")),
                                .supportUrl = QUrl(QStringLiteral("https://quorvanta.example/help/")),
                                .keywordPicker = [this](QString contextUuid, QString owner) {
                                  return keywordPicker(std::move(contextUuid), std::move(owner));
                                },
                                .academy = academy,
                                .sessionGeneration = [this] { return session.auth->sessionGeneration(); }},
                               root));
    return root;
  }

  // As the locator's factory: a new add-keywords holder over the normal mode's research, whatever
  // the mode.
  std::shared_ptr<KeywordPickerCubit> keywordPicker(QString contextUuid, QString owner) {
    pickerRequests << contextUuid + QLatin1Char(' ') + owner;
    auto picker = std::make_shared<KeywordPickerCubit>(keywordSearch, services(ExperienceMode::normal).research,
                                                       std::move(contextUuid), std::move(owner), clock);
    pickers << QPointer<KeywordPickerCubit>(picker.get());
    return picker;
  }

  std::shared_ptr<DesktopPreferencesService> preferences() const {
    return std::make_shared<SharedPreferencesDesktopPreferencesService>(store);
  }

  ComponentEnvironment env;
  VirtualClock clock;
  SessionFixture session;
  std::shared_ptr<GlobalCubit> global = session.makeCubit();
  std::shared_ptr<FakePreferenceStore> store = FakePreferenceStore::create();
  std::shared_ptr<FakeExternalLinkService> links = FakeExternalLinkService::create();
  std::shared_ptr<RecordingReportingService> reportingService = RecordingReportingService::create();
  std::shared_ptr<RecordingConsoleLogService> console = std::make_shared<RecordingConsoleLogService>();
  std::map<ExperienceMode, ModeServices> modeServices;
  std::shared_ptr<ScriptedKeywordSearchService> keywordSearch = ScriptedKeywordSearchService::create();
  QStringList pickerRequests;                // "<context uuid> <owner>" per picker made
  QList<QPointer<KeywordPickerCubit>> pickers;  // null once the page let go of one
  // The academy's holder for each opening of its sheet; none: the academy does not open.
  std::function<AcademyCubit*(QString owner, std::function<bool()> sessionValid)> academy;
  std::unique_ptr<QWidget> windowOwner = std::make_unique<QWidget>();
  QWidget& window = *windowOwner;
  // Demo mode runs over the program's demo services (portfolio, research, catalogue, analytics).
  bool realDemoServices = false;
  std::shared_ptr<DemoFixtureRepository> demoRepository = std::make_shared<DemoFixtureRepository>();
  QWidget* rootView = nullptr;  // holds the language, as the program's root view does
  StackNavigator* navigator = nullptr;
};

}  // namespace qv::test
