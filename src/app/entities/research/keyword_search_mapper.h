// Keyword search pages from the wire to the business objects: an empty keyword uuid means "not in
// the catalogue", and a rank position of 0 or below means "not ranked".
#pragma once

#include "entities/research/keyword_search_bo.h"
#include "entities/research/keyword_search_dtos.h"

namespace qv {

class KeywordSearchPageMapper {
 public:
  static KeywordCandidateBo toBo(const KeywordSearchDto& dto);
  static KeywordSearchPageBo toBo(const KeywordSearchPageDto& dto);
};

}  // namespace qv
