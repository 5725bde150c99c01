// The arc turns on the motion clock while the indicator is shown.
#include "views/auth/auth_activity_indicator.h"

#include "views/components/qv_frame_ticker.h"
#include "views/components/qv_spinner.h"
#include "views/components/qv_tokens.h"

#include <QPainter>

namespace qv {

AuthActivityIndicator::AuthActivityIndicator(QWidget* parent) : QWidget(parent), m_frames(new QvFrameTicker(this)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_frames->setWanted(true);
}

bool AuthActivityIndicator::isAnimating() const { return m_frames->isTicking(); }

void AuthActivityIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintQvSpinner(painter, QRectF(rect()).adjusted(3, 3, -3, -3), 3, tokens::primary);
}

}  // namespace qv
