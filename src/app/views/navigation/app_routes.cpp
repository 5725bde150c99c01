// Workspace locations read through the shell's route format.
#include "views/navigation/app_routes.h"

namespace qv {

bool AppRoutes::isWorkspaceLocation(const QString& name) { return DesktopRouteBo::tryParse(name).has_value(); }

DesktopRouteBo AppRoutes::workspaceRouteOrFallback(const QString& name) {
  if (auto route = DesktopRouteBo::tryParse(name)) return *route;
  return DesktopRouteBo{.section = DesktopSectionBo::apps};
}

}  // namespace qv
