// A market context from the wire to the business object; the owner's type is dropped.
#pragma once

#include "entities/research/market_context_bo.h"
#include "entities/research/market_context_dtos.h"

namespace qv {

class MarketContextDtoMapper {
 public:
  static MarketContextBo toBo(const MarketContextDto& dto) {
    return {dto.uuid, dto.ownerUuid, dto.storefront, dto.platform, dto.enabled, dto.sortOrder, dto.lastSelected};
  }
};

}  // namespace qv
