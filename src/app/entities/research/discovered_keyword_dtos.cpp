// Strict reader of the discovered-keyword page.
#include "entities/research/discovered_keyword_dtos.h"

#include "core/utc_time.h"

namespace qv {

// Reads one list entry. A missing popularity or difficulty stays none, which the business object
// takes as not computed yet, rather than becoming a 0 that would look like a measured value.
DiscoveredKeywordDto DiscoveredKeywordDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.keywordUuid = in.required<QString>("keyword_uuid"),
          .keyword = in.required<QString>("keyword"),
          .position = in.required<int>("position"),
          .popularity = in.optional<int>("popularity"),
          .difficulty = in.optional<double>("difficulty"),
          .alreadyTracked = in.required<bool>("already_tracked")};
}

// The last key is text on the wire, so it goes through the UTC converter to become an Instant.
// Callers compare that value between pages to notice a recomputed list, so it is required like the
// counters.
DiscoveredKeywordPageDto DiscoveredKeywordPageDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.items = in.required<QList<DiscoveredKeywordDto>>("items"),
          .count = in.required<int>("count"),
          .page = in.required<int>("page"),
          .dataAsOf = in.required("data_as_of", &UtcDateTimeJsonConverter::fromJson)};
}

}  // namespace qv
