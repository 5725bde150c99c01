// Candidate by candidate, in server order.
#include "entities/research/keyword_search_mapper.h"

#include "core/mapped_list.h"
#include "entities/research/tracked_keyword_dto_mapper.h"

namespace qv {

namespace {

// Zero and negative positions mean not ranked and move to the bottom of the chart: a trend of 3,
// 0, 12 becomes 3.0, 256.0, 12.0. Positive positions pass unchanged.
double keywordSearchTrendPosition(int position) {
  return position > 0 ? double(position) : KeywordCandidateBo::kUnrankedPosition;
}

}  // namespace

KeywordCandidateBo KeywordSearchPageMapper::toBo(const KeywordSearchDto& dto) {
  // An empty identifier becomes none, so later code tests one thing only. The explicit optional
  // type gives both branches of the conditional a common type.
  return {.keywordUuid = dto.keywordUuid.isEmpty() ? std::nullopt : std::optional<QString>(dto.keywordUuid),
          .keyword = dto.keyword,
          .popularity = dto.popularity,
          .difficulty = dto.difficulty,
          .trend = mappedList(dto.trend, &keywordSearchTrendPosition),
          .competitorTotal = dto.competitorTotal,
          .competitors = mappedList(dto.competitors, &KeywordCompetitorPreviewDtoMapper::toBo),
          .alreadyTracked = dto.alreadyTracked};
}

KeywordSearchPageBo KeywordSearchPageMapper::toBo(const KeywordSearchPageDto& dto) {
  // The lambda selects the candidate overload of toBo, as a bare function address would be
  // ambiguous.
  return {.items = mappedList(dto.items, [](const KeywordSearchDto& item) { return toBo(item); }),
          .hasMore = dto.hasMore};
}

}  // namespace qv
