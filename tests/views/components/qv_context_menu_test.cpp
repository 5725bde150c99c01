// QvContextMenu: entry colours by enabled and destructive, rows of 34 with dividers in 9, the
// chosen id, disabled entries that ignore taps, and scrolling when held shorter.
#include "views/components/qv_context_menu.h"
#include "views/components/qv_context_menu_row.h"
#include "views/components/qv_divider.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::colourIs;

// Label and icon are the same for every entry, so tests tell entries apart by id or by position.
QvMenuItem entry(const char* id, bool enabled, bool destructive, bool dividerBefore = false) {
  return {.id = QString::fromLatin1(id),
          .label = QStringLiteral("Eliminar carpeta"),
          .icon = QvIcon::trash,
          .enabled = enabled,
          .destructive = destructive,
          .dividerBefore = dividerBefore};
}

// One combination of the two flags with the colours it must give. Glyph and label are listed apart
// because a plain enabled entry uses a different colour for each.
struct ColourCase {
  const char* name;
  bool enabled;
  bool destructive;
  QColor glyph;
  QColor label;
};

class QvContextMenuColourTest : public ::testing::TestWithParam<ColourCase> {};

// Checks the colours twice: first as the row reports them, then as pixels in a snapshot, so a row
// that holds the right colour but paints another still fails.
TEST_P(QvContextMenuColourTest, paintsGlyphAndLabelInTheEntrysColours) {
  const ColourCase& c = GetParam();
  test::ComponentEnvironment env;
  QvTheme::materialTheme().applyTo(*qApp);
  auto* menu = new QvContextMenu(
      {.items = {entry("x", c.enabled, c.destructive)}, .onSelected = [](const QString&) {}, .width = 190});
  test::WhiteGround ground(menu);
  QvContextMenuRow* row = menu->rows().at(0);
  EXPECT_EQ(row->glyph()->params().color, c.glyph);
  EXPECT_EQ(QvContextMenuRow::labelColor(row->params().item), c.label);

  const QImage image = test::snapshot(ground.root());
  const QRect rowRect(row->mapTo(&ground.root(), QPoint(0, 0)), row->size());
  // The label starts after 10 of padding, 16 of glyph and 9 of gap, 35 in from the row's left.
  // Leaving the glyph out matters where both share a colour: a red glyph could otherwise pass for
  // a red label.
  const QRect labelArea = rowRect.adjusted(10 + 16 + 9, 0, 0, 0);
  EXPECT_TRUE(test::containsColour(image.copy(labelArea), c.label)) << "label";
  // The 16 wide column that holds the glyph, over the full row height of 34, with the label
  // outside it.
  EXPECT_TRUE(test::containsColour(image.copy(QRect(rowRect.left() + 10, rowRect.top(), 16, 34)), c.glyph))
      << "glyph";
  EXPECT_TRUE(colourIs(image.pixelColor(rowRect.right() - 2, rowRect.top() + 2), tokens::white))
      << "the row stands on the white card";
}

// Disabled wins over destructive: the two disabled cases expect the same grey, and red appears
// only for an entry that is both enabled and destructive.
INSTANTIATE_TEST_SUITE_P(
    Entries, QvContextMenuColourTest,
    ::testing::Values(
        ColourCase{"enabled", true, false, QColor(0x5F, 0x66, 0x75), QColor(0x15, 0x18, 0x21)},
        ColourCase{"enabledDestructive", true, true, QColor(0xC9, 0x36, 0x36), QColor(0xC9, 0x36, 0x36)},
        ColourCase{"disabled", false, false, QColor(0x8C, 0x93, 0xA3), QColor(0x8C, 0x93, 0xA3)},
        ColourCase{"disabledDestructive", false, true, QColor(0x8C, 0x93, 0xA3), QColor(0x8C, 0x93, 0xA3)}),
    [](const auto& info) { return std::string(info.param.name); });

class QvContextMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(400, 400);
    window.show();
    QApplication::setActiveWindow(&window);
  }

  // Gives the menu exactly its size hint, so a test that wants scrolling has to shrink it
  // afterwards. The window owns the menu, and chosen ids are kept in the order they arrive.
  QvContextMenu* add(std::vector<QvMenuItem> items) {
    auto* menu = new QvContextMenu(
        {.items = std::move(items), .onSelected = [this](const QString& id) { chosen.push_back(id); }, .width = 190},
        &window);
    menu->setGeometry(QRect(QPoint(20, 20), menu->sizeHint()));
    menu->show();
    return menu;
  }

  test::ComponentEnvironment env;
  QWidget window;
  std::vector<QString> chosen;
};

