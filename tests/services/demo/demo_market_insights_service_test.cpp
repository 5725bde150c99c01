// The demo market insights over the shipped catalogue: the ranking chart and its date range, ratings
// rows and history, the apps ranking for a keyword, competitors, keyword ideas, and the refusals.
#include "services/demo/demo_market_insights_service.h"

#include "support/async_wait.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono;

const Instant kDemoInsightsNow = Instant(sys_days(year(2026) / 3 / 10) + hours(5));
// Spelled out by hand instead of asked from the repository, so that a wrong closed day in there
// shows up as a failure here.
const Instant kDemoInsightsClosedDay = Instant(sys_days(year(2026) / 3 / 9) + hours(23) + minutes(59) + seconds(59));

// The order of the members matters: the repository reads the clock and the service uses the
// repository, so each must be built before the next one and destroyed after it. GoogleTest makes a
// new fixture for each test, so no state passes between them.
struct DemoMarketInsightsTest : ::testing::Test {
  VirtualClock clock{kDemoInsightsNow};
  std::shared_ptr<DemoFixtureRepository> repository =
      std::make_shared<DemoFixtureRepository>(DemoFixtureRepository::resourceAssets(), clock);
  DemoMarketInsightsService insights{repository};

  // Returns the first match in catalogue order as a reference into the catalogue that the
  // repository keeps, so it stays valid for the whole test. A story that is not there throws,
  // which GoogleTest reports as a failure.
  const DemoAppProfile& appWithStory(const QString& story) {
    for (const DemoAppProfile& each : repository->catalog().apps)
      if (each.story == story) return each;
    throw std::logic_error("no such story in the catalogue");
  }
  // Makes an identifier even for a storefront where the app is not tracked, so tests that expect
  // success must pass one of the app's own stores.
  QString contextOf(const DemoAppProfile& app, const QString& storefront) {
    return repository->contextUuidFor(app, storefront, repository->catalog());
  }
  // The same app and storefront give the same identifiers on every call, which lets tests compare
  // this list with what the service generated on its own.
  QList<TrackedKeywordBo> keywordsOf(const DemoAppProfile& app, const QString& storefront) {
    return repository->keywords(app, storefront, repository->catalog());
  }
  // Asks for the "us" context, so the app must be tracked there. An empty keyword list means no
  // choice was made, and the service then picks the series itself.
  RankingChartBo chart(const DemoAppProfile& app, std::optional<Instant> from = std::nullopt,
                       QList<QString> keywordUuids = {}, std::optional<Instant> to = std::nullopt) {
    return test::await(insights.rankingHistory(contextOf(app, "us"), from, keywordUuids, to)).value();
  }
};

TEST_F(DemoMarketInsightsTest, rankingHistoryAndRatingsShareOneRangeOfWholeDays) {
  const DemoAppProfile& app = appWithStory("excellent");
  // 2 March at 23:59:59, a week before the closed day, so that an end which was ignored could not
  // pass unnoticed.
  const Instant to = kDemoInsightsClosedDay - days(7);
  const struct {
    const char* name;
    std::optional<Instant> from, to;
    int days;
    Instant last;
  } cases[] = {
      {"no dates: 90 days to the closed day", std::nullopt, std::nullopt, 90, kDemoInsightsClosedDay},
      {"an end alone: 90 days to it", std::nullopt, to, 90, to},
      {"400 days: the last 180", to - days(400), to, 180, to},
      {"a start after the end: one day", to + days(1), to, 1, to},
      {"part of a day does not count", to - days(10) - hours(20), to, 11, to},
      // Unlike the keyword dashboard, an end after the closed day is kept.
      {"an end in the future stays", std::nullopt, kDemoInsightsClosedDay + days(5), 90,
       kDemoInsightsClosedDay + days(5)},
  };
  for (const auto& c : cases) {
    const RankingChartBo ranking = chart(app, c.from, {}, c.to);
    ASSERT_EQ(ranking.dates.size(), c.days) << c.name;
    EXPECT_EQ(ranking.dates.last(), c.last) << c.name;
    // Both ends count, hence the minus one: 90 days up to 9 March 2026 start on 10 December 2025.
    // In the part-day case, 10 days and 20 hours before 2 March is early on 20 February, and 20
    // February to 2 March makes 11 points.
    EXPECT_EQ(ranking.dates.first(), c.last - days(c.days - 1)) << c.name;
    for (const RankingSeriesBo& series : ranking.series) EXPECT_EQ(series.positions.size(), c.days) << c.name;
    // The start and the end are not neighbours in this call: ordering, page and search stand
    // between them.
    const RatingsSummaryBo ratings = test::await(insights.ratings(contextOf(app, "us"), "total", "owner", std::nullopt,
                                                                  c.from, "storefront", 1, QString(), c.to))
                                         .value();
    ASSERT_EQ(ratings.history.size(), c.days) << c.name;
    EXPECT_EQ(ratings.history.last().registeredAt, c.last) << c.name;
  }
}

