// One running visual transition on the motion clock: linear progress from 0 to 1, with a repaint
// request on every frame. Components keep the look they started from and the look they head for,
// and paint their interpolation at progress().
#pragma once

#include "core/clock.h"

#include <QColor>
#include <QSizeF>

#include <chrono>
#include <functional>

namespace qv {

class QvTransition {
 public:
  explicit QvTransition(std::function<void()> onFrame);
  // Frames call back into this object, so it stays where it was built.
  QvTransition(QvTransition&&) = delete;
  QvTransition& operator=(QvTransition&&) = delete;

  // Restarts from progress 0; a zero duration completes at once, with no frame callbacks.
  void start(std::chrono::milliseconds duration);
  qreal progress() const;
  bool isRunning() const { return m_frames.isActive(); }

 private:
  std::function<void()> m_onFrame;
  Instant m_startedAt{};
  std::chrono::milliseconds m_duration{0};
  TimerHandle m_frames;
};

QColor qvLerp(const QColor& from, const QColor& to, qreal t);
qreal qvLerp(qreal from, qreal to, qreal t);
QSizeF qvLerp(const QSizeF& from, const QSizeF& to, qreal t);
// `color` at alpha 0: the "nothing" end of a fade in or out, so the fade never passes through grey
// as it would from transparent black.
QColor qvClear(QColor color);
// `color` at `alpha` (0–255): a tint of a token for fills and outlines.
QColor qvWithAlpha(QColor color, int alpha);

}  // namespace qv
