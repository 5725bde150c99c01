// Copying the shell state with changes.
#include "state/shell/desktop_shell_state.h"

#include <algorithm>

namespace qv {

// Expects the minimum not to exceed the maximum, as `std::clamp` requires. A width below the range
// becomes `kSidebarMinWidth`.
double clampSidebarWidth(double width) { return std::clamp(width, kSidebarMinWidth, kSidebarMaxWidth); }

DesktopShellState DesktopShellState::copyWith(const Changes& c) const {
  DesktopShellState next = *this;
  if (c.route) next.route = *c.route;
  if (c.sidebarWidth) next.sidebarWidth = *c.sidebarWidth;
  if (c.sidebarHidden) next.sidebarHidden = *c.sidebarHidden;
  if (c.pendingAction) next.pendingAction = c.pendingAction;
  // Runs after the assignment above, so the flag wins when both are given.
  if (c.clearAction) next.pendingAction.reset();
  if (c.externalLinkStatus) next.externalLinkStatus = *c.externalLinkStatus;
  // The external action and destination have no clear flag: once set, a copy can replace them but
  // not empty them, so they outlast the opening they describe.
  if (c.externalAction) next.externalAction = c.externalAction;
  if (c.externalDestination) next.externalDestination = c.externalDestination;
  if (c.actionSequence) next.actionSequence = *c.actionSequence;
  if (c.error) next.error = c.error;
  if (c.clearError) next.error.reset();
  return next;
}

}  // namespace qv
