// The market insights state holder over a scripted service: full loads and what they keep, the
// thinned chart, the one competitors calculation with its waiting and restart rules, ranking-app
// pages, ratings reloads, added competitors, App Store links and late answers.
#include "state/insights/market_insights_cubit.h"

#include "support/async_wait.h"
#include "support/fake_external_link_service.h"
#include "support/qt_printers.h"

#include "market_insights_fakes.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::competitorDashboard;
using test::competitorInsight;
using test::insightsDay;
using test::insightsFailure;
using test::rankingChart;
using test::rankingPanel;
using test::rankingSeries;
using test::ratingsSummary;

// The owner uuid here differs from the user id given to the cubit, so an expected ratings call
// shows which of the two was sent.
MarketContextBo insightsMarket(QString uuid, QString storefront = QStringLiteral("es")) {
  return {.uuid = std::move(uuid), .ownerUuid = QStringLiteral("owner"), .storefront = std::move(storefront),
          .platform = QStringLiteral("ios"), .enabled = true};
}

PortfolioItemBo insightsApp(QString uuid, QString name, PortfolioItemType type = PortfolioItemType::tracked) {
  return {.uuid = std::move(uuid), .type = type, .name = std::move(name), .platform = QStringLiteral("ios")};
}

const PortfolioItemBo kInsightsAppA = insightsApp("item-a", "Fotos Pro");
const PortfolioItemBo kInsightsAppB = insightsApp("item-b", "Notas");
const MarketContextBo kInsightsMarketA = insightsMarket("ctx-a");
// The upper-case storefront matters to the App Store test, which expects it in lower case in the
// opened page.
const MarketContextBo kInsightsMarketB = insightsMarket("ctx-b", QStringLiteral("GB"));

class MarketInsightsCubitTest : public ::testing::Test {
 protected:
  // Each operation starts with an answer that succeeds, so a test replaces just the one it is
  // about. The answers are set after the cubit member is built, which works because the cubit
  // sends nothing until a test calls it.
  MarketInsightsCubitTest() {
    service->historyAnswer = [](const QString&) -> Result<RankingChartBo> {
      return Success{rankingChart(3, {rankingSeries("tk1", "photo", {3, 2, 1})})};
    };
    service->ratingsAnswer = [](const auto&) -> Result<RatingsSummaryBo> { return Success{ratingsSummary()}; };
    service->competitorsAnswer = [](const QString&) -> Result<CompetitorDashboardBo> {
      return Success{competitorDashboard({competitorInsight("Rival")})};
    };
    // The one app id is named after its page, "p1" or "p2", so a test can tell which pages ended
    // up in the panel. The count of 250 at 100 per page leaves room for a page 3.
    service->rankingAppsAnswer = [](const QString& keyword, int page) -> Result<RankingAppsPanelBo> {
      return Success{rankingPanel(keyword, {QStringLiteral("p%1").arg(page)}, 250, page)};
    };
    service->addAnswer = [](const QString&) -> Result<void> { return Success{}; };
  }
  // The order matters. Closing first makes the cubit ignore what arrives later, opening the gates
  // then lets held calls run to their end, and moving the clock brings due any delay still
  // pending. Only after that is the cubit deleted, while the service, the links and the clock
  // still exist, because members are destroyed after this body.
  ~MarketInsightsCubitTest() override {
    if (cubit) cubit->close();
    for (test::CallGate* gate : {&service->historyGate, &service->ratingsGate, &service->competitorsGate,
                                 &service->rankingAppsGate, &service->addGate})
      gate->hold(false);
    // Ten minutes is well beyond the longest delay scripted here, the 20 seconds of the polling
    // test.
    clock.advance(10min);
    delete cubit.data();
  }

  const MarketInsightsState& state() const { return cubit->state(); }
  // Waits until the whole load has ended, so a test that needs a load in flight calls loadFor
  // itself. The argument order differs from loadFor, which takes the start of the range before the
  // app and its end after it.
  void load(const MarketContextBo& context = kInsightsMarketA, const PortfolioItemBo& item = kInsightsAppA,
            std::optional<Instant> from = std::nullopt, std::optional<Instant> to = std::nullopt) {
    test::await(cubit->loadFor(context, from, item, to));
  }

