// The themes: what they recolour in standard controls, what they leave to the Qv tokens.
#include "views/components/qv_button.h"
#include "views/components/qv_theme.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Applies each theme to the whole application and reads the results back from palettes, styles and
// painted pixels. The parameterised test pairs a theme with the highlight and divider colours it
// should give standard controls, and expects the same button colour from both themes. The line
// edit test measures painted text with ink() and looks for colours with hasNear(), because
// antialiasing makes exact comparison unreliable. The last test checks which font a type style
// resolves to.
struct ThemeCase {
  const char* name;
  QvTheme theme;
  QColor highlight;
  QColor divider;
};

class QvThemeTest : public ::testing::TestWithParam<ThemeCase> {
 protected:
  test::ComponentEnvironment env;
};

TEST_P(QvThemeTest, recoloursStandardControlsAndLeavesQvButtonsOnTheTokens) {
  const ThemeCase& c = GetParam();
  QWidget page;
  auto* layout = new QVBoxLayout(&page);
  auto* list = new QListWidget(&page);
  auto* divider = new QFrame(&page);
  divider->setFrameShape(QFrame::HLine);
  // No label is given, so the centre pixel sampled below belongs to the button's face and not to a
  // letter.
  auto* button = new QvButton(QvButton::Params{.tone = QvButtonTone::primary, .size = QvButtonSize::medium, .variant = QvButtonVariant::text, .onPressed = [] {}}, &page);
  layout->addWidget(list);
  layout->addWidget(divider);
  layout->addWidget(button);
  // The controls already exist at this point, so the theme has to reach existing widgets as well
  // as new ones.
  c.theme.applyTo(*qApp);
  page.resize(300, 300);
  page.show();

  EXPECT_EQ(list->palette().color(QPalette::Highlight), c.highlight);
  const QImage line = test::snapshot(*divider);
  EXPECT_EQ(divider->height(), 1);
  EXPECT_EQ(line.pixelColor(line.width() / 2, 0), c.divider);
  const QImage face = test::snapshot(*button);
  EXPECT_EQ(face.pixelColor(face.width() / 2, face.height() / 2), tokens::primary);
  // The delay is in milliseconds and is asked through the button's own style.
  EXPECT_EQ(button->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, button), 500);
}

// The names become test name suffixes, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Themes, QvThemeTest,
    ::testing::Values(ThemeCase{"standard", QvTheme::materialTheme(), tokens::primary, tokens::border},
                      ThemeCase{"highContrast", QvTheme::highContrastMaterialTheme(), QColor(0x15, 0x3F, 0xB8),
                                QColor(0x6B, 0x72, 0x80)}),
    [](const auto& info) { return std::string(info.param.name); });

// The box around every pixel of `area` that is not the field's white.
QRect ink(const QImage& image, const QRect& area) {
  // Starts empty and grows by one pixel square at a time, so an area that is white throughout
  // returns an empty rectangle.
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (!test::near(image.pixelColor(x, y), tokens::white, 8)) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// Antialiased strokes of small text seldom reach their colour exactly.
bool hasNear(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (test::near(image.pixelColor(x, y), colour, 12)) return true;
    }
  }
  return false;
}

TEST(QvThemeInputs, aThemedLineEditPaintsItsHintInTheBodySmallStyleAndItsTextInItsOwnSize) {
  test::ComponentEnvironment env;
  QvTheme::materialTheme().applyTo(*qApp);
  QWidget page;
  auto* layout = new QVBoxLayout(&page);
  auto* edit = new QLineEdit(&page);
  const QString hint = QStringLiteral("MMMMMMMMMMMM");
  edit->setPlaceholderText(hint);
  layout->addWidget(edit);
  page.resize(420, 80);
  page.show();

  // The same string serves as hint and as typed text, so any difference in width comes from the
  // font alone.
  const int small = QFontMetrics(QvTheme::font(tokens::bodySmall)).horizontalAdvance(hint);
  const int own = QFontMetrics(edit->font()).horizontalAdvance(hint);
  // The width checks below allow 3 px either way; a gap above 10 px keeps one size from passing
  // for the other.
  ASSERT_GT(own - small, 10) << "the field writes in a larger size than the hint";
  // Inside the border and its rounded corners.
  const QRect inside = edit->rect().adjusted(4, 4, -4, -4);
  QImage image = test::snapshot(*edit);
  QRect painted = ink(image, inside);
  EXPECT_NEAR(painted.width(), small, 3) << "Qt's own hint, in the field's size, would be " << own;
  EXPECT_NEAR(painted.center().y(), edit->rect().center().y(), 2);
  EXPECT_TRUE(hasNear(image.copy(painted), tokens::bodySmall.color)) << "the hint colour";
  EXPECT_FALSE(hasNear(image.copy(painted), tokens::text));
  // Kept now because painted is overwritten when the typed text is measured.
  const int hintLeft = painted.left();

  edit->setText(hint);
  image = test::snapshot(*edit);
  painted = ink(image, inside);
  EXPECT_NEAR(painted.width(), own, 3) << "typed text keeps the field's size";
  EXPECT_NEAR(painted.left(), hintLeft, 1) << "the hint starts where the text does";
  EXPECT_TRUE(hasNear(image.copy(painted), tokens::text));
}

TEST(QvThemeFont, fallsBackToThePlatformInterfaceFontWithTheScaleSizeAndWeight) {
  const QFont font = QvTheme::font(tokens::labelLarge);
  // value(0) gives an empty string for an empty list, so a font without families fails the check
  // instead of reading out of bounds.
  EXPECT_EQ(font.families().value(0), QStringLiteral(".AppleSystemUIFont"));
  EXPECT_EQ(font.pixelSize(), 13);
  EXPECT_EQ(font.weight(), QFont::DemiBold);
  // QFont holds only what was requested; QFontInfo tells which family was actually matched, which
  // is what has to agree with the system font.
  EXPECT_EQ(QFontInfo(font).family(), QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family());
}

}  // namespace
}  // namespace qv
