// The host's start sequence: plug-ins first, then the library's entry function, keeping the
// window at the frame it was created with.
#pragma once

#include <QMainWindow>
#include <QString>

#include <functional>

namespace qv {
class PluginRegistry;
}

namespace qv::host {

using EntryFunction = std::function<void(PluginRegistry*, QMainWindow*)>;

// Loads the application library next to the executable and resolves its entry function.
// Returns an empty function and fills `error` when the library cannot be loaded.
EntryFunction loadApplicationLibrary(const QString& directory, QString* error);

// Registers the plug-ins with `registry`, runs `entry` and restores the window's frame.
void startWindow(QMainWindow& window, PluginRegistry& registry, const EntryFunction& entry);

}  // namespace qv::host
