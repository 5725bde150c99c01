// What the user asked of the interface: high contrast, no animations, assistive navigation.
// Linux gives no query for the first two, so the environment and tests stand in for the platform.
#pragma once

#include <QAccessible>
#include <QObject>

#include <optional>

namespace qv {

class QvAccessibilitySettings final : public QObject, private QAccessible::ActivationObserver {
  Q_OBJECT

 public:
  struct Flags {
    bool highContrast = false;
    bool disableAnimations = false;
    // An assistive service (a screen reader) drives the interface.
    bool accessibleNavigation = false;

    bool operator==(const Flags&) const = default;
  };

  // Reads QV_HIGH_CONTRAST, QV_DISABLE_ANIMATIONS and QV_ACCESSIBLE_NAVIGATION ("1"/"true"/"yes"/
  // "on" or "0"/"false"/"no"/"off"); a variable that is unset or unreadable leaves the platform's
  // answer, which is "off" except for accessible navigation while an assistive service is attached.
  explicit QvAccessibilitySettings(QObject* parent = nullptr);
  ~QvAccessibilitySettings() override;

  // The process-wide settings every component reads.
  static QvAccessibilitySettings& instance();

  const Flags& flags() const { return m_flags; }
  bool highContrast() const { return m_flags.highContrast; }
  bool disableAnimations() const { return m_flags.disableAnimations; }
  bool accessibleNavigation() const { return m_flags.accessibleNavigation; }

  // Replaces what the platform and the environment say until reset with std::nullopt (tests).
  void setOverride(std::optional<Flags> flags);

 Q_SIGNALS:
  void changed();

 private:
  void accessibilityActiveChanged(bool active) override;
  void refresh();

  Flags m_environmentOrPlatform;
  std::optional<bool> m_environmentNavigation;
  std::optional<Flags> m_override;
  Flags m_flags;
};

}  // namespace qv
