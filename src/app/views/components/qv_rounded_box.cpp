// Fill and inner border of a rounded face.
#include "views/components/qv_rounded_box.h"

#include <QPainter>
#include <QPainterPath>

namespace qv {

void paintQvRoundedBox(QPainter& painter, const QRectF& box, qreal radius, const QColor& fill, const QColor& border,
                       qreal borderWidth) {
  QPainterPath shape;
  shape.addRoundedRect(box, radius, radius);
  painter.fillPath(shape, fill);
  if (borderWidth <= 0 || border.alpha() == 0) return;
  // A pen is centred on its path, so the path runs half the width inside the edge.
  const qreal half = borderWidth / 2;
  painter.setPen(QPen(border, borderWidth));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box.adjusted(half, half, -half, -half), radius - half, radius - half);
}

}  // namespace qv
