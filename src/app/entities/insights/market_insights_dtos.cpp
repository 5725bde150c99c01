// Strict readers of the market insights answers and the writers of the ratings family.
#include "entities/insights/market_insights_dtos.h"

#include "core/utc_time.h"

namespace qv {

namespace {

// Turns parsed JSON answers into plain value structs through one static fromJson per struct, and
// turns four of those structs back into JSON. Each reader wraps the object in a JsonIn and pulls
// its keys in the order in which the struct declares its members. Lists of structs go through the
// element's own fromJson, so one bad row fails the answer that holds it. Date-times, and lists
// whose elements need special care, pass a reader function along with the key. The readers share
// no state: each returns a complete struct or throws.
Instant requiredInstant(const JsonIn& in, std::string_view key) {
  // There is no fallback here: a missing or unreadable date-time throws, while optionalInstant
  // turns the same input into an absent value. Choosing between the two decides whether a bad date
  // fails the whole answer.
  return in.required(key, &UtcDateTimeJsonConverter::fromJson);
}

// A date-time that is missing, null or unreadable is absent.
std::optional<Instant> optionalInstant(const JsonIn& in, std::string_view key) {
  return in.optional(key, &NullableUtcDateTimeJsonConverter::fromJson);
}

// A list read element by element with `read`; an element that fails names its index.
template <typename T, typename Read>
QList<T> listOf(const Json& list, Read read) {
  // Tested before the loop because size() also works on other JSON kinds: null has size 0 and
  // would otherwise pass as an empty list.
  if (!list.is_array()) json_detail::throwMistyped("a list", list);
  QList<T> result;
  result.reserve(static_cast<qsizetype>(list.size()));
  for (std::size_t i = 0; i < list.size(); ++i) {
    try {
      result.append(read(list[i]));
    } catch (const FormatError& error) {
      // Indices start at 0, so positions of [3, null, "x"] fail with "[2]" added to the error.
      // Rethrowing ends the loop, and the elements read so far are discarded with the list.
      throw error.within(QStringLiteral("[%1]").arg(i));
    }
  }
  return result;
}

}  // namespace

KeywordSuggestionDto KeywordSuggestionDto::fromJson(const Json& json) {
  JsonIn in(json);
  // Designated initializers must follow the member order of the struct, and a braced list is
  // evaluated left to right, so of several bad keys the first in this order is the one reported.
  // The same holds for the other readers.
  return {.keywordUuid = in.required<QString>("keyword_uuid"),
          .keyword = in.required<QString>("keyword"),
          .popularity = in.optional<int>("popularity"),
          .difficulty = in.optional<double>("difficulty"),
          .frequency = in.required<int>("frequency"),
          .sources = in.required<QList<QString>>("sources"),
          .alreadyTracked = in.required<bool>("already_tracked")};
}

SuggestionPageDto SuggestionPageDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The paging numbers are taken as sent: nothing compares count with the length of items or
  // checks that page and page_size are positive.
  return {.generatedAt = requiredInstant(in, "generated_at"),
          .sourceAppUuid = in.required<QString>("source_app_uuid"),
          .items = in.required<QList<KeywordSuggestionDto>>("items"),
          .count = in.required<int>("count"),
          .page = in.required<int>("page"),
          .pageSize = in.required<int>("page_size")};
}

// Runs once per element of a panel's items. The snapshot may be absent, and the mapper then has no
// name, artwork or ratings to copy, so code behind it must cope with a row that has little more
// than its identifiers.
RankingAppDto RankingAppDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.appUuid = in.required<QString>("app_uuid"),
          .storeAppId = in.optional<QString>("store_app_id"),
          .position = in.optional<int>("position"),
          .registeredAt = requiredInstant(in, "registered_at"),
          .alreadyTracked = in.required<bool>("already_tracked"),
          .trackedAppUuid = in.optional<QString>("tracked_app_uuid"),
          .snapshot = in.optional<AppMetadataSnapshotDto>("snapshot"),
          .quality = in.optional<double>("quality")};
}

RankingAppsPanelDto RankingAppsPanelDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The panel's own registered_at may be absent, yet each row in items must carry one, so a panel
  // without a date is accepted while a row without a date fails it.
  return {.trackedKeywordUuid = in.required<QString>("tracked_keyword_uuid"),
          .keyword = in.required<QString>("keyword"),
          .storefront = in.required<QString>("storefront"),
          .registeredAt = optionalInstant(in, "registered_at"),
          .items = in.required<QList<RankingAppDto>>("items"),
          .count = in.required<int>("count"),
          .page = in.required<int>("page"),
          .pageSize = in.required<int>("page_size")};
}

CompetitorInsightDto CompetitorInsightDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.trackedAppUuid = in.required<QString>("tracked_app_uuid"),
          .appUuid = in.required<QString>("app_uuid"),
          .storeAppId = in.optional<QString>("store_app_id"),
          .name = in.required<QString>("name"),
          .artworkUrl = in.optional<QString>("artwork_url"),
          .overlapCount = in.required<int>("overlap_count"),
          .rankingFrequency = in.optional<double>("ranking_frequency"),
          .averageRating = in.optional<double>("average_rating"),
          .quality = in.optional<double>("quality"),
          .lastUpdatedAt = optionalInstant(in, "last_updated_at")};
}

CompetitorDashboardDto CompetitorDashboardDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.generatedAt = requiredInstant(in, "generated_at"),
          .marketContextUuid = in.required<QString>("market_context_uuid"),
          .storefront = in.required<QString>("storefront"),
          .keywordCount = in.required<int>("keyword_count"),
          .competitors = in.required<QList<CompetitorInsightDto>>("competitors")};
}

