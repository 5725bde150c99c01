// Runs work only once a widget has been painted, so what it shows reaches the screen before the
// work starts: the start-up view's "Preparando Quorvanta…" is on screen before any service exists.
#pragma once

#include <chrono>
#include <functional>

class QWidget;

namespace qv {

// Calls `action` from the event loop right after `widget`'s first paint has been handed to the
// window system, or after `fallback` when no paint comes (a window that is never exposed must not
// hold start-up back forever). Nothing runs once the widget is gone. `widget` must paint itself:
// Qt sends no paint event to a widget that opaque children cover completely.
void runAfterFirstFrame(QWidget* widget, std::function<void()> action,
                        std::chrono::milliseconds fallback = std::chrono::seconds(1));

}  // namespace qv
