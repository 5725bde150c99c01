// Onboarding keys and the signs that the installation was used before the guide existed.
#include "services/onboarding/onboarding_progress_storage.h"

#include <QStringList>

#include <algorithm>

namespace qv {
namespace {

// Keys that only earlier use of the installation can have written, besides any "workspace." key.
const QStringList kPriorUsageKeys{
    QStringLiteral("auth.email"),           QStringLiteral("auth.remember_session"),  QStringLiteral("portfolio.onboarding.seen"),
    QStringLiteral("desktop.sidebar.width"), QStringLiteral("desktop.sidebar.hidden"), QStringLiteral("desktop.sidebar.collapsed"),
    QStringLiteral("telemetry_consent"),
};

}  // namespace

OnboardingProgressStorage::OnboardingProgressStorage(std::shared_ptr<PreferenceStore> store) : m_store(std::move(store)) {}

int OnboardingProgressStorage::clampStep(int step) { return std::clamp(step, 0, kLastStep); }

OnboardingProgressBo OnboardingProgressStorage::readProgress() const {
  const QSet<QString> keys = m_store->keys();
  const QString stepKey = QLatin1String(kStepKey);
  const QString completedKey = QLatin1String(kCompletedKey);
  OnboardingProgressBo progress;
  progress.step = clampStep(m_store->getInt(stepKey).value_or(0));
  progress.completed = m_store->getBool(completedKey).value_or(false);
  progress.hasStoredProgress = keys.contains(stepKey) || keys.contains(completedKey);
  progress.hasPriorUsage = std::any_of(keys.begin(), keys.end(), [](const QString& key) {
    return kPriorUsageKeys.contains(key) || key.startsWith(QLatin1String("workspace."));
  });
  return progress;
}

Task<bool> OnboardingProgressStorage::saveStep(int step) {
  return m_store->setInt(QLatin1String(kStepKey), clampStep(step));
}

Task<bool> OnboardingProgressStorage::markCompleted() {
  // The store, not `this`, is used after the first await: the caller may drop the storage.
  auto store = m_store;
  if (!co_await store->setBool(QLatin1String(kCompletedKey), true)) co_return false;
  co_await store->remove(QLatin1String(kStepKey));
  co_return true;
}

}  // namespace qv
