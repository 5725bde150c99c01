// The turning arc and the warning sign of the start-up screen.
#include "bootstrap/bootstrap_indicator.h"

#include "views/components/qv_frame_ticker.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_spinner.h"
#include "views/components/qv_tokens.h"

#include <QPainter>

namespace qv {

// Paints one of two pictures in a fixed 36 by 36 square, chosen by m_params.failed. The same flag
// tells the ticker whether frames are wanted, so the constructor and setParams() both pass it on.
// A change also asks for a repaint.
BootstrapIndicator::BootstrapIndicator(Params params, QWidget* parent)
    : QWidget(parent), m_params(params), m_frames(new QvFrameTicker(this)) {
  setFixedSize(kSize, kSize);
  m_frames->setWanted(!m_params.failed);
}

void BootstrapIndicator::setParams(Params params) {
  // Equal parameters leave the ticker and the picture untouched.
  if (params == m_params) return;
  m_params = params;
  m_frames->setWanted(!m_params.failed);
  update();
}

bool BootstrapIndicator::isAnimating() const { return m_frames->isTicking(); }

void BootstrapIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box = rect();
  // The arc's inset of 4 per side leaves it 28 by 28.
  if (m_params.failed)
    paintQvIcon(painter, QvIcon::warning, box, tokens::danger);
  else
    paintQvSpinner(painter, box.adjusted(4, 4, -4, -4), 3, tokens::primary);
}

}  // namespace qv
