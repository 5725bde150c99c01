// The exported entry function: the platform registry, then the start sequence.
#include "bootstrap/entry_point.h"

#include "bootstrap/start_application.h"
#include "platform/platform_plugins.h"

extern "C" Q_DECL_EXPORT void quorvanta_main(qv::PluginRegistry* registry, QMainWindow* window) {
  qv::setPlatformRegistry(registry);
  // Returns with "Preparando Quorvanta…" in the window; the services are prepared afterwards.
  qv::bootstrap(window, registry);
}
