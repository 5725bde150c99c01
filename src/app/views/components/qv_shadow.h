// Shadows of the design system, drawn from a pixmap blurred once per shadow, corner radius and
// pixel ratio and kept in the pixmap cache: a nine-patch whose corners are drawn as they are and
// whose edges and middle are stretched, so a repaint (an animation frame, say) never blurs again.
// A box too small for the nine-patch gets a pixmap blurred once for its size.
#pragma once

#include "views/components/qv_tokens.h"

#include <QGraphicsEffect>
#include <QMarginsF>
#include <QRectF>

class QPainter;

namespace qv {

// How far `shadow` reaches past a box on each side (the blur around the offset box).
QMarginsF qvShadowMargins(const tokens::Shadow& shadow);

// Draws `shadow` of a box with rounded corners of `radius`. The whole shadow is drawn, also under
// the box, as a drop shadow under a translucent box would show.
void paintQvShadow(QPainter& painter, const QRectF& box, qreal radius, const tokens::Shadow& shadow);

// How many shadow pixmaps this process has blurred so far (a repaint should add none).
int qvShadowsBlurred();

// The shadow of a widget whose shadow falls outside its own rectangle (a button in a layout): the
// cached shadow first, then the widget as it paints itself. Unlike a drop-shadow effect it never
// blurs on a repaint.
class QvShadowEffect final : public QGraphicsEffect {
  Q_OBJECT

 public:
  QvShadowEffect(const tokens::Shadow& shadow, qreal radius, QObject* parent = nullptr);

  QRectF boundingRectFor(const QRectF& rect) const override;

 protected:
  void draw(QPainter* painter) override;

 private:
  tokens::Shadow m_shadow;
  qreal m_radius;
};

}  // namespace qv
