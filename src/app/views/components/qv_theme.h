// The two application themes: what standard Qt controls, default text, dividers, cards, inputs and
// tooltips look like. Qv components ignore the theme and draw with the tokens.
#pragma once

#include "views/components/qv_tokens.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;

namespace qv {

struct QvColorScheme {
  QColor primary;
  QColor onPrimary;
  QColor secondary;
  QColor onSecondary;
  QColor error;
  QColor onError;
  QColor surface;
  QColor onSurface;
  QColor outline;
  QColor outlineVariant;
  QColor background;
  QColor onBackground;

  bool operator==(const QvColorScheme&) const = default;
};

struct QvTheme {
  QvColorScheme colorScheme;
  QColor canvasColor;
  QColor dividerColor;
  QColor cardColor;

  bool operator==(const QvTheme&) const = default;

  static QvTheme materialTheme();
  static QvTheme highContrastMaterialTheme();

  // A font of the type scale in the platform's interface family.
  static QFont font(const tokens::TextStyle& style);

  QPalette palette() const;
  // Cards are QFrames with the dynamic property qvCard=true; dividers are QFrame lines.
  QString styleSheet() const;
  // Themes every widget of the application: palette, font, style sheet, input hints and tooltip
  // delay. The palette goes to the application because a style sheet hides a widget's palette
  // from its children. Applying the other theme later restyles everything.
  void applyTo(QApplication& app) const;
};

}  // namespace qv
