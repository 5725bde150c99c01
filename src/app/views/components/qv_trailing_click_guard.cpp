// The application-wide filter that keeps back a double-click's second press after a dialog closed.
#include "views/components/qv_trailing_click_guard.h"

#include <QApplication>
#include <QMouseEvent>

namespace qv {

QvTrailingClickGuard::QvTrailingClickGuard(QWidget* window) : QObject(window), m_window(window) {
  setObjectName(QStringLiteral("qvTrailingClickGuard"));
}

void QvTrailingClickGuard::arm(QWidget* window) {
  if (!window || !qApp) return;
  // One guard per window, armed again by every dialog that closes over it.
  auto* guard = window->findChild<QvTrailingClickGuard*>(QString(), Qt::FindDirectChildrenOnly);
  if (!guard) guard = new QvTrailingClickGuard(window);
  if (!guard->m_armed) qApp->installEventFilter(guard);
  guard->m_armed = true;
  guard->m_swallowing.reset();
}

void QvTrailingClickGuard::disarm() {
  if (!m_armed) return;
  m_armed = false;
  m_swallowing.reset();
  if (qApp) qApp->removeEventFilter(this);
}

bool QvTrailingClickGuard::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (!m_armed ||
      (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease))
    return false;
  const auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !m_window || widget->window() != m_window) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  switch (type) {
    case QEvent::MouseButtonDblClick:
      // Seen again by each parent it is offered to: all of them miss it.
      m_swallowing = mouse->button();
      return true;
    case QEvent::MouseButtonRelease:
      if (!m_swallowing || *m_swallowing != mouse->button()) return false;
      disarm();
      return true;
    default:
      // A press of its own: nothing of the dialog's is left to keep back.
      if (!m_swallowing) disarm();
      return false;
  }
}

}  // namespace qv
