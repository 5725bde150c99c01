// Painting, activity and command of the round glyph button.
#include "views/components/qv_glyph_button.h"

#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QPainter>

namespace qv {

QvGlyphButton::QvGlyphButton(Params params, QWidget* parent)
    : QvPressableWidget(QAccessible::Button, parent), m_params(std::move(params)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  apply();
}

void QvGlyphButton::setParams(Params params) {
  // std::function has no comparison between two callables, so only whether a command is set counts
  // here. That is all apply() needs, since it decides whether the button can be pressed.
  const bool same = params.icon == m_params.icon && params.tooltip == m_params.tooltip &&
                    params.glyphSize == m_params.glyphSize && params.haloRadius == m_params.haloRadius &&
                    bool(params.onPressed) == bool(m_params.onPressed);
  // The comparison has to come before this move, and the move before the early return, so a new
  // command replaces the old one even when nothing drawn changed.
  m_params = std::move(params);
  if (same) return;
  apply();
}

void QvGlyphButton::apply() {
  setPressable(bool(m_params.onPressed));
  setToolTip(qvPlainToolTip(m_params.tooltip));
  setAccessibleName(m_params.tooltip);
  updateGeometry();
  update();
}

// The halo's diameter: the default radius of 14 gives 28 x 28.
QSize QvGlyphButton::sizeHint() const { return QSize(2 * m_params.haloRadius, 2 * m_params.haloRadius); }

void QvGlyphButton::press() {
  // A copy, because the command may delete the button.
  const auto onPressed = m_params.onPressed;
  if (onPressed) onPressed();
}

void QvGlyphButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = QRectF(rect()).center();
  if (isEnabled() && (isHovered() || hasFocus() || isPressedDown())) {
    painter.setPen(Qt::NoPen);
    // Pressed wins over hover and focus. A disabled button gets no halo at all.
    painter.setBrush(isPressedDown() ? tokens::selectedFill : tokens::hoverFill);
    painter.drawEllipse(centre, qreal(m_params.haloRadius), qreal(m_params.haloRadius));
  }
  const qreal glyph = m_params.glyphSize;
  // Centred in the halo: a 16 glyph in a 28 x 28 button starts at (6, 6).
  paintQvIcon(painter, m_params.icon, QRectF(centre.x() - glyph / 2, centre.y() - glyph / 2, glyph, glyph),
              isEnabled() ? tokens::secondaryText : tokens::faintText);
}

}  // namespace qv