  // Declared first and so destroyed last, because the cubit is built with it and the tests move
  // time through it.
  VirtualClock clock;
  std::shared_ptr<test::ScriptedMarketInsightsService> service = test::ScriptedMarketInsightsService::create();
  std::shared_ptr<test::FakeExternalLinkService> links = test::FakeExternalLinkService::create();
  // The padded, mixed-case user id shows up trimmed and in lower case in the expected ratings
  // calls, so the cubit normalises it before asking the service.
  QPointer<MarketInsightsCubit> cubit = new MarketInsightsCubit(service, links, QStringLiteral(" Ana@Example.com "),
                                                                clock, clock);
};

// --- full loads ---

TEST_F(MarketInsightsCubitTest, aTemporaryAppEndsLoadedWithoutAnyRequest) {
  // Only the type of the app differs from a normal load: the market is valid and the service would
  // have answered.
  load(kInsightsMarketA, insightsApp("idea", "Idea", PortfolioItemType::temporary));
  EXPECT_EQ(state().status, MarketInsightsLoadStatus::loaded);
  EXPECT_TRUE(state().temporaryApp);
  EXPECT_TRUE(service->calls.isEmpty());
}

TEST_F(MarketInsightsCubitTest, aLoadAsksForHistoryAndFirstRatingsPageWithTheOwnerAndRange) {
  const Instant from = insightsDay(2024, 5, 1);
  const Instant to = insightsDay(2024, 5, 30);
  load(kInsightsMarketA, kInsightsAppA, from, to);
  // The whole list is compared, so this also proves that a load with the competitors tab hidden
  // starts no calculation. The ratings text reads as metric "total", the user id, no storefront
  // filter, ordering "storefront" and page 1; the empty search leaves nothing at the end.
  EXPECT_EQ(service->calls, (QStringList{"history ctx-a", "ratings ctx-a total ana@example.com all storefront 1"}));
  EXPECT_EQ(service->historyRanges.front(), std::pair(std::optional(from), std::optional(to)));
  EXPECT_EQ(service->ratingsCalls.front().from, from);
  EXPECT_EQ(state().status, MarketInsightsLoadStatus::loaded);
  ASSERT_TRUE(state().chart);
  EXPECT_EQ(state().presentationChart, state().chart);  // short charts are not thinned
  ASSERT_TRUE(state().ratings);
  // The load also stores its range as the ratings range, which later reloads and the competitors
  // calculation start from.
  EXPECT_EQ(state().ratingFromUtc, from);
  EXPECT_EQ(state().ratingToUtc, to);
  EXPECT_FALSE(state().error);
}

// What decides is the market context: the second load changes only the start of the range and
// keeps everything, while the third changes the context with the same app and resets everything.
TEST_F(MarketInsightsCubitTest, aLoadOfTheSameContextKeepsSwitchesAndFiltersAndAnotherContextResetsThem) {
  load();
  cubit->toggleTable();
  cubit->toggleExpanded();
  cubit->toggleSeries(QStringLiteral("tk1"));
  // Each of the four values differs from its default, so a value lost by the next load would show
  // in the recorded call.
  test::await(cubit->loadRatings({.metric = QStringLiteral("average"),
                                  .ordering = QStringLiteral("-rating_count"),
                                  .search = QStringLiteral("es"),
                                  .storefront = QStringLiteral("mx")}));

  load(kInsightsMarketA, kInsightsAppA, insightsDay(2024, 4, 1));
  // The kept filters are not just shown but sent again: "average", "mx", "-rating_count", page 1
  // and the search "es" at the end.
  EXPECT_EQ(service->calls.last(), QStringLiteral("ratings ctx-a average ana@example.com mx -rating_count 1 es"));
  EXPECT_TRUE(state().tableMode);
  EXPECT_TRUE(state().expandedChart);
  EXPECT_EQ(state().hiddenSeries, QSet<QString>{QStringLiteral("tk1")});
  EXPECT_EQ(state().ratingStorefront, QStringLiteral("mx"));

  load(kInsightsMarketB);
  EXPECT_EQ(service->calls.last(), QStringLiteral("ratings ctx-b total ana@example.com all storefront 1"));
  EXPECT_FALSE(state().tableMode);
  EXPECT_FALSE(state().expandedChart);
  EXPECT_TRUE(state().hiddenSeries.isEmpty());
  EXPECT_EQ(state().ratingSearch, QString());
  EXPECT_EQ(state().ratingOrdering, QStringLiteral("storefront"));
  EXPECT_EQ(state().ratingMetric, QStringLiteral("total"));
  EXPECT_FALSE(state().ratingStorefront);
}

