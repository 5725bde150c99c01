// Registers the host's native plug-ins with a registry, in the order the library expects.
#pragma once

namespace qv {
class PluginRegistry;
}

namespace qv::host {

void registerGeneratedPlugins(PluginRegistry& registry);

}  // namespace qv::host
