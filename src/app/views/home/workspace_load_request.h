// What the home page loads for a change of the active market context or period: the context and
// item every feature holder loads for, and whether the overview tab wants its data too.
#pragma once

#include "core/clock.h"
#include "entities/portfolio/portfolio_item_bo.h"
#include "entities/research/market_context_bo.h"
#include "entities/shell/desktop_route_bo.h"
#include "state/research/app_context_state.h"

#include <optional>

namespace qv {

struct WorkspaceLoadRequest {
  MarketContextBo context;
  PortfolioItemBo item;
  std::optional<Instant> fromUtc;
  std::optional<Instant> toUtc;
  bool overview;  // the overview tab is shown: its holder loads first

  bool operator==(const WorkspaceLoadRequest&) const = default;
};

// None while the home section is shown, without an active context or a selected item, and while
// the active context belongs to another item (the contexts of the new selection are still
// loading).
std::optional<WorkspaceLoadRequest> workspaceLoadRequest(const DesktopRouteBo& route, const AppContextState& contexts,
                                                         const std::optional<PortfolioItemBo>& selected);

}  // namespace qv
