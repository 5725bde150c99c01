// The spinning arc shown while work runs (buttons, the search field): one turn per second on
// the motion clock, so a widget repainting on every frame shows it turning.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace qv {

// Draws the arc inside the square that fits `box`, with a round-capped stroke of `stroke`.
void paintQvSpinner(QPainter& painter, const QRectF& box, qreal stroke, const QColor& color);

}  // namespace qv
