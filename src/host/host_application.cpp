// The host's guarded event dispatch.
#include "host_application.h"

#include "platform/plugin_registry.h"

namespace qv::host {

// QApplication keeps the reference to argc, so argc and argv must outlive this object.
HostApplication::HostApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void HostApplication::useErrorHookFrom(const PluginRegistry& registry) {
  m_errorHook = registry.plugin<UiFrameworkErrorHook>();
}

// Until useErrorHookFrom has stored a hook, exceptions pass through unchanged.
bool HostApplication::notify(QObject* receiver, QEvent* event) {
  return deliverReportingErrors(m_errorHook.get(), [&] { return QApplication::notify(receiver, event); });
}

}  // namespace qv::host
