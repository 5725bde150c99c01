// Copying the onboarding state with changes.
#include "state/onboarding/onboarding_state.h"

namespace qv {

// Builds the next state on a copy: presence decides, not the value, so a given step 0 or false
// applies while an unset field keeps its value.
OnboardingState OnboardingState::copyWith(const Changes& c) const {
  OnboardingState next = *this;
  if (c.status) next.status = *c.status;
  if (c.currentStep) next.currentStep = *c.currentStep;
  if (c.saving) next.saving = *c.saving;
  if (c.error) next.error = c.error;
  if (c.clearError) next.error.reset();
  if (c.persistenceUnavailable) next.persistenceUnavailable = *c.persistenceUnavailable;
  return next;
}

}  // namespace qv
