// The arc of the activity indicator.
#include "views/components/qv_activity_indicator.h"

#include "views/components/qv_frame_ticker.h"
#include "views/components/qv_spinner.h"
#include "views/components/qv_tokens.h"

#include <QPainter>

namespace qv {

namespace {

// Draws a loading arc in the middle of a fixed-size widget. The constructor asks a child frame
// ticker for frames, and each paint hands a centred box to the shared spinner painter.
constexpr qreal kActivityIndicatorStroke = 3;

}  // namespace

QvActivityIndicator::QvActivityIndicator(int diameter, int margin, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_margin(margin), m_frames(new QvFrameTicker(this)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(QStringLiteral("Cargando"));
  m_frames->setWanted(true);
}

bool QvActivityIndicator::isAnimating() const { return m_frames->isTicking(); }

QSize QvActivityIndicator::sizeHint() const {
  const int side = m_diameter + 2 * m_margin;
  return {side, side};
}

void QvActivityIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Centred from the real size, so the arc keeps its diameter when the widget is larger than its
  // hint: a diameter of 24 in 40 by 30 starts at 8, 3.
  const QRectF box((width() - m_diameter) / 2.0, (height() - m_diameter) / 2.0, m_diameter, m_diameter);
  paintQvSpinner(painter, box, kActivityIndicatorStroke, tokens::primary);
}

}  // namespace qv
