// Writing and reading workspace locations.
#include "entities/shell/desktop_route_bo.h"

#include <QStringList>
#include <QUrl>

#include <array>
#include <utility>

namespace qv {
namespace {

// Each table serves both directions, writing through desktopRouteBoNameIn and parsing through
// valueIn, so the two cannot disagree on a spelling. A new enumerator needs a row here and a
// larger array size.
constexpr std::array<std::pair<DesktopSectionBo, const char*>, 4> kSections{{
    {DesktopSectionBo::apps, "apps"},
    {DesktopSectionBo::keywords, "keywords"},
    {DesktopSectionBo::settings, "settings"},
    {DesktopSectionBo::home, "home"},
}};

constexpr std::array<std::pair<DesktopTabBo, const char*>, 8> kTabs{{
    {DesktopTabBo::overview, "overview"},
    {DesktopTabBo::summary, "summary"},
    {DesktopTabBo::rankings, "rankings"},
    {DesktopTabBo::keywords, "keywords"},
    {DesktopTabBo::competitors, "competitors"},
    {DesktopTabBo::ratings, "ratings"},
    {DesktopTabBo::appStore, "appStore"},
    {DesktopTabBo::monetization, "monetization"},
}};

constexpr std::array<std::pair<SettingsSectionBo, const char*>, 6> kSettingsSections{{
    {SettingsSectionBo::general, "general"},
    {SettingsSectionBo::appearance, "appearance"},
    {SettingsSectionBo::data, "data"},
    {SettingsSectionBo::mcp, "mcp"},
    {SettingsSectionBo::privacy, "privacy"},
    {SettingsSectionBo::about, "about"},
}};

template <typename Enum, std::size_t N>
QString desktopRouteBoNameIn(const std::array<std::pair<Enum, const char*>, N>& table, Enum value) {
  for (const auto& [candidate, name] : table)
    if (candidate == value) return QString::fromLatin1(name);
  // Reached only by a value without a row; the location would then end in an empty name.
  return {};
}

// Exact, case-sensitive: "Home" names no section.
template <typename Enum, std::size_t N>
std::optional<Enum> valueIn(const std::array<std::pair<Enum, const char*>, N>& table, const QString& name) {
  for (const auto& [value, candidate] : table)
    if (name == QLatin1String(candidate)) return value;
  return std::nullopt;
}

const QString kWorkspace = QStringLiteral("workspace");

// The decoded path segments, or none when the text is not a valid URI. A leading "/" adds no
// segment, a trailing one adds an empty last segment, and "%2F" stays inside its segment.
std::optional<QStringList> routeSegments(const QString& text) {
  // StrictMode makes malformed text invalid, where the default mode would try to repair it. Empty
  // text is invalid too.
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  // The path stays encoded until it is split, so "/workspace/apps/a%2Fb/ratings" gives four
  // segments with "a/b" as the third; decoding first would give five.
  QString path = url.path(QUrl::FullyEncoded);
  if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  QStringList segments;
  // Splitting an empty path would give one empty segment instead of none.
  if (path.isEmpty()) return segments;
  for (const QString& raw : path.split(QLatin1Char('/')))
    segments.append(QUrl::fromPercentEncoding(raw.toUtf8()));
  return segments;
}

}  // namespace

QString desktopSectionName(DesktopSectionBo section) { return desktopRouteBoNameIn(kSections, section); }
QString desktopTabName(DesktopTabBo tab) { return desktopRouteBoNameIn(kTabs, tab); }
QString settingsSectionName(SettingsSectionBo section) { return desktopRouteBoNameIn(kSettingsSections, section); }

QString DesktopRouteBo::location() const {
  // Tested first, so a settings route that still carries a uuid never turns into an app location.
  if (section == DesktopSectionBo::settings)
    return QStringLiteral("/workspace/settings/") + settingsSectionName(settingsSection);
  // An empty uuid counts as no app, since tryParse refuses an empty segment there. With uuid "42"
  // and tab ratings the result is "/workspace/apps/42/ratings", which reads back with section apps
  // even if this route's section was keywords.
  if (appUuid && !appUuid->isEmpty())
    return QStringLiteral("/workspace/apps/") + *appUuid + QLatin1Char('/') + desktopTabName(tab);
  return QStringLiteral("/workspace/") + desktopSectionName(section);
}

std::optional<DesktopRouteBo> DesktopRouteBo::tryParse(const QString& text) {
  const std::optional<QStringList> parsed = routeSegments(text);
  if (!parsed || parsed->isEmpty() || parsed->first() != kWorkspace) return std::nullopt;
  const QStringList& s = *parsed;

  // "/workspace/settings" is accepted here and keeps the default settings section, so location()
  // writes it back as "/workspace/settings/general".
  if (s.size() == 2) {
    const auto section = valueIn(kSections, s[1]);
    if (!section) return std::nullopt;
    return DesktopRouteBo{.section = *section};
  }
  if (s.size() == 3 && s[1] == QLatin1String("settings")) {
    const auto settings = valueIn(kSettingsSections, s[2]);
    if (!settings) return std::nullopt;
    return DesktopRouteBo{.section = DesktopSectionBo::settings, .settingsSection = *settings};
  }
  // The tab is required: "/workspace/apps/42" has three segments and names no route.
  if (s.size() == 4 && s[1] == QLatin1String("apps") && !s[2].isEmpty()) {
    const auto tab = valueIn(kTabs, s[3]);
    if (!tab) return std::nullopt;
    return DesktopRouteBo{.section = DesktopSectionBo::apps, .appUuid = s[2], .tab = *tab};
  }
  return std::nullopt;
}

}  // namespace qv
