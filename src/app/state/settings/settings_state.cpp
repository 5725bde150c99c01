// Copying the settings state with changes.
#include "state/settings/settings_state.h"

namespace qv {

// An absent value means "keep", so passing an empty optional cannot empty a field. That is why the
// clear flags exist, and they must run after the assignments: an error given together with
// `clearError` ends up empty.
SettingsState SettingsState::copyWith(const Changes& c) const {
  SettingsState next = *this;
  if (c.preferences) next.preferences = *c.preferences;
  if (c.status) next.status = *c.status;
  if (c.error) next.error = c.error;
  if (c.clearError) next.error.reset();
  if (c.message) next.message = c.message;
  if (c.clearMessage) next.message.reset();
  if (c.storefronts) next.storefronts = *c.storefronts;
  if (c.storefrontsStatus) next.storefrontsStatus = *c.storefrontsStatus;
  if (c.storefrontsError) next.storefrontsError = c.storefrontsError;
  if (c.clearStorefrontsError) next.storefrontsError.reset();
  return next;
}

}  // namespace qv
