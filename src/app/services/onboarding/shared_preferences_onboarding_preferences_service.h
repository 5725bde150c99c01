// Onboarding progress kept in the preference store.
#pragma once

#include "services/onboarding/onboarding_preferences_service.h"
#include "services/onboarding/onboarding_progress_storage.h"

#include <memory>

namespace qv {

class SharedPreferencesOnboardingPreferencesService final : public OnboardingPreferencesService {
 public:
  explicit SharedPreferencesOnboardingPreferencesService(std::shared_ptr<PreferenceStore> store);

  Result<OnboardingProgressBo> readProgress() override;
  Task<Result<void>> saveStep(int step) override;
  Task<Result<void>> markCompleted() override;

  // The one error every failure carries.
  static AppError onboardingError();

 private:
  std::shared_ptr<OnboardingProgressStorage> m_storage;
};

}  // namespace qv
