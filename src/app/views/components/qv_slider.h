// A slider that a passing mouse wheel does not move: it takes the wheel only once it has the
// focus (a click or Tab gives it), and otherwise lets the wheel go on to what scrolls around it,
// so a list of sliders scrolls under the pointer without changing any of them.
#pragma once

#include <QSlider>

class QWheelEvent;

namespace qv {

class QvSlider final : public QSlider {
  Q_OBJECT

 public:
  explicit QvSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

 protected:
  void wheelEvent(QWheelEvent* event) override;
};

}  // namespace qv
