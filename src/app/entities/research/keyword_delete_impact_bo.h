// What deleting a set of tracked keywords would remove.
#pragma once

namespace qv {

struct KeywordDeleteImpactBo {
  int keywords = 0;
  int notes = 0;
  int tagRelations = 0;

  bool operator==(const KeywordDeleteImpactBo&) const = default;
};

}  // namespace qv
