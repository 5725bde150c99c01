// A keyword tag from the wire to the business object, all four values.
#pragma once

#include "entities/research/user_tag_bo.h"
#include "entities/research/user_tag_dtos.h"

namespace qv {

class UserTagDtoMapper {
 public:
  static UserTagBo toBo(const UserTagDto& dto) { return {dto.uuid, dto.name, dto.color, dto.keywordCount}; }
};

}  // namespace qv
