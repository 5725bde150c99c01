// The whole portfolio as shown: folders and entries, tracked and temporary together.
#pragma once

#include "core/clock.h"
#include "entities/portfolio/portfolio_folder_bo.h"
#include "entities/portfolio/portfolio_item_bo.h"

#include <QList>

#include <optional>

namespace qv {

// The default value is the empty overview, the portfolio's initial state.
struct PortfolioOverviewBo {
  QList<PortfolioFolderBo> folders{};  // as received or as the user reordered them
  QList<PortfolioItemBo> items{};      // by sort order
  std::optional<Instant> generatedAt{};  // the backend's generation time; none when empty

  struct Changes {
    std::optional<QList<PortfolioFolderBo>> folders = {};
    std::optional<QList<PortfolioItemBo>> items = {};
  };
  // `generatedAt` is always kept.
  PortfolioOverviewBo copyWith(const Changes& c) const {
    PortfolioOverviewBo next = *this;
    if (c.folders) next.folders = *c.folders;
    if (c.items) next.items = *c.items;
    return next;
  }

  // No apps, whatever the folders: a portfolio of empty folders is empty.
  bool isEmpty() const { return items.isEmpty(); }

  bool operator==(const PortfolioOverviewBo&) const = default;
};

}  // namespace qv
