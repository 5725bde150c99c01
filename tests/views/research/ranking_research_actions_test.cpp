// The research buttons of a ranking app over real holders on scripted services: when each button
// is enabled, where each one leads (store page, keyword discovery, the published-app picker for an
// app outside the portfolio, adding a competitor), and the requests dropped when the market changed
// or the row went while the picker was open. Screens go to hRA in the shots folder.
#include "views/research/ranking_research_actions.h"

#include "services/experience/shared_preferences_experience_preferences_service.h"
#include "state/experience/experience_cubit.h"
#include "state/insights/market_insights_cubit.h"
#include "state/keywords/keyword_discovery_cubit.h"
#include "state/research/app_context_cubit.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/insights/market_insights_page.h"
#include "views/keyword_dashboard/keyword_discovery_dialog.h"
#include "views/navigation/view_scope.h"

#include "state/insights/market_insights_fakes.h"
#include "state/keywords/keyword_discovery_fakes.h"
#include "state/portfolio/portfolio_cubit_fixture.h"
#include "state/research/research_state_fakes.h"
#include "support/async_wait.h"
#include "support/fake_external_link_service.h"
#include "support/recording_observability_service.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// Two markets that differ in uuid, so a test can move the insights from one to the other while a
// picker is open. The uuid is also the first word after "add" in the recorded requests, as in "add
// ctx-1 new".
const MarketContextBo kRankingMarket = contextBo("ctx-1", true, 0, std::nullopt, "es");
const MarketContextBo kRankingOtherMarket = contextBo("ctx-2", true, 1, std::nullopt, "us");

// A row without trackedAppUuid stands for an app outside the portfolio, and one without storeAppId
// for an app with no store page. The fixed appUuid is a third identity, different from both, so a
// test can tell which of the three a button used.
RankingAppBo rankingApp(std::optional<QString> storeAppId, std::optional<QString> trackedAppUuid = std::nullopt) {
  return {.appUuid = QStringLiteral("store-app-1"),
          .storeAppId = std::move(storeAppId),
          .position = 3,
          .trackedAppUuid = std::move(trackedAppUuid),
          .name = QStringLiteral("Rival Fotos")};
}

// The constructor only scripts answers; open() loads the holders and puts them in the window's
// scope, so it has to run before actionsFor() builds a row that looks for them. Tests then press a
// button, settle, and read the holders' state or the calls the scripted services recorded.
class RankingResearchActionsTest : public PortfolioCubitTest {
 protected:
  RankingResearchActionsTest() {
    QvTheme::materialTheme().applyTo(*qApp);
    window.resize(1180, 820);
    column = new QVBoxLayout(&window);
    column->setContentsMargins(24, 24, 24, 24);
    // Keyed by "b", the item that open() selects; its first market is the one the insights are
    // loaded for.
    research->contextsAnswers.insert("b", Success{QList<MarketContextBo>{kRankingMarket, kRankingOtherMarket}});
    suggestions->answer = [](const SuggestionCall& call) -> Result<SuggestionPageBo> {
      return Success{suggestionPage(call.page, 2, 2, {})};
    };
    // Both answers carry the same single app, so the picker ends with one result to add whichever
    // of the two it shows.
    service->localPageAnswer = Success{searchPage({"999"})};
    service->refreshPageAnswer = Success{searchPage({"999"})};
    insightsService->historyAnswer = [](const QString&) -> Result<RankingChartBo> {
      return Success{rankingChart(3, {rankingSeries("tk1", "photo", {4, 3, 2})})};
    };
    insightsService->ratingsAnswer = [](const auto&) -> Result<RatingsSummaryBo> { return Success{ratingsSummary()}; };
    insightsService->addAnswer = [](const QString&) -> Result<void> { return Success{}; };
  }
  ~RankingResearchActionsTest() override {
    // Modals close first, while the page and the holders they work with are still alive; the
    // settle after it lets whatever was waiting on a picker finish.
    for (auto* presenter : window.findChildren<QvModalPresenter*>()) presenter->closeModal();
    settle();
    // The page reads the insights holder, so it has to go before that holder is deleted below. In
    // tests that build no page the pointer is null and the delete does nothing.
    delete page.data();
    discovery->close();
    contexts->close();
    insights->close();
    // A test may end with a gate still held, as the enabled-rules test does with the competitors
    // one. Releasing both, moving the clock past pending waits and settling lets suspended work
    // end before its holder is deleted.
    insightsService->addGate.hold(false);
    insightsService->competitorsGate.hold(false);
    clock.advance(10min);
    settle();
    delete insights.data();
  }