// Three loads go from partly to wholly failed and back. With the ratings held the status is loaded
// and the error is still reported; with nothing held it is error; with only competitors held it is
// loaded again.
TEST_F(MarketInsightsCubitTest, failedRequestsGiveTheFirstErrorAndErrorStatusOnlyWhenNothingIsHeld) {
  const AppError historyError = insightsFailure(QStringLiteral("historia"));
  const AppError ratingsError = insightsFailure(QStringLiteral("ratings"));
  service->historyAnswer = [historyError](const QString&) -> Result<RankingChartBo> { return Failure{historyError}; };
  load();
  EXPECT_EQ(state().status, MarketInsightsLoadStatus::loaded);
  EXPECT_FALSE(state().chart);
  EXPECT_FALSE(state().presentationChart);
  EXPECT_EQ(state().error, historyError);

  service->ratingsAnswer = [ratingsError](const auto&) -> Result<RatingsSummaryBo> { return Failure{ratingsError}; };
  // Ratings from the previous load do not count as held: they were there before this load, and it
  // still ends in error. Both requests fail now, and the history error is the one reported.
  load();
  EXPECT_EQ(state().status, MarketInsightsLoadStatus::error);
  EXPECT_EQ(state().error, historyError);

  // Competitors held when the load ends count as something shown.
  cubit->setCompetitorsVisible(true);
  // Showing the tab ran the calculation at once, as its gate is open. History and ratings still
  // fail in this load, so the competitors alone make it end loaded.
  load();
  EXPECT_TRUE(state().competitors);
  EXPECT_EQ(state().status, MarketInsightsLoadStatus::loaded);
}

TEST_F(MarketInsightsCubitTest, aLongHistoryIsThinnedForDrawingAndTheFullChartKept) {
  // 500 is the longest chart drawn as it is, 501 the first one thinned, and 730 is a history of
  // about two years.
  for (const int days : {500, 501, 730}) {
    SCOPED_TRACE(days);
    QList<std::optional<int>> positions;
    // The positions run from 1 to 97 and start over: day 96 gets 97 and day 97 gets 1.
    for (int i = 0; i < days; ++i) positions << (i % 97) + 1;
    // The captures are copies because the service keeps this function after the loop pass, and its
    // locals, have ended.
    service->historyAnswer = [days, positions](const QString&) -> Result<RankingChartBo> {
      return Success{rankingChart(days, {rankingSeries("tk1", "photo", positions)})};
    };
    load();
    ASSERT_TRUE(state().chart && state().presentationChart);
    EXPECT_EQ(state().chart->dates.size(), days);
    if (days <= 500) {
      EXPECT_EQ(state().presentationChart, state().chart);
    } else {
      // Only the limit is checked, not an exact number of points. The first and last dates must
      // survive so that the drawn chart covers the same period as the full one.
      EXPECT_LE(state().presentationChart->dates.size(), 500);
      EXPECT_EQ(state().presentationChart->dates.front(), state().chart->dates.front());
      EXPECT_EQ(state().presentationChart->dates.back(), state().chart->dates.back());
    }
  }
}

// Both loads are held at the history gate, then let go one by one: the first is superseded by the
// second, and the second arrives after the cubit was closed. Each task still completes, so a
// caller waiting on it is not left hanging, but neither answer reaches the state.
TEST_F(MarketInsightsCubitTest, anAnswerOfASupersededLoadOrAfterCloseIsDropped) {
  service->historyGate.hold(true);
  auto first = cubit->loadFor(kInsightsMarketA, std::nullopt, kInsightsAppA, std::nullopt);
  auto second = cubit->loadFor(kInsightsMarketB, std::nullopt, kInsightsAppA, std::nullopt);
  // Calls leave the gate in the order they came, so this is the load of the first context.
  service->historyGate.releaseNext();
  test::await(std::move(first));
  // The state already belongs to the second load, so the end of the first must not end the loading
  // status either.
  EXPECT_EQ(state().status, MarketInsightsLoadStatus::loading);
  EXPECT_EQ(state().contextUuid, QStringLiteral("ctx-b"));
  cubit->close();
  service->historyGate.releaseNext();
  test::await(std::move(second));
  EXPECT_EQ(state().status, MarketInsightsLoadStatus::loading);
  EXPECT_FALSE(state().chart);
}

