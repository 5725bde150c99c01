// Product events: what the user did that the product team counts. The wire name is both the
// developer-log event and what the backend receives.
#pragma once

#include <QString>

namespace qv {

enum class AppProductEvent {
  sessionRestored,
  loginSucceeded,
  logoutSucceeded,
  accountRegistered,
  demoEntered,
  demoAppSelected,
  demoTabViewed,
  demoFeatureInteracted,
  modeSwitchClicked,
  updateDetected,
  updatePromptShown,
  updateDownloadStarted,
  updateDownloadCompleted,
  updateVerificationFailed,
  updateInstallStarted,
  updateInstallCompleted,
  updateInstallFailed,
  betaUpdateSkipped,
  publicGuideOpened,
  onboardingStarted,
  onboardingStepViewed,
  onboardingCompleted,
};

// "session_restored", "onboarding_step_viewed", …
QString wireName(AppProductEvent event);
// The onboarding events are written to the developer log but never sent to the backend.
bool isRecordedLocallyOnly(AppProductEvent event);

}  // namespace qv
