// Animation frames for a painted widget: a tick every 16 ms of the motion clock while the widget
// wants them and is shown, so nothing keeps waking up for a widget off the screen.
#pragma once

#include "core/clock.h"

#include <QObject>

#include <functional>

class QWidget;

namespace qv {

class QvFrameTicker final : public QObject {
  Q_OBJECT

 public:
  // `onFrame` runs on every tick; without one the widget repaints.
  explicit QvFrameTicker(QWidget* widget, std::function<void()> onFrame = {});

  void setWanted(bool wanted);
  bool isWanted() const { return m_wanted; }
  // Wanted and the widget is shown.
  bool isTicking() const { return m_frames.isActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void sync();

  QWidget* m_widget;
  std::function<void()> m_onFrame;
  bool m_wanted = false;
  TimerHandle m_frames;
};

}  // namespace qv