TEST_F(DemoMarketInsightsTest, rankingSeriesDriftTowardTheKeywordsRankByStory) {
  // position = base + d * ((days - i) / (k + 9)) + i mod 3 - 1, clamped to 1..100; d = +1 when
  // the app declines, else -1.
  const struct {
    const char* story;
    // The day is an index into the positions: 0 is the oldest point and 89 the closed day.
    int series, day, position;
  } cases[] = {
      {"decline", 0, 0, 16 + 10 - 1},                                      // rank 16
      {"decline", 0, 89, 16 + 0 + 1}, {"decline", 1, 0, 27 + 9 - 1},       // rank 27, a slower drift
      {"opportunity", 0, 0, 1},                                            // 8 - 10 - 1, clamped
      {"opportunity", 0, 89, 8 + 1},  {"opportunity", 1, 44, 15 - 4 + 1},  // rank 15: (90 - 44) / 10 = 4
      {"excellent", 0, 0, 1},
  };
  for (const auto& c : cases) {
    const RankingChartBo ranking = chart(appWithStory(c.story));
    // Without chosen keywords the first eight are charted, and the cases index into them.
    ASSERT_EQ(ranking.series.size(), 8) << c.story;
    // The division drops its remainder. For series 1 of the opportunity on day 44, 46 / 10 gives 4
    // and 44 mod 3 - 1 gives 1, so 15 - 4 + 1 = 12. For the decline on day 89, 1 / 9 gives 0,
    // which leaves 16 + 1 = 17.
    EXPECT_EQ(ranking.series[c.series].positions[c.day], c.position) << c.story << " " << c.series << "/" << c.day;
  }
  const DemoAppProfile& app = appWithStory("decline");
  const RankingChartBo ranking = chart(app);
  const QList<TrackedKeywordBo> keywords = keywordsOf(app, "us");
  // The chart is stamped with the closed day and not with the clock's current time.
  EXPECT_EQ(ranking.generatedAt, kDemoInsightsClosedDay);
  EXPECT_EQ(ranking.maxSeries, 8);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(ranking.series[k].trackedKeywordUuid, keywords[k].uuid);
    EXPECT_EQ(ranking.series[k].keyword, keywords[k].keyword);
  }
}

TEST_F(DemoMarketInsightsTest, chosenKeywordsKeepKeywordOrderAndAtMostEightSeries) {
  const DemoAppProfile& app = appWithStory("excellent");
  const QList<TrackedKeywordBo> keywords = keywordsOf(app, "us");
  // Asked for as 30 then 3, returned as 3 then 30: the list is a filter over the generated
  // keywords and does not set their order.
  const RankingChartBo two = chart(app, std::nullopt, {keywords[30].uuid, keywords[3].uuid});
  ASSERT_EQ(two.series.size(), 2);
  EXPECT_EQ(two.series[0].trackedKeywordUuid, keywords[3].uuid);
  EXPECT_EQ(two.series[1].trackedKeywordUuid, keywords[30].uuid);

  QList<QString> twenty;
  // Reaches index 39, so the app needs at least 40 keywords; the shipped one has 48.
  for (int i = 20; i < 40; ++i) twenty << keywords[i].uuid;
  const RankingChartBo capped = chart(app, std::nullopt, twenty);
  ASSERT_EQ(capped.series.size(), 8);
  // The cap keeps the first matches in keyword order, so the series run from keyword 20 to keyword
  // 27.
  EXPECT_EQ(capped.series.first().trackedKeywordUuid, keywords[20].uuid);

  // An unknown identifier is no error. It matches nothing, so the chart has its dates but no
  // series, unlike an empty list, which falls back to the first eight keywords.
  const RankingChartBo none = chart(app, std::nullopt, {QStringLiteral("not-a-keyword")});
  EXPECT_TRUE(none.series.isEmpty());
  EXPECT_EQ(none.dates.size(), 90);
}

