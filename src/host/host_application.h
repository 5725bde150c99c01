// The host's application object. An exception that escapes a slot or an event handler reaches its
// event dispatch; it hands it to the library's UI-framework error hook and the event loop goes on.
#pragma once

#include "platform/ui_framework_error_hook.h"

#include <QApplication>

#include <exception>
#include <memory>
#include <utility>

namespace qv {
class PluginRegistry;
}

namespace qv::host {

// Runs `deliver`; an exception escaping it goes to `hook` and the delivery counts as not
// handled. Without a hook the exception propagates as it would without this guard.
template <typename Deliver>
bool deliverReportingErrors(UiFrameworkErrorHook* hook, Deliver&& deliver) {
  if (!hook) return std::forward<Deliver>(deliver)();
  try {
    return std::forward<Deliver>(deliver)();
  } catch (...) {
    hook->report(std::current_exception());
    return false;
  }
}

class HostApplication final : public QApplication {
  Q_OBJECT

 public:
  HostApplication(int& argc, char** argv);

  // Takes the hook the library published while its entry function ran (none: exceptions are
  // not caught). The hook is kept, so the registry may go before the application.
  void useErrorHookFrom(const PluginRegistry& registry);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  std::shared_ptr<UiFrameworkErrorHook> m_errorHook;
};

}  // namespace qv::host
