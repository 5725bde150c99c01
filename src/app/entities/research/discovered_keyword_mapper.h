// Discovered-keyword pages from the wire to the business objects, field for field, in order.
#pragma once

#include "entities/research/discovered_keyword_bo.h"
#include "entities/research/discovered_keyword_dtos.h"

namespace qv {

class DiscoveredKeywordPageMapper {
 public:
  static DiscoveredKeywordBo toBo(const DiscoveredKeywordDto& dto);
  static DiscoveredKeywordPageBo toBo(const DiscoveredKeywordPageDto& dto);
};

}  // namespace qv
