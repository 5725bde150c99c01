// One remembered app search of a user.
#pragma once

#include "core/clock.h"
#include "entities/portfolio/app_search_mode.h"

#include <QString>

namespace qv {

struct AppSearchHistoryEntry {
  QString query;  // 1 to 256 characters, not blank
  AppSearchMode mode = AppSearchMode::automatic;
  QString storefront;  // two lower-case letters
  Instant at;          // UTC; stored in whole seconds

  bool operator==(const AppSearchHistoryEntry&) const = default;
};

}  // namespace qv
