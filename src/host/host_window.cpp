#include "host_window.h"

#include "bootstrap/entry_point.h"
#include "generated_plugin_registrant.h"
#include "platform/plugin_registry.h"

#include <QDir>
#include <QLibrary>

namespace qv::host {

EntryFunction loadApplicationLibrary(const QString& directory, QString* error) {
  // The library stays loaded for the life of the process; the loader object need not.
  QLibrary library(QDir(directory).filePath(QStringLiteral("libquorvanta_app")));
  library.setLoadHints(QLibrary::PreventUnloadHint);
  if (!library.load()) {
    if (error) *error = library.errorString();
    return {};
  }
  auto entry = reinterpret_cast<QuorvantaEntryFunction>(library.resolve(QV_ENTRY_SYMBOL));
  if (!entry) {
    if (error) *error = library.errorString();
    return {};
  }
  return entry;
}

void startWindow(QMainWindow& window, PluginRegistry& registry, const EntryFunction& entry) {
  const QRect frame = window.geometry();
  registerGeneratedPlugins(registry);
  entry(&registry, &window);
  // The library's content must not resize the window it was given.
  window.setGeometry(frame);
}

}  // namespace qv::host
