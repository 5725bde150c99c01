// A tracked app's delete impact from the wire to the business object, all six values.
#pragma once

#include "entities/research/tracked_app_delete_impact_bo.h"
#include "entities/research/tracked_app_delete_impact_dto.h"

namespace qv {

class TrackedAppDeleteImpactDtoMapper {
 public:
  static TrackedAppDeleteImpactBo toBo(const TrackedAppDeleteImpactDto& dto) {
    return {dto.contexts, dto.keywords, dto.tagRelations, dto.drafts, dto.totalPrivateRecords,
            dto.requiresStrongConfirmation};
  }
};

}  // namespace qv