TEST_F(DemoMarketInsightsTest, ratingsListTheAppsStoresAndCountThemAllWhateverTheFilter) {
  const DemoAppProfile& app = appWithStory("excellent");  // tracked in us, es, de
  // The figures below depend on a store's position in this list, so a reordered catalogue should
  // stop the test here and not fail further down with puzzling numbers.
  ASSERT_EQ(app.stores, (QStringList{"us", "es", "de"}));
  const QString context = contextOf(app, "us");
  const auto ratings = [&](std::optional<QString> storefront, QString ordering, QString search = QString(),
                           QString metric = QStringLiteral("total")) {
    return test::await(insights.ratings(context, metric, "owner", storefront, std::nullopt, ordering, 1, search))
        .value();
  };
  // Reduces a page to its storefront codes in row order, so one comparison checks both filtering
  // and sorting.
  const auto codes = [](const RatingsSummaryBo& summary) {
    QStringList list;
    for (const RatingStoreBo& row : summary.stores.items) list << row.storefront;
    return list;
  };

  const RatingsSummaryBo all = ratings(std::nullopt, "storefront");
  // Ordering by storefront compares the Spanish names and not the codes, and "España" comes before
  // "Estados Unidos" because p sorts before t.
  EXPECT_EQ(codes(all), (QStringList{"de", "es", "us"}));  // Alemania, España, Estados Unidos
  const RatingStoreBo& us = all.stores.items[2];
  EXPECT_EQ(us.displayName, QStringLiteral("Estados Unidos"));
  // The first store has 24000 + 2600 ratings and each later one 1730 more, which gives 28330 for
  // "es" and 30060 for "de".
  EXPECT_EQ(us.ratingCount, 26600);
  EXPECT_DOUBLE_EQ(*us.averageRating, 4.5);
  EXPECT_EQ(us.ratingChange, 24);
  EXPECT_EQ(us.lastUpdatedAt, kDemoInsightsClosedDay);
  const RatingStoreBo& de = all.stores.items[0];
  EXPECT_EQ(de.ratingCount, 2 * 1730 + 2600 + 24000);
  EXPECT_DOUBLE_EQ(*de.averageRating, 4.7);
  EXPECT_EQ(de.ratingChange, 30);
  EXPECT_EQ(all.stores.count, 3);
  EXPECT_EQ(all.stores.pageSize, 100);

  const struct {
    const char* name;
    std::optional<QString> storefront;
    const char* ordering;
    const char* search;
    QStringList expected;
  } cases[] = {
      {"most ratings first", std::nullopt, "-rating_count", "", {"de", "es", "us"}},
      {"fewest ratings first", std::nullopt, "rating_count", "", {"us", "es", "de"}},
      {"best average first", std::nullopt, "-average_rating", "", {"de", "es", "us"}},
      {"largest change last", std::nullopt, "rating_change", "", {"us", "es", "de"}},
      {"names descending", std::nullopt, "-storefront", "", {"us", "es", "de"}},
      {"one storefront", QStringLiteral("es"), "storefront", "", {"es"}},
      {"a storefront the app lacks", QStringLiteral("fr"), "storefront", "", {}},
      {"search in any case", std::nullopt, "storefront", "ESPA", {"es"}},
  };
  // The count of the page follows the filter, while the total of 84990 and the three storefronts
  // do not. A storefront that the app lacks gives an empty page and not a failure.
  for (const auto& c : cases) {
    const RatingsSummaryBo summary = ratings(c.storefront, c.ordering, c.search);
    // "ESPA" can match only through the displayed name "España", since the code "es" does not
    // contain it.
    EXPECT_EQ(codes(summary), c.expected) << c.name;
    EXPECT_EQ(summary.stores.count, c.expected.size()) << c.name;
    // The totals describe every store of the app.
    EXPECT_EQ(summary.ratingTotal, 26600 + 28330 + 30060) << c.name;
    EXPECT_EQ(summary.storefrontCount, 3) << c.name;
  }

  EXPECT_EQ(all.appUuid, app.appUuid);
  EXPECT_EQ(all.storeAppId, app.storeAppId);
  // The rating of the app's snapshot, not a mean of the store rows, which run from 4.5 to 4.7. The
  // change of 326 below is likewise no sum of the store changes, which lie between 24 and 30.
  EXPECT_EQ(all.averageRating, 4.83);
  EXPECT_EQ(all.ratingChange, 326);
  EXPECT_FALSE(all.stale);
  ASSERT_EQ(all.versionMarkers.size(), 1);
  // 18 days before 9 March is 19 February, within the default 90 days of the history.
  EXPECT_EQ(all.versionMarkers[0].releasedAt, kDemoInsightsClosedDay - days(18));
  EXPECT_EQ(all.versionMarkers[0].version, app.version);
}

