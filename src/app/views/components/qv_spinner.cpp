// The spinner's arc, turned by the motion clock.
#include "views/components/qv_spinner.h"

#include "views/components/qv_motion.h"

#include <QPainter>

#include <algorithm>

namespace qv {

namespace {
constexpr std::chrono::milliseconds kTurn{1000};
}

void paintQvSpinner(QPainter& painter, const QRectF& box, qreal stroke, const QColor& color) {
  const auto elapsed = QvMotion::clock().now().time_since_epoch() % kTurn;
  const qreal turn = std::chrono::duration<qreal>(elapsed) / std::chrono::duration<qreal>(kTurn);
  const qreal side = std::min(box.width(), box.height());
  const qreal inset = stroke / 2;
  const QRectF ring(box.center().x() - side / 2 + inset, box.center().y() - side / 2 + inset, side - stroke,
                    side - stroke);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  // Qt angles are in 1/16 degree, counter-clockwise; the arc runs clockwise.
  painter.drawArc(ring, qRound(-turn * 360 * 16), 270 * 16);
  painter.restore();
}

}  // namespace qv
