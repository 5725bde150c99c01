// Reduced-motion rules over the accessibility settings, and the swappable animation time source.
#include "views/components/qv_motion.h"

#include "views/components/qv_accessibility_settings.h"

namespace qv {

namespace {
// Null stands for the system clock. Neither pointer is owned here, so whoever installs a clock or
// scheduler must keep it alive until setTimeSource() replaces it.
Clock* g_clock = nullptr;
Scheduler* g_scheduler = nullptr;
}  // namespace

std::chrono::milliseconds QvMotion::adaptive(std::chrono::milliseconds duration) {
  const auto& settings = QvAccessibilitySettings::instance();
  // Either setting alone is enough: a 200 ms duration becomes 0 ms under accessible navigation
  // even while animations are still enabled.
  if (settings.disableAnimations() || settings.accessibleNavigation()) return std::chrono::milliseconds::zero();
  return duration;
}

std::chrono::milliseconds QvMotion::unlessAnimationsDisabled(std::chrono::milliseconds duration) {
  return QvAccessibilitySettings::instance().disableAnimations() ? std::chrono::milliseconds::zero() : duration;
}

Clock& QvMotion::clock() { return g_clock ? *g_clock : systemClock(); }

Scheduler& QvMotion::scheduler() { return g_scheduler ? *g_scheduler : systemScheduler(); }

// Both pointers are overwritten on each call, so a null for one restores that system source while
// the other is replaced.
void QvMotion::setTimeSource(Clock* clock, Scheduler* scheduler) {
  g_clock = clock;
  g_scheduler = scheduler;
}

}  // namespace qv
