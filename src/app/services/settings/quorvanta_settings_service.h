// The settings service over the workspace-preferences endpoint and the per-user desktop
// preferences. Every operation but `local` runs inside the guard and ends as Success or Failure.
#pragma once

#include "entities/settings/settings_dtos.h"
#include "services/settings/desktop_preferences_service.h"
#include "services/settings/settings_api_service.h"
#include "services/settings/settings_service.h"

#include <memory>

namespace qv {

class QuorvantaSettingsService final : public SettingsService {
 public:
  QuorvantaSettingsService(std::shared_ptr<SettingsApiService> api,
                           std::shared_ptr<DesktopPreferencesService> preferences);

  Task<Result<UserPreferencesBo>> load(QString owner) override;
  // A local write that fails or is refused after the backend answered makes the whole save a
  // Failure, although the backend already holds its half.
  Task<Result<UserPreferencesBo>> save(QString owner, UserPreferencesBo preferences) override;
  Task<Result<UserPreferencesBo>> reset(QString owner) override;
  UserPreferencesBo local(const QString& owner) const override;
  Task<Result<void>> applyTelemetryConsent(QString owner) override;

  // `base` with the backend's locale as it came, the theme light only for "light" (system for
  // any other text) and the backend's page size; the local fields stay those of `base`.
  static UserPreferencesBo merge(const UserPreferencesDto& response, const UserPreferencesBo& base);
  // Raises FormatError "Invalid preference value." at the first failed check: locale "es" or
  // "en", page size 10, 25, 50, 100 or 200, storefront of two to four lower-case letters.
  static void validate(const UserPreferencesBo& preferences);
  // Exactly "locale", "theme" and "page_size": the local fields never reach the backend.
  static Json patchBody(const UserPreferencesBo& preferences);

 private:
  std::shared_ptr<SettingsApiService> m_api;
  std::shared_ptr<DesktopPreferencesService> m_preferences;
};

}  // namespace qv
