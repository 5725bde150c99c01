// Where the first-run guide stands: whether it shows, the slide shown, a move being stored, and
// the last failure to remember the progress (the guide goes on without it).
#pragma once

#include "core/app_error.h"

#include <optional>

namespace qv {

enum class OnboardingStatus { initializing, visible, completed };

struct OnboardingState {
  // Four slides; the last holds the sign-in and registration form.
  static constexpr int kLastStep = 3;

  OnboardingStatus status = OnboardingStatus::initializing;
  int currentStep = 0;  // 0 to kLastStep
  bool saving = false;  // a move is being stored
  std::optional<AppError> error = {};
  // After a failed read of the progress, or while the last write has failed.
  bool persistenceUnavailable = false;

  // clearError wins over an error given in the same call.
  struct Changes {
    std::optional<OnboardingStatus> status = {};
    std::optional<int> currentStep = {};
    std::optional<bool> saving = {};
    std::optional<AppError> error = {};
    std::optional<bool> persistenceUnavailable = {};
    bool clearError = false;
  };
  OnboardingState copyWith(const Changes& changes) const;

  bool operator==(const OnboardingState&) const = default;
};

}  // namespace qv
