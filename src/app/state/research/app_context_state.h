// What the workspace header shows for the selected portfolio item: its market contexts, the
// active one, the analysis period, and the add-market picker with the storefronts it offers.
#pragma once

#include "core/app_error.h"
#include "core/clock.h"
#include "entities/catalog/catalog_storefront_bo.h"
#include "entities/research/market_context_bo.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

enum class AppDatePreset { sevenDays, thirtyDays, ninetyDays };

// 7, 30 or 90.
int presetDays(AppDatePreset preset);

// The preset's period ending at `now`: it covers the day of `now` and the days before it, so it
// starts (days − 1) × 24 hours earlier.
struct AppDateRange {
  Instant fromUtc;
  Instant toUtc;

  bool operator==(const AppDateRange&) const = default;
};
AppDateRange presetRange(AppDatePreset preset, Instant now);

enum class AppContextStatus { initial, loading, loaded, empty, error };

// The add-market operation.
enum class AppContextOperationStatus { idle, loading, error };

struct AppContextState {
  AppContextStatus status = AppContextStatus::initial;
  QList<MarketContextBo> contexts{};  // as the server listed them, disabled ones included
  std::optional<MarketContextBo> active{};
  std::optional<QString> ownerItemUuid{};  // the portfolio item the contexts belong to
  AppDatePreset preset = AppDatePreset::thirtyDays;
  std::optional<Instant> fromUtc{};
  std::optional<Instant> toUtc{};
  std::optional<AppError> error{};  // of the last load or activation
  // The backend has no such item (its contexts' load answered "not found": it was removed
  // elsewhere); the portfolio is read again instead of the failure being reported.
  bool itemGone = false;
  QList<CatalogStorefrontBo> storefronts{};  // what the add-market picker offers
  bool contextPickerOpen = false;
  AppContextOperationStatus contextOperationStatus = AppContextOperationStatus::idle;
  std::optional<AppError> contextOperationError{};  // of the last add-market attempt

  // New values for some fields; a clear flag wins over a value for the same field.
  struct Changes {
    std::optional<AppContextStatus> status = {};
    std::optional<QList<MarketContextBo>> contexts = {};
    std::optional<MarketContextBo> active = {};
    std::optional<QString> ownerItemUuid = {};
    std::optional<AppDatePreset> preset = {};
    std::optional<AppDateRange> range = {};
    std::optional<AppError> error = {};
    std::optional<bool> itemGone = {};
    std::optional<QList<CatalogStorefrontBo>> storefronts = {};
    std::optional<bool> contextPickerOpen = {};
    std::optional<AppContextOperationStatus> contextOperationStatus = {};
    std::optional<AppError> contextOperationError = {};
    bool clearActive = false;
    bool clearError = false;
    bool clearContextOperationError = false;
  };
  AppContextState copyWith(const Changes& changes) const;

  bool operator==(const AppContextState&) const = default;
};

}  // namespace qv
