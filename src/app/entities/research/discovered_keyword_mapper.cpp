// Keyword by keyword, in server order.
#include "entities/research/discovered_keyword_mapper.h"

#include "core/mapped_list.h"

namespace qv {

// Optional metrics are copied as optionals, so none stays distinct from a measured 0.
DiscoveredKeywordBo DiscoveredKeywordPageMapper::toBo(const DiscoveredKeywordDto& dto) {
  return {.keywordUuid = dto.keywordUuid,
          .keyword = dto.keyword,
          .position = dto.position,
          .popularity = dto.popularity,
          .difficulty = dto.difficulty,
          .alreadyTracked = dto.alreadyTracked};
}

DiscoveredKeywordPageBo DiscoveredKeywordPageMapper::toBo(const DiscoveredKeywordPageDto& dto) {
  // The lambda picks the overload for a single keyword; toBo has two overloads here, so its bare
  // address would not tell mappedList which one is meant.
  return {.items = mappedList(dto.items, [](const DiscoveredKeywordDto& item) { return toBo(item); }),
          .count = dto.count,
          .page = dto.page,
          .dataAsOf = dto.dataAsOf};
}

}  // namespace qv
