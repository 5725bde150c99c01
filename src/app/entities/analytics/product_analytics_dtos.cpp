// Readers and writers of the product analytics wire objects, keys in their wire order.
#include "entities/analytics/product_analytics_dtos.h"

#include "core/utc_time.h"

namespace qv {
namespace {

// Strict: a missing, null or unreadable time fails the object.
Instant strictTime(const JsonIn& in, std::string_view key) {
  // The result is a plain Instant with no room for "none", so a field read this way must be one
  // its object cannot do without, such as a point's day or an overview's expiry.
  return in.required(key, &UtcDateTimeJsonConverter::fromJson);
}

// Lenient: a missing, null or unreadable time reads as none.
std::optional<Instant> lenientTime(const JsonIn& in, std::string_view key) {
  // The nullable converter turns bad text into none instead of raising an error. An opportunity's
  // three dates are read this way, so one malformed date costs that date and not the whole
  // opportunity with the lists around it.
  return in.optional(key, &NullableUtcDateTimeJsonConverter::fromJson);
}

// An optional list: absent or null reads as empty.
template <typename T>
QList<T> listOrEmpty(const JsonIn& in, std::string_view key) {
  // After this, a missing key, a null and an empty list look the same to the caller. Use it where
  // that difference carries no meaning; where a missing list means a malformed object, the readers
  // below call required instead.
  return in.optional<QList<T>>(key).value_or(QList<T>{});
}

// A list of integers in which null stands for "no value".
QList<std::optional<std::int64_t>> readNullableIntegers(const Json& value) {
  // The type is checked before the loop, because size and access by index describe entries in
  // order only for a list.
  if (!value.is_array()) json_detail::throwMistyped("a list", value);
  QList<std::optional<std::int64_t>> list;
  // Nulls get a slot too, so the result is as long as the input. The cast is there because Qt
  // sizes are signed while the JSON size is unsigned.
  list.reserve(static_cast<qsizetype>(value.size()));
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A null keeps its place instead of being skipped, since an entry's position in the list is
    // what ties it to its day. [3, null, 5] becomes 3, none, 5; dropping the null would move the 5
    // one day earlier.
    if (value[i].is_null()) {
      list.append(std::nullopt);
      continue;
    }
    // The integer reader sees one value and cannot know where it stood. The error is caught here
    // to attach the index, then thrown on, so one bad entry fails the whole list: in [3, null,
    // "x"] the third entry is reported under "[2]".
    try {
      list.append(fromJsonValue<std::int64_t>(value[i]));
    } catch (const FormatError& error) {
      throw error.within(QStringLiteral("[%1]").arg(i));
    }
  }
  return list;
}

}  // namespace

// ---- keyword dashboard ----

DashboardDistributionDto DashboardDistributionDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The fields are named in the order the struct declares them, as C++ requires, and are read in
  // that order. A new field needs a line here and one in toJson: left out here, it still compiles
  // and silently keeps its default.
  return {.positions1To3 = in.required<std::int64_t>("positions_1_to_3"),
          .positions4To10 = in.required<std::int64_t>("positions_4_to_10"),
          .positions11To50 = in.required<std::int64_t>("positions_11_to_50"),
          .positions51To100 = in.required<std::int64_t>("positions_51_to_100"),
          .beyond100 = in.required<std::int64_t>("beyond_100"),
          .unranked = in.required<std::int64_t>("unranked")};
}

// The keys must match those in fromJson letter for letter. All six are required there, so a key
// renamed on one side alone would make a cached copy unreadable.
Json DashboardDistributionDto::toJson() const {
  return JsonOut()
      .put("positions_1_to_3", positions1To3)
      .put("positions_4_to_10", positions4To10)
      .put("positions_11_to_50", positions11To50)
      .put("positions_51_to_100", positions51To100)
      .put("beyond_100", beyond100)
      .put("unranked", unranked)
      .json();
}

MetricFreshnessDto MetricFreshnessDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The age may be unknown, but the verdict on staleness must be given. When the dashboard has no
  // freshness object at all, the struct's default applies instead: no age, and stale set to true,
  // so unknown freshness counts as stale.
  return {.ageSeconds = in.optional<std::int64_t>("age_seconds"), .stale = in.required<bool>("stale")};
}

// An unknown age goes out as null, which the reader takes back as none; writing 0 would claim a
// measurement made just now.
Json MetricFreshnessDto::toJson() const { return JsonOut().put("age_seconds", ageSeconds).put("stale", stale).json(); }

