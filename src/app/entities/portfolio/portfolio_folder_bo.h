// One folder of the portfolio. `appCount` is the backend's count and never recomputed here.
#pragma once

#include "core/clock.h"

#include <QString>

#include <optional>

namespace qv {

struct PortfolioFolderBo {
  QString uuid{};
  QString name{};
  int sortOrder = 0;  // position among folders, from 0 after any reorder
  int appCount = 0;
  Instant createdAt{};
  Instant updatedAt{};

  struct Changes {
    std::optional<QString> name = {};
    std::optional<int> sortOrder = {};
  };
  PortfolioFolderBo copyWith(const Changes& c) const {
    PortfolioFolderBo next = *this;
    if (c.name) next.name = *c.name;
    if (c.sortOrder) next.sortOrder = *c.sortOrder;
    return next;
  }

  bool operator==(const PortfolioFolderBo&) const = default;
};

}  // namespace qv