TEST_F(MarketInsightsCubitTest, refreshRepeatsTheLastLoadAndDoesNothingBeforeOne) {
  test::await(cubit->refresh());
  EXPECT_TRUE(service->calls.isEmpty());
  // The market, the app and the start date all differ from the defaults, so a refresh that forgot
  // one of them could not pass for a right one.
  load(kInsightsMarketB, kInsightsAppB, insightsDay(2024, 5, 1));
  service->calls.clear();
  test::await(cubit->refresh());
  EXPECT_EQ(service->calls.first(), QStringLiteral("history ctx-b"));
  EXPECT_EQ(service->historyRanges.last().first, insightsDay(2024, 5, 1));
}

// --- the competitors calculation ---

TEST_F(MarketInsightsCubitTest, theVisibleCompetitorsTabCalculatesAndRetryingWhileItRunsReportsLoading) {
  load();
  // With the gate held the calculation stays running, which makes the states in between visible.
  service->competitorsGate.hold(true);
  cubit->setCompetitorsVisible(true);
  EXPECT_EQ(state().competitorsStatus, CompetitorsLoadStatus::loading);
  EXPECT_TRUE(state().competitorsBusy);
  // This returns while the gate is still held, so retrying does not wait for the running
  // calculation. It sends no second request either, as the count below shows.
  test::await(cubit->retryCompetitors());
  EXPECT_EQ(state().competitorsStatus, CompetitorsLoadStatus::loading);
  EXPECT_EQ(service->calls.filter("competitors").size(), 1);

  // Opening the gate resumes the held call on the spot, so the state can be checked without
  // awaiting anything.
  service->competitorsGate.hold(false);
  ASSERT_TRUE(state().competitors);
  EXPECT_EQ(state().competitors->competitors.front().name, QStringLiteral("Rival"));
  EXPECT_EQ(state().competitorsStatus, CompetitorsLoadStatus::loaded);
  EXPECT_FALSE(state().competitorsBusy);
}

// A failure that carries a retry delay is not shown as an error: the status stays loading and the
// cubit asks again once the delay has passed. The first attempt fails with 20 seconds and the
// second succeeds.
TEST_F(MarketInsightsCubitTest, aStillCalculatingAnswerIsPolledWithTheServersRetryAfter) {
  int attempts = 0;
  service->competitorsAnswer = [&attempts](const QString&) -> Result<CompetitorDashboardBo> {
    if (++attempts < 2)
      return Failure{AppError(AppErrorFields{.code = AppErrorCode::serviceUnavailable,
                                             .message = QStringLiteral("Calculando"),
                                             .retryable = true,
                                             .retryAfter = std::chrono::seconds(20)})};
    return Success{competitorDashboard({})};
  };
  load();
  cubit->setCompetitorsVisible(true);
  EXPECT_EQ(state().competitorsStatus, CompetitorsLoadStatus::loading);
  // At 19 seconds there is still one attempt; the next second reaches the 20 of the answer and
  // triggers the second.
  clock.advance(19s);
  EXPECT_EQ(attempts, 1);
  clock.advance(1s);
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(state().competitorsStatus, CompetitorsLoadStatus::loaded);
}

// One calculation runs at a time, even across apps. The second app is told which app it waits for,
// and when that one ends the user has to retry. This differs from the next test, where the same
// app starts again by itself.
TEST_F(MarketInsightsCubitTest, anotherAppWaitsForTheRunningCalculationAndIsNotRestartedWhenItEnds) {
  load();
  service->competitorsGate.hold(true);
  cubit->setCompetitorsVisible(true);
  load(kInsightsMarketB, kInsightsAppB);
  EXPECT_EQ(state().competitorsStatus, CompetitorsLoadStatus::waiting);
  EXPECT_TRUE(state().competitorsBusy);
  EXPECT_EQ(state().competitorsBlockingAppName, QStringLiteral("Fotos Pro"));

  service->competitorsGate.hold(false);
  // The status stays waiting although nothing runs any more. The busy flag is what tells the two
  // situations apart: true while the other app calculates, false once a retry can start.
  EXPECT_EQ(state().competitorsStatus, CompetitorsLoadStatus::waiting);
  EXPECT_FALSE(state().competitorsBusy);
  EXPECT_FALSE(state().competitors);  // the first app's answer is not this one's
  EXPECT_EQ(service->calls.filter("competitors").size(), 1);

  test::await(cubit->retryCompetitors());
  EXPECT_EQ(service->calls.filter("competitors").last(), QStringLiteral("competitors ctx-b"));
  EXPECT_EQ(state().competitorsStatus, CompetitorsLoadStatus::loaded);
}