// Each change may be absent by itself, and none is not the same as 0: none says no change is
// known, 0 says the indicator did not move. An empty object therefore reads the same as the
// default the dashboard uses when it has no deltas.
DashboardDeltasDto DashboardDeltasDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.top3 = in.optional<double>("top_3"),
          .top10 = in.optional<double>("top_10"),
          .popularity = in.optional<double>("popularity"),
          .visibility = in.optional<double>("visibility"),
          .estimatedDownloads = in.optional<double>("estimated_downloads")};
}

Json DashboardDeltasDto::toJson() const {
  return JsonOut()
      .put("top_3", top3)
      .put("top_10", top10)
      .put("popularity", popularity)
      .put("visibility", visibility)
      .put("estimated_downloads", estimatedDownloads)
      .json();
}

// Unlike the deltas, a sparklines object must bring all five series once it is present. An
// indicator without data has to send an empty list; a left-out key fails the read.
DashboardSparklinesDto DashboardSparklinesDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.top3 = in.required<QList<double>>("top_3"),
          .top10 = in.required<QList<double>>("top_10"),
          .popularity = in.required<QList<double>>("popularity"),
          .visibility = in.required<QList<double>>("visibility"),
          .estimatedDownloads = in.required<QList<double>>("estimated_downloads")};
}

// Empty series must be written as well, because the reader requires each key.
Json DashboardSparklinesDto::toJson() const {
  return JsonOut()
      .put("top_3", top3)
      .put("top_10", top10)
      .put("popularity", popularity)
      .put("visibility", visibility)
      .put("estimated_downloads", estimatedDownloads)
      .json();
}

VolumePointDto VolumePointDto::fromJson(const Json& json) {
  JsonIn in(json);
  // A day may lack a value and still be a valid point, and none stays distinct from a measured 0.
  // The keyword count is required, so even a day without a value says how many keywords were
  // measured.
  return {.day = strictTime(in, "day"),
          .value = in.optional<std::int64_t>("value"),
          .measuredKeywords = in.required<std::int64_t>("measured_keywords")};
}

Json VolumePointDto::toJson() const {
  // Times go through utcJson on the way out, the counterpart of the converter used by strictTime.
  return JsonOut().put("day", utcJson(day)).put("value", value).put("measured_keywords", measuredKeywords).json();
}

// Reads in two tiers. Identity, the keyword counts, the unavailable list and the generation time
// must be there, while the blocks from distribution on fall back to defaults. A reply without
// those blocks still gives a usable dashboard: zero in each rank band, both freshness values
// stale, no deltas, and empty series and history.
KeywordDashboardDto KeywordDashboardDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.appUuid = in.required<QString>("app_uuid"),
          .storeAppId = in.optional<QString>("store_app_id"),
          .storefront = in.required<QString>("storefront"),
          .keywordCount = in.required<std::int64_t>("keyword_count"),
          .top3Count = in.required<std::int64_t>("top_3_count"),
          .top10Count = in.required<std::int64_t>("top_10_count"),
          .popularityTotal = in.optional<std::int64_t>("popularity_total"),
          .visibility = in.optional<double>("visibility"),
          .estimatedDownloads = in.optional<std::int64_t>("estimated_downloads"),
          .unavailable = in.required<QStringList>("unavailable"),
          .generatedAt = strictTime(in, "generated_at"),
          .distribution = in.optional<DashboardDistributionDto>("distribution").value_or(DashboardDistributionDto{}),
          .rankingFreshness = in.optional<MetricFreshnessDto>("ranking_freshness").value_or(MetricFreshnessDto{}),
          .popularityFreshness = in.optional<MetricFreshnessDto>("popularity_freshness").value_or(MetricFreshnessDto{}),
          .deltas = in.optional<DashboardDeltasDto>("deltas").value_or(DashboardDeltasDto{}),
          .sparklines = in.optional<DashboardSparklinesDto>("sparklines").value_or(DashboardSparklinesDto{}),
          .volumeHistory = listOrEmpty<VolumePointDto>(in, "volume_history")};
}

// Blocks that the reader filled with defaults are written out in full, so the JSON can hold more
// than the reply it came from. It still reads back to an equal object, which is what the cache
// relies on.
Json KeywordDashboardDto::toJson() const {
  return JsonOut()
      .put("app_uuid", appUuid)
      .put("store_app_id", storeAppId)
      .put("storefront", storefront)
      .put("keyword_count", keywordCount)
      .put("top_3_count", top3Count)
      .put("top_10_count", top10Count)
      .put("popularity_total", popularityTotal)
      .put("visibility", visibility)
      .put("estimated_downloads", estimatedDownloads)
      .put("unavailable", unavailable)
      .put("generated_at", utcJson(generatedAt))
      .put("distribution", distribution)
      .put("ranking_freshness", rankingFreshness)
      .put("popularity_freshness", popularityFreshness)
      .put("deltas", deltas)
      .put("sparklines", sparklines)
      .put("volume_history", volumeHistory)
      .json();
}

