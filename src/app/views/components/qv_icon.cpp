// Geometry of every glyph, on a 24 x 24 grid: strokes with round caps and joins, and filled
// shapes whose marks are cut out so the ground shows through them.
#include "views/components/qv_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace qv {

namespace {

// In grid units, so it scales with the glyph: 2 wide at a size of 24, about 1.33 at 16. The pen,
// the cut-out marks and the rounded fills all share it, which keeps outlined and filled glyphs
// equally heavy.
constexpr qreal kIconStroke = 2;

// What one glyph draws: `strokes` with the pen, `fill` with the brush.
struct Glyph {
  // Either path may stay empty, and paintQvIcon then skips it. Both are drawn in the same colour,
  // the fill last.
  QPainterPath strokes;
  QPainterPath fill;
};

// Adds one open stroke through `points`.
void stroke(QPainterPath& path, std::initializer_list<QPointF> points) {
  // The first point is read before the loop, so `points` must not be empty. The path's current
  // position stays on the last point, so a caller can go on from there with a curve or close the
  // shape with closeSubpath().
  auto it = points.begin();
  path.moveTo(*it);
  for (++it; it != points.end(); ++it) path.lineTo(*it);
}

// A dot as wide as a stroke.
void dot(QPainterPath& path, const QPointF& centre) { path.addEllipse(centre, 0.6, 0.6); }

// Radius 9 around (12, 12). The pen adds 1 outside, so the ring reaches from 2 to 22, the same
// extent as the filled discs.
void ring(QPainterPath& path) { path.addEllipse(QRectF(3, 3, 18, 18)); }

// Top and bottom are the ends of the centre line; the round cap goes 1 further. With a bottom of
// 13.5 the bar ends at 14.5, so the dot has to sit clearly below that.
void exclamation(QPainterPath& path, qreal top, qreal bottom, qreal dotY) {
  stroke(path, {{12, top}, {12, bottom}});
  dot(path, {12, dotY});
}

// Symmetric about the apex: apex (12, 3.5), base 20 and half base 9.5 put the lower corners at
// (21.5, 20) and (2.5, 20).
QPainterPath triangle(const QPointF& apex, qreal baseY, qreal halfBase) {
  QPainterPath p;
  p.moveTo(apex);
  p.lineTo(apex.x() + halfBase, baseY);
  p.lineTo(apex.x() - halfBase, baseY);
  p.closeSubpath();
  return p;
}

// A chevron arrowhead at `tip`, pointing along the unit vector `direction`.
void arrowhead(QPainterPath& path, const QPointF& tip, const QPointF& direction) {
  constexpr qreal kLength = 3.2;
  // The side vector is the direction turned by 90 degrees and just as long as the step back, so
  // the wings meet at a right angle. Tip (16, 13.2) with direction (1, 0) gives wings ending at
  // (12.8, 16.4) and (12.8, 10). A direction that is not of length 1 would change the head's size.
  const QPointF back = tip - direction * kLength;
  const QPointF side(-direction.y() * kLength, direction.x() * kLength);
  stroke(path, {back + side, tip, back - side});
}

// An arc of the circle around (12, 12) of `radius`, drawn clockwise from `fromDegrees` over
// `sweepDegrees`, ending in an arrowhead.
void circlingArrow(QPainterPath& path, qreal radius, qreal fromDegrees, qreal sweepDegrees) {
  const QRectF circle(12 - radius, 12 - radius, 2 * radius, 2 * radius);
  // Qt counts arc angles anticlockwise from three o'clock, hence the negated sweep below. Without
  // arcMoveTo, arcTo would draw a line from the path's last position to the start of the arc.
  path.arcMoveTo(circle, fromDegrees);
  path.arcTo(circle, fromDegrees, -sweepDegrees);
  const qreal end = qDegreesToRadians(fromDegrees - sweepDegrees);
  // The sine is subtracted because y grows downwards. From 160 degrees over 130 the arc ends at 30
  // degrees, so a radius of 7.5 puts the tip near (18.5, 8.25).
  const QPointF tip(12 + radius * std::cos(end), 12 - radius * std::sin(end));
  // Clockwise on the screen, whose y axis points down.
  arrowhead(path, tip, QPointF(std::sin(end), std::cos(end)));
}

// Outer points on a radius of 9.5, inner corners on 4, the top point straight up.
QPainterPath starOutline() {
  QPainterPath outline;
  for (int i = 0; i < 10; ++i) {
    // Even steps are the five outer points, odd steps the corners between them, 36 degrees apart.
    // Step 0 lands on (12, 3.3), step 1 near (14.35, 9.56). The centre lies at y 12.8 because the
    // lower points reach only to about 20.5, which leaves the star roughly centred on the grid.
    const qreal radius = i % 2 == 0 ? 9.5 : 4;
    const qreal angle = qDegreesToRadians(-90.0 + 36.0 * i);
    const QPointF point(12 + radius * std::cos(angle), 12.8 + radius * std::sin(angle));
    if (i == 0) outline.moveTo(point);
    else outline.lineTo(point);
  }
  outline.closeSubpath();
  return outline;
}

// `shape` with the stroked `marks` taken out of it.
QPainterPath cutOut(const QPainterPath& shape, const QPainterPath& marks) {
  // The marks are bare centre lines without an area, so they are first widened into shapes that
  // can be subtracted. Width, caps and joins match the pen of paintQvIcon, so a cut-out mark looks
  // like a drawn one.
  QPainterPathStroker stroker;
  stroker.setWidth(kIconStroke);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  return shape.subtracted(stroker.createStroke(marks));
}

// A closed folder's outline with its tab on the upper left.
void closedFolder(QPainterPath& p) {
  // Each rounded corner is a curve whose control point is the sharp corner itself, as (3, 5)
  // between (3, 7) and (5, 5). The closing line forms the left side.
  p.moveTo(3, 7);
  p.quadTo(3, 5, 5, 5);
  p.lineTo(9, 5);
  p.lineTo(11, 7.5);
  p.lineTo(19, 7.5);
  p.quadTo(21, 7.5, 21, 9.5);
  p.lineTo(21, 17);
  p.quadTo(21, 19, 19, 19);
  p.lineTo(5, 19);
  p.quadTo(3, 19, 3, 17);
  p.closeSubpath();
}

// Builds the glyph afresh on each call. Cases add outlines through `p`, which is g.strokes, and
// solid shapes to g.fill. The switch has no default, so a value without a case would return two
// empty paths and paint nothing.
Glyph glyph(QvIcon icon) {
  Glyph g;
  QPainterPath& p = g.strokes;
  switch (icon) {
    case QvIcon::add:
      stroke(p, {{12, 5}, {12, 19}});
      stroke(p, {{5, 12}, {19, 12}});
      break;
    case QvIcon::arrowRight:
      stroke(p, {{5, 12}, {19, 12}});
      stroke(p, {{13, 6}, {19, 12}, {13, 18}});
      break;
    case QvIcon::barChart:
      stroke(p, {{4, 20}, {20, 20}});
      stroke(p, {{7, 16}, {7, 13}});
      stroke(p, {{12, 16}, {12, 8}});
      stroke(p, {{17, 16}, {17, 4}});
      break;
    case QvIcon::check:
      stroke(p, {{5, 12.5}, {10, 17.5}, {19, 7}});
      break;
    case QvIcon::checkCircle:
      ring(p);
      stroke(p, {{8, 12.3}, {10.8, 15}, {16, 9.5}});
      break;
    case QvIcon::checkCircleFilled: {
      QPainterPath disc;
      disc.addEllipse(QRectF(2, 2, 20, 20));
      // Kept in a path of its own and not in `p`: there it would be drawn over the disc in the
      // same colour and vanish.
      QPainterPath mark;
      stroke(mark, {{7.5, 12.3}, {10.6, 15.3}, {16.5, 9.2}});
      g.fill = cutOut(disc, mark);
      break;
    }
    case QvIcon::chevronDown:
      stroke(p, {{6, 9}, {12, 15}, {18, 9}});
      break;
    case QvIcon::chevronLeft:
      stroke(p, {{15, 6}, {9, 12}, {15, 18}});
      break;
    case QvIcon::chevronRight:
      stroke(p, {{9, 6}, {15, 12}, {9, 18}});
      break;
    case QvIcon::circleFilled:
      g.fill.addEllipse(QRectF(5, 5, 14, 14));
      break;
    case QvIcon::close:
      stroke(p, {{6, 6}, {18, 18}});
      stroke(p, {{18, 6}, {6, 18}});
      break;
    case QvIcon::cloudOff:
      // A flat-bottomed cloud of three bumps, crossed from upper left to lower right.
      p.moveTo(17.5, 18.5);
      p.lineTo(7, 18.5);
      // Negative sweeps run clockwise, so the bumps follow each other from left to right. arcTo
      // joins its start to the current position with a line, which closes the small steps between
      // them: the left bump ends at (6.75, 10) and the middle one starts at (6.5, 10).
      p.arcTo(QRectF(2.5, 10, 8.5, 8.5), 270, -180);
      p.arcTo(QRectF(6.5, 4.5, 11, 11), 180, -160);
      p.arcTo(QRectF(13, 10, 8.5, 8.5), 80, -170);
      p.closeSubpath();
      stroke(p, {{3, 3}, {21, 21}});
      break;
    case QvIcon::error:
      ring(p);
      exclamation(p, 7.5, 12.8, 16.3);
      break;
    case QvIcon::eye:
    case QvIcon::eyeOff:
      // An almond outline around a round pupil; the crossed form adds a stroke corner to corner.
      p.moveTo(2.5, 12);
      // The curve gets only halfway to its control point: from y 12 towards 1.5 it peaks at 6.75,
      // and the lower lid mirrors it at 17.25.
      p.quadTo(12, 1.5, 21.5, 12);
      p.quadTo(12, 22.5, 2.5, 12);
      p.closeSubpath();
      p.addEllipse(QPointF(12, 12), 3, 3);
      if (icon == QvIcon::eyeOff) stroke(p, {{4, 4}, {20, 20}});
      break;
    case QvIcon::inbox:
      stroke(p, {{3, 13}, {6, 5}, {18, 5}, {21, 13}, {21, 19}, {3, 19}});
      // Closes the left side from (3, 19) to (3, 13). It must come before the next stroke, as it
      // acts on the latest subpath only.
      p.closeSubpath();
      stroke(p, {{3, 13}, {8, 13}, {9.5, 15.5}, {14.5, 15.5}, {16, 13}, {21, 13}});
      break;
    case QvIcon::info:
      ring(p);
      stroke(p, {{12, 11}, {12, 16.5}});
      dot(p, {12, 7.7});
      break;
    case QvIcon::lock:
      p.addRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
      p.moveTo(8, 11);
      p.lineTo(8, 8);
      // Half a turn clockwise from (8, 8) over the top to (16, 8). The legs then end at y 11, on
      // the upper edge of the body.
      p.arcTo(QRectF(8, 4, 8, 8), 180, -180);
      p.lineTo(16, 11);
      stroke(p, {{12, 15}, {12, 17}});
      break;
    case QvIcon::mail:
      p.addRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
      stroke(p, {{3.5, 7}, {12, 13}, {20.5, 7}});
      break;
    case QvIcon::moreHorizontal:
      // The pen's half width of 1 is more than the dot's radius of 0.6, so each outline closes
      // over its centre and looks solid without a fill.
      for (const qreal x : {5.0, 12.0, 19.0}) dot(p, {x, 12});
      break;
    case QvIcon::numbers:
      stroke(p, {{10, 4}, {8, 20}});
      stroke(p, {{16, 4}, {14, 20}});
      // The upper bar is shifted 0.5 to the right of the lower one, following the slant of the
      // uprights.
      stroke(p, {{5, 9}, {19.5, 9}});
      stroke(p, {{4.5, 15}, {19, 15}});
      break;
    case QvIcon::pauseCircleFilled: {
      QPainterPath disc;
      disc.addEllipse(QRectF(2, 2, 20, 20));
      QPainterPath bars;
      stroke(bars, {{9.8, 8.5}, {9.8, 15.5}});
      stroke(bars, {{14.2, 8.5}, {14.2, 15.5}});
      g.fill = cutOut(disc, bars);
      break;
    }
    case QvIcon::personAdd:
      p.addEllipse(QPointF(9, 8), 3.5, 3.5);
      p.moveTo(2.5, 20);
      // Controls at y 13 lift the shoulders to 14.75, clear of the head's lower edge at 11.5. The
      // figure stays open at the bottom.
      p.cubicTo(2.5, 13, 15.5, 13, 15.5, 20);
      stroke(p, {{19, 8}, {19, 14}});
      stroke(p, {{16, 11}, {22, 11}});
      break;
    case QvIcon::prohibited:
      // A ring crossed from upper left to lower right.
      p.addEllipse(QRectF(4, 4, 16, 16));
      // The ends lie on the ring: a radius of 8 at 45 degrees is about 5.65 from the centre along
      // each axis, giving 6.35 and 17.65.
      stroke(p, {{6.35, 6.35}, {17.65, 17.65}});
      break;
    case QvIcon::refresh:
      // A ring open at the upper right, its arrowhead pointing clockwise into the gap.
      p.arcMoveTo(QRectF(5, 5, 14, 14), 60);
      // A positive sweep runs anticlockwise, here from about (15.5, 5.9) over the top, the left
      // and the bottom to (19, 12). The 60 degrees in between stay open.
      p.arcTo(QRectF(5, 5, 14, 14), 60, 300);
      stroke(p, {{15.9, 3.2}, {16.4, 6.6}, {13, 7.5}});
      break;
    case QvIcon::search:
      p.addEllipse(QRectF(4, 4, 13, 13));
      // The handle starts at the lens's rim, which passes through about (15.1, 15.1) on the
      // diagonal, so it does not run into the glass.
      stroke(p, {{15.2, 15.2}, {20, 20}});
      break;
    case QvIcon::shield:
      p.moveTo(12, 3);
      p.lineTo(19.5, 6);
      p.lineTo(19.5, 11.5);
      p.cubicTo(19.5, 16, 16.5, 19.5, 12, 21);
      p.cubicTo(7.5, 19.5, 4.5, 16, 4.5, 11.5);
      p.lineTo(4.5, 6);
      p.closeSubpath();
      stroke(p, {{8.8, 12}, {11, 14.2}, {15.4, 9.8}});
      break;
    case QvIcon::sync:
      circlingArrow(p, 7.5, 160, 130);
      // The first arrow turned by half a circle. They cover 160 to 30 and -20 to -150 degrees,
      // which leaves two equal gaps of 50 degrees.
      circlingArrow(p, 7.5, -20, 130);
      break;
    case QvIcon::trash:
      stroke(p, {{4, 7}, {20, 7}});
      stroke(p, {{9, 7}, {9, 4.5}, {15, 4.5}, {15, 7}});
      stroke(p, {{6, 7}, {7, 20}, {17, 20}, {18, 7}});
      stroke(p, {{10, 11}, {10, 16}});
      stroke(p, {{14, 11}, {14, 16}});
      break;
    case QvIcon::trendingUp:
      stroke(p, {{3, 17}, {9, 11}, {13, 15}, {20.5, 7.5}});
      stroke(p, {{15, 7.5}, {20.5, 7.5}, {20.5, 13}});
      break;
    case QvIcon::warning:
      p.addPath(triangle({12, 3.5}, 20, 9.5));
      exclamation(p, 9.5, 13.5, 16.8);
      break;
    case QvIcon::warningFilled: {
      // The outline is stroked too, so the filled triangle gets the outline's round corners.
      QPainterPath outline = triangle({12, 3}, 20.5, 10);
      QPainterPathStroker rounding;
      // Half of this width falls outside the triangle, so its base at 20.5 grows to 21.5. The
      // union with the triangle itself is needed because the stroke alone is only a band along the
      // edges.
      rounding.setWidth(kIconStroke);
      rounding.setJoinStyle(Qt::RoundJoin);
      QPainterPath mark;
      // The same values as in the outlined warning, so the mark keeps its place when one form
      // replaces the other.
      exclamation(mark, 9.5, 13.5, 16.8);
      g.fill = cutOut(outline.united(rounding.createStroke(outline)), mark);
      break;
    }
    case QvIcon::person:
      p.addEllipse(QPointF(12, 8), 4, 4);
      p.moveTo(4.5, 20.5);
      p.cubicTo(4.5, 12.5, 19.5, 12.5, 19.5, 20.5);
      break;
    case QvIcon::school:
      // The board seen from the front, the cap under it and the tassel hanging from its right.
      stroke(p, {{2, 9}, {12, 4}, {22, 9}, {12, 14}});
      p.closeSubpath();
      stroke(p, {{6, 11}, {6, 16}});
      // Goes on from (6, 16), where the stroke above stopped, so the cap's side, rim and other
      // side are one line with round joins.
      p.cubicTo(8, 19, 16, 19, 18, 16);
      p.lineTo(18, 11);
      stroke(p, {{22, 9}, {22, 15}});
      break;
    case QvIcon::settings: {
      // Eight teeth with slanted flanks around a hub.
      constexpr int kTeeth = 8;
      for (int i = 0; i < kTeeth; ++i) {
        // Teeth stand 45 degrees apart. Tooth 1 is centred on 45, its points at 30 and 60 degrees
        // on the inner radius of 7.2 and at 37 and 53 on the outer 9.8. Straight lines join one
        // tooth's last point to the next one's first.
        const qreal middle = i * 360.0 / kTeeth;
        for (const auto& [offset, radius] : {std::pair{-15.0, 7.2}, {-8.0, 9.8}, {8.0, 9.8}, {15.0, 7.2}}) {
          const qreal angle = qDegreesToRadians(middle + offset);
          const QPointF point(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
          // True for just the very first point, at -15 degrees of tooth 0, so the whole rim is a
          // single subpath that closeSubpath can close.
          if (i == 0 && offset < -10) {
            p.moveTo(point);
          } else {
            p.lineTo(point);
          }
        }
      }
      p.closeSubpath();
      p.addEllipse(QPointF(12, 12), 3, 3);
      break;
    }
    case QvIcon::book:
      // The outline ends on its first point, so it needs no closeSubpath: round caps meeting there
      // look the same as a round join.
      stroke(p, {{12, 6.5}, {3, 5}, {3, 18.5}, {12, 20}, {21, 18.5}, {21, 5}, {12, 6.5}});
      stroke(p, {{12, 6.5}, {12, 20}});
      break;
    case QvIcon::help:
      ring(p);
      p.arcMoveTo(QRectF(9.2, 6.6, 5.6, 5.6), 160);
      // The hook runs clockwise from the left over the top to about (13, 12), a little right of
      // the centre. The curve after it leads down into the stem at x 12.
      p.arcTo(QRectF(9.2, 6.6, 5.6, 5.6), 160, -230);
      p.quadTo(12, 12.6, 12, 14);
      dot(p, {12, 17});
      break;
    case QvIcon::review:
      // A bubble with its tail at the lower left, the pencil writing across it.
      p.moveTo(5, 4);
      p.lineTo(19, 4);
      p.quadTo(21, 4, 21, 6);
      p.lineTo(21, 15);
      p.quadTo(21, 17, 19, 17);
      p.lineTo(10, 17);
      p.lineTo(5.5, 21);
      p.lineTo(5.5, 17);
      p.lineTo(5, 17);
      p.quadTo(3, 17, 3, 15);
      p.lineTo(3, 6);
      p.quadTo(3, 4, 5, 4);
      p.closeSubpath();
      stroke(p, {{8, 13.5}, {8.5, 11.5}, {13.5, 6.5}, {15.5, 8.5}, {10.5, 13.5}});
      p.closeSubpath();
      break;
    case QvIcon::flask:
      stroke(p, {{8.5, 3}, {15.5, 3}});
      p.moveTo(10, 3);
      p.lineTo(10, 9.5);
      p.lineTo(4.3, 18.6);
      p.quadTo(3.4, 21, 6, 21);
      p.lineTo(18, 21);
      p.quadTo(20.6, 21, 19.7, 18.6);
      p.lineTo(14, 9.5);
      p.lineTo(14, 3);
      // At y 15 the slanted walls are at about x 6.6 and 17.4, so the liquid's level ends on the
      // glass. It has to move with the walls.
      stroke(p, {{6.8, 15}, {17.2, 15}});
      break;
    case QvIcon::appGrid:
      for (const qreal x : {4.0, 13.5})
        for (const qreal y : {4.0, 13.5}) p.addRoundedRect(QRectF(x, y, 6.5, 6.5), 1.5, 1.5);
      break;
    case QvIcon::folder:
      closedFolder(p);
      break;
    case QvIcon::folderOpen:
      // The back of the folder, and the front flap leaning forward over it.
      p.moveTo(3, 17);
      p.lineTo(3, 7);
      p.quadTo(3, 5, 5, 5);
      p.lineTo(9, 5);
      p.lineTo(11, 7.5);
      p.lineTo(17, 7.5);
      p.quadTo(19, 7.5, 19, 9.5);
      p.lineTo(19, 10.5);
      // The flap starts on the corner where the back began, and its last curve returns there, so
      // both parts share that corner without a gap.
      p.moveTo(3, 17);
      p.lineTo(5.6, 11.8);
      p.quadTo(6.2, 10.5, 7.6, 10.5);
      p.lineTo(20, 10.5);
      p.quadTo(21.8, 10.5, 21.2, 12.2);
      p.lineTo(19.2, 17.6);
      p.quadTo(18.7, 19, 17.2, 19);
      p.lineTo(5, 19);
      p.quadTo(3, 19, 3, 17);
      break;
    case QvIcon::dragHandle:
      // Filled circles without the pen. Their radius of 1.6 equals that of a dot() with half the
      // pen's width added, so the two kinds look equally large.
      for (const qreal x : {9.0, 15.0})
        for (const qreal y : {6.0, 12.0, 18.0}) g.fill.addEllipse(QPointF(x, y), 1.6, 1.6);
      break;
    case QvIcon::zoomIn:
    case QvIcon::zoomOut:
      p.addEllipse(QRectF(3.5, 3.5, 14, 14));
      stroke(p, {{15.5, 15.5}, {20.5, 20.5}});
      stroke(p, {{7.5, 10.5}, {13.5, 10.5}});
      if (icon == QvIcon::zoomIn) stroke(p, {{10.5, 7.5}, {10.5, 13.5}});
      break;
    case QvIcon::fitScreen:
      stroke(p, {{3.5, 8.5}, {3.5, 3.5}, {8.5, 3.5}});
      stroke(p, {{15.5, 3.5}, {20.5, 3.5}, {20.5, 8.5}});
      stroke(p, {{20.5, 15.5}, {20.5, 20.5}, {15.5, 20.5}});
      stroke(p, {{8.5, 20.5}, {3.5, 20.5}, {3.5, 15.5}});
      p.addRoundedRect(QRectF(8.5, 7.5, 7, 9), 1, 1);
      break;
    case QvIcon::arrowUp:
      stroke(p, {{12, 19}, {12, 5}});
      stroke(p, {{6, 11}, {12, 5}, {18, 11}});
      break;
    case QvIcon::arrowDown:
      stroke(p, {{12, 5}, {12, 19}});
      stroke(p, {{6, 13}, {12, 19}, {18, 13}});
      break;
    case QvIcon::addCircle:
      ring(p);
      stroke(p, {{12, 8}, {12, 16}});
      stroke(p, {{8, 12}, {16, 12}});
      break;
    case QvIcon::apps:
      p.addRoundedRect(QRectF(3, 3, 18, 18), 5, 5);
      stroke(p, {{12, 7.5}, {8.5, 16}});
      stroke(p, {{12, 7.5}, {15.5, 16}});
      stroke(p, {{7.5, 13.5}, {16.5, 13.5}});
      break;
    case QvIcon::star: {
      // The outline is stroked too so the points come out round.
      const QPainterPath outline = starOutline();
      QPainterPathStroker rounding;
      rounding.setWidth(kIconStroke);
      rounding.setJoinStyle(Qt::RoundJoin);
      // Growing the star by 1 all round gives it the same silhouette as the outlined star, whose
      // pen also reaches 1 beyond the line. Switching between them does not change the size.
      g.fill = outline.united(rounding.createStroke(outline));
      break;
    }
    case QvIcon::clock:
      ring(p);
      stroke(p, {{12, 7}, {12, 12}, {15.5, 12}});
      break;
    case QvIcon::speedometer:
      p.arcMoveTo(QRectF(3, 5, 18, 18), 180);
      p.arcTo(QRectF(3, 5, 18, 18), 180, -180);
      stroke(p, {{3, 14}, {21, 14}});
      stroke(p, {{12, 14}, {16, 9.5}});
      dot(p, {7, 10.5});
      break;
    case QvIcon::starOutline:
      p.addPath(starOutline());
      break;
    case QvIcon::sparkle: {
      // Each point is a curve bowed towards the centre, as a twinkle is drawn.
      const auto star = [&g](const QPointF& c, qreal r) {
        QPainterPath s;
        s.moveTo(c.x(), c.y() - r);
        // With the centre as control point, a quarter passes `r` / 4 from the centre on each axis:
        // the large star's first one goes through (12, 11). The two stars must not overlap, since
        // the path's default odd-even rule would leave the shared area unpainted.
        s.quadTo(c, QPointF(c.x() + r, c.y()));
        s.quadTo(c, QPointF(c.x(), c.y() + r));
        s.quadTo(c, QPointF(c.x() - r, c.y()));
        s.quadTo(c, QPointF(c.x(), c.y() - r));
        g.fill.addPath(s);
      };
      star({10, 13}, 8);
      star({18.5, 5.5}, 3.5);
      break;
    }
    case QvIcon::rocket:
      // The body leans 45 degrees towards the upper right.
      p.moveTo(20, 4);
      p.quadTo(13.5, 4.5, 9.5, 10.5);
      p.lineTo(13.5, 14.5);
      p.quadTo(19.5, 10.5, 20, 4);
      p.closeSubpath();
      // The rocket is mirrored across the line x + y = 24: point (x, y) has its partner at (24 -
      // y, 24 - x), as (5.5, 10) here and (14, 18.5) in the other fin. Change both sides together.
      stroke(p, {{9.5, 10.5}, {5.5, 10}, {3.5, 12.5}, {8, 13}});
      stroke(p, {{13.5, 14.5}, {14, 18.5}, {11.5, 20.5}, {11, 16}});
      p.addEllipse(QPointF(15.2, 8.8), 1.3, 1.3);
      stroke(p, {{7, 17}, {4, 20}});
      break;
    case QvIcon::slideshow:
      p.addRoundedRect(QRectF(3, 4, 18, 12.5), 2, 2);
      stroke(p, {{12, 16.5}, {12, 20}});
      stroke(p, {{8.5, 20}, {15.5, 20}});
      p.moveTo(10.5, 7.8);
      p.lineTo(14.5, 10.25);
      p.lineTo(10.5, 12.7);
      p.closeSubpath();
      break;
    case QvIcon::sidebar:
      p.addRoundedRect(QRectF(3, 4.5, 18, 15), 2.5, 2.5);
      stroke(p, {{9.5, 4.5}, {9.5, 19.5}});
      stroke(p, {{5.5, 8.5}, {7.5, 8.5}});
      stroke(p, {{5.5, 11.5}, {7.5, 11.5}});
      break;
    case QvIcon::openInNew:
      stroke(p, {{19, 13.5}, {19, 19}, {5, 19}, {5, 5}, {10.5, 5}});
      stroke(p, {{14, 5}, {19, 5}, {19, 10}});
      stroke(p, {{19, 5}, {11, 13}});
      break;
    case QvIcon::edit:
      stroke(p, {{4.5, 19.5}, {5.2, 15.3}, {15.5, 5}, {19, 8.5}, {8.7, 18.8}, {4.5, 19.5}});
      stroke(p, {{13, 7.5}, {16.5, 11}});
      break;
    case QvIcon::moveToFolder:
      closedFolder(p);
      stroke(p, {{8, 13.2}, {16, 13.2}});
      arrowhead(p, {16, 13.2}, {1, 0});
      break;
    case QvIcon::play:
      p.moveTo(8, 5.5);
      p.lineTo(18.5, 12);
      p.lineTo(8, 18.5);
      p.closeSubpath();
      break;
    case QvIcon::pause:
      stroke(p, {{9, 6}, {9, 18}});
      stroke(p, {{15, 6}, {15, 18}});
      break;
    case QvIcon::history: {
      // Most of a circle, open on the left, whose upper end turns back as an arrow.
      const QRectF circle(3.5, 3.5, 17, 17);
      p.arcMoveTo(circle, 160);
      p.arcTo(circle, 160, -300);
      // The head sits on the arc's start, not its end: at 160 degrees the radius of 8.5 gives
      // about (4, 9.1). The direction is the anticlockwise tangent there. Both are written out, so
      // they must be worked out again if the circle or the angle changes.
      arrowhead(p, QPointF(4, 9.1), QPointF(-0.34, 0.94));
      stroke(p, {{12, 7.5}, {12, 12}, {15, 14}});
      break;
    }
    case QvIcon::searchOff:
      p.addEllipse(QRectF(4, 4, 13, 13));
      stroke(p, {{15.2, 15.2}, {20, 20}});
      stroke(p, {{3, 3}, {21, 21}});
      break;
    case QvIcon::deviceRemove:
      p.addRoundedRect(QRectF(5, 5, 14, 10.5), 1.5, 1.5);
      stroke(p, {{3, 18.5}, {21, 18.5}});
      stroke(p, {{10, 8.2}, {14, 12.2}});
      stroke(p, {{14, 8.2}, {10, 12.2}});
      break;
    case QvIcon::signOut:
      stroke(p, {{11, 4.5}, {5.5, 4.5}, {5.5, 19.5}, {11, 19.5}});
      stroke(p, {{10, 12}, {19.5, 12}});
      arrowhead(p, {19.5, 12}, {1, 0});
      break;
    case QvIcon::signIn:
      stroke(p, {{13, 4.5}, {18.5, 4.5}, {18.5, 19.5}, {13, 19.5}});
      stroke(p, {{4.5, 12}, {14, 12}});
      arrowhead(p, {14, 12}, {1, 0});
      break;
    case QvIcon::editNote:
      stroke(p, {{4, 6}, {16, 6}});
      stroke(p, {{4, 10.5}, {16, 10.5}});
      // Shorter than the lines above it to leave room for the pencil.
      stroke(p, {{4, 15}, {9.5, 15}});
      stroke(p, {{12, 21}, {12.4, 18.4}, {18.6, 12.2}, {20.8, 14.4}, {14.6, 20.6}, {12, 21}});
      break;
    case QvIcon::brokenImage:
      // The frame's upper part and lower part, parted by a zigzag tear, a hill on the lower one.
      stroke(p, {{3, 13}, {3, 5}, {5, 3}, {19, 3}, {21, 5}, {21, 10}, {17, 13}, {13, 10}, {9, 13}, {6, 10.5}, {3, 13}});
      // The tear's lower edge is the upper one moved down by 4, point for point, as (17, 13) and
      // (17, 17), so the gap stays even.
      stroke(p, {{3, 17}, {6, 14.5}, {9, 17}, {13, 14}, {17, 17}, {21, 14}, {21, 19}, {19, 21}, {5, 21}, {3, 19}, {3, 17}});
      break;
    case QvIcon::tune:
      stroke(p, {{4, 7}, {20, 7}});
      stroke(p, {{4, 12}, {20, 12}});
      stroke(p, {{4, 17}, {20, 17}});
      // The knobs look solid although they are outlines: a radius of 2 leaves a hole of radius 1
      // inside the pen, and the 2 wide slider line covers it.
      p.addEllipse(QPointF(15, 7), 2, 2);
      p.addEllipse(QPointF(8, 12), 2, 2);
      p.addEllipse(QPointF(13, 17), 2, 2);
      break;
    case QvIcon::palette: {
      // A round palette whose lower right edge dips in for the thumb hole.
      const QRectF outline(3, 3, 18, 18);
      p.arcMoveTo(outline, -30);
      p.arcTo(outline, -30, 300);
      p.cubicTo(QPointF(14.5, 21), QPointF(13, 16.5), QPointF(16, 16.5));
      // Meets the arc's start: -30 degrees on a radius of 9 is about (19.8, 16.5). The arc itself
      // ends at the bottom, (12, 21), where the curve takes over.
      p.lineTo(19.8, 16.5);
      dot(p, {8, 10});
      dot(p, {12, 7.5});
      dot(p, {16, 10});
      dot(p, {8.5, 14.5});
      break;
    }
    case QvIcon::storage:
      for (const qreal top : {4.0, 10.0, 16.0}) {
        p.addRoundedRect(QRectF(4, top, 16, 4.5), 1.2, 1.2);
        dot(p, {7, top + 2.25});
      }
      break;
    case QvIcon::hub:
      p.addEllipse(QPointF(12, 12), 2.5, 2.5);
      for (const QPointF& node : {QPointF(12, 4), QPointF(5, 18), QPointF(19, 18)}) {
        p.addEllipse(node, 2, 2);
        // The unit vector from the node to the centre, so the spoke can start and end on the rims.
        // For the node (12, 4) it is (0, 1) and the spoke runs from (12, 6) to (12, 9.5). A node
        // on the centre itself would divide by zero.
        const QPointF toward = (QPointF(12, 12) - node) / std::hypot(12 - node.x(), 12 - node.y());
        stroke(p, {node + toward * 2, QPointF(12, 12) - toward * 2.5});
      }
      break;
    case QvIcon::copy:
      p.addRoundedRect(QRectF(8.5, 8.5, 11.5, 12), 2, 2);
      // The rear sheet stays open where the front one covers it: its ends lie on the front's top
      // edge at y 8.5 and its left edge at x 8.5.
      stroke(p, {{15.5, 8.5}, {15.5, 5.5}, {15.5, 4.8}, {14.7, 4}, {5, 4}, {4, 5}, {4, 15.5}, {5, 16.5}, {8.5, 16.5}});
      break;
    case QvIcon::headphones:
      p.arcMoveTo(QRectF(4, 4, 16, 16), 180);
      p.arcTo(QRectF(4, 4, 16, 16), 180, -180);
      p.lineTo(20, 15);
      // The band's path has ended on the right, so the left side is added as a subpath of its own
      // from the arc's start.
      p.moveTo(4, 12);
      p.lineTo(4, 15);
      p.addRoundedRect(QRectF(4, 13, 4, 7), 1.5, 1.5);
      p.addRoundedRect(QRectF(16, 13, 4, 7), 1.5, 1.5);
      break;
    case QvIcon::pdf:
      stroke(p, {{14, 3}, {6, 3}, {6, 21}, {18, 21}, {18, 7}, {14, 3}});
      stroke(p, {{14, 3}, {14, 7}, {18, 7}});
      stroke(p, {{9, 11}, {15, 11}});
      stroke(p, {{9, 14.5}, {15, 14.5}});
      stroke(p, {{9, 18}, {13, 18}});
      break;
    case QvIcon::circleOutline:
      ring(p);
      break;
    case QvIcon::replay: {
      // Most of a circle, its upper left end turned back into an arrow pointing anticlockwise.
      const QRectF circle(4, 4, 16, 16);
      p.arcMoveTo(circle, 110);
      p.arcTo(circle, 110, 290);
      arrowhead(p, QPointF(9.3, 4.5), QPointF(-0.94, 0.34));
      break;
    }
    case QvIcon::forward: {
      const QRectF circle(4, 4, 16, 16);
      p.arcMoveTo(circle, 70);
      // The replay glyph mirrored about x = 12: 70 degrees for 110, the sweep reversed and the tip
      // at 14.7 for 9.3. A change to one needs the same in the other.
      p.arcTo(circle, 70, -290);
      arrowhead(p, QPointF(14.7, 4.5), QPointF(0.94, 0.34));
      break;
    }
    case QvIcon::volume:
      stroke(p, {{3, 9.5}, {7, 9.5}, {12, 5}, {12, 19}, {7, 14.5}, {3, 14.5}, {3, 9.5}});
      p.arcMoveTo(QRectF(10, 8.5, 7, 7), 50);
      // Both waves run as far below the speaker's axis at y 12 as above it: 50 to -50 degrees
      // here, 55 to -55 for the outer one.
      p.arcTo(QRectF(10, 8.5, 7, 7), 50, -100);
      p.arcMoveTo(QRectF(9, 5, 12, 14), 55);
      p.arcTo(QRectF(9, 5, 12, 14), 55, -110);
      break;
    case QvIcon::download:
      stroke(p, {{4.5, 15}, {4.5, 19.5}, {19.5, 19.5}, {19.5, 15}});
      stroke(p, {{12, 4}, {12, 15}});
      stroke(p, {{7.5, 10.5}, {12, 15}, {16.5, 10.5}});
      break;
    case QvIcon::upload:
      stroke(p, {{4.5, 15}, {4.5, 19.5}, {19.5, 19.5}, {19.5, 15}});
      stroke(p, {{12, 15}, {12, 4}});
      stroke(p, {{7.5, 8.5}, {12, 4}, {16.5, 8.5}});
      break;
    case QvIcon::table:
      p.addRoundedRect(QRectF(4, 5, 16, 14), 2, 2);
      stroke(p, {{4, 9.5}, {20, 9.5}});
      // Halfway between the header's line at 9.5 and the lower edge at 19, so both rows are
      // equally high.
      stroke(p, {{4, 14.25}, {20, 14.25}});
      stroke(p, {{10, 9.5}, {10, 19}});
      break;
    case QvIcon::calendar:
      p.addRoundedRect(QRectF(4, 5.5, 16, 14.5), 2, 2);
      stroke(p, {{4, 10}, {20, 10}});
      stroke(p, {{8.5, 3.5}, {8.5, 7}});
      stroke(p, {{15.5, 3.5}, {15.5, 7}});
      break;
    case QvIcon::expand:
      stroke(p, {{14, 4}, {20, 4}, {20, 10}});
      stroke(p, {{20, 4}, {13.5, 10.5}});
      // The first arrow turned half round the centre, each (x, y) becoming (24 - x, 24 - y).
      stroke(p, {{10, 20}, {4, 20}, {4, 14}});
      stroke(p, {{4, 20}, {10.5, 13.5}});
      break;
    case QvIcon::collapse:
      stroke(p, {{13.5, 4.5}, {13.5, 10.5}, {19.5, 10.5}});
      stroke(p, {{13.5, 10.5}, {20, 4}});
      stroke(p, {{10.5, 19.5}, {10.5, 13.5}, {4.5, 13.5}});
      stroke(p, {{10.5, 13.5}, {4, 20}});
      break;
    case QvIcon::listBulleted:
      for (const qreal y : {6.5, 12.0, 17.5}) {
        dot(p, {5, y});
        stroke(p, {{9.5, y}, {19.5, y}});
      }
      break;
    case QvIcon::explore:
      ring(p);
      // The needle: a slim diamond across the centre, its north half filled.
      p.moveTo(15.5, 8.5);
      p.lineTo(13.2, 13.2);
      p.lineTo(8.5, 15.5);
      p.lineTo(10.8, 10.8);
      p.closeSubpath();
      // The three upper corners of the needle again. They go to the fill, so this glyph uses both
      // paths.
      g.fill.moveTo(15.5, 8.5);
      g.fill.lineTo(13.2, 13.2);
      g.fill.lineTo(10.8, 10.8);
      g.fill.closeSubpath();
      break;
  }
  return g;
}

}  // namespace

void paintQvIcon(QPainter& painter, QvIcon icon, const QRectF& box, const QColor& color) {
  constexpr qreal kGrid = 24;
  // The glyph keeps its proportions in the largest centred square: a 40 x 16 box gives a side of
  // 16, a scale of 2/3 and an origin 12 from the left.
  const qreal side = std::min(box.width(), box.height());
  const qreal scale = side / kGrid;
  const Glyph g = glyph(icon);

  // The caller gets its transform, pen, brush and render hints back through the matching
  // restore().
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Moved before scaling, so the offset counts in the caller's units. The other way round it would
  // be scaled too and the glyph would be off centre.
  painter.translate(box.center() - QPointF(side / 2, side / 2));
  painter.scale(scale, scale);
  if (!g.strokes.isEmpty()) {
    painter.setPen(QPen(color, kIconStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Drops the brush the caller left set, such as the halo's in QvGlyphButton, which would
    // otherwise fill every outline.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(g.strokes);
  }
  if (!g.fill.isEmpty()) painter.fillPath(g.fill, color);
  painter.restore();
}

}  // namespace qv
