// The seam through which the host's event dispatch hands the library an exception that escaped a
// slot or an event handler. The library publishes it in the plug-in registry when it installs its
// error hooks; the host's application object looks it up after the entry function returns.
#pragma once

#include <exception>

namespace qv {

class UiFrameworkErrorHook {
 public:
  static constexpr const char* kChannel = "quorvanta/ui_framework_error";
  virtual ~UiFrameworkErrorHook() = default;
  // Never throws: the event loop carries on after it.
  virtual void report(std::exception_ptr error) noexcept = 0;
};

}  // namespace qv
