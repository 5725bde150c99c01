// What the settings state holder shows: the current preference set with the progress of loading
// and saving it, and the store catalogue the default-storefront choice offers.
#pragma once

#include "core/app_error.h"
#include "entities/catalog/catalog_storefront_bo.h"
#include "entities/settings/user_preferences_bo.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

enum class SettingsStatus { initial, loading, loaded, saving, error };

struct SettingsState {
  UserPreferencesBo preferences = {};
  SettingsStatus status = SettingsStatus::initial;  // of loading and saving the preferences
  std::optional<AppError> error = {};  // the last failure of a load, save, reset or validation
  std::optional<QString> message = {};  // the last success notice
  QList<CatalogStorefrontBo> storefronts = {};  // empty until the catalogue has loaded
  SettingsStatus storefrontsStatus = SettingsStatus::initial;
  std::optional<AppError> storefrontsError = {};

  // New values for some fields; a clear flag empties its field even when a value is given.
  struct Changes {
    std::optional<UserPreferencesBo> preferences = {};
    std::optional<SettingsStatus> status = {};
    std::optional<AppError> error = {};
    std::optional<QString> message = {};
    std::optional<QList<CatalogStorefrontBo>> storefronts = {};
    std::optional<SettingsStatus> storefrontsStatus = {};
    std::optional<AppError> storefrontsError = {};
    bool clearError = false;
    bool clearMessage = false;
    bool clearStorefrontsError = false;
  };
  SettingsState copyWith(const Changes& changes) const;

  bool operator==(const SettingsState&) const = default;
};

}  // namespace qv
