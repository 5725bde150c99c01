// Reading and writing the product analytics wire objects: the reading rules as one table of
// answers (required and optional keys, integers, strict and lenient times, list order), the job
// states, and write-then-read giving equal objects.
#include "entities/analytics/product_analytics_mapper.h"

#include "core/format_error.h"
#include "core/utc_time.h"
#include "support/portfolio_wire_json.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::keysOf;

// Checks how JSON answers for keyword dashboards, update jobs, visibility overviews and overview
// jobs become wire objects, then the objects the client uses, and how wire objects are written
// back. Each row of the reading table takes a minimal document, applies one edit and either checks
// the result or expects a failure. The document helpers build a new value on every call, so an
// edit cannot reach another row. The later tests use fuller documents for round trips and mapped
// fields. Most expected times are this constant or an offset from it.
const Instant kMay1 = Instant(std::chrono::seconds(1'714'521'600));  // 2024-05-01T00:00:00Z

// ---- minimal answers: only the required keys ----

Json dashboard() {
  // Blocks such as deltas, sparklines and volume_history are absent, so that a row can add just
  // the one it is about.
  return Json::parse(R"({"app_uuid": "a1", "storefront": "us", "keyword_count": 40, "top_3_count": 2,
                         "top_10_count": 9, "unavailable": [], "generated_at": "2024-05-01T00:00:00Z"})");
}

Json updateJob() {
  // The completed, failed and total counts, the progress and the detail are left out.
  // jobWithoutCounts shows what most of them become.
  return Json::parse(R"({"uuid": "j1", "scope": "keywords", "market_context_uuid": "c1", "status": "running",
                         "keyword_count": 3, "app_queued": false, "duplicate": false,
                         "created_at": "2024-05-01T00:00:00Z", "updated_at": "2024-05-01T00:05:00Z"})");
}

Json point(const char* day, double value) {
  // The counts all differ, so two swapped fields would show. The four bands add up to the ten
  // scored keywords.
  return {{"registered_at", day}, {"value", value}, {"keyword_count", 12}, {"scored_keyword_count", 10},
          {"position_1_count", 1}, {"positions_2_to_3_count", 2}, {"positions_4_to_10_count", 3},
          {"beyond_10_count", 4}};
}

Json opportunity() {
  // There are no scan times, position history or competitor examples here; the rows about those
  // add them.
  return Json::parse(R"({"keyword_uuid": "k1", "keyword": "photo editor", "score": 0.8, "confidence": 0.6,
                         "popularity": 55, "difficulty": 41.5, "result_count": 200, "competitor_count": 12,
                         "category": "quick_win", "recommended_action": "add_to_title", "reasons": ["rising"]})");
}

Json overview() {
  Json json = Json::parse(R"({"app_uuid": "a1", "storefront": "us", "days": 30,
                              "generated_at": "2024-05-01T00:00:00Z", "expires_at": "2024-05-01T06:00:00Z"})");
  // The newer day comes first on purpose: a reader that sorted by day would swap the points and
  // fail overviewPointsKeepTheirOrder.
  json["points"] = Json::array({point("2024-04-30T00:00:00Z", 3.5), point("2024-04-29T00:00:00Z", 2.25)});
  return json;
}

Json overviewJob() {
  // The storefront is in capitals here and in small letters in overview(), which lets a check see
  // that the job's own spelling is kept.
  return Json::parse(R"({"uuid": "o1", "status": "queued", "store_app_id": "389801252", "storefront": "US",
                         "estimated_remaining_seconds": 120, "estimate_based_on_history": true,
                         "poll_after_seconds": 10})");
}

// ---- the table ----

enum class Kind { dashboard, updateJob, overview, overviewJob };

// What a reading gave: the wire object, and for an update job also its mapping (which can refuse).
using Read = std::variant<KeywordDashboardDto, UpdateJobBo, AppVisibilityOverviewDto, AppOverviewJobDto>;