// Hiding the tab gives up the running calculation but does not stop it, so showing the tab again
// has to wait for it, and the blocking name is that of the same app.
TEST_F(MarketInsightsCubitTest, hidingAndShowingTheTabWhileItCalculatesWaitsThenStartsAgainByItself) {
  load();
  service->competitorsGate.hold(true);
  cubit->setCompetitorsVisible(true);
  cubit->setCompetitorsVisible(false);
  cubit->setCompetitorsVisible(true);
  EXPECT_EQ(state().competitorsStatus, CompetitorsLoadStatus::waiting);
  EXPECT_EQ(state().competitorsBlockingAppName, QStringLiteral("Fotos Pro"));

  // Lets only the first call through. The gate still holds the second, which the cubit starts by
  // itself, so its loading state can be seen; opening the gate fully would have run both to the
  // end.
  service->competitorsGate.releaseNext();
  EXPECT_EQ(service->calls.filter("competitors").size(), 2);
  EXPECT_EQ(state().competitorsStatus, CompetitorsLoadStatus::loading);
  EXPECT_TRUE(state().competitorsBusy);
  service->competitorsGate.hold(false);
  EXPECT_EQ(state().competitorsStatus, CompetitorsLoadStatus::loaded);
}

// Errors of the calculation go to their own field, so the general error stays empty. An exception
// ends in the same status as a failure, with the code unknown, and is also passed on to the
// caller.
TEST_F(MarketInsightsCubitTest, aFailedOrThrowingCalculationSetsTheCompetitorsErrorOnly) {
  const AppError failure = insightsFailure(QStringLiteral("competidores"));
  service->competitorsAnswer = [failure](const QString&) -> Result<CompetitorDashboardBo> { return Failure{failure}; };
  load();
  cubit->setCompetitorsVisible(true);
  EXPECT_EQ(state().competitorsStatus, CompetitorsLoadStatus::error);
  EXPECT_EQ(state().competitorsError, failure);
  EXPECT_FALSE(state().error);

  service->throwOnCompetitors = true;
  // The task is kept in a variable so that the exception is taken from awaiting it rather than
  // from starting it.
  auto retry = cubit->retryCompetitors();
  EXPECT_THROW(test::await(std::move(retry)), std::runtime_error);
  EXPECT_EQ(state().competitorsStatus, CompetitorsLoadStatus::error);
  ASSERT_TRUE(state().competitorsError);
  EXPECT_EQ(state().competitorsError->code(), AppErrorCode::unknown);
  // The busy flag has to be cleared on the exception path too, or the retry below would take the
  // calculation as still running and send nothing.
  EXPECT_FALSE(state().competitorsBusy);

  // Nothing runs any more: the next retry starts.
  service->throwOnCompetitors = false;
  service->competitorsAnswer = [](const QString&) -> Result<CompetitorDashboardBo> { return Success{competitorDashboard({})}; };
  test::await(cubit->retryCompetitors());
  EXPECT_EQ(state().competitorsStatus, CompetitorsLoadStatus::loaded);
  EXPECT_FALSE(state().competitorsError);
}

// --- ranking apps ---

TEST_F(MarketInsightsCubitTest, rankingAppPagesOfOneKeywordAppendAndAnotherKeywordReplaces) {
  load();
  test::await(cubit->openRankingApps(QStringLiteral("tk1")));
  // The two empty arguments are the context and the day, which are given only for opportunity
  // pages.
  test::await(cubit->openRankingApps(QStringLiteral("tk1"), std::nullopt, std::nullopt, 2));
  ASSERT_TRUE(state().rankingApps);
  // One app from each page, "p1" then "p2", while the page number moves on to that of the last
  // page added.
  EXPECT_EQ(state().rankingApps->page.items.size(), 2);
  EXPECT_EQ(state().rankingApps->page.page, 2);
  EXPECT_EQ(state().rankingApps->page.items.back().storeAppId, QStringLiteral("p2"));

  // Page 3 of another keyword, so it is the change of keyword that replaces the list and not the
  // page number.
  test::await(cubit->openRankingApps(QStringLiteral("tk2"), std::nullopt, std::nullopt, 3));
  EXPECT_EQ(state().rankingApps->trackedKeywordUuid, QStringLiteral("tk2"));
  EXPECT_EQ(state().rankingApps->page.items.size(), 1);
  EXPECT_FALSE(state().operationLoading);
}

