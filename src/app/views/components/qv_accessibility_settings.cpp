// The accessibility settings: environment overrides, the assistive-service hook, a test override.
#include "views/components/qv_accessibility_settings.h"

#include <QByteArray>

namespace qv {

namespace {

// Combines environment flags, the assistive-service state and an override into one effective set.
// The constructor fills the base set, accessibilityActiveChanged() updates its navigation flag,
// and refresh() picks the override or the base and emits changed() only when the result differs.
std::optional<bool> environmentFlag(const char* name) {
  const QByteArray value = qgetenv(name).trimmed().toLower();
  if (value == "1" || value == "true" || value == "yes" || value == "on") return true;
  if (value == "0" || value == "false" || value == "no" || value == "off") return false;
  return std::nullopt;
}

}  // namespace

QvAccessibilitySettings::QvAccessibilitySettings(QObject* parent) : QObject(parent) {
  m_environmentOrPlatform.highContrast = environmentFlag("QV_HIGH_CONTRAST").value_or(false);
  m_environmentOrPlatform.disableAnimations = environmentFlag("QV_DISABLE_ANIMATIONS").value_or(false);
  // Kept as an optional, so later activation changes can tell a variable that decides from one
  // that doesn't.
  m_environmentNavigation = environmentFlag("QV_ACCESSIBLE_NAVIGATION");
  m_environmentOrPlatform.accessibleNavigation = m_environmentNavigation.value_or(QAccessible::isActive());
  QAccessible::installActivationObserver(this);
  m_flags = m_environmentOrPlatform;
}

QvAccessibilitySettings::~QvAccessibilitySettings() { QAccessible::removeActivationObserver(this); }

QvAccessibilitySettings& QvAccessibilitySettings::instance() {
  static QvAccessibilitySettings settings;
  return settings;
}

void QvAccessibilitySettings::setOverride(std::optional<Flags> flags) {
  // The base set keeps following the platform meanwhile, so clearing the override shows its
  // current state.
  m_override = flags;
  refresh();
}

void QvAccessibilitySettings::accessibilityActiveChanged(bool active) {
  // A recognised environment value wins over the service's state.
  m_environmentOrPlatform.accessibleNavigation = m_environmentNavigation.value_or(active);
  refresh();
}

void QvAccessibilitySettings::refresh() {
  const Flags next = m_override.value_or(m_environmentOrPlatform);
  if (next == m_flags) return;
  m_flags = next;
  Q_EMIT changed();
}

}  // namespace qv