// For three kinds the wire object is returned as read, and the checks map it themselves through
// the helpers below. Only the update job is mapped here, so that a refused scope counts as a
// failed reading.
Read readAs(Kind kind, const Json& json) {
  switch (kind) {
    case Kind::dashboard: return KeywordDashboardDto::fromJson(json);
    case Kind::updateJob: return UpdateJobDtoMapper::toBo(UpdateJobDto::fromJson(json));
    case Kind::overview: return AppVisibilityOverviewDto::fromJson(json);
    case Kind::overviewJob: return AppOverviewJobDto::fromJson(json);
  }
  // Reached only by a value outside the enumeration. It is not a FormatError, so a row that
  // expects a failure cannot pass because of it.
  throw std::logic_error("unknown kind");
}

Json documentOf(Kind kind) {
  switch (kind) {
    case Kind::dashboard: return dashboard();
    case Kind::updateJob: return updateJob();
    case Kind::overview: return overview();
    case Kind::overviewJob: return overviewJob();
  }
  throw std::logic_error("unknown kind");
}

// std::get throws if the row's kind and its check disagree, so a mismatched row fails instead of
// checking nothing.
KeywordDashboardBo dashboardBo(const Read& read) {
  return KeywordDashboardDtoMapper::toBo(std::get<KeywordDashboardDto>(read));
}
AppVisibilityOverviewBo overviewBo(const Read& read) {
  return AppVisibilityOverviewDtoMapper::toBo(std::get<AppVisibilityOverviewDto>(read));
}
// Needs at least one opportunity; the rows that use it add exactly one.
KeywordOpportunityBo firstOpportunity(const Read& read) { return overviewBo(read).opportunities.at(0); }

// One row of the table: the edit runs on a fresh document of the given kind, and the name ends up
// in the test's name.
struct ReadingCase {
  const char* name;
  Kind kind;
  std::function<void(Json&)> edit;
  // Checks what was read; empty: the reading must fail.
  std::function<void(const Read&)> expect;
};

// A std::function without a target converts to false, which is how readOrFail recognises a row
// that must fail.
const std::function<void(const Read&)> kFails;

