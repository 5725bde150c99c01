// Deterministic surroundings for design-system component tests: chosen accessibility flags and
// animations on a virtual clock, both restored when the environment goes out of scope.
#pragma once

#include "core/clock.h"
#include "views/components/qv_accessibility_settings.h"
#include "views/components/qv_motion.h"

#include <QImage>
#include <QVBoxLayout>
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

// A white window holding one widget at its natural size, so translucent paint has a known ground.
class WhiteGround {
 public:
  explicit WhiteGround(QWidget* content) {
    m_root.setAutoFillBackground(true);
    QPalette p = m_root.palette();
    p.setColor(QPalette::Window, Qt::white);
    m_root.setPalette(p);
    auto* layout = new QVBoxLayout(&m_root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    m_root.adjustSize();
  }
  WhiteGround(const WhiteGround&) = delete;
  WhiteGround& operator=(const WhiteGround&) = delete;

  QWidget& root() { return m_root; }

 private:
  QWidget m_root;
};

// What the widget paints now, at one device pixel per logical pixel.
inline QImage snapshot(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace qv::test