  // The workspace with "b" selected, its first market active and the insights loaded for it.
  void open() {
    PortfolioOverviewBo overview = overviewOf({"a", "b"});
    // Gives the selected item a store id of its own, the same "222" that the second app of the
    // insights table carries.
    overview.items[1].storeAppId = QStringLiteral("222");
    loaded(overview);
    cubit->selectItem("b");
    // The mode is stored before the experience holder is built, because initializeFromCache()
    // below reads what is already there. A failed ASSERT in this helper returns from open() only;
    // the calling test carries on, so look at the first failure when several show up.
    ASSERT_TRUE(await(store->setString(QStringLiteral("workspace.ana@example.com.experience-mode"),
                                       QStringLiteral("normal"))));
    auto* experience = provideNow<ExperienceCubit>(
        &window, new ExperienceCubit(std::make_shared<SharedPreferencesExperiencePreferencesService>(store),
                                     RecordingObservabilityService::create(), kOwner));
    experience->initializeFromCache();
    // These four stay owned by the fixtures and are only lent to the window, unlike the experience
    // holder, which is created for it on the spot.
    provideBorrowed<PortfolioCubit>(&window, cubit.get());
    provideBorrowed<AppContextCubit>(&window, contexts.get());
    provideBorrowed<KeywordDiscoveryCubit>(&window, discovery.get());
    provideBorrowed<MarketInsightsCubit>(&window, insights.data());
    await(contexts->loadFor(portfolioItem("b")));
    ASSERT_TRUE(contexts->state().active);
    // The insights get their market directly, not from the contexts holder. Tests rely on ctx-1
    // being current here, since the expected add requests name it.
    await(insights->loadFor(kRankingMarket, std::nullopt, portfolioItem("b"), std::nullopt));
    ASSERT_EQ(insights->state().contextUuid, kRankingMarket.uuid);
    // The dialogs and rows are checked with isVisible(), which is false for every child of a
    // window that is not shown.
    window.show();
    settle();
  }

  // The row is a child of the window, which frees it unless the test deletes it first to play a
  // row that went. The default keyword "tk1" is the one the extract test expects to reach
  // discovery.
  RankingResearchActions* actionsFor(const RankingAppBo& app,
                                     std::optional<QString> trackedKeywordUuid = QStringLiteral("tk1")) {
    auto* actions = new RankingResearchActions(app, std::move(trackedKeywordUuid), QStringLiteral("es"), &window);
    column->addWidget(actions, 0, Qt::AlignLeft | Qt::AlignTop);
    settle();
    return actions;
  }

  // Runs pending events but leaves the test clock where it is; work that waits on a delay also
  // needs clock.advance().
  void settle() {
    test::settleEvents(6);
  }
  // Only saves a picture for people to look at; nothing is compared, so a change in looks fails no
  // test.
  void shoot(const QString& name) {
    settle();
    window.grab().save(test::shotPath(QStringLiteral("hRA"), QStringLiteral("%1.png").arg(name)));
  }
  static void press(QWidget* pressed) { QTest::mouseClick(pressed, Qt::LeftButton); }

  // A closed presenter can still be a child of the window for a while, so the search skips those.
  // Null means that no modal is open.
  QvModalPresenter* shownPresenter() const {
    for (auto* presenter : window.findChildren<QvModalPresenter*>())
      if (!presenter->isClosed()) return presenter;
    return nullptr;
  }
  KeywordDiscoveryDialog* discoveryDialog() const {
    for (auto* found : window.findChildren<KeywordDiscoveryDialog*>())
      if (found->isVisible()) return found;
    return nullptr;
  }
  // The picker's search for its initial query has run; its one result waits to be added.
  QvButton* pickerAddButton() {
    // The picker's search waits on the clock, so time has to move before events are run. The
    // result is null when no add button appeared, which callers assert before pressing it.
    clock.advance(350ms);
    settle();
    return window.findChild<QvButton*>(QStringLiteral("pickerAddButton"));
  }
  // Requests are recorded as text, market first and app second, such as "add ctx-1 tracked-9". The
  // filter matches anywhere in the text, and the trailing space keeps out longer words that merely
  // contain "add".
  QStringList addCalls() const { return insightsService->calls.filter(QStringLiteral("add ")); }

