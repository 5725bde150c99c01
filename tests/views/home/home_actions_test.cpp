// The home page's actions and adapters over real holders: the keyboard actions (refresh of a
// paused app, keywords without an app, close, refresh with and without an app), the utilities and
// the top bar while a link opens, the sidebar's rows, count and selection, the workspace menu, the
// status bar's requests, the replay of the first-run guide, and the keyword table's toasts.
#include "home_fixture.h"

#include "services/images/artwork_loader.h"
#include "state/settings/settings_fakes.h"
#include "views/components/qv_button.h"
#include "views/components/qv_context_menu.h"
#include "views/experience/experience_mode_selector.h"
#include "views/home/workspace_content.h"
#include "views/shell/app_sidebar.h"
#include "views/shell/desktop_status_bar.h"
#include "views/shell/desktop_top_bar.h"

#include <QLabel>
#include <QTest>

namespace qv {
namespace {

using test::HomeFixture;
using test::ModeServices;

// The tests share one pattern: set the scripted answers, open the page, trigger something through
// runAction, runUtility or a callback held in a view's params, call settle, then read the holders,
// toasts and recorded calls. Opening the page makes requests of its own, so the request counters
// are compared with a value read just before the action.
class HomeActionsTest : public HomeFixture {
 protected:
  // The member initialiser of settingsService runs before this body, so the service already exists
  // when its answer is set. The holder is provided here, ahead of the test body, so it stands
  // before a test calls open().
  HomeActionsTest() {
    // Settings over a scripted service, so that a reload can be seen.
    settingsService->loadAnswer = Success{UserPreferencesBo{}};
    provideLazy<SettingsCubit>(&window, [this] {
      return new SettingsCubit(settingsService, nullptr, test::kHomeOwner);
    });
  }

  // Returns a reference, so assigning an answer through it changes the script the normal mode
  // works with.
  ModeServices& normal() { return services(ExperienceMode::normal); }
  QString location() const { return holder<DesktopShellCubit>().state().route.location(); }
  int portfolioRefreshes() { return normal().portfolio->count(QStringLiteral("refresh")); }
  // The recorded queries are the count, so a load that asks for several pages adds more than one.
  // Tests therefore check that it grew, not by how much.
  int keywordLoads() { return int(normal().research->keywordQueries.size()); }
  // The counted text includes the owner, so a load logged for another owner would not be counted.
  int settingsLoads() { return int(settingsService->calls.count(QStringLiteral("load ana@example.com"))); }

  // Top-level tracked apps, each with one market of its own.
  void portfolioOf(const QList<PortfolioItemBo>& items) {
    // Call this before open(), so that the first load of the portfolio already finds these apps.
    normal().portfolio->refreshAnswer = Success{PortfolioOverviewBo{.items = items}};
    for (const PortfolioItemBo& item : items) {
      // App "a" gets the market "ctx-a" with "a" as its owner. The owner is what lets a test tell
      // whose market is active after a selection.
      MarketContextBo context = test::contextBo(QStringLiteral("ctx-") + item.uuid);
      context.ownerUuid = item.uuid;
      normal().research->contextsAnswers.insert(item.uuid, Success{QList<MarketContextBo>{context}});
    }
  }
  // The whole list is compared, so an extra toast fails the check as well as a missing one. EXPECT
  // does not stop the test and the result can be null, which is why callers assert the pointer
  // before reading its params.
  QvToast* onlyToast(const QString& id) {
    EXPECT_EQ(host().toastIds(), QStringList{id});
    return toast(id);
  }