TEST_F(DemoMarketInsightsTest, ratingsHistoryFollowsTheMetricAndTheStory) {
  const struct {
    const char* story;
    const char* metric;
    double first, step;
    double average;
    int change;
  } cases[] = {
      {"excellent", "total", 31000, 132, 4.83, 326},   {"opportunity", "total", 31000, 46, 4.46, 326},
      {"decline", "total", 9300, 46, 3.91, -84},       {"decline", "average", 4.3, -0.004, 3.91, -84},
      {"excellent", "average", 4.4, 0.004, 4.83, 326},
  };
  for (const auto& c : cases) {
    const DemoAppProfile& app = appWithStory(c.story);
    const RatingsSummaryBo summary =
        test::await(insights.ratings(contextOf(app, "us"), c.metric, "owner", QStringLiteral("us"))).value();
    EXPECT_EQ(summary.metric, QString::fromLatin1(c.metric));
    ASSERT_EQ(summary.history.size(), 90);
    // Index 0 fixes the start, 1 the step and 89 the end of the line. The total of the excellent
    // app ends at 31000 + 132 * 89 = 42748, and the average of the declining one at 4.3 - 0.356 =
    // 3.944.
    for (int i : {0, 1, 89}) {
      EXPECT_NEAR(*summary.history[i].value, c.first + c.step * i, 1e-9) << c.story << c.metric << i;
      // The points carry the storefront that was asked for; without one they carry none, as
      // checked further down for the declining app.
      EXPECT_EQ(summary.history[i].storefront, QStringLiteral("us"));
    }
    // The average and the change depend on the story alone and stay the same whichever metric the
    // history shows.
    EXPECT_EQ(summary.averageRating, c.average) << c.story;
    EXPECT_EQ(summary.ratingChange, c.change) << c.story;
  }
  const DemoAppProfile& declining = appWithStory("decline");
  const RatingsSummaryBo anyStore =
      test::await(insights.ratings(contextOf(declining, "us"), "total", "owner", std::nullopt)).value();
  EXPECT_EQ(anyStore.history.first().storefront, std::nullopt);
  // Estados Unidos, then México, the app's second store.
  ASSERT_EQ(anyStore.stores.items.size(), 2);
  EXPECT_EQ(anyStore.stores.items.last().storefront, QStringLiteral("mx"));
  // The second store has position 1, and in a decline the change falls by one per position where
  // it rises for the excellent app.
  EXPECT_EQ(anyStore.stores.items.last().ratingChange, -18 - 1);
  EXPECT_DOUBLE_EQ(*anyStore.stores.items.last().averageRating, 4.0);
}

