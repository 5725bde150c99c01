// The base of small painted widgets that act on a click, Space or Enter (tabs, checkboxes, menu
// rows, the search field's clear button), with one screen-reader view for all of them.
#pragma once

#include <QAccessible>
#include <QWidget>

namespace qv {

class QvPressableWidget : public QWidget {
  Q_OBJECT

 public:
  bool isHovered() const { return m_hovered; }
  // The left button went down on the widget and has not come up yet.
  bool isPressedDown() const { return m_pressedDown; }

 protected:
  QvPressableWidget(QAccessible::Role role, QWidget* parent);

  // Whether a press would do anything now; screen readers offer the action only then.
  virtual bool canPress() const = 0;
  // Runs the command; it may delete the widget.
  virtual void press() = 0;
  // Lets a subclass add what screen readers should know (checked, selected …).
  virtual void describeState(QAccessible::State& state) const { Q_UNUSED(state); }
  // Hover, press or focus changed; repaints by default.
  virtual void feedbackChanged() { update(); }

  // Off, Qt drops the widget's pointer and key input and its place in the focus chain, and screen
  // readers see it disabled; on, it takes Tab focus (never click focus) and shows a pointing hand.
  void setPressable(bool pressable);

  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  friend class QvPressableWidgetAccessible;

  void tryPress();

  QAccessible::Role m_role;
  bool m_hovered = false;
  bool m_pressedDown = false;
};

}  // namespace qv
