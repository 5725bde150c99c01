// QvBadge: tone colours on their 12 % tint, sizes with and without a glyph, the system's constant
// badges, and the divider's line.
#include "views/components/qv_badge.h"
#include "views/components/qv_divider.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

using test::colourIs;
using test::over;

struct BadgeToneCase {
  QvBadgeTone tone;
  QColor color;
};

TEST(QvBadge, eachToneDrawsItsColourOnATwelvePercentTint) {
  // Some tones are two names for one colour: info and blue, success and green, warning and orange.
  // Only neutral, danger and purple stand alone, so a change to a shared colour has to be made in
  // both rows.
  const BadgeToneCase cases[] = {{QvBadgeTone::neutral, QColor(0x5F, 0x66, 0x75)}, {QvBadgeTone::info, QColor(0x34, 0x78, 0xF6)},
                            {QvBadgeTone::blue, QColor(0x34, 0x78, 0xF6)},    {QvBadgeTone::success, QColor(0x20, 0xA4, 0x64)},
                            {QvBadgeTone::green, QColor(0x20, 0xA4, 0x64)},   {QvBadgeTone::warning, QColor(0xF5, 0xA6, 0x23)},
                            {QvBadgeTone::orange, QColor(0xF5, 0xA6, 0x23)},  {QvBadgeTone::danger, QColor(0xC9, 0x36, 0x36)},
                            {QvBadgeTone::purple, QColor(0x8B, 0x5C, 0xF6)}};
  test::ComponentEnvironment env;
  for (const auto& c : cases) {
    auto* badge = new QvBadge({.label = QStringLiteral("WWW"), .tone = c.tone});
    test::WhiteGround ground(badge);
    const QImage image = test::snapshot(ground.root());
    QColor tint = c.color;
    // Twelve percent of the tone over white gives the expected ground. For info, red is 0.12 × 52
    // + 0.88 × 255, about 231, which makes a pale blue near (231, 239, 254).
    tint.setAlphaF(0.12);
    // Column 3 lies inside the 7 px side padding, so no letter touches it, and half the height
    // keeps clear of the corners.
    EXPECT_TRUE(colourIs(image.pixelColor(3, badge->height() / 2), over(tint, tokens::white))) << int(c.tone);
    EXPECT_TRUE(test::containsColour(image, c.color)) << "label in the tone colour, tone " << int(c.tone);
  }
}

TEST(QvBadge, sizeFollowsTheLabelAndTheOptionalGlyph) {
  test::ComponentEnvironment env;
  QvBadge plain({.label = QStringLiteral("Pausada"), .tone = QvBadgeTone::neutral});
  QFont font = QvTheme::font(tokens::labelMedium);
  // The text width is fractional while widget sizes are whole pixels. Rounding down could leave
  // the label a fraction short of its room.
  const int text = int(std::ceil(QFontMetricsF(font).horizontalAdvance(QStringLiteral("Pausada"))));
  // Side padding of 7 on both ends, and a 16 px line with 2 above and 2 below: 20 high in all.
  EXPECT_EQ(plain.sizeHint(), QSize(7 + text + 7, 2 + 16 + 2));
  QvBadge withGlyph({.label = QStringLiteral("Pausada"), .tone = QvBadgeTone::neutral, .icon = QvIcon::check});
  // The glyph adds its own 12 and a gap of 4 before the label.
  EXPECT_EQ(withGlyph.sizeHint().width(), plain.sizeHint().width() + 12 + 4);
  // At its narrowest the badge is 30 wide: paddings, glyph and gap keep their size and only the
  // label gives up all its room.
  EXPECT_EQ(withGlyph.minimumSizeHint().width(), 7 + 12 + 4 + 7) << "the label shrinks with an ellipsis";
}

TEST(QvBadge, constantBadgesOfTheSystem) {
  struct Constant {
    QvBadge::Params params;
    QString label;
    QvBadgeTone tone;
    // Empty means the badge must carry no glyph, so one added by mistake fails as surely as a
    // wrong one.
    std::optional<QvIcon> icon;
  };
  const Constant constants[] = {
      {QvBadge::temporary(), QStringLiteral("Temporal"), QvBadgeTone::warning, std::nullopt},
      {QvBadge::removedFromStore(), QStringLiteral("Retirada de App Store"), QvBadgeTone::danger, QvIcon::prohibited},
      {QvBadge::paused(), QStringLiteral("Pausada"), QvBadgeTone::neutral, std::nullopt},
      {QvBadge::demo(), QStringLiteral("DEMO"), QvBadgeTone::info, std::nullopt},
  };
  for (const auto& c : constants) {
    EXPECT_EQ(c.params.label, c.label);
    EXPECT_EQ(c.params.tone, c.tone) << c.label.toStdString();
    EXPECT_EQ(c.params.icon, c.icon) << c.label.toStdString();
    EXPECT_EQ(c.params.size, QvBadgeSize::small);
    EXPECT_EQ(c.params.variant, QvBadgeVariant::soft);
  }
}

TEST(QvDivider, isOneLineOfTheBorderColourAcrossTheWidth) {
  test::ComponentEnvironment env;
  auto* divider = new QvDivider({});
  divider->setFixedWidth(200);
  test::WhiteGround ground(divider);
  EXPECT_EQ(divider->height(), 1);
  const QImage image = test::snapshot(ground.root());
  // Checked first because the pixel reads below need row 0 to exist. It also shows that nothing is
  // drawn around the line.
  ASSERT_EQ(image.height(), 1);
  EXPECT_TRUE(colourIs(image.pixelColor(0, 0), tokens::border));
  // Column 199 is the last of 200, so the line has no inset at either end.
  EXPECT_TRUE(colourIs(image.pixelColor(199, 0), tokens::border));
}

}  // namespace
}  // namespace qv
