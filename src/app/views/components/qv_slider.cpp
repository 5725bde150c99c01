// The wheel only for a focused slider.
#include "views/components/qv_slider.h"

#include <QWheelEvent>

namespace qv {

QvSlider::QvSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
  // Never focused by the wheel itself: that would take the first turn meant for the list.
  setFocusPolicy(Qt::StrongFocus);
}

void QvSlider::wheelEvent(QWheelEvent* event) {
  if (!hasFocus()) {
    event->ignore();
    return;
  }
  QSlider::wheelEvent(event);
}

}  // namespace qv
