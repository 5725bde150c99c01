// The theme a user may ask the design system for. Kept with the preferences, not the widgets, so
// that settings and services can hold it without depending on the views.
#pragma once

#include <QString>

namespace qv {

enum class QvThemePreference { system, light };

// The wire and storage form: the value's name.
inline QString qvThemePreferenceName(QvThemePreference theme) {
  return theme == QvThemePreference::light ? QStringLiteral("light") : QStringLiteral("system");
}

}  // namespace qv