  std::shared_ptr<test::ScriptedSettingsService> settingsService = test::ScriptedSettingsService::create();
};

// Three counters surround the action, and none may move: a refusal that came after one of the
// requests had started would show up here even though the toast was right.
TEST_F(HomeActionsTest, refreshingAPausedAppIsRefusedWithAToastBeforeAnyRequest) {
  PortfolioItemBo paused = test::portfolioItem(QStringLiteral("a"));
  // The flag has to be set before portfolioOf copies the item into the scripted answer.
  paused.paused = true;
  portfolioOf({paused});
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/keywords"));
  const int portfolioBefore = portfolioRefreshes();
  const int keywordsBefore = keywordLoads();
  const int settingsBefore = settingsLoads();

  page()->runAction(DesktopActionBo::refresh);
  settle();
  QvToast* shown = onlyToast(QStringLiteral("paused-refresh"));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->params().message, QStringLiteral("Reanuda la app antes de solicitar una actualización."));
  EXPECT_EQ(shown->params().tone, QvToastTone::info);
  EXPECT_EQ(portfolioRefreshes(), portfolioBefore);
  EXPECT_EQ(keywordLoads(), keywordsBefore);
  EXPECT_EQ(settingsLoads(), settingsBefore);
}

// The route selects app "a", and that selection decides what a refresh renews. The same action
// without an app is covered by the next test, where it goes to the portfolio instead.
TEST_F(HomeActionsTest, refreshWithAnAppRenewsTheKeywordTableAndTheSettingsNotThePortfolio) {
  portfolioOf({test::portfolioItem(QStringLiteral("a"))});
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/summary"));
  // Shows that the table was loaded on opening, so the growth checked below is a reload and not a
  // late first load.
  ASSERT_GT(keywordLoads(), 0) << "the fan-out loaded the keyword table";
  const int portfolioBefore = portfolioRefreshes();
  const int keywordsBefore = keywordLoads();
  const int settingsBefore = settingsLoads();

  page()->runAction(DesktopActionBo::refresh);
  settle();
  // The number of keyword queries in a reload is left open, while the settings must be loaded
  // exactly once more.
  EXPECT_GT(keywordLoads(), keywordsBefore);
  EXPECT_EQ(settingsLoads(), settingsBefore + 1);
  EXPECT_EQ(portfolioRefreshes(), portfolioBefore);
}

TEST_F(HomeActionsTest, refreshWithoutAnAppRefreshesThePortfolio) {
  open();
  // Guards the premise: with an app selected, the refresh would take the other path and the count
  // below would say nothing about this one.
  ASSERT_FALSE(portfolio().state().selectedItem());
  const int before = portfolioRefreshes();
  page()->runAction(DesktopActionBo::refresh);
  settle();
  EXPECT_EQ(portfolioRefreshes(), before + 1);
}

TEST_F(HomeActionsTest, addingKeywordsWithoutAnAppAsksForOne) {
  open();
  page()->runAction(DesktopActionBo::addKeywords);
  settle();
  QvToast* shown = onlyToast(QStringLiteral("keywords-require-app"));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->params().message, QStringLiteral("Selecciona una app antes de incorporar keywords."));
  EXPECT_EQ(shown->params().tone, QvToastTone::info);
}

// The search and the menu are opened together, so that one close has to end both and not just the
// topmost.
TEST_F(HomeActionsTest, closeEmptiesTheAppSearchAndDismissesTheMenu) {
  open();
  portfolio().openSearch();
  page()->showWorkspaceMenu();
  settle();
  // Without these two checks the test would also pass if neither the search nor the menu had
  // opened.
  ASSERT_TRUE(portfolio().state().searchOpen);
  ASSERT_TRUE(host().contextMenu());

  page()->runAction(DesktopActionBo::close);
  settle();
  EXPECT_FALSE(portfolio().state().searchOpen);
  EXPECT_FALSE(host().contextMenu());
}

