// The modal frame's card, its focus trap and Escape.
#include "views/components/qv_modal_base.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace qv {

namespace {

constexpr int kModalBasePadding = 20;

QvOverlayCard::Style frameStyle() {
  return {.radius = tokens::radiusLarge,
          .insets = QMargins(kModalBasePadding, kModalBasePadding, kModalBasePadding, kModalBasePadding),
          .shadow = tokens::shadowLarge};
}

// What Qt itself would stop at on Tab: widgets that take Tab focus, shown and enabled, that
// pass focus to no proxy.
bool takesTabFocus(const QWidget* widget) {
  return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisibleTo(widget->window()) &&
         widget->isEnabled() && !widget->focusProxy() && !widget->isWindow();
}

}  // namespace

QvModalBase::QvModalBase(Params params, QWidget* parent)
    : QvOverlayCard(frameStyle(), params.width, parent), m_params(std::move(params)) {
  // A click on the frame's own ground brings the keyboard back to it.
  setFocusPolicy(Qt::ClickFocus);
  setHeightLimit(kMaxHeight);
  setContent(m_params.child);
}

void QvModalBase::setParams(Params params) {
  m_params = std::move(params);
  setPreferredWidth(m_params.width);
  setContent(m_params.child);
}

void QvModalBase::showEvent(QShowEvent* event) {
  QvOverlayCard::showEvent(event);
  // The window's focus, not the application's: in a window that is not active (none has been
  // activated without a window manager, or another one is) a control of the content that took
  // the focus as it showed is known only to its window, and taking the focus from it here would
  // leave everything typed with the frame.
  const QWidget* focused = window()->focusWidget();
  if (focused != this && !isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
}

bool QvModalBase::focusNextPrevChild(bool next) {
  // The content's controls in the window's Tab order.
  std::vector<QWidget*> stops;
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (isAncestorOf(w) && takesTabFocus(w)) stops.push_back(w);
  }
  if (stops.empty()) return true;
  QWidget* focused = QApplication::focusWidget();
  const auto at = std::find(stops.begin(), stops.end(), focused);
  QWidget* target = nullptr;
  if (at == stops.end()) {
    target = next ? stops.front() : stops.back();
  } else if (next) {
    target = std::next(at) == stops.end() ? stops.front() : *std::next(at);
  } else {
    target = at == stops.begin() ? stops.back() : *std::prev(at);
  }
  target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void QvModalBase::keyPressEvent(QKeyEvent* event) {
  // Escape reaches the frame from any control inside that does not use it itself (an open
  // dropdown closes its menu first).
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    if (event->isAutoRepeat()) return;
    // A copy, because dismissing may delete the frame.
    const auto onDismiss = m_params.onDismiss;
    if (onDismiss) onDismiss();
    return;
  }
  QvOverlayCard::keyPressEvent(event);
}

}  // namespace qv
