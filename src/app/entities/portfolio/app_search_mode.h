// How an app search reads its query. Sent to the backend and stored in the search history by
// name; `automatic` is named "auto" (a C++ keyword cannot be an enumerator).
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace qv {

enum class AppSearchMode { automatic, keyword, developer, url, id };

inline constexpr std::array<AppSearchMode, 5> kAppSearchModes{AppSearchMode::automatic, AppSearchMode::keyword,
                                                              AppSearchMode::developer, AppSearchMode::url, AppSearchMode::id};

inline QString appSearchModeName(AppSearchMode mode) {
  switch (mode) {
    case AppSearchMode::automatic: return QStringLiteral("auto");
    case AppSearchMode::keyword: return QStringLiteral("keyword");
    case AppSearchMode::developer: return QStringLiteral("developer");
    case AppSearchMode::url: return QStringLiteral("url");
    case AppSearchMode::id: return QStringLiteral("id");
  }
  return {};
}

// Exact names only.
inline std::optional<AppSearchMode> appSearchModeFromName(const QString& name) {
  for (auto mode : kAppSearchModes)
    if (appSearchModeName(mode) == name) return mode;
  return std::nullopt;
}

}  // namespace qv