RankingSeriesDto RankingSeriesDto::fromJson(const Json& json) {
  JsonIn in(json);
  // null stands for a date on which the keyword had no position recorded.
  const auto position = [](const Json& value) -> std::optional<int> {
    // Null has to be caught before the integer reader, and kept as an element: [3, null, 5]
    // becomes 3, absent, 5. Skipping it would move the 5 from the third date to the second.
    if (value.is_null()) return std::nullopt;
    return fromJsonValue<int>(value);
  };
  return {.trackedKeywordUuid = in.required<QString>("tracked_keyword_uuid"),
          .keyword = in.required<QString>("keyword"),
          .positions = in.required("positions", [&](const Json& list) {
            // The element type is spelled out because listOf cannot deduce T from its arguments.
            return listOf<std::optional<int>>(list, position);
          })};
}

RankingChartDto RankingChartDto::fromJson(const Json& json) {
  JsonIn in(json);
  // Dates and series are read independently, and the match between them is by index alone. A date
  // that cannot be read therefore fails the chart instead of being left out, which would shift the
  // later dates against the positions.
  return {.generatedAt = requiredInstant(in, "generated_at"),
          .dates = in.required("dates",
                               [](const Json& list) {
                                 return listOf<Instant>(list, &UtcDateTimeJsonConverter::fromJson);
                               }),
          .series = in.required<QList<RankingSeriesDto>>("series"),
          .maxSeries = in.required<int>("max_series")};
}

RatingStoreDto RatingStoreDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.storefront = in.required<QString>("storefront"),
          .displayName = in.required<QString>("display_name"),
          .ratingCount = in.optional<int>("rating_count"),
          .averageRating = in.optional<double>("average_rating"),
          .ratingChange = in.optional<int>("rating_change"),
          .lastUpdatedAt = optionalInstant(in, "last_updated_at")};
}

// The keys must stay the same as in fromJson, which reads the saved copy back. A required key
// renamed on one side makes the copy unreadable; an optional one such as "rating_change" would
// just come back absent.
Json RatingStoreDto::toJson() const {
  return JsonOut()
      .put("storefront", storefront)
      .put("display_name", displayName)
      .put("rating_count", ratingCount)
      .put("average_rating", averageRating)
      .put("rating_change", ratingChange)
      .put("last_updated_at", NullableUtcDateTimeJsonConverter::toJson(lastUpdatedAt))
      .json();
}

RatingHistoryPointDto RatingHistoryPointDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.registeredAt = requiredInstant(in, "registered_at"),
          .value = in.optional<double>("value"),
          .storefront = in.optional<QString>("storefront")};
}

Json RatingHistoryPointDto::toJson() const {
  // The point's time is required on reading, so it goes through the non-null converter, while
  // value and storefront may be absent.
  return JsonOut()
      .put("registered_at", UtcDateTimeJsonConverter::toJson(registeredAt))
      .put("value", value)
      .put("storefront", storefront)
      .json();
}

RatingVersionMarkerDto RatingVersionMarkerDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.releasedAt = requiredInstant(in, "released_at"), .version = in.required<QString>("version")};
}

Json RatingVersionMarkerDto::toJson() const {
  return JsonOut().put("released_at", UtcDateTimeJsonConverter::toJson(releasedAt)).put("version", version).json();
}

RatingsSummaryDto RatingsSummaryDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The paging numbers at the end belong to stores, as the mapper shows; history and
  // version_markers come without paging.
  return {.generatedAt = requiredInstant(in, "generated_at"),
          .appUuid = in.required<QString>("app_uuid"),
          .storeAppId = in.optional<QString>("store_app_id"),
          .ratingTotal = in.optional<int>("rating_total"),
          .averageRating = in.optional<double>("average_rating"),
          .ratingChange = in.optional<int>("rating_change"),
          .storefrontCount = in.required<int>("storefront_count"),
          .latestDataAt = optionalInstant(in, "latest_data_at"),
          .stale = in.required<bool>("stale"),
          .metric = in.required<QString>("metric"),
          .selectedStorefront = in.optional<QString>("selected_storefront"),
          .history = in.required<QList<RatingHistoryPointDto>>("history"),
          .versionMarkers = in.required<QList<RatingVersionMarkerDto>>("version_markers"),
          .stores = in.required<QList<RatingStoreDto>>("stores"),
          .count = in.required<int>("count"),
          .page = in.required<int>("page"),
          .pageSize = in.required<int>("page_size")};
}

Json RatingsSummaryDto::toJson() const {
  // Writes also the keys that the business object drops, such as "generated_at" and "stores"
  // paging, because fromJson requires them when the copy is read. Times lose any fraction of a
  // second, so a struct read back need not compare equal to the one written.
  return JsonOut()
      .put("generated_at", UtcDateTimeJsonConverter::toJson(generatedAt))
      .put("app_uuid", appUuid)
      .put("store_app_id", storeAppId)
      .put("rating_total", ratingTotal)
      .put("average_rating", averageRating)
      .put("rating_change", ratingChange)
      .put("storefront_count", storefrontCount)
      .put("latest_data_at", NullableUtcDateTimeJsonConverter::toJson(latestDataAt))
      .put("stale", stale)
      .put("metric", metric)
      .put("selected_storefront", selectedStorefront)
      .put("history", history)
      .put("version_markers", versionMarkers)
      .put("stores", stores)
      .put("count", count)
      .put("page", page)
      .put("page_size", pageSize)
      .json();
}

}  // namespace qv
