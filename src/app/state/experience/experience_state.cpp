// Copying the experience state with changes.
#include "state/experience/experience_state.h"

namespace qv {

// Starts from a full copy and overwrites only what the change carries, so an unset optional keeps
// the old value; the resets come after the assignments, which lets them win.
ExperienceState ExperienceState::copyWith(const Changes& c) const {
  ExperienceState next = *this;
  if (c.mode) next.mode = *c.mode;
  if (c.initialized) next.initialized = *c.initialized;
  if (c.pendingFeature) next.pendingFeature = c.pendingFeature;
  if (c.pendingSource) next.pendingSource = c.pendingSource;
  if (c.clearPending) {
    next.pendingFeature.reset();
    next.pendingSource.reset();
  }
  if (c.notice) next.notice = c.notice;
  if (c.clearNotice) next.notice.reset();
  return next;
}

}  // namespace qv