// Integers lose their fraction but are not read from text: a keyword_count of 12.9 becomes 12,
// while "12" and null fail. A required time may be epoch seconds or ISO text with an offset:
// 1714521600 and 02:00 at +02:00 both give kMay1.
std::vector<ReadingCase> readingCases() {
  return {
      // Keyword dashboard.
      {"dashboardWithOnlyRequiredKeys", Kind::dashboard, [](Json&) {},
       [](const Read& read) {
         const auto& dto = std::get<KeywordDashboardDto>(read);
         // A missing freshness block reads as stale with no age, so data of unknown age does not
         // pass for current.
         EXPECT_TRUE(dto.rankingFreshness.stale);
         EXPECT_FALSE(dto.rankingFreshness.ageSeconds);
         EXPECT_TRUE(dto.popularityFreshness.stale);
         const KeywordDashboardBo bo = dashboardBo(read);
         EXPECT_EQ(bo.distribution, RankingDistributionBo{});
         EXPECT_EQ(bo.deltas, DashboardDeltasBo{});
         // A missing delta stays empty instead of becoming 0, which would read as "no change".
         EXPECT_FALSE(bo.deltas.top3);
         EXPECT_EQ(bo.sparklines, DashboardSparklinesBo{});
         EXPECT_TRUE(bo.volumeHistory.isEmpty());
         EXPECT_FALSE(bo.estimatedDownloads);
         EXPECT_EQ(bo.generatedAt, kMay1);
       }},
      {"dashboardWithoutUnavailable", Kind::dashboard, [](Json& j) { j.erase("unavailable"); }, kFails},
      {"dashboardKeywordCountNull", Kind::dashboard, [](Json& j) { j["keyword_count"] = nullptr; }, kFails},
      {"dashboardKeywordCountText", Kind::dashboard, [](Json& j) { j["keyword_count"] = "12"; }, kFails},
      {"dashboardKeywordCountFractionKeepsIntegerPart", Kind::dashboard, [](Json& j) { j["keyword_count"] = 12.9; },
       [](const Read& read) { EXPECT_EQ(dashboardBo(read).keywordCount, 12); }},
      {"dashboardGeneratedAtAsEpochSeconds", Kind::dashboard, [](Json& j) { j["generated_at"] = 1714521600; },
       [](const Read& read) { EXPECT_EQ(dashboardBo(read).generatedAt, kMay1); }},
      {"dashboardGeneratedAtWithOffsetIsUtc", Kind::dashboard,
       [](Json& j) { j["generated_at"] = "2024-05-01T02:00:00+02:00"; },
       [](const Read& read) { EXPECT_EQ(dashboardBo(read).generatedAt, kMay1); }},
      {"dashboardGeneratedAtUnreadable", Kind::dashboard, [](Json& j) { j["generated_at"] = "yesterday"; }, kFails},
      {"dashboardGeneratedAtMissing", Kind::dashboard, [](Json& j) { j.erase("generated_at"); }, kFails},
      {"dashboardDistributionWithABandMissing", Kind::dashboard,
       [](Json& j) {
         // Five of the six bands are given and "unranked" is missing. The distribution may be
         // absent as a whole, but once present it must be complete.
         j["distribution"] = {{"positions_1_to_3", 1}, {"positions_4_to_10", 2}, {"positions_11_to_50", 3},
                              {"positions_51_to_100", 4}, {"beyond_100", 5}};
       },
       kFails},
      {"dashboardSparklineWithANonNumber", Kind::dashboard,
       [](Json& j) {
         // All five series are present, so the null inside "visibility" is the only thing to
         // refuse. A position history, by contrast, accepts null as a gap.
         j["sparklines"] = {{"top_3", {1, 2}}, {"top_10", Json::array()}, {"popularity", Json::array()},
                            {"visibility", {1, nullptr}}, {"estimated_downloads", Json::array()}};
       },
       kFails},
      {"dashboardDeltasPartlyNull", Kind::dashboard,
       [](Json& j) { j["deltas"] = {{"top_3", 2}, {"top_10", nullptr}, {"visibility", -1.5}}; },
       [](const Read& read) {
         // A null top_10 and an absent popularity end up the same: empty. The whole number 2
         // becomes 2.0.
         EXPECT_EQ(dashboardBo(read).deltas,
                   (DashboardDeltasBo{.top3 = 2.0, .top10 = std::nullopt, .popularity = std::nullopt, .visibility = -1.5}));
       }},
      {"dashboardVolumePointWithNullValue", Kind::dashboard,
       [](Json& j) {
         // The extra pair of braces makes this a list with one point.
         j["volume_history"] = {{{"day", "2024-05-01T00:00:00Z"}, {"value", nullptr}, {"measured_keywords", 4}}};
       },
       [](const Read& read) {
         // The point is kept with an empty value, so the day does not vanish from the history. The
         // number of measured keywords has no such leniency, as the next row shows.
         EXPECT_EQ(dashboardBo(read).volumeHistory,
                   (QList<VolumePointBo>{{.day = kMay1, .value = std::nullopt, .measuredKeywords = 4}}));
       }},
      {"dashboardVolumePointWithoutMeasuredKeywords", Kind::dashboard,
       [](Json& j) { j["volume_history"] = {{{"day", "2024-05-01T00:00:00Z"}, {"value", 3}}}; }, kFails},

      // Update jobs.
      {"jobWithoutCounts", Kind::updateJob, [](Json&) {},
       [](const Read& read) {
         // Missing counts and progress become zero here, unlike the dashboard's deltas, while a
         // missing detail stays empty.
         const auto& job = std::get<UpdateJobBo>(read);
         EXPECT_EQ(job.completedCount, 0);
         EXPECT_EQ(job.totalCount, 0);
         EXPECT_EQ(job.progress, 0.0);
         EXPECT_FALSE(job.detail);
       }},
      {"jobProgressAsInteger", Kind::updateJob, [](Json& j) { j["progress"] = 7; },
       [](const Read& read) { EXPECT_EQ(std::get<UpdateJobBo>(read).progress, 7.0); }},
      {"jobStatusPaused", Kind::updateJob, [](Json& j) { j["status"] = "paused"; },
       [](const Read& read) {
         // An unknown status is read without complaint and is neither active nor terminal, so "not
         // active" must not be taken to mean "finished". An unknown scope, by contrast, fails the
         // reading.
         EXPECT_FALSE(std::get<UpdateJobBo>(read).active());
         EXPECT_FALSE(std::get<UpdateJobBo>(read).terminal());
       }},
      {"jobScopeContext", Kind::updateJob, [](Json& j) { j["scope"] = "context"; },
       [](const Read& read) { EXPECT_EQ(std::get<UpdateJobBo>(read).uuid, QStringLiteral("j1")); }},
      {"jobScopeInOtherCase", Kind::updateJob, [](Json& j) { j["scope"] = "Context"; }, kFails},
      {"jobScopeUnknown", Kind::updateJob, [](Json& j) { j["scope"] = "everything"; }, kFails},
      {"jobWithoutCreatedAt", Kind::updateJob, [](Json& j) { j.erase("created_at"); }, kFails},
      {"jobAppQueuedAsText", Kind::updateJob, [](Json& j) { j["app_queued"] = "false"; }, kFails},

      // Visibility overviews.
      {"overviewWithOnlyRequiredKeys", Kind::overview, [](Json&) {},
       [](const Read& read) {
         const auto& dto = std::get<AppVisibilityOverviewDto>(read);
         // A missing algorithm becomes an empty text, whereas a missing store_app_id below stays
         // an empty optional.
         EXPECT_EQ(dto.opportunityAlgorithm, QString());
         const AppVisibilityOverviewBo bo = overviewBo(read);
         EXPECT_TRUE(bo.metadataChanges.isEmpty());
         EXPECT_TRUE(bo.opportunities.isEmpty());
         EXPECT_TRUE(bo.opportunityDays.isEmpty());
         EXPECT_EQ(bo.opportunityCount, 0);
         EXPECT_FALSE(bo.storeAppId);
       }},
      {"overviewPointsKeepTheirOrder", Kind::overview, [](Json&) {},
       [](const Read& read) {
         const AppVisibilityOverviewBo bo = overviewBo(read);
         // An assertion that stops the test, because the lines below index both points.
         ASSERT_EQ(bo.points.size(), 2);
         EXPECT_EQ(bo.points[0].value, 3.5);
         EXPECT_EQ(bo.points[1].value, 2.25);
         // The second point is 29 April, two days before kMay1.
         EXPECT_EQ(bo.points[1].registeredAt, kMay1 - 48h);
         EXPECT_EQ(bo.points[0].keywordCount, 12);
         EXPECT_EQ(bo.points[0].beyond10Count, 4);
       }},
      {"overviewWithoutPoints", Kind::overview, [](Json& j) { j.erase("points"); }, kFails},
      {"overviewWithoutExpiresAt", Kind::overview, [](Json& j) { j.erase("expires_at"); }, kFails},
      {"overviewExpiresAtUnreadable", Kind::overview, [](Json& j) { j["expires_at"] = "later"; }, kFails},
      {"overviewPointDayUnreadable", Kind::overview, [](Json& j) { j["points"][1]["registered_at"] = "soon"; }, kFails},
      {"overviewOpportunityScannedAtUnreadable", Kind::overview,
       [](Json& j) {
         // One unreadable and one readable time in the same item: the unreadable one must be lost
         // alone. The day of a point is strict instead, and "soon" there fails the whole overview.
         Json item = opportunity();
         item["scanned_at"] = "soon";
         item["popularity_registered_at"] = "2024-05-01T00:00:00Z";
         j["opportunities"] = Json::array({item});
       },
       [](const Read& read) {
         const KeywordOpportunityBo item = firstOpportunity(read);
         EXPECT_FALSE(item.scannedAt);
         EXPECT_EQ(item.popularityRegisteredAt, kMay1);
         // A time whose key is absent gives the same empty result as the unreadable scanned_at.
         EXPECT_FALSE(item.difficultyRegisteredAt);
         EXPECT_TRUE(item.competitorExamples.isEmpty());
         EXPECT_TRUE(item.positionHistory.isEmpty());
         EXPECT_FALSE(item.currentPosition);
       }},
      {"overviewOpportunityPositionHistoryWithAGap", Kind::overview,
       [](Json& j) {
         Json item = opportunity();
         // Covers a plain position, a gap and a fraction in one list.
         item["position_history"] = {3, nullptr, 5.7};
         // The first competitor has no store_app_id, the second has one.
         item["competitor_examples"] = {{{"app_uuid", "x"}, {"position", 2}},
                                        {{"app_uuid", "y"}, {"store_app_id", "99"}, {"position", 4}}};
         j["opportunities"] = Json::array({item});
       },
       [](const Read& read) {
         const KeywordOpportunityBo item = firstOpportunity(read);
         // The null keeps its place, so later positions do not shift, and 5.7 is cut to 5.
         EXPECT_EQ(item.positionHistory, (QList<std::optional<std::int64_t>>{3, std::nullopt, 5}));
         // A competitor without a store id is kept, with that field empty.
         EXPECT_EQ(item.competitorExamples,
                   (QList<OpportunityCompetitorBo>{{.storeAppId = std::nullopt, .position = 2},
                                                   {.storeAppId = QStringLiteral("99"), .position = 4}}));
       }},
      {"overviewOpportunityPositionHistoryWithText", Kind::overview,
       [](Json& j) {
         Json item = opportunity();
         // Null is allowed as a gap, but a number written as text is not converted.
         item["position_history"] = {3, "4"};
         j["opportunities"] = Json::array({item});
       },
       kFails},
      {"overviewOpportunityWithoutReasons", Kind::overview,
       [](Json& j) {
         Json item = opportunity();
         // One incomplete opportunity fails the whole overview; it is not skipped.
         item.erase("reasons");
         j["opportunities"] = Json::array({item});
       },
       kFails},
      {"overviewMetadataChangeWithoutUrls", Kind::overview,
       [](Json& j) {
         // before_urls is an empty list and after_urls is absent. An empty list is accepted, as
         // fullOverview() shows with the same title change.
         j["metadata_changes"] = {{{"registered_at", "2024-05-01T00:00:00Z"},
                                   {"changes", {{{"field", "title"}, {"label", "Título"}, {"before_urls", Json::array()}}}}}};
       },
       kFails},

      // Visibility overview jobs.
      {"overviewJobWithoutOverview", Kind::overviewJob, [](Json& j) { j["status"] = "ready"; },
       [](const Read& read) { EXPECT_FALSE(AppOverviewJobDtoMapper::toBo(std::get<AppOverviewJobDto>(read)).overview); }},
      {"overviewJobWithNullOverview", Kind::overviewJob, [](Json& j) { j["overview"] = nullptr; },
       [](const Read& read) { EXPECT_FALSE(std::get<AppOverviewJobDto>(read).overview); }},
      {"overviewJobWithOverview", Kind::overviewJob, [](Json& j) { j["overview"] = overview(); },
       [](const Read& read) {
         // The nested overview is mapped along with its job, so one call gives both.
         const AppOverviewJobBo job = AppOverviewJobDtoMapper::toBo(std::get<AppOverviewJobDto>(read));
         EXPECT_EQ(job.storefront, QStringLiteral("US"));
         EXPECT_EQ(job.pollAfterSeconds, 10);
         EXPECT_TRUE(job.estimateBasedOnHistory);
         ASSERT_TRUE(job.overview);
         EXPECT_EQ(job.overview->points.size(), 2);
       }},
      {"overviewJobWithBrokenOverview", Kind::overviewJob,
       [](Json& j) {
         // A job may lack its overview or hold null, but an overview that is there must be valid:
         // its missing expires_at fails the job too.
         j["overview"] = overview();
         j["overview"].erase("expires_at");
       },
       kFails},
      {"overviewJobWithoutPollAfter", Kind::overviewJob, [](Json& j) { j.erase("poll_after_seconds"); }, kFails},
  };
}

