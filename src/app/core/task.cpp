#include "core/task.h"

#include <QDebug>

namespace qv {
namespace {
DetachErrorHandler& handlerSlot() {
  static DetachErrorHandler handler;
  return handler;
}
}  // namespace

void setDetachErrorHandler(DetachErrorHandler handler) { handlerSlot() = std::move(handler); }

void reportDetachedException(std::exception_ptr error) {
  if (auto& handler = handlerSlot()) {
    try {
      handler(error);
      return;
    } catch (...) {
      // A failing reporter must not take the event loop down with it.
    }
  }
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    qWarning("detached task failed: %s", e.what());
  } catch (...) {
    qWarning("detached task failed with a non-standard exception");
  }
}

}  // namespace qv
