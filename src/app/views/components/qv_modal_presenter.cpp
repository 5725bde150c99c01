// Backdrop, placement, Escape and focus hand-back of a presented modal.
#include "views/components/qv_modal_presenter.h"

#include "core/async_event.h"

#include "views/components/qv_bottom_sheet.h"
#include "views/components/qv_modal_base.h"
#include "views/components/qv_overlay_layer.h"
#include "views/components/qv_shadow.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_trailing_click_guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace qv {

QvModalPresenter* QvModalPresenter::present(QWidget* anchor, Params params) {
  return show(anchor, std::move(params), nullptr);
}

QvModalPresenter* QvModalPresenter::presentSheet(QWidget* anchor, QvOverlayCard* sheet, Params params) {
  return show(anchor, std::move(params), sheet);
}

QvModalPresenter* QvModalPresenter::show(QWidget* anchor, Params params, QvOverlayCard* sheet) {
  QvOverlayLayer* layer = QvOverlayLayer::of(anchor);
  auto* presenter = new QvModalPresenter(layer, std::move(params), sheet);
  presenter->setGeometry(layer->rect());
  presenter->place();
  layer->addEntry(presenter, {.openedFrom = anchor, .closeWithScope = [presenter] { presenter->scopeGone(); }});
  QObject::connect(layer, &QvOverlayLayer::areaChanged, presenter, [presenter, layer] {
    presenter->setGeometry(layer->rect());
    presenter->place();
  });
  presenter->m_card->show();
  return presenter;
}

QvModalPresenter::QvModalPresenter(QWidget* layer, Params params, QvOverlayCard* sheet)
    : QWidget(layer),
      m_params(std::move(params)),
      m_previousFocus(QApplication::focusWidget()),
      m_closed(std::make_shared<AsyncEvent>()) {
  setFocusPolicy(Qt::NoFocus);
  if (sheet) {
    // The sheet places itself on its parent's bottom edge and follows its resizes.
    sheet->setParent(this);
    m_card = sheet;
    return;
  }
  m_frame = new QvModalBase(
      {.child = m_params.content, .width = m_params.width, .onDismiss = [this] { dismissRequested(); }}, this);
  m_card = m_frame;
}

QvModalPresenter::~QvModalPresenter() {
  // A window that goes with the dialog still open must not leave its waiters hanging.
  m_closed->set();
}

bool QvModalPresenter::isClosed() const { return m_closed->isSet(); }

void QvModalPresenter::dismissRequested() {
  if (m_params.canDismiss && !m_params.canDismiss()) return;
  closeModal();
}

void QvModalPresenter::scopeGone() {
  if (m_closed->isSet()) return;
  // A copy: the callback may delete this presenter.
  if (const auto onScopeGone = m_params.onScopeGone) {
    const QPointer<QvModalPresenter> self(this);
    onScopeGone();
    if (!self) return;
  }
  closeModal();
}

void QvModalPresenter::closeModal() {
  if (m_closed->isSet()) return;
  // Keep the event alive: waking a waiter may delete this presenter.
  const auto closed = m_closed;
  const QPointer<QWidget> previous = m_previousFocus;
  // The second click of a double-click that closed the dialog is the dialog's too.
  QvTrailingClickGuard::arm(window());
  if (auto* layer = qobject_cast<QvOverlayLayer*>(parentWidget())) layer->removeEntry(this);
  if (previous && previous->isVisible() && previous->isEnabled()) previous->setFocus(Qt::OtherFocusReason);
  // A copy: the callback may delete this presenter.
  if (const auto onClosed = m_params.onClosed) onClosed();
  closed->set();
}

Task<void> QvModalPresenter::waitClosed() {
  // The event outlives the presenter, which may be deleted while this waits.
  const auto closed = m_closed;
  co_await closed->wait();
}

void QvModalPresenter::place() {
  if (!m_frame) {
    update();
    return;
  }
  const QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
  const int width = std::min(m_params.width, std::max(0, area.width()));
  const int height = std::min(m_frame->heightForWidth(width), std::max(0, area.height()));
  m_frame->setGeometry(
      QRect(QPoint(area.center().x() - width / 2 + 1, area.center().y() - height / 2 + 1), QSize(width, height)));
  update();
}

bool QvModalPresenter::event(QEvent* event) {
  // The frame's content asked for another size.
  if (event->type() == QEvent::LayoutRequest) place();
  return QWidget::event(event);
}

void QvModalPresenter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), tokens::modalBackdrop);
  if (m_frame) paintQvShadow(painter, QRectF(m_frame->geometry()), tokens::radiusLarge, tokens::shadowLarge);
}

// The frame handles Escape itself; a sheet lets it rise to here.
void QvModalPresenter::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    dismissRequested();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The backdrop swallows the pointer; a click on it closes the dialog only when asked to.
void QvModalPresenter::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (m_params.dismissOnBackdropPress && !m_card->geometry().contains(event->position().toPoint())) dismissRequested();
}
void QvModalPresenter::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void QvModalPresenter::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace qv
