/*
 * Keeps the process-wide registry pointer, null until set and not owned here.
 */
#include "platform/platform_plugins.h"

namespace qv {
namespace {
PluginRegistry* g_registry = nullptr;
}

void setPlatformRegistry(PluginRegistry* registry) { g_registry = registry; }
PluginRegistry* platformRegistry() { return g_registry; }

}  // namespace qv
