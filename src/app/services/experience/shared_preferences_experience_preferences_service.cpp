// "workspace.<owner>.experience-mode" holding "demo" or "normal".
#include "services/experience/shared_preferences_experience_preferences_service.h"

#include "services/settings/desktop_preferences_service.h"

namespace qv {
namespace {
// Reading and saving both get their key here, so they can't drift apart.
QString modeKey(const QString& owner) { return workspacePreferenceKey(owner, QStringLiteral("experience-mode")); }
}  // namespace

SharedPreferencesExperiencePreferencesService::SharedPreferencesExperiencePreferencesService(
    std::shared_ptr<PreferenceStore> store)
    : m_store(std::move(store)) {}

std::optional<ExperienceMode> SharedPreferencesExperiencePreferencesService::readMode(const QString& owner) const {
  // Only a value of the wrong type counts as no mode; any other exception from the store reaches
  // the caller.
  try {
    const auto stored = m_store->getString(modeKey(owner));
    return stored ? experienceModeFromName(*stored) : std::nullopt;
  } catch (const PreferenceTypeError&) {
    // A value that is not text names no mode either.
    return std::nullopt;
  }
}

Task<bool> SharedPreferencesExperiencePreferencesService::saveMode(const QString& owner, ExperienceMode mode) {
  // The stored name must be one that `experienceModeFromName` recognises, or the next read finds
  // no mode.
  return m_store->setString(modeKey(owner), experienceModeName(mode));
}

}  // namespace qv
