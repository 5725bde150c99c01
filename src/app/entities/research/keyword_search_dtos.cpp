// Strict reader of the keyword search page.
#include "entities/research/keyword_search_dtos.h"

namespace qv {

// The identifier key must be present even for a keyword outside the catalogue, where it is an
// empty text; the mapper later turns that into none. The trend holds whole numbers here and
// becomes doubles only in the mapper.
KeywordSearchDto KeywordSearchDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.keywordUuid = in.required<QString>("keyword_uuid"),
          .keyword = in.required<QString>("keyword"),
          .popularity = in.optional<int>("popularity"),
          .difficulty = in.optional<double>("difficulty"),
          .trend = in.required<QList<int>>("trend"),
          .competitorTotal = in.optional<int>("competitor_total"),
          .competitors = in.required<QList<KeywordCompetitorPreviewDto>>("competitors"),
          .alreadyTracked = in.required<bool>("already_tracked")};
}

// Filled by position: items first, then the flag for further results. No total is read, so paging
// relies on that flag.
KeywordSearchPageDto KeywordSearchPageDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<QList<KeywordSearchDto>>("items"), in.required<bool>("has_more")};
}

}  // namespace qv