TEST_F(DemoMarketInsightsTest, theDemoAppHoldsTheRowOfItsOwnRankWhenItIsFortyOrBetter) {
  // Find a keyword of rank 7 and one ranked beyond 40 among the generated ones.
  const DemoCatalog& catalog = repository->catalog();
  // Holds copies, because the keyword lists in the loop are temporaries that are gone once the
  // search ends.
  std::optional<std::pair<DemoAppProfile, TrackedKeywordBo>> rank7, beyond40;
  for (const DemoAppProfile& app : catalog.apps)
    for (const TrackedKeywordBo& keyword : keywordsOf(app, app.stores.first())) {
      // The first match in catalogue order wins. The rank is optional, and an empty one equals no
      // number and is not greater than one, so an unranked keyword would be passed over.
      if (keyword.rank == 7 && !rank7) rank7.emplace(app, keyword);
      if (keyword.rank > 40 && !beyond40) beyond40.emplace(app, keyword);
    }
  ASSERT_TRUE(rank7 && beyond40);

  // The call names no context: the tracked keyword's identifier alone leads the service to the app
  // and its storefront.
  const RankingAppsPanelBo panel = test::await(insights.rankingApps(1, rank7->second.uuid)).value();
  EXPECT_EQ(panel.trackedKeywordUuid, rank7->second.uuid);
  EXPECT_EQ(panel.keyword, rank7->second.keyword);
  EXPECT_EQ(panel.storefront, rank7->first.stores.first());
  EXPECT_EQ(panel.registeredAt, kDemoInsightsClosedDay);
  EXPECT_EQ(panel.page.count, 40);
  EXPECT_EQ(panel.page.pageSize, 100);
  ASSERT_EQ(panel.page.items.size(), 40);
  for (int j = 0; j < 40; ++j) {
    const RankingAppBo& row = panel.page.items[j];
    EXPECT_EQ(row.position, j + 1);
    // The first four rows are marked as tracked. The demo app's own row at index 6 is not, so
    // trackedAppUuid cannot be used to find it.
    EXPECT_EQ(row.trackedAppUuid.has_value(), j < 4) << j;
    EXPECT_EQ(row.name, std::nullopt);
    // Positions count from 1 and rows from 0, so rank 7 is row 6.
    if (j == 6) {
      EXPECT_EQ(row.appUuid, rank7->first.appUuid);
      EXPECT_EQ(row.storeAppId, rank7->first.storeAppId);
    } else {
      EXPECT_EQ(row.storeAppId, QString::number(920000000 + j));
    }
  }
  EXPECT_EQ(panel.page.items[5].appUuid, QStringLiteral("da000000-0000-4000-8000-000000000005"));
  EXPECT_EQ(panel.page.items[3].trackedAppUuid, QStringLiteral("db000000-0000-4000-8000-000000000003"));
  // The row number is written in hexadecimal: 39 is 27.
  EXPECT_EQ(panel.page.items[39].appUuid, QStringLiteral("da000000-0000-4000-8000-000000000027"));

  // The list ends at 40, so an app ranked beyond that has no row of its own and all rows are
  // invented ones.
  const RankingAppsPanelBo absent = test::await(insights.rankingApps(1, beyond40->second.uuid)).value();
  for (const RankingAppBo& row : absent.page.items) EXPECT_NE(row.appUuid, beyond40->first.appUuid);

  // A page past the end is a success without items; it still reports the full count and the page
  // that was asked for.
  const RankingAppsPanelBo second = test::await(insights.rankingApps(2, rank7->second.uuid)).value();
  EXPECT_TRUE(second.page.items.isEmpty());
  EXPECT_EQ(second.page.count, 40);
  EXPECT_EQ(second.page.page, 2);

  EXPECT_TRUE(test::await(insights.rankingApps(1, "not-tracked-anywhere")).isFailure());
}

TEST_F(DemoMarketInsightsTest, anOpportunitysAppsAreFoundByKeywordUuidAndDatedByTheDay) {
  const DemoAppProfile& app = appWithStory("opportunity");
  const QString context = contextOf(app, "es");
  const QList<TrackedKeywordBo> keywords = keywordsOf(app, "es");
  // 5 March at 20:59:59, deliberately not the end of a day: the panel must give it back unchanged,
  // not rounded to a closed day.
  const Instant day = kDemoInsightsClosedDay - days(4) - hours(3);
  const RankingAppsPanelBo panel =
      test::await(insights.opportunityRankingApps(context, day, keywords[2].keywordUuid, 1)).value();
  const RankingAppsPanelBo tracked = test::await(insights.rankingApps(1, keywords[2].uuid)).value();
  // Despite the field's name, this panel carries the keyword identifier that was passed in, not
  // that of the tracked keyword.
  EXPECT_EQ(panel.trackedKeywordUuid, keywords[2].keywordUuid);
  EXPECT_EQ(panel.storefront, QStringLiteral("es"));
  EXPECT_EQ(panel.registeredAt, day);
  EXPECT_EQ(panel.keyword, tracked.keyword);
  ASSERT_EQ(panel.page.items.size(), tracked.page.items.size());
  // Row of the app itself: ranks count from 1 and rows from 0. This needs a rank of at most 40.
  const int own = *keywords[2].rank - 1;
  EXPECT_EQ(panel.page.items[own].appUuid, app.appUuid);

  // A tracked keyword uuid is not a keyword uuid.
  for (const QString& unknown : {keywords[2].uuid, QStringLiteral("nothing")}) {
    const Result<RankingAppsPanelBo> missing = test::await(insights.opportunityRankingApps(context, day, unknown, 1));
    ASSERT_TRUE(missing.isFailure());
    EXPECT_EQ(missing.error().code(), AppErrorCode::notFound);
    EXPECT_EQ(missing.error().message(), QStringLiteral("No hay datos para esta keyword."));
  }
}

