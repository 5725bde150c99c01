// QvBottomSheet and QvPopover: where a sheet stands in its window, the 90 % limit that the
// content gives way to while title and actions stay whole, wrapping actions, and the popover's
// height limit.
#include "views/components/qv_bottom_sheet.h"
#include "views/components/qv_overlay_layer.h"
#include "views/components/qv_popover.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QPointer>

#include <gtest/gtest.h>

namespace qv {
namespace {

// A block that asks for a fixed height and will not go below it by itself.
class Block final : public QWidget {
 public:
  explicit Block(int height) : m_height(height) { setMinimumHeight(height); }
  QSize sizeHint() const override { return QSize(100, m_height); }

 private:
  int m_height;
};

// A button-sized control of a known width.
class Action final : public QWidget {
 public:
  explicit Action(int width) : m_width(width) {}
  QSize sizeHint() const override { return QSize(m_width, 36); }

 private:
  int m_width;
};

class QvBottomSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A backdrop of its own: an earlier test's theme may paint windows white, which would hide the
    // rounded corners.
    QPalette backdrop = window.palette();
    backdrop.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    window.setPalette(backdrop);
    window.setAutoFillBackground(true);
    window.resize(800, 600);
    window.show();
    QApplication::setActiveWindow(&window);
  }

  QvBottomSheet* show(int contentHeight, int width, std::vector<QWidget*> actions = {}) {
    auto* sheet = new QvBottomSheet(
        {.title = QStringLiteral("Palabras clave descubiertas"), .child = new Block(contentHeight), .actions = actions,
         .width = width});
    QvOverlayLayer::of(&window)->addEntry(sheet, sheet->entryOptions());
    return sheet;
  }

  test::ComponentEnvironment env;
  QWidget window;
};

TEST_F(QvBottomSheetTest, standsOnTheBottomEdgeCentredWithItsNaturalHeight) {
  QvBottomSheet* sheet = show(100, 560, {new Action(90)});
  const QLabel* title = sheet->titleLabel();
  const int natural = 20 + title->heightForWidth(520) + 20 + 100 + 16 + 36 + 20;
  EXPECT_EQ(sheet->geometry(), QRect((800 - 560) / 2, 600 - natural, 560, natural));
  EXPECT_EQ(sheet->params().child->height(), 100);

  // A narrower window keeps the sheet inside it.
  window.resize(400, 600);
  EXPECT_EQ(sheet->geometry().left(), 0);
  EXPECT_EQ(sheet->width(), 400);
  EXPECT_EQ(sheet->geometry().bottom(), 599);
}

TEST_F(QvBottomSheetTest, tallContentIsCutToNinetyPercentOfTheWindowWithTitleAndActionsWhole) {
  auto* action = new Action(90);
  QvBottomSheet* sheet = show(2000, 1120, {action});
  EXPECT_EQ(sheet->height(), 540);
  EXPECT_EQ(sheet->geometry().bottom(), 599);

  const QLabel* title = sheet->titleLabel();
  const QRect titleInSheet(title->mapTo(sheet, QPoint(0, 0)), title->size());
  const QRect actionInSheet(action->mapTo(sheet, QPoint(0, 0)), action->size());
  const QWidget* child = sheet->params().child;
  const QRect childInSheet(child->mapTo(sheet, QPoint(0, 0)), child->size());
  EXPECT_EQ(titleInSheet.top(), 20);
  EXPECT_EQ(actionInSheet.bottom(), 540 - 20 - 1) << "the actions stand on the bottom padding";
  EXPECT_EQ(actionInSheet.size(), QSize(90, 36));
  EXPECT_EQ(childInSheet.top(), titleInSheet.bottom() + 1 + 20);
  // The block will not go below its 2000, so the sheet cuts it off 16 above the actions.
  const QRect shown = child->visibleRegion().boundingRect().translated(childInSheet.topLeft());
  EXPECT_EQ(shown.bottom() + 1 + 16, actionInSheet.top()) << "the content gives way";
  const QImage image = test::snapshot(window);
  const QPoint aboveActions = sheet->mapTo(&window, QPoint(300, actionInSheet.top() - 8));
  EXPECT_TRUE(test::colourIs(image.pixelColor(aboveActions), tokens::white)) << "nothing runs into the gap";

  // The limit follows the window.
  window.resize(800, 300);
  EXPECT_EQ(sheet->height(), 270);
}

TEST_F(QvBottomSheetTest, actionsAlignToTheEndAndWrapWhenTheyDoNotFit) {
  auto* close = new Action(200);
  auto* all = new Action(200);
  auto* some = new Action(200);
  QvBottomSheet* sheet = show(50, 480, {close, all, some});
  const auto place = [sheet](QWidget* w) { return QRect(w->mapTo(sheet, QPoint(0, 0)), w->size()); };
  // 440 of room: two fit on the first line (412), the third goes to a second line 8 below.
  EXPECT_EQ(place(all).right(), 480 - 20 - 1);
  EXPECT_EQ(place(close).right() + 1 + 12, place(all).left());
  EXPECT_EQ(place(close).top(), place(all).top());
  EXPECT_EQ(place(some).top(), place(all).bottom() + 1 + 8);
  EXPECT_EQ(place(some).right(), 480 - 20 - 1);
}

TEST_F(QvBottomSheetTest, roundsOnlyItsTopCornersAndDeletesControlsItNoLongerHolds) {
  auto* kept = new Action(90);
  QPointer<QWidget> dropped = new Action(90);
  QPointer<QWidget> oldChild;
  QvBottomSheet* sheet = show(50, 480, {kept, dropped});
  oldChild = sheet->params().child;

  const QImage image = test::snapshot(window);
  const QRect box = sheet->geometry();
  EXPECT_TRUE(test::colourIs(image.pixelColor(box.bottomLeft()), tokens::white)) << "square bottom corner";
  EXPECT_FALSE(test::near(image.pixelColor(box.topLeft()), tokens::white, 8)) << "rounded top corner";

  sheet->setParams({.title = QStringLiteral("Otro"), .child = new Block(40), .actions = {kept}, .width = 480});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dropped.isNull());
  EXPECT_TRUE(oldChild.isNull());
  EXPECT_EQ(kept->parentWidget()->window(), &window);
  EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Otro"));
}

TEST(QvPopover, isHeldToFiveHundredTwentyWithItsInsetsAndBorder) {
  test::ComponentEnvironment env;
  QvPopover small({.child = new Block(100), .width = 420, .contentInsets = QMargins(16, 16, 16, 16)});
  EXPECT_EQ(small.sizeHint(), QSize(420, 1 + 16 + 100 + 16 + 1));
  QvPopover tall({.child = new Block(900), .width = 420, .contentInsets = QMargins(16, 16, 16, 16)});
  EXPECT_EQ(tall.sizeHint(), QSize(420, 520));
  tall.resize(420, 800);
  EXPECT_EQ(tall.height(), 520);

  auto* shown = new QvPopover({.child = new Block(100), .width = 420, .contentInsets = QMargins(16, 16, 16, 16)});
  test::WhiteGround ground(shown);
  const QImage image = test::snapshot(ground.root());
  EXPECT_TRUE(test::colourIs(image.pixelColor(200, 0), tokens::border));
  EXPECT_TRUE(test::colourIs(image.pixelColor(200, 10), tokens::white));
  EXPECT_TRUE(test::colourIs(image.pixelColor(0, 60), tokens::border));
  EXPECT_EQ(shown->entryOptions().radius, 12);
}

}  // namespace
}  // namespace qv