TEST_F(QvContextMenuTest, rowsAreThirtyFourHighAndADividerTakesNineWithSixAboveAndBelow) {
  QvContextMenu* menu = add({entry("a", true, false), entry("b", true, false), entry("c", true, true, true)});
  // From top to bottom: border 1, padding 6, two rows of 34, the divider's 9, the third row,
  // padding 6 and border 1, which makes 125.
  EXPECT_EQ(menu->sizeHint(), QSize(190, 1 + 6 + 34 + 34 + 9 + 34 + 6 + 1));
  const auto top = [menu](QWidget* w) { return w->mapTo(menu, QPoint(0, 0)).y(); };
  const auto& rows = menu->rows();
  for (QvContextMenuRow* row : rows) {
    EXPECT_EQ(row->height(), 34);
    // The border takes 1 on each side, so rows are 188 wide in a menu of 190.
    EXPECT_EQ(row->width(), 190 - 2);
  }
  EXPECT_EQ(top(rows[0]), 1 + 6);
  EXPECT_EQ(top(rows[1]), 1 + 6 + 34);
  EXPECT_EQ(top(rows[2]), 1 + 6 + 34 + 34 + 9);
  const auto dividers = menu->findChildren<QvDivider*>();
  ASSERT_EQ(dividers.size(), 1);
  // The divider's band starts at 75 and the line sits 4 into it, at 79; the next row begins at 84.
  EXPECT_EQ(top(dividers[0]), 1 + 6 + 34 + 34 + 4);
  EXPECT_EQ(rows[2]->glyph()->toolTip(), QStringLiteral("Eliminar carpeta")) << "the glyph names the entry";
}

TEST_F(QvContextMenuTest, aTapOnAnEnabledEntryReportsItsIdAndDisabledEntriesIgnoreTapsAndKeys) {
  QvContextMenu* menu = add({entry("rename", true, false), entry("purge", false, true), entry("delete", true, true)});
  const auto& rows = menu->rows();
  // The entry is disabled and destructive, so neither a click nor Return may add its id.
  QTest::mouseClick(rows[1], Qt::LeftButton);
  QTest::keyClick(rows[1], Qt::Key_Return);
  EXPECT_TRUE(chosen.empty());
  EXPECT_FALSE(rows[1]->isEnabled());
  EXPECT_EQ(rows[1]->focusPolicy(), Qt::NoFocus);

  QTest::mouseClick(rows[2], Qt::LeftButton);
  // A press on the glyph belongs to its row.
  QTest::mouseClick(rows[0]->glyph(), Qt::LeftButton);
  rows[0]->setFocus(Qt::TabFocusReason);
  QTest::keyClick(rows[0], Qt::Key_Space);
  // The order tells the presses apart: first the click on "delete", then the glyph click and the
  // Space key, both on "rename".
  EXPECT_EQ(chosen, (std::vector<QString>{QStringLiteral("delete"), QStringLiteral("rename"), QStringLiteral("rename")}));
}

TEST_F(QvContextMenuTest, heldShorterThanItsEntriesItScrolls) {
  std::vector<QvMenuItem> items;
  for (const char* id : {"a", "b", "c", "d", "e", "f"}) items.push_back(entry(id, true, false));
  QvContextMenu* menu = add(items);
  menu->resize(190, 120);
  auto* scroll = menu->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // Layout requests travel as posted events, so they are delivered before the scroll bar is read.
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
  // Six rows need 204. Of the 120 given, border and padding take 14 (twice 1 + 6), which leaves
  // 106 in view and 98 to scroll.
  EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 6 * 34 - (120 - 14));
  EXPECT_EQ(menu->rows().back()->height(), 34) << "rows keep their height";
}

TEST_F(QvContextMenuTest, newEntriesRebuildTheRowsAndAChoiceMayDeleteTheMenu) {
  QvContextMenu* menu = add({entry("a", true, false)});
  // The callback holds `menu` by reference, so it can clear the test's own pointer, and the last
  // check sees that it ran.
  menu->setParams({.items = {entry("b", true, false), entry("c", true, false)},
                   .onSelected = [&menu](const QString&) {
                     // The menu and its rows die while the click is still being handled, so after
                     // calling onSelected the menu code may not touch its own members again.
                     delete menu;
                     menu = nullptr;
                   },
                   .width = 190});
  ASSERT_EQ(menu->rows().size(), 2u);
  QTest::mouseClick(menu->rows()[1], Qt::LeftButton);
  EXPECT_EQ(menu, nullptr);
}

}  // namespace
}  // namespace qv
