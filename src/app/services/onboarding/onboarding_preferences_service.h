// First-run guide progress as the onboarding state holder sees it: every failure comes back as
// one retryable error so the guide can go on without persistence.
#pragma once

#include "core/result.h"
#include "core/task.h"
#include "entities/onboarding/onboarding_progress_bo.h"

namespace qv {

class OnboardingPreferencesService {
 public:
  virtual ~OnboardingPreferencesService() = default;
  virtual Result<OnboardingProgressBo> readProgress() = 0;
  virtual Task<Result<void>> saveStep(int step) = 0;
  virtual Task<Result<void>> markCompleted() = 0;
};

}  // namespace qv
