// Size, tooltip and painting of a lone glyph.
#include "views/components/qv_glyph.h"

#include <QPainter>

namespace qv {

QvGlyph::QvGlyph(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  apply();
}

void QvGlyph::setParams(Params params) {
  // Equal params skip the tooltip update and the repaint, so handing over the same values again
  // costs only the comparison.
  if (params == m_params) return;
  m_params = std::move(params);
  apply();
}

void QvGlyph::apply() {
  // The fixed square gives paintQvIcon a box of exactly `size` a side, which the glyph fills.
  setFixedSize(m_params.size, m_params.size);
  setToolTip(m_params.tooltip);
  update();
}

QSize QvGlyph::sizeHint() const { return QSize(m_params.size, m_params.size); }

void QvGlyph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintQvIcon(painter, m_params.icon, QRectF(rect()), m_params.color);
}

}  // namespace qv
