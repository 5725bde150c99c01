// The workspace's loading page.
#include "views/workspace/experience_loading.h"

#include "views/components/qv_frame_ticker.h"
#include "views/components/qv_spinner.h"
#include "views/components/qv_tokens.h"

#include <QPainter>

namespace qv {

ExperienceLoading::ExperienceLoading(QWidget* parent) : QWidget(parent), m_frames(new QvFrameTicker(this)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAccessibleName(QStringLiteral("Cargando"));
  m_frames->setWanted(true);
}

void ExperienceLoading::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), tokens::pageBackground);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box((width() - kIndicatorSize) / 2.0, (height() - kIndicatorSize) / 2.0, kIndicatorSize,
                   kIndicatorSize);
  paintQvSpinner(painter, box, 3, tokens::primary);
}

}  // namespace qv
