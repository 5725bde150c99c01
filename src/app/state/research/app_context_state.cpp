// Preset periods and copying the app-context state with changes.
#include "state/research/app_context_state.h"

#include <chrono>

namespace qv {

int presetDays(AppDatePreset preset) {
  switch (preset) {
    case AppDatePreset::sevenDays: return 7;
    case AppDatePreset::thirtyDays: return 30;
    case AppDatePreset::ninetyDays: return 90;
  }
  // Reached only with a value outside the three enumerators, which then counts as thirty days.
  return 30;
}

AppDateRange presetRange(AppDatePreset preset, Instant now) {
  // The day of `now` is one of the days, hence the minus one: seven days ending 10 March 15:00
  // start on 4 March 15:00, 6 × 24 hours earlier.
  return {.fromUtc = now - std::chrono::hours(24) * (presetDays(preset) - 1), .toUtc = now};
}

// An unset change leaves its field alone, so emptying an optional field needs its clear flag. Each
// flag is applied after the value for the same field, and that order makes it win.
AppContextState AppContextState::copyWith(const Changes& c) const {
  AppContextState next = *this;
  if (c.status) next.status = *c.status;
  if (c.contexts) next.contexts = *c.contexts;
  if (c.active) next.active = c.active;
  if (c.clearActive) next.active.reset();
  if (c.ownerItemUuid) next.ownerItemUuid = c.ownerItemUuid;
  if (c.preset) next.preset = *c.preset;
  if (c.range) {
    next.fromUtc = c.range->fromUtc;
    next.toUtc = c.range->toUtc;
  }
  if (c.error) next.error = c.error;
  if (c.clearError) next.error.reset();
  if (c.itemGone) next.itemGone = *c.itemGone;
  if (c.storefronts) next.storefronts = *c.storefronts;
  if (c.contextPickerOpen) next.contextPickerOpen = *c.contextPickerOpen;
  if (c.contextOperationStatus) next.contextOperationStatus = *c.contextOperationStatus;
  if (c.contextOperationError) next.contextOperationError = c.contextOperationError;
  if (c.clearContextOperationError) next.contextOperationError.reset();
  return next;
}

}  // namespace qv