  // Declaration order matters in these fields: the services come before the holders whose
  // initializers take them.
  std::shared_ptr<ScriptedResearchService> research = ScriptedResearchService::create();
  std::shared_ptr<ScriptedSuggestionService> suggestions = ScriptedSuggestionService::create();
  std::shared_ptr<ScriptedMarketInsightsService> insightsService = ScriptedMarketInsightsService::create();
  std::shared_ptr<FakeExternalLinkService> links = FakeExternalLinkService::create();
  std::unique_ptr<AppContextCubit> contexts = std::make_unique<AppContextCubit>(
      research, ScriptedCatalogService::create(), std::make_shared<SharedPreferencesDesktopPreferencesService>(store),
      kOwner, clock);
  std::unique_ptr<KeywordDiscoveryCubit> discovery =
      std::make_unique<KeywordDiscoveryCubit>(suggestions, research, kOwner);
  // QPointer does not own its target, so the destructor deletes this holder by hand, after the
  // page.
  QPointer<MarketInsightsCubit> insights = new MarketInsightsCubit(insightsService, links, kOwner, clock, clock);
  // Declared after the contexts and discovery holders, so it is destroyed before them and its
  // widgets never outlive what they borrow.
  QWidget window;
  QVBoxLayout* column = nullptr;
  QPointer<MarketInsightsPage> page;
};

// --- enabled rules ---

