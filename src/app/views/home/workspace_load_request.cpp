/*
 * Combines route, market contexts and selection into one request that owns copies of its parts, or
 * gives none when they do not fit together.
 */
#include "views/home/workspace_load_request.h"

namespace qv {

std::optional<WorkspaceLoadRequest> workspaceLoadRequest(const DesktopRouteBo& route, const AppContextState& contexts,
                                                         const std::optional<PortfolioItemBo>& selected) {
  if (route.section == DesktopSectionBo::home) return std::nullopt;
  if (!contexts.active || !selected || contexts.active->ownerUuid != selected->uuid) return std::nullopt;
  // Since overview counts in the comparison, moving from keywords to overview gives an unequal
  // request.
  return WorkspaceLoadRequest{.context = *contexts.active,
                              .item = *selected,
                              .fromUtc = contexts.fromUtc,
                              .toUtc = contexts.toUtc,
                              .overview = route.tab == DesktopTabBo::overview};
}

}  // namespace qv
