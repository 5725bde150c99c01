// Restoring, switching and storing the experience mode, the demo write guard and demo telemetry.
#include "state/experience/experience_cubit.h"

#include "entities/auth/normalized_email.h"

#include <stdexcept>

namespace qv {
namespace {
}  // namespace

ExperienceCubit::ExperienceCubit(std::shared_ptr<ExperiencePreferencesService> preferences,
                                 std::shared_ptr<ObservabilityService> observability, const QString& ownerId,
                                 QObject* parent)
    : Cubit(ExperienceState{}, parent),
      m_preferences(std::move(preferences)),
      m_observability(std::move(observability)),
      m_scope(normalizedEmail(ownerId)) {}

void ExperienceCubit::initializeFromCache() {
  if (isClosed() || state().initialized) return;
  // A new user, or one whose stored value names no mode, starts in the demo.
  const ExperienceMode mode =
      m_preferences->readMode(m_scope) == ExperienceMode::normal ? ExperienceMode::normal : ExperienceMode::demo;
  emit(state().copyWith({.mode = mode, .initialized = true}));
  if (mode == ExperienceMode::demo) record(AppProductEvent::demoEntered);
}

void ExperienceCubit::initializeGuestDemo() {
  if (isClosed() || state().initialized) return;
  emit(state().copyWith({.mode = ExperienceMode::demo, .initialized = true}));
  record(AppProductEvent::demoEntered);
}

Task<void> ExperienceCubit::requestMode(ExperienceMode target) {
  if (isClosed()) co_return;
  record(AppProductEvent::modeSwitchClicked,
         Json{{"targetMode", experienceModeName(target).toStdString()}, {"source", "top_bar"}});
  // Against the mode shown, not the changes still queued: two quick requests both queue.
  if (target != state().mode) co_await setMode(target);
}

// Not a coroutine: GCC 12 destroys a lambda's captures twice when the lambda is a temporary
// inside a co_await expression.
Task<void> ExperienceCubit::setMode(ExperienceMode mode, bool preservePending) {
  if (isClosed()) return finishedTask();
  return m_modeChanges.run([self = QPointer<ExperienceCubit>(this), mode, preservePending] {
    // The holder may be gone by the time the queue reaches this change.
    return self ? self->persistMode(mode, preservePending) : finishedTask();
  });
}

Task<void> ExperienceCubit::persistMode(ExperienceMode mode, bool preservePending) {
  if (isClosed()) co_return;
  QPointer<ExperienceCubit> self(this);
  // Held here: the store may answer after the state holder is gone.
  const auto preferences = m_preferences;
  const auto observability = m_observability;
  const bool stored = co_await preferences->saveMode(m_scope, mode);
  // A refused write is a failure too: the mode is shown only once it is stored.
  if (!stored) throw std::runtime_error("the preference store refused the experience mode");
  if (self) emit(state().copyWith({.mode = mode, .clearPending = !preservePending}));
  if (mode == ExperienceMode::demo) observability->recordProductEvent(AppProductEvent::demoEntered);
}

Task<PremiumActionDecision> ExperienceCubit::requestPremiumAction(PremiumFeature feature, QString source) {
  if (isClosed()) co_return PremiumActionDecision::blocked;
  if (state().mode != ExperienceMode::demo) co_return PremiumActionDecision::execute;

  QPointer<ExperienceCubit> self(this);
  emit(state().copyWith(
      {.pendingFeature = feature, .pendingSource = source, .notice = QString::fromUtf8(kSwitchedToNormalNotice)}));
  try {
    co_await setMode(ExperienceMode::normal, true);
  } catch (...) {
    // The notice announced a switch that did not happen, and the kept write would never be
    // resumed: both go, and the failure is reported as an uncaught one would be.
    reportDetachedException(std::current_exception());
    if (self && !self->isClosed()) emit(state().copyWith({.clearPending = true, .clearNotice = true}));
    co_return PremiumActionDecision::blocked;
  }
  if (self && !self->isClosed() && state().mode == ExperienceMode::normal)
    co_return PremiumActionDecision::switchingToNormal;
  co_return PremiumActionDecision::blocked;
}

std::optional<PendingPremiumAction> ExperienceCubit::consumePendingAction() {
  const ExperienceState& current = state();
  if (isClosed() || !current.pendingFeature || !current.pendingSource || current.mode != ExperienceMode::normal)
    return std::nullopt;
  PendingPremiumAction action{*current.pendingFeature, *current.pendingSource};
  emit(current.copyWith({.clearPending = true}));
  return action;
}

void ExperienceCubit::clearNotice() { emit(state().copyWith({.clearNotice = true})); }

void ExperienceCubit::recordDemoAppSelected(const QString& demoApp) {
  record(AppProductEvent::demoAppSelected, Json{{"demoApp", demoApp.toStdString()}});
}

void ExperienceCubit::recordDemoTabViewed(const QString& screen, const QString& demoApp) {
  record(AppProductEvent::demoTabViewed, Json{{"screen", screen.toStdString()}, {"demoApp", demoApp.toStdString()}});
}

void ExperienceCubit::recordDemoInteraction(const QString& feature) {
  record(AppProductEvent::demoFeatureInteracted, Json{{"feature", feature.toStdString()}, {"screen", "keywords"}});
}

void ExperienceCubit::record(AppProductEvent event, const Json& context) {
  m_observability->recordProductEvent(event, context);
}

}  // namespace qv
