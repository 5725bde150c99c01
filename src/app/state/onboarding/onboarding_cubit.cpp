// Deciding, moving through and ending the first-run guide.
#include "state/onboarding/onboarding_cubit.h"

#include <QPointer>

namespace qv {

namespace {

bool stillOpen(const QPointer<OnboardingCubit>& self) { return self && !self->isClosed(); }

}  // namespace

OnboardingCubit::OnboardingCubit(std::shared_ptr<OnboardingPreferencesService> preferences,
                                 std::shared_ptr<ObservabilityService> observability, QObject* parent)
    : Cubit(OnboardingState{}, parent),
      m_preferences(std::move(preferences)),
      m_observability(std::move(observability)) {}

OnboardingCubit::OnboardingCubit(Disabled, QObject* parent)
    : Cubit(OnboardingState{.status = OnboardingStatus::completed}, parent) {}

std::unique_ptr<OnboardingCubit> OnboardingCubit::disabled(QObject* parent) {
  return std::unique_ptr<OnboardingCubit>(new OnboardingCubit(Disabled{}, parent));
}

void OnboardingCubit::close() {
  m_generation.next();
  m_preferences.reset();
  m_observability.reset();
  Cubit::close();
}

Task<void> OnboardingCubit::initialize(bool isAuthenticated) {
  if (isClosed() || !m_preferences || state().status != OnboardingStatus::initializing) co_return;
  QPointer<OnboardingCubit> self(this);
  // Held here: the holder may be closed while a write runs.
  const auto preferences = m_preferences;
  const Result<OnboardingProgressBo> read = preferences->readProgress();
  if (read.isFailure()) {
    m_generation.next();
    emit(OnboardingState{.status = OnboardingStatus::visible,
                         .currentStep = 0,
                         .error = read.error(),
                         .persistenceUnavailable = true});
    record(AppProductEvent::onboardingStarted, 0);
    co_return;
  }
  const OnboardingProgressBo progress = read.value();
  if (progress.completed) {
    emit(OnboardingState{.status = OnboardingStatus::completed});
    co_return;
  }
  if (progress.hasStoredProgress || (!progress.hasPriorUsage && !isAuthenticated)) {
    const Generation::Ticket ticket = m_generation.next();
    emit(OnboardingState{.status = OnboardingStatus::visible, .currentStep = progress.step});
    record(AppProductEvent::onboardingStarted, progress.step);
    if (progress.hasStoredProgress) co_return;
    // A new installation: the first slide is remembered from the start.
    const Result<void> saved = co_await preferences->saveStep(progress.step);
    if (!stillOpen(self) || !m_generation.isCurrent(ticket) || saved.isSuccess()) co_return;
    emit(state().copyWith({.error = saved.error(), .persistenceUnavailable = true}));
    co_return;
  }
  // Used before the guide existed, or already signed in: the guide would only be in the way.
  m_generation.next();
  emit(OnboardingState{.status = OnboardingStatus::completed});
  // Ignored: a failure only means the decision is taken again at the next start.
  co_await preferences->markCompleted();
}

Task<void> OnboardingCubit::next() {
  const OnboardingState& current = state();
  if (isClosed() || current.status != OnboardingStatus::visible || current.saving ||
      current.currentStep >= OnboardingState::kLastStep)
    co_return;
  auto move = moveTo(current.currentStep + 1);
  co_await std::move(move);
}

Task<void> OnboardingCubit::previous() {
  const OnboardingState& current = state();
  if (isClosed() || current.status != OnboardingStatus::visible || current.saving || current.currentStep <= 0)
    co_return;
  auto move = moveTo(current.currentStep - 1);
  co_await std::move(move);
}

Task<void> OnboardingCubit::moveTo(int step) {
  QPointer<OnboardingCubit> self(this);
  const auto preferences = m_preferences;
  const Generation::Ticket ticket = m_generation.next();
  emit(state().copyWith({.currentStep = step, .saving = true, .clearError = true}));
  // A replay of a guide without preferences (the disabled form) moves without storing.
  Result<void> saved = Success{};
  if (preferences) saved = co_await preferences->saveStep(step);
  if (!stillOpen(self)) co_return;
  if (m_generation.isCurrent(ticket)) {
    if (saved.isFailure()) {
      emit(state().copyWith({.saving = false, .error = saved.error(), .persistenceUnavailable = true}));
    } else {
      emit(state().copyWith({.saving = false, .persistenceUnavailable = false}));
    }
  }
  record(AppProductEvent::onboardingStepViewed, step);
}

Task<void> OnboardingCubit::dismissForExistingSession() {
  if (isClosed() || state().status != OnboardingStatus::visible) co_return;
  QPointer<OnboardingCubit> self(this);
  const auto preferences = m_preferences;
  const auto observability = m_observability;
  const int shown = state().currentStep;
  m_generation.next();
  // Not saving any more: a move still being stored is no longer the guide's concern.
  emit(state().copyWith({.status = OnboardingStatus::completed, .saving = false, .clearError = true}));
  // Ignored: a failure only means the stored step shows the guide again at the next start.
  if (preferences) co_await preferences->markCompleted();
  if (observability) observability->recordProductEvent(AppProductEvent::onboardingCompleted, Json{{"step", shown + 1}});
}

void OnboardingCubit::replayForTesting() {
  if (isClosed() || state().saving) return;
  m_generation.next();
  emit(OnboardingState{.status = OnboardingStatus::visible});
}

void OnboardingCubit::record(AppProductEvent event, int step) {
  if (m_observability) m_observability->recordProductEvent(event, Json{{"step", step + 1}});
}

}  // namespace qv