class ReadingRules : public ::testing::TestWithParam<ReadingCase> {};

// Runs one row: build the document, edit it, then either expect a FormatError or read it and hand
// the result to the row's check.
TEST_P(ReadingRules, readOrFail) {
  const ReadingCase& c = GetParam();
  Json json = documentOf(c.kind);
  c.edit(json);
  if (!c.expect) {
    // Only a FormatError counts as a refusal; another exception type fails the row.
    EXPECT_THROW(readAs(c.kind, json), FormatError);
    return;
  }
  // The optional lets the check run outside the try block, so a FormatError raised while a check
  // maps the object is not reported as a failed reading.
  std::optional<Read> read;
  try {
    read = readAs(c.kind, json);
  } catch (const FormatError& error) {
    // FAIL returns from the test, so the empty optional is not dereferenced below.
    FAIL() << "reading failed: " << error.message().toStdString() << " at " << error.field().toStdString();
  }
  c.expect(*read);
}

// GoogleTest needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Answers, ReadingRules, ::testing::ValuesIn(readingCases()),
                         [](const ::testing::TestParamInfo<ReadingCase>& info) { return std::string(info.param.name); });

// Statuses are matched exactly, so "Running" is neither active nor terminal. "partial" counts as
// an end, while "cancelled" is not among the known ends.
TEST(UpdateJobBo, onlyQueuedAndRunningAreActiveAndOnlyTheThreeEndsAreTerminal) {
  const struct {
    const char* status;
    bool active;
    bool terminal;
  } cases[] = {{"queued", true, false},  {"running", true, false}, {"completed", false, true},
               {"partial", false, true}, {"failed", false, true},  {"Running", false, false},
               {"", false, false},       {"cancelled", false, false}};
  for (const auto& c : cases) {
    // Only the two named fields are set; the others keep their defaults, as the answers depend on
    // the status alone.
    const UpdateJobBo job{.uuid = QStringLiteral("j"), .status = QString::fromLatin1(c.status)};
    EXPECT_EQ(job.active(), c.active) << c.status;
    EXPECT_EQ(job.terminal(), c.terminal) << c.status;
  }
}

