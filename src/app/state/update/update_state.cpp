// When the update flow holds the whole window.
#include "state/update/update_state.h"

namespace qv {

// Sorts the steps into busy, hand-over and blocking, which the cubit uses to refuse or skip work.
bool isUpdateBusy(UpdateStatus status) {
  return status == UpdateStatus::preparing || status == UpdateStatus::downloading ||
         status == UpdateStatus::verifying || status == UpdateStatus::installing || status == UpdateStatus::restarting;
}

bool isHandOverStep(UpdateStatus status) {
  return isUpdateBusy(status) || status == UpdateStatus::readyToInstall || status == UpdateStatus::manualInstall ||
         status == UpdateStatus::failed;
}

bool UpdateState::blocksApplication() const {
  // The start-up check blocks before any release is known, so this comes before the test for a
  // demanded or mandatory one.
  if (startup) return true;
  if (!forcedByServer && !isMandatory()) return false;
  return status == UpdateStatus::required || isHandOverStep(status);
}

}  // namespace qv
