// The one way a keyword discovery state changes in place.
#include "state/keywords/keyword_discovery_state.h"

namespace qv {

KeywordDiscoveryState KeywordDiscoveryState::copyWith(const Changes& changes) const {
  KeywordDiscoveryState next = *this;
  if (changes.status) next.status = *changes.status;
  if (changes.page) next.page = *changes.page;
  if (changes.selected) next.selected = *changes.selected;
  if (changes.saving) next.saving = *changes.saving;
  if (changes.notice) next.notice = *changes.notice;
  if (changes.clearError) next.error.reset();
  else if (changes.error) next.error = *changes.error;
  return next;
}

}  // namespace qv
