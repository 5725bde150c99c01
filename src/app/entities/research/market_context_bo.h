// One market of an app: the storefront and platform in which its keywords are tracked.
#pragma once

#include "core/clock.h"

#include <QString>

#include <optional>

namespace qv {

struct MarketContextBo {
  QString uuid{};
  QString ownerUuid{};  // the tracked or temporary app; the owner's type is not kept
  QString storefront{};
  QString platform{};   // "ios" for every context the client creates
  bool enabled = false;
  int sortOrder = 0;    // display order, ascending
  std::optional<Instant> lastSelected{};

  bool operator==(const MarketContextBo&) const = default;
};

}  // namespace qv
