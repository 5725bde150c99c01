// The experience mode kept in the shared preference store, one key per user.
#pragma once

#include "services/experience/experience_preferences_service.h"
#include "services/storage/preference_store.h"

#include <memory>

namespace qv {

class SharedPreferencesExperiencePreferencesService final : public ExperiencePreferencesService {
 public:
  explicit SharedPreferencesExperiencePreferencesService(std::shared_ptr<PreferenceStore> store);

  std::optional<ExperienceMode> readMode(const QString& owner) const override;
  Task<bool> saveMode(const QString& owner, ExperienceMode mode) override;

 private:
  std::shared_ptr<PreferenceStore> m_store;
};

}  // namespace qv
