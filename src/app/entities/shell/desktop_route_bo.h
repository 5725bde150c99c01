// A place of the workspace window and its text form, the workspace location ("/workspace/…"),
// which is also how the root view recognises workspace route names.
#pragma once

#include <QString>

#include <optional>

namespace qv {

// The value names are the texts used in locations, so they keep their exact spelling.
enum class DesktopSectionBo { apps, keywords, settings, home };
enum class DesktopTabBo { overview, summary, rankings, keywords, competitors, ratings, appStore, monetization };
enum class SettingsSectionBo { general, appearance, data, mcp, privacy, about };

QString desktopSectionName(DesktopSectionBo section);
QString desktopTabName(DesktopTabBo tab);
QString settingsSectionName(SettingsSectionBo section);

struct DesktopRouteBo {
  DesktopSectionBo section = DesktopSectionBo::home;
  std::optional<QString> appUuid = {};  // only app routes carry one
  DesktopTabBo tab = DesktopTabBo::overview;
  SettingsSectionBo settingsSection = SettingsSectionBo::general;

  // Field-wise. Two routes show the same place exactly when their locations are equal, which
  // is the comparison navigation uses.
  bool operator==(const DesktopRouteBo&) const = default;

  // A settings route names its section; any other route with an app names the app and its tab,
  // whatever its section; the rest name their section. The uuid is written as it is.
  QString location() const;

  // The route a workspace location denotes, or none. Only the path counts (query and fragment
  // are ignored), names match exactly, and a trailing "/" makes the text name no route.
  static std::optional<DesktopRouteBo> tryParse(const QString& text);
};

}  // namespace qv
