// Stroke geometry of every glyph, on a 24 x 24 grid with round caps and joins.
#include "views/components/qv_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <initializer_list>

namespace qv {

namespace {

// Adds one open stroke through `points`.
void stroke(QPainterPath& path, std::initializer_list<QPointF> points) {
  auto it = points.begin();
  path.moveTo(*it);
  for (++it; it != points.end(); ++it) path.lineTo(*it);
}

QPainterPath glyph(QvIcon icon) {
  QPainterPath p;
  switch (icon) {
    case QvIcon::add:
      stroke(p, {{12, 5}, {12, 19}});
      stroke(p, {{5, 12}, {19, 12}});
      break;
    case QvIcon::check:
      stroke(p, {{5, 12.5}, {10, 17.5}, {19, 7}});
      break;
    case QvIcon::chevronDown:
      stroke(p, {{6, 9}, {12, 15}, {18, 9}});
      break;
    case QvIcon::chevronLeft:
      stroke(p, {{15, 6}, {9, 12}, {15, 18}});
      break;
    case QvIcon::chevronRight:
      stroke(p, {{9, 6}, {15, 12}, {9, 18}});
      break;
    case QvIcon::close:
      stroke(p, {{6, 6}, {18, 18}});
      stroke(p, {{18, 6}, {6, 18}});
      break;
    case QvIcon::moreHorizontal:
      for (const qreal x : {5.0, 12.0, 19.0}) p.addEllipse(QPointF(x, 12), 0.6, 0.6);
      break;
    case QvIcon::prohibited:
      // A ring crossed from upper left to lower right.
      p.addEllipse(QRectF(4, 4, 16, 16));
      stroke(p, {{6.35, 6.35}, {17.65, 17.65}});
      break;
    case QvIcon::refresh:
      // A ring open at the upper right, its arrowhead pointing clockwise into the gap.
      p.arcMoveTo(QRectF(5, 5, 14, 14), 60);
      p.arcTo(QRectF(5, 5, 14, 14), 60, 300);
      stroke(p, {{15.9, 3.2}, {16.4, 6.6}, {13, 7.5}});
      break;
    case QvIcon::search:
      p.addEllipse(QRectF(4, 4, 13, 13));
      stroke(p, {{15.2, 15.2}, {20, 20}});
      break;
    case QvIcon::trash:
      stroke(p, {{4, 7}, {20, 7}});
      stroke(p, {{9, 7}, {9, 4.5}, {15, 4.5}, {15, 7}});
      stroke(p, {{6, 7}, {7, 20}, {17, 20}, {18, 7}});
      stroke(p, {{10, 11}, {10, 16}});
      stroke(p, {{14, 11}, {14, 16}});
      break;
  }
  return p;
}

}  // namespace

void paintQvIcon(QPainter& painter, QvIcon icon, const QRectF& box, const QColor& color) {
  constexpr qreal kGrid = 24;
  constexpr qreal kStroke = 2;
  const qreal side = std::min(box.width(), box.height());
  const qreal scale = side / kGrid;

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.center() - QPointF(side / 2, side / 2));
  painter.scale(scale, scale);
  QPen pen(color, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(glyph(icon));
  painter.restore();
}

}  // namespace qv
