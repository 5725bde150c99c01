// Backdrop, placement, Escape and focus hand-back of a presented modal.
#include "views/components/qv_modal_presenter.h"

#include "core/async_event.h"

#include "views/components/qv_modal_base.h"
#include "views/components/qv_overlay_layer.h"
#include "views/components/qv_shadow.h"
#include "views/components/qv_tokens.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace qv {

namespace {

constexpr QColor kBackdrop{0x10, 0x13, 0x1A, 0x73};

}  // namespace

QvModalPresenter* QvModalPresenter::present(QWidget* anchor, Params params) {
  QvOverlayLayer* layer = QvOverlayLayer::of(anchor);
  auto* presenter = new QvModalPresenter(layer, std::move(params));
  presenter->setGeometry(layer->rect());
  presenter->place();
  layer->addEntry(presenter, {});
  QObject::connect(layer, &QvOverlayLayer::areaChanged, presenter, [presenter, layer] {
    presenter->setGeometry(layer->rect());
    presenter->place();
  });
  presenter->m_frame->show();
  return presenter;
}

QvModalPresenter::QvModalPresenter(QWidget* layer, Params params)
    : QWidget(layer),
      m_params(std::move(params)),
      m_previousFocus(QApplication::focusWidget()),
      m_closed(std::make_shared<AsyncEvent>()) {
  setFocusPolicy(Qt::NoFocus);
  m_frame = new QvModalBase(
      {.child = m_params.content, .width = m_params.width, .onDismiss = [this] { dismissRequested(); }}, this);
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

void QvModalPresenter::closeModal() {
  if (m_closed->isSet()) return;
  // Keep the event alive: waking a waiter may delete this presenter.
  const auto closed = m_closed;
  const QPointer<QWidget> previous = m_previousFocus;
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
  painter.fillRect(rect(), kBackdrop);
  paintQvShadow(painter, QRectF(m_frame->geometry()), tokens::radiusLarge, tokens::shadowLarge);
}

// The backdrop swallows the pointer; a click on it does not close the dialog.
void QvModalPresenter::mousePressEvent(QMouseEvent* event) { event->accept(); }
void QvModalPresenter::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void QvModalPresenter::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace qv
