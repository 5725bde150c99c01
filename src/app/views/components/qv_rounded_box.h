// The rounded face of fields, buttons, checkboxes and pills: a fill, and a border drawn inside
// the edge so that a thicker border grows inward and never past the face.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace qv {

// Fills `box` with rounded corners of `radius`, then strokes `border` `borderWidth` wide just
// inside it (nothing when the width is zero or the colour clear). Expects antialiasing on; leaves
// the border's pen and no brush set after a border.
void paintQvRoundedBox(QPainter& painter, const QRectF& box, qreal radius, const QColor& fill,
                       const QColor& border = QColor(Qt::transparent), qreal borderWidth = 0);

}  // namespace qv
