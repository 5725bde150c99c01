// The market insights wire objects: strict reading (required keys also when dropped, integers
// truncated, null positions), what the mappers keep, and the ratings answer written back.
#include "core/format_error.h"
#include "core/utc_time.h"
#include "entities/insights/market_insights_mapper.h"

#include "support/insights_wire_json.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qv {
namespace {

using test::with;
using test::without;

// Expected times go through the same converter type that the portfolio tests use, so they compare
// as Instants and not as text.
Instant at(const char* text) { return UtcDateTimeJsonConverter::fromJson(Json(text)); }

// Pairs a damaged answer with the reader that has to refuse it. Both are functions, so one table
// can cover five different wire types.
struct ReadCase {
  const char* name;
  std::function<Json()> answer;
  std::function<void(const Json&)> read;
};

// These wrappers give the five readers one signature. The result is discarded because the cases
// only look at whether reading throws.
void readSuggestions(const Json& json) { (void)SuggestionPageDto::fromJson(json); }
void readPanel(const Json& json) { (void)RankingAppsPanelDto::fromJson(json); }
void readCompetitors(const Json& json) { (void)CompetitorDashboardDto::fromJson(json); }
void readChart(const Json& json) { (void)RankingChartDto::fromJson(json); }
void readRatings(const Json& json) { (void)RatingsSummaryDto::fromJson(json); }

// Json::array says outright that the single row is wrapped in a list, instead of leaving that to
// how a braced value is interpreted.
Json panelWithApp(Json app) { return test::rankingPanelJson(Json::array({std::move(app)})); }
Json dashboardWith(Json competitor) { return test::competitorDashboardJson(Json::array({std::move(competitor)})); }

// Each case starts from a fixture answer and damages one spot, so the exception can be put down to
// that spot. One bad row is enough to lose the answer: a ranking row without registered_at fails
// the panel instead of being left out. Numbers in text form are refused too, so "6" is not
// converted to 6.
TEST(MarketInsightsObjects, AnswersThatFailTheWholeRead) {
  const ReadCase cases[] = {
      {"suggestion page without generated_at", [] { return without(test::suggestionPageJson(Json::array()), "generated_at"); }, readSuggestions},
      {"suggestion page without source_app_uuid", [] { return without(test::suggestionPageJson(Json::array()), "source_app_uuid"); }, readSuggestions},
      {"sources null", [] { return test::suggestionPageJson(Json::array({with(test::suggestionJson("a"), {{"sources", nullptr}})})); }, readSuggestions},
      {"frequency as text", [] { return test::suggestionPageJson(Json::array({with(test::suggestionJson("a"), {{"frequency", "6"}})})); }, readSuggestions},
      {"ranking row without registered_at", [] { return panelWithApp(without(test::rankingAppJson("a", 1), "registered_at")); }, readPanel},
      {"ranking row without already_tracked", [] { return panelWithApp(without(test::rankingAppJson("a", 1), "already_tracked")); }, readPanel},
      {"snapshot without track_name", [] { return panelWithApp(with(test::rankingAppJson("a", 1), {{"snapshot", without(test::snapshotJson("x"), "track_name")}})); }, readPanel},
      {"competitor without tracked_app_uuid", [] { return dashboardWith(without(test::competitorJson("a"), "tracked_app_uuid")); }, readCompetitors},
      {"dashboard without generated_at", [] { return without(test::competitorDashboardJson(Json::array()), "generated_at"); }, readCompetitors},
      {"a date that is no timestamp", [] { auto chart = test::rankingChartJson({1, 2, 3, 4}); chart["dates"][2] = "yesterday"; return chart; }, readChart},
      {"a position as text", [] { return test::rankingChartJson({1, "2", 3, 4}); }, readChart},
      {"positions null", [] { return test::rankingChartJson(nullptr); }, readChart},
      {"ratings without stale", [] { return without(test::ratingsJson(), "stale"); }, readRatings},
      {"ratings with stale null", [] { return with(test::ratingsJson(), {{"stale", nullptr}}); }, readRatings},
      {"ratings without generated_at", [] { return without(test::ratingsJson(), "generated_at"); }, readRatings},
      {"history point without registered_at", [] { auto json = test::ratingsJson(); json["history"][0].erase("registered_at"); return json; }, readRatings},
      {"store without display_name", [] { auto json = test::ratingsJson(); json["stores"][1].erase("display_name"); return json; }, readRatings},
  };
  for (const auto& c : cases) {
    // Built outside EXPECT_THROW, so an exception raised while preparing the answer cannot pass
    // for the expected one.
    const Json answer = c.answer();
    EXPECT_THROW(c.read(answer), FormatError) << c.name;
  }
}

// A null position is a gap, while 0 is a value of its own and must not be mixed up with it.
// Decimals are cut and not rounded, so 12.9 becomes 12.
TEST(MarketInsightsObjects, PositionsKeepGapsAndTruncate) {
  const RankingChartBo chart = RankingChartMapper::toBo(RankingChartDto::fromJson(test::rankingChartJson({3, nullptr, 0, 12.9})));
  // Asserted and not merely expected, because the next check indexes into the list.
  ASSERT_EQ(chart.series.size(), 1);
  const QList<std::optional<int>> expected{3, std::nullopt, 0, 12};
  EXPECT_EQ(chart.series[0].positions, expected);
  EXPECT_EQ(chart.dates.size(), 4);
  EXPECT_EQ(chart.dates[1], at("2024-05-02T00:00:00Z"));
  EXPECT_EQ(chart.maxSeries, 8);
  EXPECT_EQ(chart.generatedAt, at("2024-05-04T00:00:00Z"));
}

// Name, artwork and ratings of a row come from its snapshot, whereas position and trackedAppUuid
// belong to the row itself. The four rows have a full snapshot, none, a null one, and one with a
// malformed artwork address.
TEST(MarketInsightsObjects, RankingRowsTakeTheirSnapshotFields) {
  Json withoutSnapshot = without(test::rankingAppJson("b", 2), "snapshot");
  // The position is nulled as well, to show further down that it ends up empty instead of as 0.
  Json nullSnapshot = with(test::rankingAppJson("c", 0), {{"snapshot", nullptr}, {"position", nullptr}});
  Json badArtwork = test::rankingAppJson("d", 4);
  // The bracket in the host is never closed, so this cannot be parsed as a URL. Only the artwork
  // may be lost by that: the row still has to keep its name.
  badArtwork["snapshot"]["artwork_url_100"] = "http://[bad";
  const RankingAppsPanelBo panel = RankingAppsPanelMapper::toBo(RankingAppsPanelDto::fromJson(test::rankingPanelJson(
      {test::rankingAppJson("a", 1), withoutSnapshot, nullSnapshot, badArtwork})));

  ASSERT_EQ(panel.page.items.size(), 4);
  const RankingAppBo& first = panel.page.items[0];
  EXPECT_EQ(first.name, QString("Rival"));
  EXPECT_EQ(first.artworkUrl, QUrl("https://img.test/100.png"));
  EXPECT_EQ(first.averageRating, 4.5);
  // A snapshot may give an average without a count; the count then stays empty.
  EXPECT_EQ(first.ratingCount, std::nullopt);
  EXPECT_EQ(first.position, 1);
  EXPECT_EQ(first.trackedAppUuid, QString("t1"));
  // A missing snapshot and a null one must come out alike, so both rows get the same check. The
  // "or" makes it fail as soon as one of the four fields is set.
  for (int i : {1, 2}) {
    const RankingAppBo& app = panel.page.items[i];
    EXPECT_FALSE(app.name || app.artworkUrl || app.averageRating || app.ratingCount) << i;
  }
  EXPECT_EQ(panel.page.items[2].position, std::nullopt);
  EXPECT_EQ(panel.page.items[3].name, QString("Rival"));
  EXPECT_EQ(panel.page.items[3].artworkUrl, std::nullopt);
  EXPECT_EQ(panel.registeredAt, at("2024-05-01T06:00:00Z"));
  EXPECT_EQ(panel.page.pageSize, 100);

  // The panel's own registered_at is optional, unlike the one in each ranking row, whose absence
  // fails the whole read.
  const RankingAppsPanelBo undated =
      RankingAppsPanelMapper::toBo(RankingAppsPanelDto::fromJson(without(test::rankingPanelJson(Json::array()), "registered_at")));
  EXPECT_EQ(undated.registeredAt, std::nullopt);
}

// An unreadable last_updated_at does not stop the read, in contrast to a chart date such as
// "yesterday", which throws. The second competitor covers a null artwork and a decimal overlap,
// where 3.7 is cut to 3.
TEST(MarketInsightsObjects, CompetitorsAcceptAnUnreadableUpdateTime) {
  const CompetitorDashboardBo dashboard = CompetitorDashboardMapper::toBo(CompetitorDashboardDto::fromJson(
      test::competitorDashboardJson({with(test::competitorJson("a"), {{"last_updated_at", "not a date"}}),
                                     with(test::competitorJson("b"), {{"artwork_url", nullptr}, {"overlap_count", 3.7}})})));
  EXPECT_EQ(dashboard.storefront, "us");
  EXPECT_EQ(dashboard.keywordCount, 30);
  ASSERT_EQ(dashboard.competitors.size(), 2);
  // The values are positional and follow the declaration order of CompetitorInsightBo, so
  // reordering its members means reordering them here. No time is among them.
  EXPECT_EQ(dashboard.competitors[0],
            (CompetitorInsightBo{"a", QString("555"), "Rival", QUrl("https://img.test/a.png"), 12, 0.4, 4.2, 0.9}));
  EXPECT_EQ(dashboard.competitors[1].artworkUrl, std::nullopt);
  EXPECT_EQ(dashboard.competitors[1].overlapCount, 3);
}

// The count of 120 is taken from the answer and not from the two items received. An empty sources
// list is valid and stays empty, although null in its place fails the read; a null popularity
// simply becomes nullopt.
TEST(MarketInsightsObjects, SuggestionsMapToAPage) {
  const SuggestionPageBo page = SuggestionPageMapper::toBo(SuggestionPageDto::fromJson(test::suggestionPageJson(
      {test::suggestionJson("photo"), with(test::suggestionJson("cam"), {{"sources", Json::array()}, {"popularity", nullptr}})})));
  EXPECT_EQ(page.page.count, 120);
  EXPECT_EQ(page.page.pageSize, 50);
  ASSERT_EQ(page.page.items.size(), 2);
  EXPECT_EQ(page.page.items[0].keyword, "photo");
  EXPECT_EQ(page.page.items[0].sources, (QList<QString>{"photo", "camera"}));
  EXPECT_EQ(page.page.items[0].difficulty, 37.5);
  EXPECT_TRUE(page.page.items[1].sources.isEmpty());
  EXPECT_EQ(page.page.items[1].popularity, std::nullopt);
}

// Compares member by member so that a failure names the field that differs. A member added to the
// summary goes unchecked until it is listed here. A failed ASSERT leaves this helper only, and the
// calling test carries on.
void expectSameSummary(const RatingsSummaryBo& a, const RatingsSummaryBo& b) {
  EXPECT_EQ(a.appUuid, b.appUuid);
  EXPECT_EQ(a.storeAppId, b.storeAppId);
  EXPECT_EQ(a.ratingTotal, b.ratingTotal);
  EXPECT_EQ(a.averageRating, b.averageRating);
  EXPECT_EQ(a.ratingChange, b.ratingChange);
  EXPECT_EQ(a.storefrontCount, b.storefrontCount);
  EXPECT_EQ(a.stale, b.stale);
  EXPECT_EQ(a.metric, b.metric);
  // The sizes must match before the loop, which indexes both lists with the same i.
  ASSERT_EQ(a.history.size(), b.history.size());
  for (qsizetype i = 0; i < a.history.size(); ++i) {
    EXPECT_EQ(a.history[i].registeredAt, b.history[i].registeredAt);
    EXPECT_EQ(a.history[i].value, b.history[i].value);
    EXPECT_EQ(a.history[i].storefront, b.history[i].storefront);
  }
  ASSERT_EQ(a.versionMarkers.size(), b.versionMarkers.size());
  for (qsizetype i = 0; i < a.versionMarkers.size(); ++i) {
    EXPECT_EQ(a.versionMarkers[i].releasedAt, b.versionMarkers[i].releasedAt);
    EXPECT_EQ(a.versionMarkers[i].version, b.versionMarkers[i].version);
  }
  EXPECT_EQ(a.stores.count, b.stores.count);
  EXPECT_EQ(a.stores.page, b.stores.page);
  EXPECT_EQ(a.stores.pageSize, b.stores.pageSize);
  ASSERT_EQ(a.stores.items.size(), b.stores.items.size());
  for (qsizetype i = 0; i < a.stores.items.size(); ++i) {
    const RatingStoreBo& x = a.stores.items[i];
    const RatingStoreBo& y = b.stores.items[i];
    // Ties the six fields into tuples of references, so a store is compared as one unit without
    // copying it.
    EXPECT_EQ(std::tie(x.storefront, x.displayName, x.ratingCount, x.averageRating, x.ratingChange, x.lastUpdatedAt),
              std::tie(y.storefront, y.displayName, y.ratingCount, y.averageRating, y.ratingChange, y.lastUpdatedAt));
  }
}

// Takes the ratings from wire object to JSON, on to text and back, then compares both the wire
// objects and what the mapper makes of them.
TEST(MarketInsightsObjects, RatingsWrittenAndReadBackMapAlike) {
  const RatingsSummaryDto dto = RatingsSummaryDto::fromJson(test::ratingsJson());
  const Json written = dto.toJson();
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  // Comparing vectors fixes the order of the keys as well as their presence. The order is not
  // alphabetical, so it has to come from the writer.
  EXPECT_EQ(keys, (std::vector<std::string>{"generated_at", "app_uuid", "store_app_id", "rating_total", "average_rating",
                                            "rating_change", "storefront_count", "latest_data_at", "stale", "metric",
                                            "selected_storefront", "history", "version_markers", "stores", "count", "page",
                                            "page_size"}));
  // An unset value is written as an explicit null, and its key stays in the object.
  EXPECT_TRUE(written["selected_storefront"].is_null());
  EXPECT_EQ(written["latest_data_at"], "2024-05-03T12:00:00Z");
  EXPECT_TRUE(written["stores"][1]["last_updated_at"].is_null());

  // Going through text, and not handing the Json over directly, also covers serialising and
  // parsing, including the non-ASCII "España".
  const RatingsSummaryDto readBack = RatingsSummaryDto::fromJson(parseJson(jsonText(written)));
  EXPECT_EQ(readBack, dto);
  const RatingsSummaryBo summary = RatingsSummaryMapper::toBo(dto);
  expectSameSummary(RatingsSummaryMapper::toBo(readBack), summary);
  EXPECT_EQ(summary.ratingTotal, 5400);
  EXPECT_EQ(summary.stores.items[1].displayName, "España");
  // A history point without a value is kept as a gap and not dropped, so the points around it keep
  // their places.
  EXPECT_EQ(summary.history[1].value, std::nullopt);
  EXPECT_EQ(summary.versionMarkers[0].releasedAt, at("2024-05-02T08:00:00Z"));
}

}  // namespace
}  // namespace qv
