// Painting of the divider line.
#include "views/components/qv_divider.h"

#include "views/components/qv_tokens.h"

#include <QPainter>

namespace qv {

namespace {

QColor lineColor(QvDividerStrength strength) {
  switch (strength) {
    case QvDividerStrength::subtle:
      return tokens::border;
  }
  // Reached only by a value that names no enumerator.
  return tokens::border;
}

}  // namespace

QvDivider::QvDivider(Params params, QWidget* parent) : QWidget(parent), m_params(params) {
  // The width follows the layout while the height stays at the hint, so the 1 px in sizeHint is
  // what keeps the line thin: paintEvent fills the whole rect.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QvDivider::setParams(Params params) {
  if (params == m_params) return;
  m_params = params;
  update();
}

QSize QvDivider::sizeHint() const { return QSize(0, 1); }

QSize QvDivider::minimumSizeHint() const { return QSize(0, 1); }

void QvDivider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), lineColor(m_params.strength));
}

}  // namespace qv
