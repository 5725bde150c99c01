// What deleting a tracked app from the portfolio would remove with it.
#pragma once

namespace qv {

struct TrackedAppDeleteImpactBo {
  int contexts = 0;
  int keywords = 0;
  int tagRelations = 0;
  int drafts = 0;
  int totalPrivateRecords = 0;
  bool requiresStrongConfirmation = false;

  bool operator==(const TrackedAppDeleteImpactBo&) const = default;
};

}  // namespace qv
