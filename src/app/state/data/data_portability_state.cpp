// Copying the data-portability state into its next status.
#include "state/data/data_portability_state.h"

namespace qv {

DataPortabilityState DataPortabilityState::copyWith(const Changes& changes) const {
  DataPortabilityState next = *this;
  next.status = changes.status;
  next.error = changes.error;
  next.progress = changes.progress;
  return next;
}

}  // namespace qv
