// The registry the host handed to the library at start; every platform service reads its
// plug-ins from here. Tests install a registry of fakes.
#pragma once

#include "platform/plugin_registry.h"

namespace qv {

void setPlatformRegistry(PluginRegistry* registry);
PluginRegistry* platformRegistry();

template <typename Interface>
std::shared_ptr<Interface> platformPlugin() {
  auto* registry = platformRegistry();
  return registry ? registry->plugin<Interface>() : nullptr;
}

}  // namespace qv