TEST_F(HomeActionsTest, theWorkspaceMenuOffersItsThreeEntriesAndRunsTheirActions) {
  open();
  page()->showWorkspaceMenu();
  settle();
  QvContextMenu* menu = host().contextMenu();
  ASSERT_TRUE(menu);
  QStringList ids;
  QStringList labels;
  // Ids and labels are gathered separately because the ids must match exactly, whereas a label
  // ends in a shortcut hint that is not fixed here.
  for (const QvMenuItem& item : menu->params().items) {
    ids << item.id;
    labels << item.label;
  }
  EXPECT_EQ(ids, (QStringList{"addApp", "find", "sidebar"}));
  EXPECT_TRUE(labels[0].startsWith(QStringLiteral("Añadir app  "))) << labels[0].toStdString();
  EXPECT_TRUE(labels[1].startsWith(QStringLiteral("Buscar en App Store  "))) << labels[1].toStdString();
  EXPECT_TRUE(labels[2].startsWith(QStringLiteral("Mostrar/ocultar barra  "))) << labels[2].toStdString();
  // The prefix check alone would accept an empty hint. A label longer than its prefix, two spaces
  // included, proves that something follows.
  EXPECT_GT(labels[2].size(), QStringLiteral("Mostrar/ocultar barra  ").size()) << "with the shortcut hint";

  // The starting value is read and its opposite expected, so the test holds whether the sidebar
  // starts hidden or shown.
  const bool hidden = holder<DesktopShellCubit>().state().sidebarHidden;
  // Passes the id of one of the listed entries straight to the callback, with no click involved,
  // so this covers what the entry does and not how the menu is drawn.
  menu->params().onSelected(QStringLiteral("sidebar"));
  settle();
  EXPECT_EQ(holder<DesktopShellCubit>().state().sidebarHidden, !hidden);
}

// One page goes through the utilities in sequence, and the steps build on each other: the links
// requested first are still in the recorder when the second is checked, and the brand action
// starts from the settings route.
TEST_F(HomeActionsTest, theUtilitiesNavigateOpenTheirPagesAndWaitWhileALinkOpens) {
  open();
  DesktopTopBar* bar = page()->topBarView();
  QStringList labels;
  for (const QvAction& action : bar->params().utilityActions) labels << action.label;
  EXPECT_EQ(labels, (QStringList{"Academia", "Settings", "Documentación", "Soporte", "Feedback"}));
  EXPECT_EQ(bar->params().searchPlaceholder, QStringLiteral("Buscar apps, keywords, desarrolladores…"));
  EXPECT_EQ(bar->params().brandTooltip, QStringLiteral("Inicio"));
  EXPECT_FALSE(bar->params().keyHint.isEmpty());

  // Keeps the opening pending, so the state of the bar in between can be seen. With the hold off,
  // the opening could finish before the actions are read.
  links->holdOpenings(true);
  page()->runUtility(QStringLiteral("documentation"));
  settle();
  QStringList enabled;
  // The params are fetched from the bar again after settling, since the list read earlier shows
  // the actions as they were before the link was requested.
  for (const QvAction& action : page()->topBarView()->params().utilityActions)
    if (action.enabled) enabled << action.id;
  // Of the five utilities, documentation, support and feedback are disabled until the pending link
  // has opened.
  EXPECT_EQ(enabled, (QStringList{"academy", "settings"}));
  links->holdOpenings(false);
  settle();
  // Without clearing, the two ids from the first pass would stay and the second would bring the
  // total to seven instead of five.
  enabled.clear();
  for (const QvAction& action : page()->topBarView()->params().utilityActions)
    if (action.enabled) enabled << action.id;
  EXPECT_EQ(enabled.size(), 5);

  page()->runUtility(QStringLiteral("support"));
  settle();
  // The recorder keeps the order of the requests, and the held one counts too. Feedback, run
  // further down, opens a modal on the host.
  EXPECT_EQ(links->requested(), (QList<QUrl>{QUrl(QStringLiteral("https://quorvanta.example/documentation/")),
                                            QUrl(QStringLiteral("https://quorvanta.example/help/"))}));

  page()->runUtility(QStringLiteral("settings"));
  settle();
  EXPECT_EQ(location(), QStringLiteral("/workspace/settings/general"));
  EXPECT_EQ(page()->workspaceContent()->kind(), WorkspaceContentKind::settings);
  // Runs the brand callback from the settings page, so the return to the home route is a real
  // change of location.
  page()->topBarView()->params().onBrand();
  settle();
  EXPECT_EQ(location(), QStringLiteral("/workspace/home"));

  page()->runUtility(QStringLiteral("feedback"));
  settle();
  EXPECT_EQ(host().modalId(), QStringLiteral("feedback"));
}