// A later page gives way to a running operation, while page 1 starts over: it clears the panel at
// once and supersedes what is running.
TEST_F(MarketInsightsCubitTest, aLaterPageWhileAnOperationRunsIsIgnoredAndPageOneAlwaysRunsAndClears) {
  load();
  test::await(cubit->openRankingApps(QStringLiteral("tk1")));
  service->rankingAppsGate.hold(true);
  auto first = cubit->openRankingApps(QStringLiteral("tk1"), std::nullopt, std::nullopt, 2);
  EXPECT_TRUE(state().operationLoading);
  EXPECT_TRUE(state().rankingApps);  // a later page keeps what is shown
  // Ready at once, with the gate still held: the call was turned down without a request.
  auto ignored = cubit->openRankingApps(QStringLiteral("tk1"), std::nullopt, std::nullopt, 3);
  EXPECT_TRUE(ignored.isReady());
  auto again = cubit->openRankingApps(QStringLiteral("tk9"));
  EXPECT_FALSE(state().rankingApps);
  // Page 1 and page 2 of "tk1" and page 1 of "tk9"; the ignored page 3 is missing.
  EXPECT_EQ(service->calls.filter("apps ").size(), 3);
  service->rankingAppsGate.hold(false);
  test::await(std::move(first));
  test::await(std::move(again));
  // The superseded page 2 was dropped.
  EXPECT_EQ(state().rankingApps->trackedKeywordUuid, QStringLiteral("tk9"));
  // A single app shows that the late page 2 of "tk1" was not appended to the new keyword's list.
  EXPECT_EQ(state().rankingApps->page.items.size(), 1);
}

TEST_F(MarketInsightsCubitTest, opportunityPagesNeedTheActiveContextAndADay) {
  load();
  const Instant day = insightsDay(2024, 5, 3);
  // The first call has a day but names another context, the second names the active context but
  // has no day. Neither may reach the opportunity request.
  test::await(cubit->openRankingApps(QStringLiteral("tk1"), QStringLiteral("ctx-other"), day));
  test::await(cubit->openRankingApps(QStringLiteral("tk1"), QStringLiteral("ctx-a"), std::nullopt));
  EXPECT_TRUE(service->calls.filter("opportunity").isEmpty());
  test::await(cubit->openRankingApps(QStringLiteral("tk1"), QStringLiteral("ctx-a"), day));
  EXPECT_EQ(service->calls.filter("opportunity"), QStringList{QStringLiteral("opportunity ctx-a tk1 1")});
}

// A panel opened in the middle of a load is shown meanwhile, but does not outlive that load.
TEST_F(MarketInsightsCubitTest, aPanelThatArrivesDuringAFullLoadIsClearedWhenTheLoadEnds) {
  load();
  service->historyGate.hold(true);
  auto loading = cubit->loadFor(kInsightsMarketA, std::nullopt, kInsightsAppA, std::nullopt);
  test::await(cubit->openRankingApps(QStringLiteral("tk1")));
  EXPECT_TRUE(state().rankingApps);
  service->historyGate.hold(false);
  test::await(std::move(loading));
  EXPECT_FALSE(state().rankingApps);
}

TEST_F(MarketInsightsCubitTest, aFailedLaterPageKeepsThePagesLoaded) {
  load();
  test::await(cubit->openRankingApps(QStringLiteral("tk1")));
  const AppError failure = insightsFailure();
  service->rankingAppsAnswer = [failure](const QString&, int) -> Result<RankingAppsPanelBo> { return Failure{failure}; };
  // The error goes to the general field and the panel keeps the one app of page 1, so the user can
  // go on from what was loaded.
  test::await(cubit->openRankingApps(QStringLiteral("tk1"), std::nullopt, std::nullopt, 2));
  EXPECT_EQ(state().error, failure);
  ASSERT_TRUE(state().rankingApps);
  EXPECT_EQ(state().rankingApps->page.items.size(), 1);
}

// --- ratings ---

TEST_F(MarketInsightsCubitTest, ratingsReloadsResolveTheirValuesAndMoveTheRememberedRange) {
  load();
  // Values left out keep what the state holds, so only the storefront changes in the call.
  test::await(cubit->loadRatings({.storefront = QStringLiteral("mx")}));
  EXPECT_EQ(service->calls.last(), QStringLiteral("ratings ctx-a total ana@example.com mx storefront 1"));
  // The flag for all storefronts wins over a storefront given with it: "fr" is not sent, and the
  // "mx" chosen before is cleared.
  test::await(cubit->loadRatings({.allStorefronts = true, .storefront = QStringLiteral("fr")}));
  EXPECT_EQ(service->calls.last(), QStringLiteral("ratings ctx-a total ana@example.com all storefront 1"));
  EXPECT_FALSE(state().ratingStorefront);

  const Instant a = insightsDay(2024, 3, 1);
  const Instant b = insightsDay(2024, 3, 15);
  // The load had no range, so the dates expected from here on can only come from this reload. They
  // move the range for the competitors and, through refresh, for the history as well.
  test::await(cubit->loadRatings({.fromUtc = a, .page = 2, .toUtc = b}));
  EXPECT_EQ(service->ratingsCalls.last().page, 2);
  EXPECT_EQ(state().ratingFromUtc, a);
  EXPECT_EQ(state().ratingToUtc, b);
  cubit->setCompetitorsVisible(true);
  EXPECT_EQ(service->competitorRanges.last(), std::pair(std::optional(a), std::optional(b)));
  test::await(cubit->refresh());
  EXPECT_EQ(service->historyRanges.last(), std::pair(std::optional(a), std::optional(b)));
}

