// The one normaliser of app-search input: free text, store ids and App Store app and developer
// links become a query, the mode it runs in and the link's storefront.
#pragma once

#include "entities/portfolio/app_search_mode.h"

#include <QString>

#include <optional>

namespace qv {

struct AppSearchQuery {
  QString query;
  AppSearchMode mode = AppSearchMode::automatic;
  std::optional<QString> storefront;  // two lower-case letters, only from a link

  bool operator==(const AppSearchQuery&) const = default;

  static constexpr int kMaxLength = 256;

  // Throws FormatError "invalid_query" (over 256 characters), "invalid_id" (mode `id` without a
  // store id) or "invalid_url" (a link that is not an App Store app or developer page).
  static AppSearchQuery parse(const QString& text, AppSearchMode mode);
};

}  // namespace qv