TEST(UpdateScopeBo, wireNamesRoundTripExactly) {
  for (UpdateScopeBo scope : {UpdateScopeBo::app, UpdateScopeBo::context, UpdateScopeBo::keywords, UpdateScopeBo::ratings}) {
    EXPECT_EQ(updateScopeNamed(updateScopeName(scope)), scope);
  }
  // The round trip alone would pass with any four distinct names, so one real wire word is pinned
  // here.
  EXPECT_EQ(updateScopeName(UpdateScopeBo::ratings), QStringLiteral("ratings"));
  // Names in another case are not recognised, which is why jobScopeInOtherCase fails above.
  EXPECT_FALSE(updateScopeNamed(QStringLiteral("Keywords")));
}

// ---- writing ----

Json fullDashboard() {
  Json json = dashboard();
  json["store_app_id"] = "389801252";
  json["estimated_downloads"] = 310;
  // Six different counts, so that a band read into the wrong field shows up.
  json["distribution"] = {{"positions_1_to_3", 1}, {"positions_4_to_10", 2}, {"positions_11_to_50", 3},
                          {"positions_51_to_100", 4}, {"beyond_100", 5}, {"unranked", 6}};
  json["ranking_freshness"] = {{"age_seconds", 30}, {"stale", false}};
  // Only two deltas are given, so the round trip also covers empty ones.
  json["deltas"] = {{"top_3", 1.5}, {"estimated_downloads", -2}};
  json["sparklines"] = {{"top_3", {1, 2.5}}, {"top_10", {3}}, {"popularity", Json::array()},
                        {"visibility", {0.1}}, {"estimated_downloads", {9}}};
  // One day is epoch seconds and the other ISO text, so both spellings pass through the round
  // trip.
  json["volume_history"] = {{{"day", 1714521600}, {"value", 12}, {"measured_keywords", 3}},
                            {{"day", "2024-04-30T00:00:00Z"}, {"value", nullptr}, {"measured_keywords", 0}}};
  return json;
}

