// Wire object of a tracked app's delete impact, answered by the portfolio endpoints and read with
// the research wire rules.
#pragma once

#include "core/json.h"

namespace qv {

struct TrackedAppDeleteImpactDto {
  int contexts = 0;
  int keywords = 0;
  int tagRelations = 0;
  int drafts = 0;
  int totalPrivateRecords = 0;
  bool requiresStrongConfirmation = false;

  // Every key required; counts may arrive as decimals and are truncated.
  static TrackedAppDeleteImpactDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const TrackedAppDeleteImpactDto&) const = default;
};

}  // namespace qv
