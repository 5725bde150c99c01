// Drawing the inner focus ring over a filled button.
#include "views/components/qv_filled_button_focus_ring.h"

#include "views/components/qv_button.h"
#include "views/components/qv_tokens.h"

#include <QEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace qv {

// Calling it again for the same button returns the ring it already has. Only direct children are
// searched, so a ring deeper inside is not mistaken for this one. The button owns the ring as its
// parent.
QvFilledButtonFocusRing* QvFilledButtonFocusRing::attach(QvButton* button) {
  if (auto* existing = button->findChild<QvFilledButtonFocusRing*>(QString(), Qt::FindDirectChildrenOnly))
    return existing;
  return new QvFilledButtonFocusRing(button);
}

QvFilledButtonFocusRing::QvFilledButtonFocusRing(QvButton* button) : QWidget(button), m_button(button) {
  setObjectName(QStringLiteral("qvFilledButtonFocusRing"));
  // Covers the whole button, so without this it would take the clicks meant for it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(button->rect());
  button->installEventFilter(this);
  // A child added to a parent already on screen stays hidden until shown.
  show();
}

bool QvFilledButtonFocusRing::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_button) {
    switch (event->type()) {
      case QEvent::Resize:
        setGeometry(m_button->rect());
        break;
      // The button repaints on these too, but the ring may be all that changes.
      case QEvent::FocusIn:
      case QEvent::FocusOut:
        update();
        break;
      default:
        break;
    }
  }
  // The base returns false, so the button still handles each watched event itself.
  return QWidget::eventFilter(watched, event);
}

void QvFilledButtonFocusRing::paintEvent(QPaintEvent*) {
  const QvButtonTone tone = m_button->params().tone;
  if (!m_button->showsFocusRing() || (tone != QvButtonTone::primary && tone != QvButtonTone::danger)) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(tokens::white, kWidth));
  painter.setBrush(Qt::NoBrush);
  // Qt strokes centred on the outline, so half the pen width is added to keep the whole stroke
  // inside the inset.
  const qreal edge = kInset + kWidth / 2;
  // Reduced by the inset so the ring's corners follow the button's, and never below zero.
  const qreal radius = std::max<qreal>(0, tokens::radiusMedium - kInset);
  painter.drawRoundedRect(QRectF(rect()).adjusted(edge, edge, -edge, -edge), radius, radius);
}

}  // namespace qv