Json fullOverview() {
  Json json = overview();
  json["store_app_id"] = "389801252";
  // The change has text before and null after, and no pictures before but one after, so empty and
  // filled sides are both covered.
  json["metadata_changes"] = {{{"registered_at", "2024-04-30T00:00:00Z"},
                               {"changes",
                                {{{"field", "title"}, {"label", "Título"}, {"before", "Old"}, {"after", nullptr},
                                  {"before_urls", Json::array()}, {"after_urls", {"https://img/1.png"}}}}}}};
  Json item = opportunity();
  item["scanned_at"] = "2024-04-30T10:00:00Z";
  item["position_history"] = {7, nullptr};
  item["competitor_examples"] = {{{"app_uuid", "y"}, {"store_app_id", "99"}, {"position", 4}}};
  item["target_position"] = 3;
  json["opportunity_count"] = 1;
  json["opportunities"] = Json::array({item});
  // The item listed above is reused for the day, which lets the mapper test compare the two lists
  // directly.
  json["opportunity_days"] = {{{"day", "2024-04-30T00:00:00Z"}, {"count", 1}, {"analyzed_count", 80}, {"items", {item}}}};
  json["opportunity_algorithm"] = "v3";
  return json;
}


// Reads minimal documents and writes them again, so every key that was absent must appear with its
// default. The dashboard grows from 7 keys to 17 and the update job from 9 to 14.
TEST(Writers, writeEveryKeyInWireOrderWithNulls) {
  const Json written = KeywordDashboardDto::fromJson(dashboard()).toJson();
  EXPECT_EQ(keysOf(written),
            (std::vector<std::string>{"app_uuid", "store_app_id", "storefront", "keyword_count", "top_3_count",
                                      "top_10_count", "popularity_total", "visibility", "estimated_downloads",
                                      "unavailable", "generated_at", "distribution", "ranking_freshness",
                                      "popularity_freshness", "deltas", "sparklines", "volume_history"}));
  EXPECT_TRUE(written["store_app_id"].is_null());
  EXPECT_EQ(written["generated_at"], "2024-05-01T00:00:00Z");
  // The missing freshness block is written out in full, with its defaults.
  EXPECT_EQ(written["ranking_freshness"], Json::parse(R"({"age_seconds": null, "stale": true})"));

  const Json job = UpdateJobDto::fromJson(updateJob()).toJson();
  EXPECT_EQ(keysOf(job), (std::vector<std::string>{"uuid", "scope", "market_context_uuid", "status", "keyword_count",
                                                   "app_queued", "duplicate", "created_at", "updated_at",
                                                   "completed_count", "failed_count", "total_count", "progress",
                                                   "detail"}));
  EXPECT_TRUE(job["detail"].is_null());

  const Json overviewWritten = AppVisibilityOverviewDto::fromJson(overview()).toJson();
  EXPECT_EQ(keysOf(overviewWritten),
            (std::vector<std::string>{"app_uuid", "store_app_id", "storefront", "days", "generated_at", "expires_at",
                                      "points", "metadata_changes", "opportunity_count", "opportunities",
                                      "opportunity_days", "opportunity_algorithm"}));
  EXPECT_EQ(keysOf(overviewWritten["points"][0]),
            (std::vector<std::string>{"registered_at", "value", "keyword_count", "scored_keyword_count",
                                      "position_1_count", "positions_2_to_3_count", "positions_4_to_10_count",
                                      "beyond_10_count"}));

  const Json opportunityWritten = KeywordOpportunityDto::fromJson(opportunity()).toJson();
  // The minimal opportunity has 11 keys, so writing adds the 9 that were absent.
  EXPECT_EQ(opportunityWritten.size(), 20u);
  EXPECT_TRUE(opportunityWritten["scanned_at"].is_null());
  // A missing list is written as an empty array, whereas a missing time is written as null.
  EXPECT_EQ(opportunityWritten["position_history"], Json::array());

  // Requests are compared as text, which checks the key order as well as the values.
  EXPECT_EQ(jsonText(UpdateRequestDto{.marketContextUuid = QStringLiteral("c1"), .scope = QStringLiteral("keywords"),
                                      .keywordUuids = {QStringLiteral("k1")}, .confirmPaused = true}
                         .toJson()),
            R"({"market_context_uuid":"c1","scope":"keywords","keyword_uuids":["k1"],"confirm_paused":true})");
  EXPECT_EQ(jsonText(AppOverviewRequestDto{.app = QStringLiteral("1"), .storefront = QStringLiteral("us")}.toJson()),
            R"({"app":"1","storefront":"us"})");
}