TEST_F(RankingResearchActionsTest, eachButtonFollowsItsRuleAndTheAddButtonFollowsEveryInsightsState) {
  open();
  struct Case {
    const char* name;
    RankingAppBo app;
    // Only the store button varies between cases: it needs a store id. The other three stay
    // enabled even without one.
    bool openEnabled;
  };
  const Case cases[] = {
      {"tracked with store id", rankingApp(QStringLiteral("999"), QStringLiteral("tracked-9")), true},
      {"outside the portfolio", rankingApp(QStringLiteral("999")), true},
      {"no store id", rankingApp(std::nullopt), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RankingResearchActions* actions = actionsFor(c.app);
    const QList<QvIconButton*> buttons{actions->openAppStoreButton(), actions->rankedKeywordsButton(),
                                       actions->extractButton(), actions->addCompetitorButton()};
    QStringList tips;
    // Collected in the order of the list above, so comparing the whole list also proves that each
    // accessor returns its own button.
    for (QvIconButton* button : buttons) tips << button->params().tooltip;
    EXPECT_EQ(tips, (QStringList{"Abrir en App Store", "Keywords posicionadas de esta app",
                                 "Extraer coincidencias de título y descripción", "Añadir competidor"}));
    EXPECT_EQ(actions->openAppStoreButton()->isEnabled(), c.openEnabled);
    EXPECT_TRUE(actions->rankedKeywordsButton()->isEnabled());
    EXPECT_TRUE(actions->extractButton()->isEnabled());
    EXPECT_TRUE(actions->addCompetitorButton()->isEnabled());
    delete actions;
  }

  // An operation of the insights holder (another row's add, here) disables the add until it ends.
  RankingResearchActions* actions = actionsFor(rankingApp(QStringLiteral("999")));
  shoot(QStringLiteral("actions_idle"));
  // Both gates are held before the add starts, so the operation stays in flight long enough to
  // check the disabled state.
  insightsService->addGate.hold(true);
  insightsService->competitorsGate.hold(true);
  // Detached because awaiting it here would never return while the gate is held.
  detach(insights->addTrackedCompetitor(QStringLiteral("tracked-other")));
  settle();
  ASSERT_TRUE(insights->state().operationLoading);
  EXPECT_FALSE(actions->addCompetitorButton()->isEnabled());
  EXPECT_TRUE(actions->openAppStoreButton()->isEnabled());
  shoot(QStringLiteral("actions_operation_running"));
  // Only the add gate opens. The competitors gate stays held, so the button has to come back as
  // soon as the add itself ends.
  insightsService->addGate.hold(false);
  settle();
  EXPECT_FALSE(insights->state().operationLoading);
  EXPECT_TRUE(actions->addCompetitorButton()->isEnabled());
}

// --- the actions ---

TEST_F(RankingResearchActionsTest, openInAppStoreOpensTheStorePageInTheInsightsMarket) {
  open();
  RankingResearchActions* actions = actionsFor(rankingApp(QStringLiteral("999")));
  press(actions->openAppStoreButton());
  settle();
  ASSERT_EQ(links->requested().size(), 1);
  // The id in the link is the row's storeAppId, not its appUuid "store-app-1".
  EXPECT_EQ(links->requested().first(), MarketInsightsCubit::appStorePage(QStringLiteral("999"), QStringLiteral("es")));
}

TEST_F(RankingResearchActionsTest, rankedKeywordsOfATrackedAppOpenDiscoveryFromItWithoutThePicker) {
  open();
  RankingResearchActions* actions = actionsFor(rankingApp(QStringLiteral("999"), QStringLiteral("tracked-9")));
  press(actions->rankedKeywordsButton());
  settle();
  EXPECT_FALSE(now().searchOpen);
  ASSERT_TRUE(discoveryDialog());
  // The source is the portfolio uuid of the tracked app, while the name still comes from the
  // ranking row.
  EXPECT_EQ(discovery->state().sourceUuid, QStringLiteral("tracked-9"));
  EXPECT_EQ(discovery->state().sourceName, QStringLiteral("Rival Fotos"));
  // The row was built with keyword "tk1", but ranked keywords concern the app as a whole, so the
  // keyword must not be passed on.
  EXPECT_FALSE(discovery->state().trackedKeywordUuid);
  ASSERT_FALSE(suggestions->calls.isEmpty());
  EXPECT_EQ(suggestions->calls.first().kind, QStringLiteral("suggestions"));
  EXPECT_EQ(suggestions->calls.first().sourceUuid, QStringLiteral("tracked-9"));
}

TEST_F(RankingResearchActionsTest, rankedKeywordsOfAnAppOutsideThePortfolioGoThroughThePickerFirst) {
  open();
  RankingResearchActions* actions = actionsFor(rankingApp(QStringLiteral("999")));
  press(actions->rankedKeywordsButton());
  settle();
  // The picker starts from the app's store id and searches it at once.
  auto* query = window.findChild<QLineEdit*>(QStringLiteral("pickerQuery"));
  ASSERT_TRUE(query);
  EXPECT_EQ(query->text(), QStringLiteral("999"));
  EXPECT_FALSE(discoveryDialog());
  QvButton* add = pickerAddButton();
  ASSERT_TRUE(add);
  EXPECT_TRUE(service->calls.filter(QStringLiteral("searchAppsPage")).first().contains(QStringLiteral("999")));
  shoot(QStringLiteral("picker_from_ranking"));

  // The name differs from the row's "Rival Fotos" on purpose: the check below can then tell that
  // discovery takes its source from the item just added, not from the ranking row.
  PortfolioItemBo added = portfolioItem("new");
  added.name = QStringLiteral("Rival Fotos (seguida)");
  service->itemAnswer = Success{added};
  press(add);
  settle();
  ASSERT_TRUE(discoveryDialog());
  EXPECT_EQ(discovery->state().sourceUuid, QStringLiteral("new"));
  EXPECT_EQ(discovery->state().sourceName, QStringLiteral("Rival Fotos (seguida)"));
  EXPECT_FALSE(now().searchOpen);
}

TEST_F(RankingResearchActionsTest, aCancelledPickerOrARowThatWentOpensNoDiscovery) {
  open();
  RankingResearchActions* actions = actionsFor(rankingApp(QStringLiteral("999")));
  press(actions->rankedKeywordsButton());
  settle();
  press(window.findChild<QvButton*>(QStringLiteral("pickerCancel")));
  settle();
  EXPECT_FALSE(shownPresenter());
  // The source is an optional, so this checks that discovery was never opened, not that it was
  // opened with an empty id.
  EXPECT_FALSE(discovery->state().sourceUuid);

  // The row goes while the user adds an app in the picker: the add is kept, nothing else opens.
  press(actions->rankedKeywordsButton());
  settle();
  QvButton* add = pickerAddButton();
  ASSERT_TRUE(add);
  // The picker is not a child of the row, so its add button outlives this delete. What waits for
  // the pick must notice that the row is gone instead of using it.
  delete actions;
  service->itemAnswer = Success{portfolioItem("new")};
  press(add);
  settle();
  // Counts the whole test: the cancelled picker tracked nothing and the second one tracked exactly
  // one app.
  EXPECT_EQ(service->calls.filter(QStringLiteral("trackApp")).size(), 1);
  EXPECT_FALSE(discoveryDialog());
  EXPECT_FALSE(discovery->state().sourceUuid);
  EXPECT_TRUE(suggestions->calls.isEmpty());
}

TEST_F(RankingResearchActionsTest, extractMatchesOpensCompetitorTermsOfTheRankingAppForTheKeyword) {
  open();
  // Whether or not the app is in the portfolio, the source is the ranking app itself.
  RankingResearchActions* actions = actionsFor(rankingApp(QStringLiteral("999")));
  press(actions->extractButton());
  settle();
  EXPECT_FALSE(now().searchOpen);
  ASSERT_TRUE(discoveryDialog());
  // This is the row's appUuid. Had the button gone through the picker or used the store id, "new"
  // or "999" would stand here.
  EXPECT_EQ(discovery->state().sourceUuid, QStringLiteral("store-app-1"));
  EXPECT_EQ(discovery->state().sourceName, QStringLiteral("Rival Fotos"));
  EXPECT_EQ(discovery->state().trackedKeywordUuid, QStringLiteral("tk1"));
  ASSERT_FALSE(suggestions->calls.isEmpty());
  EXPECT_EQ(suggestions->calls.first().kind, QStringLiteral("extract"));
  EXPECT_EQ(suggestions->calls.first().trackedKeywordUuid, QStringLiteral("tk1"));
  shoot(QStringLiteral("extract_discovery"));
}

TEST_F(RankingResearchActionsTest, addCompetitorSendsTheTrackedAppOrTheOnePickedForAnAppOutsideThePortfolio) {
  open();
  RankingResearchActions* tracked = actionsFor(rankingApp(QStringLiteral("999"), QStringLiteral("tracked-9")));
  press(tracked->addCompetitorButton());
  settle();
  EXPECT_FALSE(shownPresenter());
  EXPECT_EQ(addCalls(), (QStringList{QStringLiteral("add ctx-1 tracked-9")}));

  // Cleared so that the next comparison of the full list sees only the requests of the second row.
  insightsService->calls.clear();
  RankingResearchActions* outside = actionsFor(rankingApp(QStringLiteral("999")));
  press(outside->addCompetitorButton());
  settle();
  EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("pickerQuery"))->text(), QStringLiteral("999"));
  QvButton* add = pickerAddButton();
  ASSERT_TRUE(add);
  // The picker is open with its result on show, yet nothing may be sent before the user confirms.
  EXPECT_TRUE(addCalls().isEmpty());
  service->itemAnswer = Success{portfolioItem("new")};
  press(add);
  settle();
  EXPECT_EQ(addCalls(), (QStringList{QStringLiteral("add ctx-1 new")}));

  // A cancelled picker adds nothing.
  insightsService->calls.clear();
  press(outside->addCompetitorButton());
  settle();
  press(window.findChild<QvButton*>(QStringLiteral("pickerCancel")));
  settle();
  EXPECT_TRUE(addCalls().isEmpty());
}

