// Transition progress read from the motion clock; frames end once the transition is complete.
#include "views/components/qv_transition.h"

#include "views/components/qv_motion.h"

#include <algorithm>

namespace qv {

// Measures a transition by the motion clock instead of counting frames: start() records the moment
// and the duration, progress() derives a clamped fraction from them, and the repeating timer only
// asks for repaints until that fraction reaches 1. The free functions turn such a fraction into
// in-between colours, numbers and sizes.
QvTransition::QvTransition(std::function<void()> onFrame) : m_onFrame(std::move(onFrame)) {}

void QvTransition::start(std::chrono::milliseconds duration) {
  m_frames.cancel();
  m_startedAt = QvMotion::clock().now();
  m_duration = duration;
  if (duration <= std::chrono::milliseconds::zero()) return;
  m_frames = QvMotion::scheduler().repeating(QvMotion::kFrameInterval, [this] {
    // Completion is settled before the callback runs, so a callback that calls start() again keeps
    // the timer it has just set up.
    const bool complete = progress() >= 1;
    if (complete) m_frames.cancel();
    m_onFrame();
  });
}

qreal QvTransition::progress() const {
  if (m_duration <= std::chrono::milliseconds::zero()) return 1;
  const auto elapsed = QvMotion::clock().now() - m_startedAt;
  const qreal t = std::chrono::duration<qreal>(elapsed) / std::chrono::duration<qreal>(m_duration);
  return std::clamp<qreal>(t, 0, 1);
}

QColor qvLerp(const QColor& from, const QColor& to, qreal t) {
  if (t <= 0) return from;
  if (t >= 1) return to;
  // Rounds to the nearest step: from 10 to 20 at 0.25 is 12.5, which gives 13.
  const auto channel = [t](int a, int b) { return qRound(a + (b - a) * t); };
  return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
                channel(from.alpha(), to.alpha()));
}

QColor qvClear(QColor color) {
  color.setAlpha(0);
  return color;
}

QColor qvWithAlpha(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

qreal qvLerp(qreal from, qreal to, qreal t) { return from + (to - from) * std::clamp<qreal>(t, 0, 1); }

QSizeF qvLerp(const QSizeF& from, const QSizeF& to, qreal t) {
  return QSizeF(qvLerp(from.width(), to.width(), t), qvLerp(from.height(), to.height(), t));
}

}  // namespace qv
