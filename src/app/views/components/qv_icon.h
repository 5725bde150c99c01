// The application's icon set: glyphs drawn as strokes on a 24-unit grid, scaled to any box.
// Add a glyph by adding a value here and its strokes in qv_icon.cpp.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace qv {

enum class QvIcon {
  add,
  check,
  chevronDown,
  chevronLeft,
  chevronRight,
  close,
  moreHorizontal,
  prohibited,
  refresh,
  search,
  trash,
};

// Draws `icon` centred in the square that fits `box`, in `color`.
void paintQvIcon(QPainter& painter, QvIcon icon, const QRectF& box, const QColor& color);

}  // namespace qv