// Objects are compared, not JSON, because the first reading already normalises the input and the
// written text may differ from it.
TEST(Writers, whatIsWrittenReadsBackToEqualObjects) {
  const KeywordDashboardDto dashboardDto = KeywordDashboardDto::fromJson(fullDashboard());
  const KeywordDashboardDto dashboardAgain = KeywordDashboardDto::fromJson(dashboardDto.toJson());
  EXPECT_EQ(dashboardAgain, dashboardDto);
  EXPECT_EQ(KeywordDashboardDtoMapper::toBo(dashboardAgain), KeywordDashboardDtoMapper::toBo(dashboardDto));

  Json jobJson = updateJob();
  jobJson["progress"] = 42.5;
  jobJson["detail"] = "3 keywords pending";
  // The fraction is cut in the first reading, giving 2, so writing and reading again loses nothing
  // more.
  jobJson["completed_count"] = 2.9;
  const UpdateJobDto jobDto = UpdateJobDto::fromJson(jobJson);
  EXPECT_EQ(UpdateJobDto::fromJson(jobDto.toJson()), jobDto);
  EXPECT_EQ(jobDto.completedCount, 2);

  Json overviewJobJson = overviewJob();
  // Nesting the full overview in a job takes its changes, opportunities and days through the same
  // round trip.
  overviewJobJson["overview"] = fullOverview();
  const AppOverviewJobDto overviewJobDto = AppOverviewJobDto::fromJson(overviewJobJson);
  const AppOverviewJobDto overviewJobAgain = AppOverviewJobDto::fromJson(overviewJobDto.toJson());
  EXPECT_EQ(overviewJobAgain, overviewJobDto);
  EXPECT_EQ(AppOverviewJobDtoMapper::toBo(overviewJobAgain), AppOverviewJobDtoMapper::toBo(overviewJobDto));
  // Stops the test here if the overview is missing, since the next line dereferences it.
  ASSERT_TRUE(overviewJobDto.overview);
  EXPECT_EQ(overviewJobDto.overview->toJson()["opportunities"][0]["scanned_at"], "2024-04-30T10:00:00Z");
}