TEST_F(RankingResearchActionsTest, anAddCompetitorIsDroppedWhenTheMarketChangedOrTheRowWentWhileThePickerWasOpen) {
  // The three things that can happen between opening the picker and confirming it; each one alone
  // must be enough to drop the request.
  enum class Meanwhile { otherMarket, rowDeleted, rowHidden };
  const std::pair<const char*, Meanwhile> cases[] = {
      {"another market", Meanwhile::otherMarket},
      {"the row went", Meanwhile::rowDeleted},
      {"the row hidden", Meanwhile::rowHidden},
  };
  open();
  for (const auto& [name, meanwhile] : cases) {
    SCOPED_TRACE(name);
    // The first case leaves the insights on ctx-2, so every round goes back to ctx-1. The call
    // lists are cleared after this load so that they hold only what the round itself does.
    await(insights->loadFor(kRankingMarket, std::nullopt, portfolioItem("b"), std::nullopt));
    insightsService->calls.clear();
    service->calls.clear();
    // A guarded pointer, because one case deletes the row midway; the delete at the end of the
    // round then gets null and does nothing.
    const QPointer<RankingResearchActions> actions = actionsFor(rankingApp(QStringLiteral("999")));
    press(actions->addCompetitorButton());
    settle();
    QvButton* add = pickerAddButton();
    ASSERT_TRUE(add);
    switch (meanwhile) {
      case Meanwhile::otherMarket:
        await(insights->loadFor(kRankingOtherMarket, std::nullopt, portfolioItem("b"), std::nullopt));
        ASSERT_EQ(insights->state().contextUuid, kRankingOtherMarket.uuid);
        break;
      case Meanwhile::rowDeleted: delete actions.data(); break;
      // The widget still exists here, so checking that it is alive is not enough: a row that is no
      // longer visible must drop the pick too.
      case Meanwhile::rowHidden: actions->hide(); break;
    }
    service->itemAnswer = Success{portfolioItem("new")};
    press(add);
    settle();
    // The picked app is still tracked; only the competitor request is dropped.
    EXPECT_EQ(service->calls.filter(QStringLiteral("trackApp")).size(), 1);
    EXPECT_FALSE(shownPresenter());
    EXPECT_TRUE(addCalls().isEmpty());
    delete actions.data();
  }
}

