// The application's icon set: glyphs drawn as strokes, or as filled shapes with their marks cut
// out, on a 24-unit grid, scaled to any box. Add a glyph by adding a value here and its geometry
// in qv_icon.cpp.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace qv {

enum class QvIcon {
  add,
  check,
  checkCircle,        // a check mark in a circle outline
  checkCircleFilled,  // a check mark cut out of a filled circle
  chevronDown,
  chevronLeft,
  chevronRight,
  circleFilled,
  close,
  cloudOff,  // a crossed-out cloud
  error,     // an exclamation mark in a circle outline
  inbox,     // an inbox tray
  info,      // an information sign in a circle outline
  lock,      // a padlock outline
  moreHorizontal,
  pauseCircleFilled,  // a pause sign cut out of a filled circle
  prohibited,
  refresh,
  search,
  sync,  // two arrows circling clockwise
  trash,
  warning,        // a warning triangle outline with an exclamation mark
  warningFilled,  // an exclamation mark cut out of a filled warning triangle
};

// Draws `icon` centred in the square that fits `box`, in `color`.
void paintQvIcon(QPainter& painter, QvIcon icon, const QRectF& box, const QColor& color);

}  // namespace qv
