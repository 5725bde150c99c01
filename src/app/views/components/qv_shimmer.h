// The shimmer of loading skeletons: a light band sweeps across the child's own pixels once every
// 1500 ms. With animations disabled the child shows as it is and no timer runs.
#pragma once

#include "core/clock.h"

#include <QWidget>

namespace qv {

class QvFrameTicker;

class QvShimmer : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QWidget* child;  // the skeleton; the shimmer takes it over
  };

  static constexpr std::chrono::milliseconds kCycle{1500};

  explicit QvShimmer(Params params, QWidget* parent = nullptr);

  QWidget* child() const { return m_child; }
  // A new child replaces (and deletes) the one before.
  void setParams(Params params);

  bool isAnimating() const;
  // The sweep's progress through the current cycle, 0 to 1; 0 while not animating.
  qreal animationValue() const;

 private:
  void followSurroundings();

  QWidget* m_child = nullptr;
  Instant m_startedAt{};
  QvFrameTicker* m_frames = nullptr;
  class Effect;
  Effect* m_effect = nullptr;
};

}  // namespace qv