// --- in the insights page ---

TEST_F(RankingResearchActionsTest, theInsightsRankingAppsTableShowsTheActionsOfEachApp) {
  open();
  // Set before openRankingApps() asks for the panel. It yields three rows: 0 is outside the
  // portfolio, 1 is tracked as "b", and 2 has neither store id nor position.
  insightsService->rankingAppsAnswer = [](const QString& keyword, int page) -> Result<RankingAppsPanelBo> {
    RankingAppsPanelBo panel = rankingPanel(keyword, {QStringLiteral("111"), QStringLiteral("222")}, 3, page);
    panel.page.items[1].trackedAppUuid = QStringLiteral("b");
    panel.page.items << RankingAppBo{.appUuid = QStringLiteral("no-id"), .position = std::nullopt};
    return Success{panel};
  };
  // Kept in the fixture's field so that the destructor can delete the page before the insights
  // holder.
  page = new MarketInsightsPage({.tab = DesktopTabBo::rankings, .activeStorefront = QStringLiteral("es"), .paused = false},
                                &window);
  column->addWidget(page, 1);
  await(insights->openRankingApps(QStringLiteral("tk1")));
  settle();
  auto* table = window.findChild<QTableWidget*>(QStringLiteral("rankingAppsTable"));
  ASSERT_TRUE(table);
  ASSERT_EQ(table->rowCount(), 3);
  QList<bool> openEnabled;
  for (int row = 0; row < table->rowCount(); ++row) {
    // The cast gives null if the cell holds another widget, so the assert also pins the actions to
    // column 2.
    auto* actions = qobject_cast<RankingResearchActions*>(table->cellWidget(row, 2));
    ASSERT_TRUE(actions);
    openEnabled << actions->openAppStoreButton()->isEnabled();
  }
  // In row order: "111" and "222" have a store id, the last row has none.
  EXPECT_EQ(openEnabled, (QList<bool>{true, true, false}));
  // The missing position of the third row is shown as "N/D" instead of a number.
  EXPECT_EQ(table->item(2, 1)->text(), QStringLiteral("N/D"));
  shoot(QStringLiteral("insights_ranking_apps"));

  // The tracked row adds its own app, through the page's holder.
  press(qobject_cast<RankingResearchActions*>(table->cellWidget(1, 2))->addCompetitorButton());
  settle();
  EXPECT_EQ(addCalls(), (QStringList{QStringLiteral("add ctx-1 b")}));

  // A state that leaves the panel as it was keeps the rows: a pick made after it still adds.
  insightsService->calls.clear();
  // Looked up again instead of reusing the earlier pointer, since the add changed the insights
  // state and the page may have replaced its table.
  const QPointer<QTableWidget> shown = window.findChild<QTableWidget*>(QStringLiteral("rankingAppsTable"));
  ASSERT_TRUE(shown);
  const QPointer<RankingResearchActions> outside = qobject_cast<RankingResearchActions*>(shown->cellWidget(0, 2));
  ASSERT_TRUE(outside);
  press(outside->addCompetitorButton());
  settle();
  QvButton* add = pickerAddButton();
  ASSERT_TRUE(add);
  // Changes the state while the picker is open. If the page rebuilt its rows for it, the row
  // waiting for the pick would be gone and the request dropped, as in the test above.
  insights->toggleExpanded();
  settle();
  // The guarded pointer is still set only if this very widget survived; a new row that looks the
  // same would not count.
  ASSERT_TRUE(outside);
  EXPECT_TRUE(outside->isVisible());
  service->itemAnswer = Success{portfolioItem("new")};
  press(add);
  settle();
  EXPECT_EQ(addCalls(), (QStringList{QStringLiteral("add ctx-1 new")}));
}

}  // namespace
}  // namespace qv::test
