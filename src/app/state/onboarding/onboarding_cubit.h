// The first-run guide of the installation: whether it shows, the slide reached (kept across
// restarts), and its end once the user has a session. Decided once from the stored progress:
//   completed                                  -> completed, nothing written
//   stored step                                -> visible at that step
//   nothing stored, no earlier use, signed out -> visible at step 0, step 0 written
//   nothing stored, earlier use or signed in   -> completed, stored as completed
// A failure to read or store the progress never stops the guide: it shows the error and goes on
// without persistence. Product events carry {"step": slide counted from 1}.
#pragma once

#include "core/cubit.h"
#include "core/generation.h"
#include "core/task.h"
#include "services/observability/observability_service.h"
#include "services/onboarding/onboarding_preferences_service.h"
#include "state/onboarding/onboarding_state.h"

#include <memory>

namespace qv {

class OnboardingCubit final : public Cubit<OnboardingState> {
  Q_OBJECT

 public:
  // Starts initializing. Without an observability service no event is recorded.
  OnboardingCubit(std::shared_ptr<OnboardingPreferencesService> preferences,
                  std::shared_ptr<ObservabilityService> observability, QObject* parent = nullptr);
  // For an installation without onboarding preferences: completed from the start, so the guide
  // never shows (a replay still does).
  static std::unique_ptr<OnboardingCubit> disabled(QObject* parent = nullptr);

  // Every operation completes after its last emitted state, and none fails.
  // Decides whether the guide shows; acts only while initializing and with a preferences service.
  Task<void> initialize(bool isAuthenticated);
  // One slide on or back, stored; ignored unless visible, while a move is stored, or at the end.
  Task<void> next();
  Task<void> previous();
  // Ends a visible guide because the user is signed in, and stores it as completed. A move still
  // being stored no longer changes the state.
  Task<void> dismissForExistingSession();
  // Shows the guide again from the first slide; writes and records nothing. Ignored while a move
  // is stored.
  void replayForTesting();

  // Lets go of the services: nothing runs after this.
  void close() override;

 private:
  struct Disabled {};
  OnboardingCubit(Disabled, QObject* parent);

  Task<void> moveTo(int step);
  // `step` counted from 0.
  void record(AppProductEvent event, int step);

  std::shared_ptr<OnboardingPreferencesService> m_preferences;
  std::shared_ptr<ObservabilityService> m_observability;
  // Moves on with every change of the shown guide; a stored answer applies only while current.
  Generation m_generation;
};

}  // namespace qv
