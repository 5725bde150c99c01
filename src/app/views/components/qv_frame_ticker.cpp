// Frame ticks on the motion scheduler, started and stopped by the widget's show and hide events.
#include "views/components/qv_frame_ticker.h"

#include "views/components/qv_motion.h"

#include <QEvent>
#include <QWidget>

namespace qv {

QvFrameTicker::QvFrameTicker(QWidget* widget, std::function<void()> onFrame)
    : QObject(widget), m_widget(widget), m_onFrame(std::move(onFrame)) {
  widget->installEventFilter(this);
}

void QvFrameTicker::setWanted(bool wanted) {
  m_wanted = wanted;
  sync();
}

void QvFrameTicker::sync() {
  if (!m_wanted || !m_widget->isVisible()) {
    m_frames.cancel();
    return;
  }
  if (m_frames.isActive()) return;
  m_frames = QvMotion::scheduler().repeating(QvMotion::kFrameInterval, [this] {
    if (m_onFrame) {
      m_onFrame();
    } else {
      m_widget->update();
    }
  });
}

bool QvFrameTicker::eventFilter(QObject* watched, QEvent* event) {
  // A hidden parent hides its children too: each of them gets its own hide event.
  if (watched == m_widget && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) sync();
  return false;
}

}  // namespace qv
