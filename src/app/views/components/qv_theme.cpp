// Theme values and their translation into a palette, a style sheet and the tooltip delay.
#include "views/components/qv_theme.h"

#include "views/components/qv_input_hint.h"
#include "views/components/qv_style_sheet.h"

#include <QApplication>
#include <QFontDatabase>
#include <QProxyStyle>

namespace qv {

namespace {

// Turns a small set of theme colours into what standard Qt widgets use. A theme is a plain value
// built by one of two factories; palette and styleSheet derive their results from it and from the
// tokens, and applyTo installs both application-wide together with the default font, the tooltip
// delay and the input hints. Because nothing is cached in the theme, a changed colour shows only
// after applyTo runs again.
constexpr int kTooltipWakeUpDelayMs = 500;

// Qt reads the tooltip delay from the style, so the theme adds it to whatever style runs.
class TooltipDelayStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // Every other hint goes to the wrapped style, so only the delay differs from the platform's
    // behaviour.
    if (hint == SH_ToolTip_WakeUpDelay) return kTooltipWakeUpDelayMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

QvTheme QvTheme::materialTheme() {
  QvTheme theme;
  theme.colorScheme = QvColorScheme{
      .primary = tokens::primary,
      .onPrimary = tokens::white,
      .secondary = tokens::purple,
      .onSecondary = tokens::white,
      .error = tokens::danger,
      .onError = tokens::white,
      .surface = tokens::white,
      .onSurface = tokens::text,
      .outline = tokens::strongBorder,
      .outlineVariant = tokens::border,
      .background = tokens::white,
      .onBackground = tokens::black,
  };
  // This becomes the palette's Window colour, slightly darker than the white of cards and
  // surfaces.
  theme.canvasColor = tokens::pageBackground;
  theme.dividerColor = tokens::border;
  theme.cardColor = tokens::white;
  return theme;
}

QvTheme QvTheme::highContrastMaterialTheme() {
  // Starts from the standard theme, so the canvas and card colours stay as they are there; the
  // colour scheme is replaced as a whole and the divider darkened.
  QvTheme theme = materialTheme();
  // Without explicit outline colours a colour scheme falls back to its on-background colour.
  theme.colorScheme = QvColorScheme{
      .primary = QColor(0x15, 0x3F, 0xB8),
      .onPrimary = tokens::white,
      .secondary = QColor(0x5F, 0x2D, 0xAD),
      .onSecondary = tokens::white,
      .error = QColor(0xB0, 0x00, 0x20),
      .onError = tokens::white,
      .surface = tokens::white,
      .onSurface = tokens::black,
      .outline = tokens::black,
      .outlineVariant = tokens::black,
      .background = tokens::white,
      .onBackground = tokens::black,
  };
  theme.dividerColor = QColor(0x6B, 0x72, 0x80);
  return theme;
}

QFont QvTheme::font(const tokens::TextStyle& style) {
  QFont font;
  // Qt tries the families in order, so the system's general font serves wherever the first one is
  // not installed.
  font.setFamilies({QString::fromLatin1(tokens::fontFamily),
                    QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
  // Sizes are in pixels, not points. The style's line height has no place in a QFont, so code that
  // needs it must read it from the style.
  font.setPixelSize(style.size);
  // Qt 6 weights use the same scale as CSS, so 600 casts straight to DemiBold.
  font.setWeight(static_cast<QFont::Weight>(style.weight));
  return font;
}

QPalette QvTheme::palette() const {
  const QvColorScheme& s = colorScheme;
  QPalette p;
  // All three groups get the same colours first, so an inactive window looks like an active one.
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Window, canvasColor);
    p.setColor(group, QPalette::WindowText, tokens::text);
    p.setColor(group, QPalette::Base, s.surface);
    p.setColor(group, QPalette::AlternateBase, s.background);
    p.setColor(group, QPalette::Text, tokens::text);
    p.setColor(group, QPalette::Button, s.surface);
    p.setColor(group, QPalette::ButtonText, s.onSurface);
    p.setColor(group, QPalette::BrightText, s.onError);
    p.setColor(group, QPalette::Highlight, s.primary);
    p.setColor(group, QPalette::HighlightedText, s.onPrimary);
    p.setColor(group, QPalette::Link, s.primary);
    p.setColor(group, QPalette::LinkVisited, s.secondary);
    p.setColor(group, QPalette::Light, s.surface);
    p.setColor(group, QPalette::Midlight, s.outlineVariant);
    p.setColor(group, QPalette::Mid, s.outline);
    p.setColor(group, QPalette::Dark, s.outline);
    p.setColor(group, QPalette::Shadow, s.onBackground);
    p.setColor(group, QPalette::ToolTipBase, tokens::text);
    p.setColor(group, QPalette::ToolTipText, tokens::white);
    p.setColor(group, QPalette::PlaceholderText, tokens::bodySmall.color);
  }
  // Has to follow the loop above, which would otherwise overwrite the fainter text of disabled
  // widgets.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, tokens::faintText);
  }
  return p;
}

// Fills nine numbered placeholders in a single arg call. Border plus padding must come to the same
// sum in both input rules: 1 + 10 = 2 + 9 = 11 px vertically and 1 + 12 = 2 + 11 = 13 px
// horizontally. Input and tooltip colours come from the tokens, so the two themes differ here only
// in the divider colour. Qt matches property selectors when it polishes a widget, so qvCard must
// be set before that or the widget polished again.
QString QvTheme::styleSheet() const {
  const QString inputs =
      QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox");
  const QString focusedInputs =
      QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus");
  // A focused field's border grows by one pixel; the padding shrinks by one so text stays put.
  return QStringLiteral(
             "%1 { background-color: %3; color: %4; border: 1px solid %5; border-radius: 8px; padding: 10px 12px; }\n"
             "%2 { border: 2px solid %6; padding: 9px 11px; }\n"
             "QFrame[frameShape=\"HLine\"], QFrame[frameShape=\"VLine\"] { border: none; background-color: %7; }\n"
             "QFrame[frameShape=\"HLine\"] { max-height: 1px; min-height: 1px; }\n"
             "QFrame[frameShape=\"VLine\"] { max-width: 1px; min-width: 1px; }\n"
             "QTableView { gridline-color: %7; }\n"
             "QFrame[qvCard=\"true\"] { background-color: %8; border: 1px solid %5; border-radius: 12px; }\n"
             "QToolTip { background-color: %9; color: %3; border: none; border-radius: 6px; padding: 4px 8px; "
             "font-size: 12px; }\n")
      .arg(inputs, focusedInputs, qvCss(tokens::white), qvCss(tokens::text), qvCss(tokens::border),
           qvCss(tokens::focus), qvCss(dividerColor), qvCss(cardColor), qvCss(tokens::text));
}

void QvTheme::applyTo(QApplication& app) const {
  if (!dynamic_cast<TooltipDelayStyle*>(QApplication::style())) {
    // Built from the style's name, so the proxy creates its own base style instead of holding on
    // to the current object, which setStyle may delete. The application owns the new style.
    QApplication::setStyle(new TooltipDelayStyle(QApplication::style()->name()));
  }
  QApplication::setPalette(palette());
  // The default for widgets that set no font of their own: 14 px at weight 400.
  QApplication::setFont(font(tokens::bodyMedium));
  app.setStyleSheet(styleSheet());
  // Qt paints a placeholder in its field's font; the theme's hints are in the body-small style.
  installQvInputHints(app);
}

}  // namespace qv
