// The design system's visual vocabulary: palette, shadows, corner radii and type scale.
// Components draw with these values directly, so they look the same under every theme.
#pragma once

#include <QColor>
#include <QPointF>

namespace qv::tokens {

// Palette.
inline constexpr QColor primary{0x2F, 0x61, 0xF3};
inline constexpr QColor primaryHovered{0x28, 0x56, 0xDA};
inline constexpr QColor text{0x15, 0x18, 0x21};
inline constexpr QColor secondaryText{0x5F, 0x66, 0x75};
inline constexpr QColor faintText{0x8C, 0x93, 0xA3};
inline constexpr QColor border{0xE4, 0xE7, 0xEE};
inline constexpr QColor strongBorder{0xD4, 0xD9, 0xE4};
inline constexpr QColor focus{0x86, 0xA4, 0xFF};
inline constexpr QColor pageBackground{0xF7, 0xF8, 0xFB};
inline constexpr QColor disabledFill{0xF2, 0xF4, 0xF8};
inline constexpr QColor hoverFill{0xF3, 0xF6, 0xFF};
inline constexpr QColor selectedFill{0xEA, 0xF0, 0xFF};
inline constexpr QColor success{0x20, 0xA4, 0x64};
inline constexpr QColor info{0x34, 0x78, 0xF6};
inline constexpr QColor warning{0xF5, 0xA6, 0x23};
inline constexpr QColor danger{0xC9, 0x36, 0x36};
inline constexpr QColor purple{0x8B, 0x5C, 0xF6};
inline constexpr QColor white{0xFF, 0xFF, 0xFF};
inline constexpr QColor black{0x00, 0x00, 0x00};
inline constexpr QColor transparent{0x00, 0x00, 0x00, 0x00};
// The dimmed window under a modal dialog or sheet.
inline constexpr QColor modalBackdrop{0x10, 0x13, 0x1A, 0x73};

// Shadows.
struct Shadow {
  QColor color;
  QPointF offset;
  qreal blur;
};
inline constexpr Shadow shadowSmall{QColor(0x10, 0x18, 0x28, 15), QPointF(0, 1), 2};
inline constexpr Shadow shadowMedium{QColor(0x10, 0x18, 0x28, 26), QPointF(0, 4), 12};
inline constexpr Shadow shadowLarge{QColor(0x10, 0x13, 0x1A, 41), QPointF(0, 12), 28};

// Corner radii.
inline constexpr qreal radiusSmall = 6;   // badges, tabs, tooltips
inline constexpr qreal radiusMedium = 8;  // buttons, fields, menus, toasts
inline constexpr qreal radiusLarge = 12;  // cards, modal frames, popovers, state panels
inline constexpr qreal radiusSheet = 16;  // top corners of bottom sheets

// Type scale: pixel size, CSS weight, line height in logical pixels, colour.
struct TextStyle {
  int size;
  int weight;
  int lineHeight;
  QColor color;
};
// The first family; where it is missing the platform's interface font takes over (QvTheme::font).
inline constexpr const char* fontFamily = ".AppleSystemUIFont";
inline constexpr TextStyle display{28, 700, 34, text};
inline constexpr TextStyle headlineLarge{20, 700, 26, text};
inline constexpr TextStyle headlineMedium{16, 700, 22, text};
inline constexpr TextStyle headlineSmall{14, 600, 20, text};
inline constexpr TextStyle titleLarge{26, 700, 30, text};
inline constexpr TextStyle titleMedium{18, 700, 22, text};
inline constexpr TextStyle bodyLarge{14, 400, 20, text};
inline constexpr TextStyle bodyMedium{14, 400, 20, text};
inline constexpr TextStyle bodySmall{12, 400, 18, secondaryText};
inline constexpr TextStyle labelLarge{13, 600, 18, text};
inline constexpr TextStyle labelMedium{11, 600, 16, secondaryText};

}  // namespace qv::tokens
