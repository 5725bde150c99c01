// Turns each outcome of the onboarding storage into a Result with its diagnostic context.
#include "services/onboarding/shared_preferences_onboarding_preferences_service.h"

#include "core/app_error_mapper.h"
#include "core/diagnostic_context.h"
#include "core/stack_trace.h"

namespace qv {
namespace {

DiagnosticContext context(DiagnosticAction action, DiagnosticCondition condition,
                          QList<DiagnosticVariable> variables = {}) {
  return DiagnosticContext{DiagnosticArea::onboarding, action, DiagnosticPhase::execution, condition,
                           std::move(variables)};
}

Failure onboardingFailure(DiagnosticContext ctx, std::exception_ptr cause = nullptr) {
  return diagnosticFailure(SharedPreferencesOnboardingPreferencesService::onboardingError(), ctx, cause,
                           cause ? StackTrace::capture() : StackTrace());
}

}  // namespace

SharedPreferencesOnboardingPreferencesService::SharedPreferencesOnboardingPreferencesService(
    std::shared_ptr<PreferenceStore> store)
    : m_storage(std::make_shared<OnboardingProgressStorage>(std::move(store))) {}

AppError SharedPreferencesOnboardingPreferencesService::onboardingError() {
  return AppError(AppErrorCode::runtime, QStringLiteral("No hemos podido recordar este paso. Puedes continuar con el acceso."),
                  /*retryable=*/true);
}

Result<OnboardingProgressBo> SharedPreferencesOnboardingPreferencesService::readProgress() {
  try {
    return Success{m_storage->readProgress()};
  } catch (...) {
    return onboardingFailure(context(DiagnosticAction::readProgress, DiagnosticCondition::operationFailed),
                             std::current_exception());
  }
}

Task<Result<void>> SharedPreferencesOnboardingPreferencesService::saveStep(int step) {
  // The variable records the step as asked, before clamping, so a report shows what the guide tried.
  const QList<DiagnosticVariable> variables{DiagnosticVariable(DiagnosticVariableName::step, step)};
  auto storage = m_storage;
  std::exception_ptr thrown;
  bool stored = false;
  try {
    stored = co_await storage->saveStep(step);
  } catch (...) {
    thrown = std::current_exception();
  }
  if (thrown) co_return onboardingFailure(context(DiagnosticAction::saveStep, DiagnosticCondition::operationFailed, variables), thrown);
  if (!stored) co_return onboardingFailure(context(DiagnosticAction::saveStep, DiagnosticCondition::storageWriteRejected, variables));
  co_return Success{};
}

Task<Result<void>> SharedPreferencesOnboardingPreferencesService::markCompleted() {
  auto storage = m_storage;
  std::exception_ptr thrown;
  bool stored = false;
  try {
    stored = co_await storage->markCompleted();
  } catch (...) {
    thrown = std::current_exception();
  }
  if (thrown) co_return onboardingFailure(context(DiagnosticAction::markCompleted, DiagnosticCondition::operationFailed), thrown);
  if (!stored) co_return onboardingFailure(context(DiagnosticAction::markCompleted, DiagnosticCondition::storageWriteRejected));
  co_return Success{};
}

}  // namespace qv
