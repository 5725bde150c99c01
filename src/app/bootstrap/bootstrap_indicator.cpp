#include "bootstrap/bootstrap_indicator.h"

#include "views/components/qv_frame_ticker.h"
#include "views/components/qv_spinner.h"
#include "views/components/qv_tokens.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qv {
namespace {

// A rounded warning triangle with an exclamation mark, on a 24-unit grid like the icon set.
void paintWarningTriangle(QPainter& painter, const QRectF& box, const QColor& color) {
  constexpr qreal kGrid = 24;
  const qreal scale = std::min(box.width(), box.height()) / kGrid;
  QPainterPath outline;
  outline.moveTo(12, 3.5);
  outline.lineTo(21.5, 20);
  outline.lineTo(2.5, 20);
  outline.closeSubpath();
  QPainterPath mark;
  mark.moveTo(12, 9.5);
  mark.lineTo(12, 13.5);

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.center() - QPointF(kGrid, kGrid) * scale / 2);
  painter.scale(scale, scale);
  painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(outline);
  painter.drawPath(mark);
  painter.drawPoint(QPointF(12, 16.8));  // a round cap makes the point a dot
  painter.restore();
}

}  // namespace

BootstrapIndicator::BootstrapIndicator(Params params, QWidget* parent)
    : QWidget(parent), m_params(params), m_frames(new QvFrameTicker(this)) {
  setFixedSize(kSize, kSize);
  m_frames->setWanted(!m_params.failed);
}

void BootstrapIndicator::setParams(Params params) {
  if (params == m_params) return;
  m_params = params;
  m_frames->setWanted(!m_params.failed);
  update();
}

bool BootstrapIndicator::isAnimating() const { return m_frames->isTicking(); }

void BootstrapIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box = rect();
  if (m_params.failed)
    paintWarningTriangle(painter, box, tokens::danger);
  else
    paintQvSpinner(painter, box.adjusted(4, 4, -4, -4), 3, tokens::primary);
}

}  // namespace qv
