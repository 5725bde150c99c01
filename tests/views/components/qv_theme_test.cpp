// The themes: what they recolour in standard controls, what they leave to the Qv tokens.
#include "views/components/qv_button.h"
#include "views/components/qv_theme.h"

#include "support/component_environment.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QListWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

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
  auto* button = new QvButton(QvButton::Params{.tone = QvButtonTone::primary, .size = QvButtonSize::medium, .variant = QvButtonVariant::text, .onPressed = [] {}}, &page);
  layout->addWidget(list);
  layout->addWidget(divider);
  layout->addWidget(button);
  c.theme.applyTo(*qApp);
  page.resize(300, 300);
  page.show();

  EXPECT_EQ(list->palette().color(QPalette::Highlight), c.highlight);
  const QImage line = test::snapshot(*divider);
  EXPECT_EQ(divider->height(), 1);
  EXPECT_EQ(line.pixelColor(line.width() / 2, 0), c.divider);
  const QImage face = test::snapshot(*button);
  EXPECT_EQ(face.pixelColor(face.width() / 2, face.height() / 2), tokens::primary);
  EXPECT_EQ(button->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, button), 500);
}

INSTANTIATE_TEST_SUITE_P(
    Themes, QvThemeTest,
    ::testing::Values(ThemeCase{"standard", QvTheme::materialTheme(), tokens::primary, tokens::border},
                      ThemeCase{"highContrast", QvTheme::highContrastMaterialTheme(), QColor(0x15, 0x3F, 0xB8),
                                QColor(0x6B, 0x72, 0x80)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QvThemeFont, fallsBackToThePlatformInterfaceFontWithTheScaleSizeAndWeight) {
  const QFont font = QvTheme::font(tokens::labelLarge);
  EXPECT_EQ(font.families().value(0), QStringLiteral(".AppleSystemUIFont"));
  EXPECT_EQ(font.pixelSize(), 13);
  EXPECT_EQ(font.weight(), QFont::DemiBold);
  EXPECT_EQ(QFontInfo(font).family(), QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family());
}

}  // namespace
}  // namespace qv