TEST_F(MarketInsightsCubitTest, aFailedRatingsReloadKeepsTheRatingsShownAndATemporaryAppReloadsNothing) {
  load();
  // A copy taken before the failing reload, to compare with afterwards.
  const auto shown = state().ratings;
  const AppError failure = insightsFailure();
  service->ratingsAnswer = [failure](const auto&) -> Result<RatingsSummaryBo> { return Failure{failure}; };
  test::await(cubit->loadRatings({.search = QStringLiteral("x")}));
  EXPECT_EQ(state().ratings, shown);
  EXPECT_EQ(state().error, failure);
  EXPECT_FALSE(state().operationLoading);

  load(kInsightsMarketB, insightsApp("idea", "Idea", PortfolioItemType::temporary));
  // Drops the calls of the first part, so that the check sees just what the reload of the
  // temporary app sends.
  service->calls.clear();
  test::await(cubit->loadRatings({}));
  EXPECT_TRUE(service->calls.isEmpty());
}

TEST_F(MarketInsightsCubitTest, aRatingsReloadDuringAFullLoadTakesOverItsRatingsAndTheLoadStillEnds) {
  // The answer repeats the metric it was asked for, which shows whose ratings ended up in the
  // state.
  service->ratingsAnswer = [](const auto& call) -> Result<RatingsSummaryBo> {
    RatingsSummaryBo summary = ratingsSummary();
    summary.metric = call.metric;
    return Success{summary};
  };
  load();
  // Holds the full load's ratings (metric "total") and the reload's ("average") together, so the
  // reload is the newer request when both answer.
  service->ratingsGate.hold(true);
  auto loading = cubit->loadFor(kInsightsMarketA, std::nullopt, kInsightsAppA, std::nullopt);
  auto reloading = cubit->loadRatings({.metric = QStringLiteral("average")});
  service->ratingsGate.hold(false);
  test::await(std::move(loading));
  test::await(std::move(reloading));
  EXPECT_EQ(state().status, MarketInsightsLoadStatus::loaded);  // never stuck on loading
  EXPECT_TRUE(state().chart);
  ASSERT_TRUE(state().ratings);
  EXPECT_EQ(state().ratings->metric, QStringLiteral("average"));  // the full load's older ratings were dropped
  EXPECT_EQ(state().ratingMetric, QStringLiteral("average"));
  EXPECT_FALSE(state().operationLoading);

  // A load whose history fails before the reload answers ends in error, and the reload's ratings
  // then end it loaded; a newer full load still drops the older one entirely.
  service->historyAnswer = [](const QString&) -> Result<RankingChartBo> { return Failure{insightsFailure()}; };
  // The same race with a failing history, released one call at a time. The full load now carries
  // "average", remembered from the first part, and the reload asks for "total".
  service->ratingsGate.hold(true);
  auto failing = cubit->loadFor(kInsightsMarketA, std::nullopt, kInsightsAppA, std::nullopt);
  auto rescuing = cubit->loadRatings({.metric = QStringLiteral("total")});
  service->ratingsGate.releaseNext();  // the full load's ratings, now superseded
  test::await(std::move(failing));
  // The history failed and the ratings were superseded, so the load ends with nothing held even
  // though its ratings call succeeded.
  EXPECT_EQ(state().status, MarketInsightsLoadStatus::error);
  EXPECT_FALSE(state().ratings);
  service->ratingsGate.hold(false);
  test::await(std::move(rescuing));
  EXPECT_EQ(state().status, MarketInsightsLoadStatus::loaded);
  ASSERT_TRUE(state().ratings);
  EXPECT_EQ(state().ratings->metric, QStringLiteral("total"));
}

