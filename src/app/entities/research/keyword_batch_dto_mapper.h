// Results of batch keyword writes from the wire to the business objects. A copy keeps only what
// was added and what was already there.
#pragma once

#include "entities/research/batch_keyword_result_bo.h"
#include "entities/research/keyword_batch_dtos.h"
#include "entities/research/keyword_copy_result_bo.h"
#include "entities/research/keyword_delete_impact_bo.h"

namespace qv {

class BatchKeywordResultDtoMapper {
 public:
  static BatchKeywordResultBo toBo(const BatchKeywordResultDto& dto) {
    return {dto.added, dto.duplicate, dto.rejected, dto.rejectedUuids, dto.affected};
  }
};

class KeywordDeleteImpactDtoMapper {
 public:
  static KeywordDeleteImpactBo toBo(const KeywordDeleteImpactDto& dto) {
    return {dto.keywords, dto.notes, dto.tagRelations};
  }
};

class KeywordCopyResultDtoMapper {
 public:
  static KeywordCopyResultBo toBo(const KeywordCopyResultDto& dto) { return {dto.added, dto.duplicate}; }
};

}  // namespace qv
