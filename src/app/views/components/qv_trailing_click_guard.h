// Keeps the second click of a double-click from reaching what a dialog uncovered. The first click
// closes the dialog; Qt then delivers the second press, as a double-click event, to whatever lies
// under the pointer now, which would take it as a press of its own (a bulk action beneath a
// confirmation, say). Armed when a dialog closes, and when a confirmation opens where a
// double-click's first click may have opened it; needs no timer: the next press in the window
// decides.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace qv {

class QvTrailingClickGuard final : public QObject {
  Q_OBJECT

 public:
  // From now on, when the next press in `window` is the second press of a double-click, that
  // press and its release reach nothing; any other press ends the guard and goes where it goes.
  // A double-click's first press was made before now, while the dialog stood over the window, so
  // both its clicks were meant for the dialog.
  static void arm(QWidget* window);

  bool isArmed() const { return m_armed; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit QvTrailingClickGuard(QWidget* window);
  void disarm();

  QPointer<QWidget> m_window;
  bool m_armed = false;
  // The button whose double-click press was kept back: its release is kept back too.
  std::optional<Qt::MouseButton> m_swallowing;
};

}  // namespace qv
