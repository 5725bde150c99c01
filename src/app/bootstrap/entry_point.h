// The library's one exported function, called by the host with its plug-in registry and the
// window whose content the library drives.
#pragma once

#include <QtGlobal>

class QMainWindow;

namespace qv {
class PluginRegistry;
}

#define QV_ENTRY_SYMBOL "quorvanta_main"

extern "C" Q_DECL_EXPORT void quorvanta_main(qv::PluginRegistry* registry, QMainWindow* window);

using QuorvantaEntryFunction = void (*)(qv::PluginRegistry*, QMainWindow*);