// --- competitors added, links, switches ---

TEST_F(MarketInsightsCubitTest, addingACompetitorRecalculatesAndIsRefusedWhileAnOperationRuns) {
  load();
  service->addGate.hold(true);
  auto adding = cubit->addTrackedCompetitor(QStringLiteral("t-9"));
  auto refused = cubit->addTrackedCompetitor(QStringLiteral("t-10"));
  EXPECT_EQ(test::await(std::move(refused)), false);
  EXPECT_EQ(service->calls.filter("add "), QStringList{QStringLiteral("add ctx-a t-9")});

  // This gate is closed before the other opens; otherwise the calculation would finish at once and
  // the waiting below could not be seen.
  service->competitorsGate.hold(true);
  service->addGate.hold(false);
  EXPECT_FALSE(adding.isReady());  // it waits for the calculation it started
  EXPECT_EQ(state().competitorsStatus, CompetitorsLoadStatus::loading);
  service->competitorsGate.hold(false);
  EXPECT_EQ(test::await(std::move(adding)), true);
  EXPECT_EQ(state().competitorsStatus, CompetitorsLoadStatus::loaded);

  const AppError failure = insightsFailure();
  service->addAnswer = [failure](const QString&) -> Result<void> { return Failure{failure}; };
  EXPECT_EQ(test::await(cubit->addTrackedCompetitor(QStringLiteral("t-11"))), false);
  EXPECT_EQ(state().error, failure);
  EXPECT_FALSE(state().operationLoading);
}

TEST_F(MarketInsightsCubitTest, theAppStorePageUsesTheActiveStorefrontOrUsAndAFailureBecomesTheError) {
  // Without an app id nothing is opened, so the expected list has two entries for three calls.
  test::await(cubit->openAppStore(std::nullopt));
  // No market is loaded yet, so the storefront falls back to "us".
  test::await(cubit->openAppStore(QStringLiteral("123")));
  load(kInsightsMarketB);
  test::await(cubit->openAppStore(QStringLiteral("456")));
  EXPECT_EQ(links->requested(), (QList<QUrl>{QUrl(QStringLiteral("https://apps.apple.com/us/app/id123")),
                                             QUrl(QStringLiteral("https://apps.apple.com/gb/app/id456"))}));
  // An id from the server stays one path segment.
  EXPECT_EQ(MarketInsightsCubit::appStorePage(QStringLiteral("1/../x?y"), QStringLiteral("us")).path(QUrl::FullyEncoded),
            QStringLiteral("/us/app/id1%2F..%2Fx%3Fy"));

  const AppError failure = AppError::validation(QStringLiteral("No permitido"));
  links->answer(Failure{failure});
  test::await(cubit->openAppStore(QStringLiteral("789")));
  EXPECT_EQ(state().error, failure);
}

// Hiding "a", then "b", then toggling "a" again leaves just "b". No load is needed for the
// switches to work.
TEST_F(MarketInsightsCubitTest, toggleSeriesTwiceRestoresTheHiddenSet) {
  cubit->toggleSeries(QStringLiteral("a"));
  cubit->toggleSeries(QStringLiteral("b"));
  cubit->toggleSeries(QStringLiteral("a"));
  EXPECT_EQ(state().hiddenSeries, QSet<QString>{QStringLiteral("b")});
  cubit->toggleSeries(QStringLiteral("b"));
  EXPECT_TRUE(state().hiddenSeries.isEmpty());
}

// An empty optional passed to copyWith means that the value is kept, so removing one needs its own
// flag. With "es" held, a call giving "mx" together with the clear flag ends with no storefront.
TEST(MarketInsightsStateTest, aClearFlagWinsOverAValueGivenInTheSameCall) {
  const AppError error = insightsFailure();
  const MarketInsightsState state = MarketInsightsState().copyWith(
      {.error = error, .ratingStorefront = QStringLiteral("es"), .competitorsError = error});
  const MarketInsightsState cleared = state.copyWith({.error = error,
                                                      .ratingStorefront = QStringLiteral("mx"),
                                                      .competitorsError = error,
                                                      .clearError = true,
                                                      .clearRatingStorefront = true,
                                                      .clearCompetitorsError = true});
  EXPECT_FALSE(cleared.error);
  EXPECT_FALSE(cleared.ratingStorefront);
  EXPECT_FALSE(cleared.competitorsError);
  // With no field given, the copy is equal to its source.
  EXPECT_EQ(state.copyWith({}), state);
}

}  // namespace
}  // namespace qv
