// Deterministic surroundings for design-system component tests: chosen accessibility flags and
// animations on a virtual clock, both restored when the environment goes out of scope.
#pragma once

#include "core/clock.h"
#include "views/components/qv_accessibility_settings.h"
#include "views/components/qv_motion.h"

#include <QImage>
#include <QWidget>

namespace qv::test {

class ComponentEnvironment {
 public:
  explicit ComponentEnvironment(QvAccessibilitySettings::Flags flags = {.disableAnimations = true}) {
    setFlags(flags);
    QvMotion::setTimeSource(&clock, &clock);
  }
  ~ComponentEnvironment() {
    QvMotion::setTimeSource(nullptr, nullptr);
    QvAccessibilitySettings::instance().setOverride(std::nullopt);
  }
  ComponentEnvironment(const ComponentEnvironment&) = delete;
  ComponentEnvironment& operator=(const ComponentEnvironment&) = delete;

  void setFlags(QvAccessibilitySettings::Flags flags) { QvAccessibilitySettings::instance().setOverride(flags); }

  VirtualClock clock;
};

// What the widget paints now, at one device pixel per logical pixel.
inline QImage snapshot(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace qv::test
