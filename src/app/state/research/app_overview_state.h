// What the overview tab shows for the active market context: the app's global visibility once the
// backend has calculated it, the progress of that calculation, or that another app's calculation
// has to end first.
#pragma once

#include "core/app_error.h"
#include "entities/analytics/product_analytics_bo.h"

#include <QString>

#include <optional>

namespace qv {

enum class AppOverviewLoadStatus { initial, loading, waiting, loaded, error };

// Built whole each time: whatever a step does not set is none or false.
struct AppOverviewState {
  AppOverviewLoadStatus status = AppOverviewLoadStatus::initial;
  std::optional<QString> contextUuid{};  // the market context the state is about
  std::optional<AppVisibilityOverviewBo> overview{};
  std::optional<AppError> error{};
  bool calculating = false;                 // a calculation is in progress
  std::optional<QString> runningAppName{};  // whose calculation runs while this context waits
  std::optional<int> estimatedSeconds{};    // the server's estimate of the time left
  bool estimateFromHistory = false;         // estimated from earlier runs for this app and market
  bool queued = false;                      // the calculation has not started yet

  bool operator==(const AppOverviewState&) const = default;
};

}  // namespace qv
