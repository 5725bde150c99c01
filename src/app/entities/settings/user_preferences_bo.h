// The signed-in user's workspace preferences: language, theme and rows per page kept by the
// backend, the other five kept on this computer per user.
#pragma once

#include "entities/settings/qv_theme_preference.h"

#include <QString>

#include <optional>

namespace qv {

enum class StartupBehavior { lastWorkspace, portfolio };
enum class UpdateChannel { stable, beta };

// Stored as "last_workspace" / "portfolio"; any other stored text reads as lastWorkspace.
QString startupBehaviorName(StartupBehavior behavior);
StartupBehavior startupBehaviorFromStored(const QString& stored);
// Stored as "stable" / "beta"; any other stored text reads as stable.
QString updateChannelName(UpdateChannel channel);
UpdateChannel updateChannelFromStored(const QString& stored);

struct UserPreferencesBo {
  QString locale = QStringLiteral("es");
  QvThemePreference theme = QvThemePreference::system;
  int pageSize = 50;
  QString defaultStorefront = QStringLiteral("us");
  StartupBehavior startupBehavior = StartupBehavior::lastWorkspace;
  UpdateChannel updateChannel = UpdateChannel::stable;
  bool automaticUpdateChecks = true;
  bool telemetryEnabled = true;

  static UserPreferencesBo defaults() { return {}; }

  // One optional value per field; no field can be cleared.
  struct Changes {
    std::optional<QString> locale = {};
    std::optional<QvThemePreference> theme = {};
    std::optional<int> pageSize = {};
    std::optional<QString> defaultStorefront = {};
    std::optional<StartupBehavior> startupBehavior = {};
    std::optional<UpdateChannel> updateChannel = {};
    std::optional<bool> automaticUpdateChecks = {};
    std::optional<bool> telemetryEnabled = {};
  };
  UserPreferencesBo copyWith(const Changes& changes) const;

  bool operator==(const UserPreferencesBo&) const = default;
};

}  // namespace qv
