// Turns each outcome of the onboarding storage into a Result with its diagnostic context.
#include "services/onboarding/shared_preferences_onboarding_preferences_service.h"

#include "core/app_error_mapper.h"
#include "core/diagnostic_context.h"
#include "core/guarded.h"

namespace qv {
namespace {

// Leaving out the variables gives an empty list, as the calls without a step do. The list is taken
// by value so it can be moved into the result.
DiagnosticContext context(DiagnosticAction action, DiagnosticCondition condition,
                          QList<DiagnosticVariable> variables = {}) {
  return DiagnosticContext{DiagnosticArea::onboarding, action, DiagnosticPhase::execution, condition,
                           std::move(variables)};
}

// A write the store refused: the guide's own failure, with nothing thrown to add as evidence.
Task<Result<void>> stored(Task<bool> writing, DiagnosticContext refused) {
  // A false answer and a throw go separate ways: false becomes a failed Result here, while a store
  // error leaves through this await and is turned into one by guarded.
  const bool written = co_await std::move(writing);
  if (!written) co_return diagnosticFailure(SharedPreferencesOnboardingPreferencesService::onboardingError(), refused);
  co_return Success{};
}

}  // namespace

// Storage is shared because every call below captures its own reference, so a write under way does
// not depend on this service staying alive.
SharedPreferencesOnboardingPreferencesService::SharedPreferencesOnboardingPreferencesService(
    std::shared_ptr<PreferenceStore> store)
    : m_storage(std::make_shared<OnboardingProgressStorage>(std::move(store))) {}

AppError SharedPreferencesOnboardingPreferencesService::onboardingError() {
  // The user reads the same text after a failed read or write; what went wrong is told apart by
  // the diagnostic context alone.
  return AppError(AppErrorCode::runtime, QStringLiteral("No hemos podido recordar este paso. Puedes continuar con el acceso."),
                  /*retryable=*/true);
}

Result<OnboardingProgressBo> SharedPreferencesOnboardingPreferencesService::readProgress() {
  // Reading needs no await, hence guardedNow and a plain Result. A key holding the wrong type
  // throws in readProgress and ends up as the onboarding error.
  return guardedNow(context(DiagnosticAction::readProgress, DiagnosticCondition::operationFailed),
                    [storage = m_storage] { return storage->readProgress(); }, failWith(onboardingError()));
}

Task<Result<void>> SharedPreferencesOnboardingPreferencesService::saveStep(int step) {
  // The variable records the step as asked, before clamping, so a report shows what the guide tried.
  const QList<DiagnosticVariable> variables{DiagnosticVariable(DiagnosticVariableName::step, step)};
  // The same variables go into two contexts: operationFailed for something thrown,
  // storageWriteRejected for a false answer. A step of 7 is reported as 7 though the storage
  // writes 3.
  return guarded(context(DiagnosticAction::saveStep, DiagnosticCondition::operationFailed, variables),
                 [storage = m_storage, step, variables] {
                   return stored(storage->saveStep(step),
                                 context(DiagnosticAction::saveStep, DiagnosticCondition::storageWriteRejected, variables));
                 },
                 failWith(onboardingError()));
}

Task<Result<void>> SharedPreferencesOnboardingPreferencesService::markCompleted() {
  return guarded(context(DiagnosticAction::markCompleted, DiagnosticCondition::operationFailed),
                 [storage = m_storage] {
                   // False means the completed flag was refused. The answer to the step's removal
                   // is not looked at, so a step left behind still counts as success.
                   return stored(storage->markCompleted(),
                                 context(DiagnosticAction::markCompleted, DiagnosticCondition::storageWriteRejected));
                 },
                 failWith(onboardingError()));
}

}  // namespace qv