TEST(Mappers, carryTheFieldsTheClientUses) {
  // The full document goes through both steps, reading and mapping, so a field lost in either one
  // is noticed.
  const AppVisibilityOverviewBo bo = AppVisibilityOverviewDtoMapper::toBo(AppVisibilityOverviewDto::fromJson(fullOverview()));
  EXPECT_EQ(bo.storeAppId, QStringLiteral("389801252"));
  EXPECT_EQ(bo.generatedAt, kMay1);
  ASSERT_EQ(bo.metadataChanges.size(), 1);
  EXPECT_EQ(bo.metadataChanges[0].changes,
            (QList<MetadataChangeBo>{{.label = QStringLiteral("Título"),
                                      .before = QStringLiteral("Old"),
                                      .after = std::nullopt,
                                      .beforeUrls = {},
                                      .afterUrls = {QStringLiteral("https://img/1.png")}}}));
  ASSERT_EQ(bo.opportunityDays.size(), 1);
  EXPECT_EQ(bo.opportunityDays[0].analyzedCount, 80);
  // Both lists were built from the same item, so the mapping of a day's items must match that of
  // the overview's own list.
  EXPECT_EQ(bo.opportunityDays[0].items, bo.opportunities);
  EXPECT_EQ(bo.opportunities[0].targetPosition, 3);
  EXPECT_EQ(bo.opportunities[0].recommendedAction, QStringLiteral("add_to_title"));

  // Within this test the variable hides the helper function of the same name.
  const KeywordDashboardBo dashboardBo = KeywordDashboardDtoMapper::toBo(KeywordDashboardDto::fromJson(fullDashboard()));
  EXPECT_EQ(dashboardBo.distribution.unranked, 6);
  EXPECT_EQ(dashboardBo.estimatedDownloads, 310);
  // The whole number -2 in the document arrives as a floating-point delta, with its sign kept.
  EXPECT_EQ(dashboardBo.deltas.estimatedDownloads, -2.0);
  EXPECT_EQ(dashboardBo.sparklines.top3, (QList<double>{1, 2.5}));
  EXPECT_EQ(dashboardBo.volumeHistory.size(), 2);
  // This day was given as epoch seconds and still lands on kMay1.
  EXPECT_EQ(dashboardBo.volumeHistory[0].day, kMay1);
}

}  // namespace
}  // namespace qv
