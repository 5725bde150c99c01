// The route names of the root view: the sign-in route, the workspace route, and the workspace
// locations that name a place inside the workspace.
#pragma once

#include "entities/shell/desktop_route_bo.h"

#include <QString>

namespace qv {

struct AppRoutes {
  static constexpr const char* kAuth = "/auth";
  static constexpr const char* kWorkspace = "/";

  static QString auth() { return QString::fromLatin1(kAuth); }
  static QString workspace() { return QString::fromLatin1(kWorkspace); }

  // A name the workspace location format reads as a place.
  static bool isWorkspaceLocation(const QString& name);
  // The place `name` denotes, else the apps section ("/workspace/apps").
  static DesktopRouteBo workspaceRouteOrFallback(const QString& name);
};

}  // namespace qv