TEST_F(DemoMarketInsightsTest, competitorsAreThirtyRowsNamedAfterTheStory) {
  const DemoAppProfile& app = appWithStory("excellent");
  const CompetitorDashboardBo dashboard =
      test::await(insights.competitors(contextOf(app, "de"), kDemoInsightsClosedDay - days(3), std::nullopt)).value();
  EXPECT_EQ(dashboard.storefront, QStringLiteral("de"));
  // A fixed figure, not the length of the generated list, which is 48 for this app.
  EXPECT_EQ(dashboard.keywordCount, 120);
  ASSERT_EQ(dashboard.competitors.size(), 30);
  // Compares the whole struct, so a field that is not named here has to hold its default value.
  EXPECT_EQ(dashboard.competitors[0], (CompetitorInsightBo{.appUuid = "dd000000-0000-4000-8000-000000000000",
                                                           .storeAppId = "930000000",
                                                           .name = "Forest Focus",
                                                           .overlapCount = 18,
                                                           .rankingFrequency = 0.28,
                                                           .averageRating = 3.8,
                                                           .quality = 42}));
  EXPECT_EQ(dashboard.competitors[5].name, QStringLiteral("TimeCraft"));
  // Six names serve thirty rows. Row 6 takes name 0 again and adds its own number counted from 1,
  // which gives 7; row 26 takes name 2 and the number 27.
  EXPECT_EQ(dashboard.competitors[6].name, QStringLiteral("Forest Focus 7"));
  // From row 6 on the names repeat, numbered from 1: row 29 takes name 29 mod 6 = 5.
  EXPECT_EQ(dashboard.competitors[29].name, QStringLiteral("TimeCraft 30"));
  EXPECT_EQ(dashboard.competitors[26].name, QStringLiteral("Zen Sessions 27"));
  const CompetitorInsightBo& last = dashboard.competitors[29];
  EXPECT_EQ(last.appUuid, QStringLiteral("dd000000-0000-4000-8000-00000000001d"));
  // 7 * 29 = 203, which leaves 15 after division by 94, so the overlap is 33. The quality below
  // works the same way: 145 mod 55 = 35, which gives 77.
  EXPECT_EQ(last.overlapCount, 18 + (7 * 29) % 94);
  EXPECT_DOUBLE_EQ(*last.rankingFrequency, 0.57);
  EXPECT_DOUBLE_EQ(*last.averageRating, 4.5);
  EXPECT_DOUBLE_EQ(*last.quality, 42 + (5 * 29) % 55);
  // The dates change nothing.
  EXPECT_EQ(test::await(insights.competitors(contextOf(app, "de"), std::nullopt, std::nullopt)).value().competitors,
            dashboard.competitors);
  // Another story brings another set of names, so the first row differs from the "Forest Focus" of
  // the excellent app.
  EXPECT_EQ(test::await(insights.competitors(contextOf(appWithStory("decline"), "us"), std::nullopt, std::nullopt))
                .value()
                .competitors[0]
                .name,
            QStringLiteral("Tasty"));
}

