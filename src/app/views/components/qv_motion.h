// Reduced-motion rules and the time source of every design-system animation.
#pragma once

#include "core/clock.h"

#include <chrono>

namespace qv {

class QvMotion {
 public:
  // Between two frames of every transition and frame ticker.
  static constexpr std::chrono::milliseconds kFrameInterval{16};

  // Zero when animations are disabled or an assistive service drives the interface.
  static std::chrono::milliseconds adaptive(std::chrono::milliseconds duration);
  // Zero only when animations are disabled (buttons keep animating under a screen reader).
  static std::chrono::milliseconds unlessAnimationsDisabled(std::chrono::milliseconds duration);

  // Animations read the time here, so tests drive them with a VirtualClock.
  static Clock& clock();
  static Scheduler& scheduler();
  // Passing nullptr restores the system clock and scheduler.
  static void setTimeSource(Clock* clock, Scheduler* scheduler);
};

}  // namespace qv