TEST_F(HomeActionsTest, theModeSwitchShowsTheModeAndAskedForDemoSwitchesTheWorkspace) {
  open();
  // The params carry the selector as a more general pointer. qobject_cast yields null if another
  // widget was put there, and the assert below then stops the test.
  auto* selector = qobject_cast<ExperienceModeSelector*>(page()->topBarView()->params().experienceModeView);
  ASSERT_TRUE(selector);
  EXPECT_EQ(selector->params().mode, ExperienceMode::normal);
  selector->params().onChanged(ExperienceMode::demo);
  settle();
  // The selector pointer is not used from here on: a mode switch can replace the widgets it
  // belongs to, and this call deletes the retired ones.
  test::deleteRetiredWidgets();
  EXPECT_EQ(holder<ExperienceCubit>().state().mode, ExperienceMode::demo);
}

// The text is kept as UTF-8 bytes and decoded with fromUtf8 in the test.
struct SidebarCountCase {
  const char* name;
  QStringList items;
  const char* text;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Failures then print the case name instead of raw bytes.
void PrintTo(const SidebarCountCase& c, std::ostream* os) { *os << c.name; }

// The fixture already brings in the GoogleTest base class, so only WithParamInterface is added.
// TestWithParam would bring that base in a second time.
class HomeSidebarCount : public HomeActionsTest, public ::testing::WithParamInterface<SidebarCountCase> {};

TEST_P(HomeSidebarCount, theFooterCountsTheApps) {
  normal().portfolio->refreshAnswer = Success{test::overviewOf(GetParam().items)};
  open();
  // The params and the label are both checked, since a right value in the params does not prove
  // that it reached the screen.
  EXPECT_EQ(page()->sidebarView()->params().countText, QString::fromUtf8(GetParam().text));
  EXPECT_EQ(page()->sidebarView()->countLabel()->text(), QString::fromUtf8(GetParam().text));
}

// The cases cover the three wordings: 0 apps has a sentence of its own, 1 takes the singular and 3
// the plural. The case names become part of the test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Counts, HomeSidebarCount,
                         ::testing::Values(SidebarCountCase{"none", {}, "Ninguna app"},
                                           SidebarCountCase{"one", {"a"}, "1 app"},
                                           SidebarCountCase{"three", {"a", "b", "c"}, "3 apps"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomeActionsTest, theSidebarListsThePortfolioAndSelectingKeepsTheRoutesTab) {
  // Two folders but one filed app: "f-1" must count 1, and "f-2" must still be listed with 0.
  PortfolioOverviewBo overview = test::overviewOf({}, {"f-1", "f-2"});
  PortfolioItemBo favourite = test::portfolioItem(QStringLiteral("a"), QStringLiteral("f-1"));
  favourite.favorite = true;
  overview.items = {favourite, test::temporaryItem(QStringLiteral("t"))};
  normal().portfolio->refreshAnswer = Success{overview};
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/competitors"));
  // This reference serves the checks made before the selection. After it the params are fetched
  // again.
  const AppSidebar::Params& rows = page()->sidebarView()->params();
  ASSERT_EQ(rows.folders.size(), 2);
  EXPECT_EQ(rows.folders[0].count, 1);
  EXPECT_EQ(rows.folders[1].count, 0);
  ASSERT_EQ(rows.appsByFolder.value(QStringLiteral("f-1")).size(), 1);
  EXPECT_EQ(rows.appsByFolder.value(QStringLiteral("f-1")).first().semanticLabel, QStringLiteral("App a, Favorito"));
  ASSERT_EQ(rows.unfiledApps.size(), 1);
  EXPECT_TRUE(rows.unfiledApps.first().temporary);
  EXPECT_EQ(rows.selectedApp, QStringLiteral("a"));

  // Picks the temporary app while the route is on the competitors tab of "a". The uuid in the
  // route changes and the tab stays, giving the competitors tab of "t".
  page()->sidebarView()->params().onSelect(QStringLiteral("t"));
  settle();
  EXPECT_EQ(portfolio().state().selectedItemUuid, QStringLiteral("t"));
  EXPECT_EQ(location(), QStringLiteral("/workspace/apps/t/competitors"));
  // A temporary app asks for its markets as "contexts temporary", where a tracked one is logged as
  // "contexts tracked".
  EXPECT_TRUE(normal().research->calls.contains(QStringLiteral("contexts temporary t")));
  EXPECT_EQ(page()->sidebarView()->params().selectedApp, QStringLiteral("t"));
}

TEST_F(HomeActionsTest, anAppPickedInTheSidebarFromTheHomeSectionOpensWithItsMarkets) {
  portfolioOf({test::portfolioItem(QStringLiteral("a")), test::portfolioItem(QStringLiteral("b"))});
  // Must be stored before open(). The home route names no app, so the selection of "a" below comes
  // from this stored value.
  ASSERT_TRUE(test::await(store->setString(QString::fromStdString(test::kLastItemKey), QStringLiteral("a"))));
  open(ExperienceMode::normal, QStringLiteral("/workspace/home"));
  EXPECT_EQ(portfolio().state().selectedItemUuid, QStringLiteral("a"));
  EXPECT_TRUE(normal().research->calls.isEmpty()) << "the home section loads no markets";

  // Another app, then the one kept selected: each opens on its own markets.
  for (const QString& uuid : {QStringLiteral("b"), QStringLiteral("a")}) {
    // Remembers the length of the log, so that mid() returns just the calls made by this
    // selection.
    const qsizetype before = normal().research->calls.size();
    page()->sidebarView()->params().onSelect(uuid);
    settle();
    EXPECT_EQ(location(), QStringLiteral("/workspace/apps/") + uuid + QStringLiteral("/overview"));
    const QStringList calls = normal().research->calls.mid(before);
    ASSERT_FALSE(calls.isEmpty()) << uuid.toStdString();
    // The first call after the selection must fetch the markets of the picked app, because what
    // follows depends on the active market.
    EXPECT_EQ(calls.first(), QStringLiteral("contexts tracked ") + uuid);
    ASSERT_TRUE(holder<AppContextCubit>().state().active);
    EXPECT_EQ(holder<AppContextCubit>().state().active->ownerUuid, uuid);
  }

  // Back home and to the same app: its markets are still the active ones and nothing reloads.
  holder<DesktopShellCubit>().navigateTo({.section = DesktopSectionBo::home});
  settle();
  // The whole log is kept instead of its length, so a failure prints which call was added.
  const QStringList before = normal().research->calls;
  page()->sidebarView()->params().onSelect(QStringLiteral("a"));
  settle();
  EXPECT_EQ(location(), QStringLiteral("/workspace/apps/a/overview"));
  EXPECT_EQ(normal().research->calls, before);
}

TEST_F(HomeActionsTest, aSidebarRowShowsTheArtworkItsAddressNames) {
  provideLazy<ArtworkLoader>(&window, [] { return new ArtworkLoader(); });
  PortfolioItemBo item = test::portfolioItem(QStringLiteral("a"));
  // Only the first app has a snapshot; the second stays without one to show that its row gets no
  // artwork.
  item.snapshot = AppMetadataSnapshotBo{.artworkUrls = {{100, QStringLiteral("assets/images/demo_focus_flow.png")}}};
  normal().portfolio->refreshAnswer = Success{PortfolioOverviewBo{.items = {item, test::portfolioItem(QStringLiteral("b"))}}};
  open();
  settle();
  const QList<QvAppSummary>& rows = page()->sidebarView()->params().unfiledApps;
  ASSERT_EQ(rows.size(), 2);
  ASSERT_TRUE(rows[0].artwork) << "read from the application's assets";
  // An artwork can be present and still hold an empty image, so this second check proves that the
  // file was really decoded.
  EXPECT_FALSE(rows[0].artwork->isNull());
  EXPECT_FALSE(rows[1].artwork) << "no snapshot, no artwork";
}

TEST_F(HomeActionsTest, theStatusBarRefreshesThePortfolioAndTellsHowTheConnectionIs) {
  normal().portfolio->refreshAnswer = Success{test::overviewOf({"a"})};
  open(ExperienceMode::normal, QStringLiteral("/"));
  const int before = portfolioRefreshes();
  page()->statusBar()->params().onRefresh();
  settle();
  EXPECT_EQ(portfolioRefreshes(), before + 1);

  page()->statusBar()->params().onConnection();
  settle();
  ASSERT_TRUE(toast(QStringLiteral("connection")));
  EXPECT_EQ(toast(QStringLiteral("connection"))->params().message, QStringLiteral("La conexión está disponible."));

  // The answer turns to a failure after a successful load. The apps already loaded stay on show,
  // and the state is marked stale.
  normal().portfolio->refreshAnswer = Failure{AppError(AppErrorCode::offline, QStringLiteral("sin red"))};
  test::await(portfolio().refresh());
  ASSERT_TRUE(portfolio().state().stale);
  page()->statusBar()->params().onConnection();
  settle();
  // The toast is looked up under the same id as before, so the new message has to take the place
  // of the earlier one.
  EXPECT_EQ(toast(QStringLiteral("connection"))->params().message,
            QStringLiteral("Mostrando datos guardados mientras se recupera la conexión."));
}

TEST_F(HomeActionsTest, theOnboardingReplayStandsOnTheHomeSectionOnly) {
  normal().portfolio->refreshAnswer = Success{test::overviewOf({"a"})};
  open();
  QvButton* replay = page()->replayOnboardingButton();
  EXPECT_EQ(replay->objectName(), QStringLiteral("replay-onboarding-fab"));
  EXPECT_EQ(replay->params().label, QStringLiteral("Volver a ver el onboarding"));
  EXPECT_EQ(replay->params().tooltip, QStringLiteral("Volver a ver el onboarding"));
  ASSERT_TRUE(replay->isVisible());
  OnboardingCubit& onboarding = read<OnboardingCubit>(page());
  // If the guide were already showing, the check after the click would pass without the click
  // doing anything.
  ASSERT_NE(onboarding.state().status, OnboardingStatus::visible);
  QTest::mouseClick(replay, Qt::LeftButton);
  settle();
  EXPECT_EQ(onboarding.state().status, OnboardingStatus::visible);

  page()->runUtility(QStringLiteral("settings"));
  settle();
  // The pointer taken on the home section is read again here, so leaving that section must hide
  // the button and not delete it.
  EXPECT_FALSE(replay->isVisible());
}

TEST_F(HomeActionsTest, theKeywordTablesFailuresAndOperationMessagesBecomeToasts) {
  portfolioOf({test::portfolioItem(QStringLiteral("a"))});
  // A function is scripted instead of a single answer, so the load fails however many pages are
  // requested.
  normal().research->keywordsAnswer = [](const test::KeywordPageQuery&) -> Result<PageBo<TrackedKeywordBo>> {
    return Failure{AppError(AppErrorCode::conflict, QStringLiteral("no"))};
  };
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/keywords"));
  bool keywordToast = false;
  // Looks for a prefix because the rest of the id varies, and accepts other toasts beside it.
  for (const QString& id : host().toastIds()) keywordToast |= id.startsWith(QStringLiteral("error-keywords-"));
  EXPECT_TRUE(keywordToast) << host().toastIds().join(' ').toStdString();

  // A finished operation with something to say.
  normal().research->createTagAnswer = Success{UserTagBo{.uuid = QStringLiteral("tag-1"), .name = QStringLiteral("Top")}};
  // The keyword query still fails at this point, so the message of the operation has to appear
  // whether or not the table could be loaded.
  test::await(holder<KeywordsCubit>().createTag(QStringLiteral("Top"), QStringLiteral("#ff0000")));
  settle();
  QvToast* said = toast(QStringLiteral("keywords-operation"));
  ASSERT_TRUE(said);
  EXPECT_EQ(said->params().message, QStringLiteral("Etiqueta creada"));
  EXPECT_EQ(said->params().tone, QvToastTone::info);
}

}  // namespace
}  // namespace qv