// ---- measurement-update jobs ----

UpdateRequestDto UpdateRequestDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The scope is taken as plain text and not checked against the known names; updateScopeNamed
  // does that and gives none for a name it does not know. The keyword list must be present even
  // when it is empty.
  return {.marketContextUuid = in.required<QString>("market_context_uuid"),
          .scope = in.required<QString>("scope"),
          .keywordUuids = in.required<QStringList>("keyword_uuids"),
          .confirmPaused = in.required<bool>("confirm_paused")};
}

// An empty keyword list and a false confirmation are written too, since the reader has no default
// for either.
Json UpdateRequestDto::toJson() const {
  return JsonOut()
      .put("market_context_uuid", marketContextUuid)
      .put("scope", scope)
      .put("keyword_uuids", keywordUuids)
      .put("confirm_paused", confirmPaused)
      .json();
}

UpdateJobDto UpdateJobDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The status is kept as text, so an unfamiliar word does not fail the read; UpdateJobBo later
  // treats it as neither active nor terminal. The completed, failed and total counts and the
  // progress fall back to 0, so a job that reports none of them looks like one that has not
  // started. A total of 0 is thus a normal value, and code that divides by it must check first.
  return {.uuid = in.required<QString>("uuid"),
          .scope = in.required<QString>("scope"),
          .marketContextUuid = in.required<QString>("market_context_uuid"),
          .status = in.required<QString>("status"),
          .keywordCount = in.required<std::int64_t>("keyword_count"),
          .appQueued = in.required<bool>("app_queued"),
          .duplicate = in.required<bool>("duplicate"),
          .createdAt = strictTime(in, "created_at"),
          .updatedAt = strictTime(in, "updated_at"),
          .completedCount = in.optional<std::int64_t>("completed_count").value_or(0),
          .failedCount = in.optional<std::int64_t>("failed_count").value_or(0),
          .totalCount = in.optional<std::int64_t>("total_count").value_or(0),
          .progress = in.optional<double>("progress").value_or(0.0),
          .detail = in.optional<QString>("detail")};
}

// Counts that were missing in the reply go out as 0, while a missing detail stays null, because
// detail alone keeps the difference between absent and present.
Json UpdateJobDto::toJson() const {
  return JsonOut()
      .put("uuid", uuid)
      .put("scope", scope)
      .put("market_context_uuid", marketContextUuid)
      .put("status", status)
      .put("keyword_count", keywordCount)
      .put("app_queued", appQueued)
      .put("duplicate", duplicate)
      .put("created_at", utcJson(createdAt))
      .put("updated_at", utcJson(updatedAt))
      .put("completed_count", completedCount)
      .put("failed_count", failedCount)
      .put("total_count", totalCount)
      .put("progress", progress)
      .put("detail", detail)
      .json();
}

// ---- visibility overview ----

AppOverviewRequestDto AppOverviewRequestDto::fromJson(const Json& json) {
  JsonIn in(json);
  // Both keys are required, as a storefront is needed to tell which market's overview of the app
  // is meant.
  return {.app = in.required<QString>("app"), .storefront = in.required<QString>("storefront")};
}

Json AppOverviewRequestDto::toJson() const { return JsonOut().put("app", app).put("storefront", storefront).json(); }

AppVisibilityPointDto AppVisibilityPointDto::fromJson(const Json& json) {
  JsonIn in(json);
  // No band falls back to 0, because a missing count would then pass for a day on which the app
  // held no such positions. The bands are taken as sent and are not checked against keywordCount.
  return {.registeredAt = strictTime(in, "registered_at"),
          .value = in.required<double>("value"),
          .keywordCount = in.required<std::int64_t>("keyword_count"),
          .scoredKeywordCount = in.required<std::int64_t>("scored_keyword_count"),
          .position1Count = in.required<std::int64_t>("position_1_count"),
          .positions2To3Count = in.required<std::int64_t>("positions_2_to_3_count"),
          .positions4To10Count = in.required<std::int64_t>("positions_4_to_10_count"),
          .beyond10Count = in.required<std::int64_t>("beyond_10_count")};
}

