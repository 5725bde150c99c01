// The stored side of the onboarding preferences: keys, the step's range and the order of the
// completion writes. It reports through plain values and lets store errors escape, so the
// onboarding service can turn each outcome into its result.
#pragma once

#include "core/task.h"
#include "entities/onboarding/onboarding_progress_bo.h"
#include "services/storage/preference_store.h"

#include <memory>

namespace qv {

class OnboardingProgressStorage {
 public:
  static constexpr const char* kStepKey = "onboarding.v1.step";
  static constexpr const char* kCompletedKey = "onboarding.v1.completed";
  static constexpr int kLastStep = 3;

  explicit OnboardingProgressStorage(std::shared_ptr<PreferenceStore> store);

  static int clampStep(int step);

  // Throws PreferenceTypeError when an onboarding key holds a value of another type.
  OnboardingProgressBo readProgress() const;
  // Stores the step clamped to 0..3; answers with the store (false: write rejected).
  Task<bool> saveStep(int step);
  // Sets the completed flag, then drops the step. False when the flag was rejected; the step
  // then stays. Throws what the store throws, from either write.
  Task<bool> markCompleted();

 private:
  std::shared_ptr<PreferenceStore> m_store;
};

}  // namespace qv