TEST_F(DemoMarketInsightsTest, suggestionsAreTheKeywordsFromThe46thOnFilteredSortedAndPaged) {
  const DemoAppProfile& app = appWithStory("opportunity");  // 54 keywords: 9 ideas
  const QString context = contextOf(app, "us");
  const QList<TrackedKeywordBo> keywords = keywordsOf(app, "us");
  const auto ideas = [&](std::optional<double> maxDifficulty, std::optional<int> minPopularity, QString ordering,
                         int page = 1, int pageSize = 25) {
    return test::await(insights.suggestions(context, pageSize, "source", maxDifficulty, minPopularity, ordering, page))
        .value()
        .page;
  };
  // Translates suggestions back to positions in the keyword list through their keyword identifier,
  // so the expected orders can be written as indices. With 54 keywords and 45 skipped, these run
  // from 45 to 53.
  const auto indices = [&](const PageBo<KeywordSuggestionBo>& page) {
    QList<int> list;
    for (const KeywordSuggestionBo& s : page.items)
      for (int i = 0; i < keywords.size(); ++i)
        if (keywords[i].keywordUuid == s.keywordUuid) list << i;
    return list;
  };

  const PageBo<KeywordSuggestionBo> all = ideas(std::nullopt, std::nullopt, "-frequency");
  // Counts the ideas left after filtering, before they are cut into pages.
  EXPECT_EQ(all.count, 9);
  const KeywordSuggestionBo& first = all.items.first();  // frequency 4 + (rank mod 18)
  EXPECT_EQ(indices(all).first(), 47);
  EXPECT_EQ(first.keyword, keywords[47].keyword + QStringLiteral(" ideas"));
  // Keyword 47 has rank 15, and 4 + 15 mod 18 = 19.
  EXPECT_EQ(first.frequency, 19);
  EXPECT_EQ(first.popularity, keywords[47].popularity);
  // Ideas are shown 12 points easier than the keyword they are made from, while the popularity is
  // taken over as it is.
  EXPECT_EQ(first.difficulty, *keywords[47].difficulty - 12);
  EXPECT_EQ(first.sources, (QList<QString>{"competitors", "related_keywords"}));
  EXPECT_FALSE(first.alreadyTracked);

  const struct {
    const char* name;
    std::optional<double> maxDifficulty;
    std::optional<int> minPopularity;
    const char* ordering;
    QList<int> expected;
  } cases[] = {
      {"most frequent first", std::nullopt, std::nullopt, "-frequency", {47, 50, 49, 53, 52, 46, 45, 48, 51}},
      {"least frequent first", std::nullopt, std::nullopt, "frequency", {51, 48, 45, 46, 52, 49, 53, 50, 47}},
      {"unknown orderings sort by frequency",
       std::nullopt,
       std::nullopt,
       "-whatever",
       {47, 50, 49, 53, 52, 46, 45, 48, 51}},
      {"most popular first", std::nullopt, std::nullopt, "-popularity", {53, 47, 52, 46, 51, 45, 50, 49, 48}},
      {"easiest first", std::nullopt, std::nullopt, "difficulty", {51, 52, 53, 45, 46, 47, 48, 49, 50}},
      // Difficulty 22 before the 12 points off.
      {"at most difficulty 10", 10.0, std::nullopt, "difficulty", {51}},
      {"at least popularity 70", std::nullopt, 70, "-popularity", {53, 47, 52}},
      {"both", 40.0, 60, "keyword", {53, 52, 46}},
  };
  // Descending is not simply ascending reversed: 49 stands before 53 in both frequency orders,
  // which fits equal frequencies that stay in keyword order.
  for (const auto& c : cases)
    EXPECT_EQ(indices(ideas(c.maxDifficulty, c.minPopularity, c.ordering)), c.expected) << c.name;

  const PageBo<KeywordSuggestionBo> second = ideas(std::nullopt, std::nullopt, "-frequency", 2, 4);
  // Page 2 with four to a page holds entries 4 to 7 of the full order, 52, 46, 45 and 48. Nine
  // ideas fill three pages, so page 4 below is empty.
  EXPECT_EQ(indices(second), (QList<int>{52, 46, 45, 48}));
  EXPECT_EQ(second.count, 9);
  EXPECT_EQ(second.page, 2);
  EXPECT_EQ(second.pageSize, 4);
  EXPECT_TRUE(ideas(std::nullopt, std::nullopt, "-frequency", 4, 4).items.isEmpty());

  // 48 keywords leave 3 ideas.
  const DemoAppProfile& excellent = appWithStory("excellent");
  EXPECT_EQ(test::await(insights.suggestions(contextOf(excellent, "es"), 25, "s")).value().page.count, 3);
}

TEST_F(DemoMarketInsightsTest, extractedKeywordsAreTheFirstMarketsSuggestionsWhateverTheKeyword) {
  const DemoAppProfile& first = repository->catalog().apps.first();
  const QString context = contextOf(first, first.stores.first());
  // Compares the count and the identifiers in order. The sizes are checked first, so the loop
  // cannot run past the end of the shorter list.
  const auto sameAs = [](const SuggestionPageBo& a, const SuggestionPageBo& b) {
    if (a.page.count != b.page.count || a.page.items.size() != b.page.items.size()) return false;
    for (int i = 0; i < a.page.items.size(); ++i)
      if (a.page.items[i].keywordUuid != b.page.items[i].keywordUuid) return false;
    return true;
  };
  // Asked with a small page, a popularity limit and an ordering, so that extractKeywords is also
  // shown to pass those on and not just to return the same market.
  const SuggestionPageBo expected =
      test::await(insights.suggestions(context, 2, "s", std::nullopt, 50, "keyword")).value();
  // Two different keywords must give the same answer, which shows that the text plays no part in
  // the choice.
  for (const QString& keyword : {QStringLiteral("any"), QStringLiteral("other")}) {
    const SuggestionPageBo extracted =
        test::await(insights.extractKeywords(2, "source", keyword, std::nullopt, 50, "keyword")).value();
    EXPECT_TRUE(sameAs(extracted, expected)) << keyword.toStdString();
  }
}