// All eight numbers and times are written even when they are 0, as the reader accepts no gaps.
Json AppVisibilityPointDto::toJson() const {
  return JsonOut()
      .put("registered_at", utcJson(registeredAt))
      .put("value", value)
      .put("keyword_count", keywordCount)
      .put("scored_keyword_count", scoredKeywordCount)
      .put("position_1_count", position1Count)
      .put("positions_2_to_3_count", positions2To3Count)
      .put("positions_4_to_10_count", positions4To10Count)
      .put("beyond_10_count", beyond10Count)
      .json();
}

MetadataChangeDto MetadataChangeDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The texts before and after may each be none, for instance when a field was first filled or was
  // cleared. The two address lists have no such state: a change without images must send empty
  // lists.
  return {.field = in.required<QString>("field"),
          .label = in.required<QString>("label"),
          .before = in.optional<QString>("before"),
          .after = in.optional<QString>("after"),
          .beforeUrls = in.required<QStringList>("before_urls"),
          .afterUrls = in.required<QStringList>("after_urls")};
}

// A text that is none is written as null and not left out, so the stored object keeps the same
// keys whichever side is missing.
Json MetadataChangeDto::toJson() const {
  return JsonOut()
      .put("field", field)
      .put("label", label)
      .put("before", before)
      .put("after", after)
      .put("before_urls", beforeUrls)
      .put("after_urls", afterUrls)
      .json();
}

MetadataChangeEventDto MetadataChangeEventDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The list of changes is required here, although the overview may leave out its list of events:
  // having no events is normal, but an event without its changes is malformed.
  return {.registeredAt = strictTime(in, "registered_at"), .changes = in.required<QList<MetadataChangeDto>>("changes")};
}

Json MetadataChangeEventDto::toJson() const {
  return JsonOut().put("registered_at", utcJson(registeredAt)).put("changes", changes).json();
}

OpportunityCompetitorDto OpportunityCompetitorDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The store id may be unknown, so code that needs to identify a competitor in all cases has to
  // use appUuid, which is required.
  return {.appUuid = in.required<QString>("app_uuid"),
          .storeAppId = in.optional<QString>("store_app_id"),
          .position = in.required<std::int64_t>("position")};
}

Json OpportunityCompetitorDto::toJson() const {
  return JsonOut().put("app_uuid", appUuid).put("store_app_id", storeAppId).put("position", position).json();
}

KeywordOpportunityDto KeywordOpportunityDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The measured figures are required, while positions that may not exist stay optional: an app
  // that does not rank has no current position, and 0 would read as a rank. The history goes
  // through readNullableIntegers because its entries may be null. A missing history gives an empty
  // list, whereas [4, null] gives two days, the second without a position.
  return {.keywordUuid = in.required<QString>("keyword_uuid"),
          .keyword = in.required<QString>("keyword"),
          .score = in.required<double>("score"),
          .confidence = in.required<double>("confidence"),
          .popularity = in.required<std::int64_t>("popularity"),
          .difficulty = in.required<double>("difficulty"),
          .currentPosition = in.optional<std::int64_t>("current_position"),
          .resultCount = in.required<std::int64_t>("result_count"),
          .competitorCount = in.required<std::int64_t>("competitor_count"),
          .category = in.required<QString>("category"),
          .recommendedAction = in.required<QString>("recommended_action"),
          .reasons = in.required<QStringList>("reasons"),
          .previousPosition = in.optional<std::int64_t>("previous_position"),
          .targetPosition = in.optional<std::int64_t>("target_position"),
          .potentialVisibility = in.optional<double>("potential_visibility"),
          .scannedAt = lenientTime(in, "scanned_at"),
          .popularityRegisteredAt = lenientTime(in, "popularity_registered_at"),
          .difficultyRegisteredAt = lenientTime(in, "difficulty_registered_at"),
          .competitorExamples = listOrEmpty<OpportunityCompetitorDto>(in, "competitor_examples"),
          .positionHistory = in.optional("position_history", &readNullableIntegers)
                                 .value_or(QList<std::optional<std::int64_t>>{})};
}

// A date that could not be read was already turned into none, so it is written as null and its
// original text is not kept. Days without a position must stay in the history as null, or the
// later days would shift when it is read back.
Json KeywordOpportunityDto::toJson() const {
  return JsonOut()
      .put("keyword_uuid", keywordUuid)
      .put("keyword", keyword)
      .put("score", score)
      .put("confidence", confidence)
      .put("popularity", popularity)
      .put("difficulty", difficulty)
      .put("current_position", currentPosition)
      .put("result_count", resultCount)
      .put("competitor_count", competitorCount)
      .put("category", category)
      .put("recommended_action", recommendedAction)
      .put("reasons", reasons)
      .put("previous_position", previousPosition)
      .put("target_position", targetPosition)
      .put("potential_visibility", potentialVisibility)
      .put("scanned_at", utcJson(scannedAt))
      .put("popularity_registered_at", utcJson(popularityRegisteredAt))
      .put("difficulty_registered_at", utcJson(difficultyRegisteredAt))
      .put("competitor_examples", competitorExamples)
      .put("position_history", positionHistory)
      .json();
}

