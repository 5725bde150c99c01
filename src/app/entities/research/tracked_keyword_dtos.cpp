// Readers and writers of tracked keywords; the page writer feeds the keyword-page cache.
#include "entities/research/tracked_keyword_dtos.h"

#include "core/utc_time.h"

namespace qv {

// Name and colour are required here even though the business object keeps only the uuid.
KeywordTagDto KeywordTagDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<QString>("uuid"), in.required<QString>("name"), in.required<QString>("color")};
}

// All three keys have to be written, because the reader requires each of them when a cached page
// is read back.
Json KeywordTagDto::toJson() const { return JsonOut().put("uuid", uuid).put("name", name).put("color", color).json(); }

// App uuid, position, name and ban flag must be present. Store id, artwork, ratings and quality
// may be missing and then stay absent, which keeps an unrated app distinct from one rated 0.
KeywordCompetitorPreviewDto KeywordCompetitorPreviewDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.appUuid = in.required<QString>("app_uuid"),
          .storeAppId = in.optional<QString>("store_app_id"),
          .position = in.required<int>("position"),
          .name = in.required<QString>("name"),
          .artworkUrl = in.optional<QString>("artwork_url"),
          .averageRating = in.optional<double>("average_rating"),
          .ratingCount = in.optional<int>("rating_count"),
          .quality = in.optional<double>("quality"),
          .isBanned = in.required<bool>("is_banned")};
}

// Uses the same nine keys as the reader; a key renamed in one place must be renamed in the other,
// or cached previews lose the value or stop reading.
Json KeywordCompetitorPreviewDto::toJson() const {
  return JsonOut()
      .put("app_uuid", appUuid)
      .put("store_app_id", storeAppId)
      .put("position", position)
      .put("name", name)
      .put("artwork_url", artworkUrl)
      .put("average_rating", averageRating)
      .put("rating_count", ratingCount)
      .put("quality", quality)
      .put("is_banned", isBanned)
      .json();
}

TrackedKeywordDto TrackedKeywordDto::fromJson(const Json& json) {
  JsonIn in(json);
  // Shared by the three metric times. It holds `in` by reference, so it must not outlive this
  // call.
  const auto optionalTime = [&in](std::string_view key) {
    return in.optional(key, &NullableUtcDateTimeJsonConverter::fromJson);
  };
  // A missing "competitor_total" becomes 0 even when "competitors" has entries, since the total is
  // never counted from the list. Tags and trend get no such default: their keys must be there,
  // even if the lists are empty.
  return {.uuid = in.required<QString>("uuid"),
          .marketContextUuid = in.required<QString>("market_context_uuid"),
          .keywordUuid = in.required<QString>("keyword_uuid"),
          .keyword = in.required<QString>("keyword"),
          .state = in.required<QString>("state"),
          .note = in.optional<QString>("note"),
          .isFavorite = in.required<bool>("is_favorite"),
          .updatedAt = in.required("updated_at", &UtcDateTimeJsonConverter::fromJson),
          .tags = in.required<QList<KeywordTagDto>>("tags"),
          .rank = in.optional<int>("rank"),
          .rankChange = in.optional<int>("rank_change"),
          .rankRegisteredAt = optionalTime("rank_registered_at"),
          .popularity = in.optional<int>("popularity"),
          .popularityRegisteredAt = optionalTime("popularity_registered_at"),
          .difficulty = in.optional<double>("difficulty"),
          .difficultyConfidence = in.optional<double>("difficulty_confidence"),
          .difficultyRegisteredAt = optionalTime("difficulty_registered_at"),
          .trend = in.required<QList<int>>("trend"),
          .competitorTotal = in.optional<int>("competitor_total").value_or(0),
          .competitors = in.optional<QList<KeywordCompetitorPreviewDto>>("competitors")
                             .value_or(QList<KeywordCompetitorPreviewDto>{})};
}

// Reading the result back does not always give an equal object: a time with a fraction of a second
// loses it, so 12:00:00.7 no longer compares equal.
Json TrackedKeywordDto::toJson() const {
  return JsonOut()
      .put("uuid", uuid)
      .put("market_context_uuid", marketContextUuid)
      .put("keyword_uuid", keywordUuid)
      .put("keyword", keyword)
      .put("state", state)
      .put("note", note)
      .put("is_favorite", isFavorite)
      .put("updated_at", UtcDateTimeJsonConverter::toJson(updatedAt))
      .put("tags", tags)
      .put("rank", rank)
      .put("rank_change", rankChange)
      .put("rank_registered_at", NullableUtcDateTimeJsonConverter::toJson(rankRegisteredAt))
      .put("popularity", popularity)
      .put("popularity_registered_at", NullableUtcDateTimeJsonConverter::toJson(popularityRegisteredAt))
      .put("difficulty", difficulty)
      .put("difficulty_confidence", difficultyConfidence)
      .put("difficulty_registered_at", NullableUtcDateTimeJsonConverter::toJson(difficultyRegisteredAt))
      .put("trend", trend)
      .put("competitor_total", competitorTotal)
      .put("competitors", competitors)
      .json();
}

// Filled by position: count, page and page size are all integers, so swapping two of them would
// still compile.
TrackedKeywordPageDto TrackedKeywordPageDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<int>("count"), in.required<int>("page"), in.required<int>("page_size"),
          in.required<QList<TrackedKeywordDto>>("results")};
}

// Writes the four keys that the reader requires, with each keyword in the form of its own writer.
Json TrackedKeywordPageDto::toJson() const {
  return JsonOut().put("count", count).put("page", page).put("page_size", pageSize).put("results", results).json();
}

// Presence decides, not the value: a favourite flag of false is sent, and so is an empty note,
// while an unset field leaves its key out.
Json TrackedKeywordUpdateDto::toJson() const {
  JsonOut out;
  out.putIfPresent("is_favorite", isFavorite).putIfPresent("note", note);
  // Tested by hand because the time must first be converted to its wire text, and an absent one
  // cannot be dereferenced.
  if (expectedUpdatedAt) out.put("expected_updated_at", UtcDateTimeJsonConverter::toJson(*expectedUpdatedAt));
  // The named builder is given up here, so nothing may use `out` after this line.
  return std::move(out).json();
}

}  // namespace qv
