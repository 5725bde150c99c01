// Input handling and the screen-reader view shared by pressable painted widgets.
#include "views/components/qv_pressable_widget.h"

#include "views/components/qv_pressable_accessible.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>

namespace qv {

// Turns mouse, key and screen-reader input into one guarded press. A left-button release, Space or
// Enter, and the accessible's press action all end in tryPress(), which asks canPress() before it
// runs press(). Hover, button and focus changes go through feedbackChanged(), so a subclass can
// redraw from the current state. Because press() may delete the widget, the handlers touch no
// member after tryPress().
class QvPressableWidgetAccessible final : public QvPressableAccessible {
 public:
  explicit QvPressableWidgetAccessible(QvPressableWidget* widget)
      : QvPressableAccessible(widget, widget->m_role) {}

  QAccessible::State state() const override {
    QAccessible::State s = QvPressableAccessible::state();
    pressable()->describeState(s);
    return s;
  }

 protected:
  bool canPress() const override { return pressable()->canPress(); }
  void press() override { pressable()->tryPress(); }

 private:
  QvPressableWidget* pressable() const { return static_cast<QvPressableWidget*>(widget()); }
};

QvPressableWidget::QvPressableWidget(QAccessible::Role role, QWidget* parent) : QWidget(parent), m_role(role) {
  // Runs for each widget, but the template's static installs the factory a single time; it matches
  // by qobject_cast, so subclasses get this view too.
  installQvAccessibleFactory<QvPressableWidget, QvPressableWidgetAccessible>();
}

void QvPressableWidget::setPressable(bool pressable) {
  setEnabled(pressable);
  setFocusPolicy(pressable ? Qt::TabFocus : Qt::NoFocus);
  setCursor(pressable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void QvPressableWidget::tryPress() {
  if (canPress()) press();
}

void QvPressableWidget::enterEvent(QEnterEvent* event) {
  m_hovered = true;
  feedbackChanged();
  QWidget::enterEvent(event);
}

void QvPressableWidget::leaveEvent(QEvent* event) {
  m_hovered = false;
  feedbackChanged();
  QWidget::leaveEvent(event);
}

void QvPressableWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  m_pressedDown = true;
  event->accept();
  feedbackChanged();
}

void QvPressableWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  event->accept();
  // Clearing the flag before feedbackChanged() lets the subclass see the released state, while the
  // kept copy tells whether the press began here.
  const bool pressed = std::exchange(m_pressedDown, false);
  feedbackChanged();
  // Letting go outside the widget cancels the press.
  if (pressed && rect().contains(event->position().toPoint())) tryPress();
}

void QvPressableWidget::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Auto-repeat is left out so that holding a key down presses once; the repeats go on to QWidget.
  if (!event->isAutoRepeat() && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
    event->accept();
    tryPress();
    return;
  }
  QWidget::keyPressEvent(event);
}

void QvPressableWidget::focusInEvent(QFocusEvent* event) {
  feedbackChanged();
  QWidget::focusInEvent(event);
}

void QvPressableWidget::focusOutEvent(QFocusEvent* event) {
  feedbackChanged();
  QWidget::focusOutEvent(event);
}

}  // namespace qv