OpportunityDayDto OpportunityDayDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The two counts and the items are read independently and not compared, so items.size() need not
  // equal count. A day with nothing to show must still send an empty items list.
  return {.day = strictTime(in, "day"),
          .count = in.required<std::int64_t>("count"),
          .analyzedCount = in.required<std::int64_t>("analyzed_count"),
          .items = in.required<QList<KeywordOpportunityDto>>("items")};
}

Json OpportunityDayDto::toJson() const {
  return JsonOut()
      .put("day", utcJson(day))
      .put("count", count)
      .put("analyzed_count", analyzedCount)
      .put("items", items)
      .json();
}

AppVisibilityOverviewDto AppVisibilityOverviewDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The visibility points and both times are required, while the changes and everything about
  // opportunities may be missing, so an overview without them still loads. The opportunity count
  // is not worked out from the list: three opportunities sent without a count give a count of 0
  // beside a list of three.
  return {.appUuid = in.required<QString>("app_uuid"),
          .storeAppId = in.optional<QString>("store_app_id"),
          .storefront = in.required<QString>("storefront"),
          .days = in.required<std::int64_t>("days"),
          .generatedAt = strictTime(in, "generated_at"),
          .expiresAt = strictTime(in, "expires_at"),
          .points = in.required<QList<AppVisibilityPointDto>>("points"),
          .metadataChanges = listOrEmpty<MetadataChangeEventDto>(in, "metadata_changes"),
          .opportunityCount = in.optional<std::int64_t>("opportunity_count").value_or(0),
          .opportunities = listOrEmpty<KeywordOpportunityDto>(in, "opportunities"),
          .opportunityDays = listOrEmpty<OpportunityDayDto>(in, "opportunity_days"),
          .opportunityAlgorithm = in.optional<QString>("opportunity_algorithm").value_or(QString())};
}

// The expiry is written with the data, so a copy read back from the cache brings its own lifetime
// along. Optional parts that were missing go out as 0 or as empty values, apart from the store id,
// which stays null.
Json AppVisibilityOverviewDto::toJson() const {
  return JsonOut()
      .put("app_uuid", appUuid)
      .put("store_app_id", storeAppId)
      .put("storefront", storefront)
      .put("days", days)
      .put("generated_at", utcJson(generatedAt))
      .put("expires_at", utcJson(expiresAt))
      .put("points", points)
      .put("metadata_changes", metadataChanges)
      .put("opportunity_count", opportunityCount)
      .put("opportunities", opportunities)
      .put("opportunity_days", opportunityDays)
      .put("opportunity_algorithm", opportunityAlgorithm)
      .json();
}

AppOverviewJobDto AppOverviewJobDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The status and the overview are not checked against each other. A job that is still
  // calculating has no overview, and a "ready" status alone does not prove one was sent, so test
  // the overview itself before using it. The store id is required here, though the overview inside
  // may lack its own.
  return {.uuid = in.required<QString>("uuid"),
          .status = in.required<QString>("status"),
          .storeAppId = in.required<QString>("store_app_id"),
          .storefront = in.required<QString>("storefront"),
          .estimatedRemainingSeconds = in.required<std::int64_t>("estimated_remaining_seconds"),
          .estimateBasedOnHistory = in.required<bool>("estimate_based_on_history"),
          .pollAfterSeconds = in.required<std::int64_t>("poll_after_seconds"),
          .overview = in.optional<AppVisibilityOverviewDto>("overview")};
}

// Without an overview the key is written as null and reads back as none. With one, the whole
// overview is nested under that key, so a change to its format also changes this object.
Json AppOverviewJobDto::toJson() const {
  return JsonOut()
      .put("uuid", uuid)
      .put("status", status)
      .put("store_app_id", storeAppId)
      .put("storefront", storefront)
      .put("estimated_remaining_seconds", estimatedRemainingSeconds)
      .put("estimate_based_on_history", estimateBasedOnHistory)
      .put("poll_after_seconds", pollAfterSeconds)
      .put("overview", overview)
      .json();
}

}  // namespace qv