TEST_F(DemoMarketInsightsTest, addingACompetitorIsRefusedAndUnknownContextsFail) {
  // The context is a valid one, so the refusal comes from the data being read-only and not from a
  // failed lookup.
  const Result<void> added = test::await(insights.addCompetitor(contextOf(appWithStory("excellent"), "us"), "app"));
  ASSERT_TRUE(added.isFailure());
  EXPECT_EQ(added.error().code(), AppErrorCode::permission);
  EXPECT_EQ(added.error().message(), QStringLiteral("Los datos Demo son de solo lectura."));
  EXPECT_FALSE(added.error().retryable());

  // Has the regular form, but its app number 99 is hexadecimal for 153, which no app in the
  // catalogue has. The calls below must report that as a failed result and not let an exception
  // out.
  const QString unknown = QStringLiteral("d2000099-0001-4000-8000-000000000000");
  EXPECT_TRUE(test::await(insights.rankingHistory(unknown)).isFailure());
  EXPECT_TRUE(test::await(insights.ratings(unknown, "total", "o", std::nullopt)).isFailure());
  EXPECT_TRUE(test::await(insights.competitors(unknown, std::nullopt, std::nullopt)).isFailure());
  EXPECT_TRUE(test::await(insights.suggestions(unknown, 25, "s")).isFailure());
  EXPECT_TRUE(test::await(insights.opportunityRankingApps(unknown, kDemoInsightsNow, "k", 1)).isFailure());
}

// A small catalogue of its own, to reach the edges the shipped one does not.
std::shared_ptr<DemoFixtureRepository> demoInsightsRepositoryOver(QByteArray text, const Clock& clock) {
  // The reader holds its own copy of the text. The clock is passed by reference, so the caller
  // must keep it alive for as long as the repository.
  return std::make_shared<DemoFixtureRepository>([text](const QString&) -> std::optional<QByteArray> { return text; },
                                                 clock);
}

TEST(DemoMarketInsightsCatalogueEdges, fewKeywordsGiveNoIdeasAndAStoreMissingFromTheCatalogueFailsRatings) {
  VirtualClock clock(kDemoInsightsNow);
  // 7 base keywords: 42 keywords, all within the 45 skipped.
  const auto repository = demoInsightsRepositoryOver(R"({
    "stores": [{"code": "us", "name": "US"}],
    "apps": [{"key": "growth", "uuid": "u-1", "appUuid": "a-1", "storeAppId": "101", "name": "One",
              "developer": "Dev", "category": "C", "version": "1.0", "story": "excellent", "stores": ["us", "xx"],
              "baseKeywords": ["a", "b", "c", "d", "e", "f", "g"]}]})",
                                                     clock);
  DemoMarketInsightsService insights(repository);
  const DemoAppProfile& app = repository->catalog().apps.first();
  const QString context = repository->contextUuidFor(app, "us", repository->catalog());
  const PageBo<KeywordSuggestionBo> none = test::await(insights.suggestions(context, 25, "s")).value().page;
  // With 42 keywords the skip of 45 reaches past the end; the count must then be 0 and not -3, and
  // the call still succeeds.
  EXPECT_EQ(none.count, 0);
  EXPECT_TRUE(none.items.isEmpty());
  EXPECT_EQ(test::await(insights.extractKeywords(25, "s", "k")).value().page.count, 0);
  // "xx" is tracked but not catalogued.
  EXPECT_TRUE(test::await(insights.ratings(context, "total", "o", std::nullopt)).isFailure());
}

TEST(DemoMarketInsightsCatalogueEdges, extractingFailsWithoutAFirstMarket) {
  VirtualClock clock(kDemoInsightsNow);
  // Two ways to have no first market: a catalogue without apps, and a first app without stores.
  // Both load without error, so it is extractKeywords that has to check before taking a first
  // element.
  for (const QByteArray& text :
       {QByteArray(R"({"stores": [], "apps": []})"), QByteArray(R"({"stores": [{"code": "us", "name": "US"}], "apps": [
      {"key": "k", "uuid": "u", "appUuid": "a", "storeAppId": "1", "name": "N", "developer": "D", "category": "C",
       "version": "1", "story": "s", "stores": [], "baseKeywords": ["x"]}]})")}) {
    DemoMarketInsightsService insights(demoInsightsRepositoryOver(text, clock));
    // Prints the catalogue text on failure, since both cases share this line.
    EXPECT_TRUE(test::await(insights.extractKeywords(25, "s", "k")).isFailure()) << text.toStdString();
  }
}

}  // namespace
}  // namespace qv
