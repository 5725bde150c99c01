// The workspace preferences of the current user for the whole window: loaded at sign-in, saved
// from the settings page, reset to the defaults, with the store catalogue for the default
// storefront. Whatever the backend holds, it presents the Spanish locale and the system theme.
#pragma once

#include "core/cubit.h"
#include "core/generation.h"
#include "core/result.h"
#include "core/task.h"
#include "services/catalog/product_catalog_service.h"
#include "services/settings/settings_service.h"
#include "state/settings/settings_state.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class SettingsCubit final : public Cubit<SettingsState> {
  Q_OBJECT

 public:
  // Starts from the supported form of the owner's local preferences, status initial. Without a
  // catalogue service the storefront list never loads.
  SettingsCubit(std::shared_ptr<SettingsService> settings, std::shared_ptr<ProductCatalogService> catalog,
                QString owner, QObject* parent = nullptr);
  // For a client without a settings service: owner "anonymous", the default preferences, status
  // loaded. It ignores activate, load, reset and loadStorefronts; update applies a valid set here.
  static std::unique_ptr<SettingsCubit> defaults(QObject* parent = nullptr);

  // The same set with locale "es" and the system theme: the only form the state ever holds.
  static UserPreferencesBo supported(UserPreferencesBo preferences);

  const QString& owner() const { return m_owner; }

  // Every operation completes once it has emitted its last state, and none fails.
  // Switches to `owner`: shows their local preferences (status initial), makes their telemetry
  // switch the installation's consent, then loads.
  Task<void> activate(QString owner);
  // Reloads the current owner's preferences; starts at any time and makes any earlier load,
  // save or reset result stale.
  Task<void> load();
  // Validates and saves a changed set, showing it at once and the previous set again when the
  // save fails. Ignored while loading or saving.
  Task<void> update(UserPreferencesBo preferences);
  // Restores the defaults on both sides. Ignored while loading or saving.
  Task<void> reset();
  // Reads the whole catalogue page by page; ignored while a catalogue load runs.
  Task<void> loadStorefronts();

  // Lets go of the services at once: a closed holder starts nothing, and the view that owned it
  // may be deleted only later, when the services must already be gone.
  void close() override;

 private:
  struct NoServices {};
  explicit SettingsCubit(NoServices, QObject* parent);

  bool busy() const;
  // A Success shows the supported form of its set, loaded, with `notice` as the message; a
  // Failure shows the error and keeps the preferences and the message.
  void apply(const Result<UserPreferencesBo>& result, std::optional<QString> notice);

  std::shared_ptr<SettingsService> m_settings;
  std::shared_ptr<ProductCatalogService> m_catalog;
  QString m_owner;
  Generation m_loads;  // shared by load, update and reset: the latest of them wins
};

}  // namespace qv
