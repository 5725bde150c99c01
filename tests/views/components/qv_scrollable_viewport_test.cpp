// QvScrollableViewport: the child's canvas is the larger of the room and the minimum in each
// direction, and the rest is reached by scrolling.
#include "views/components/qv_scrollable_viewport.h"

#include "support/component_environment.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace qv {
namespace {

// The two flags say in which direction the room falls short of the 900 by 760 minimum.
struct ScrollableViewportRoomCase {
  QSize room;
  bool scrollsSideways;
  bool scrollsDown;
};

// Each direction is decided on its own: 700 by 900 is too narrow but high enough, so only the
// sideways bar may appear. That bar takes some of the height, and what is left must still reach
// 760 or the other bar would appear too.
TEST(QvScrollableViewport, givesTheChildTheLargerOfTheRoomAndTheMinimum) {
  test::ComponentEnvironment env;
  const ScrollableViewportRoomCase cases[] = {
      {QSize(1200, 900), false, false},
      {QSize(700, 900), true, false},
      {QSize(1200, 500), false, true},
      {QSize(600, 400), true, true},
  };
  for (const auto& c : cases) {
    auto* child = new QWidget();
    QvScrollableViewport viewport({.child = child, .minHeight = 760, .minWidth = 900});
    viewport.resize(c.room);
    viewport.show();
    // Lets pending layout and resize events run before any size is read.
    QCoreApplication::processEvents();
    QScrollArea* area = viewport.scrollArea();
    // A scroll bar takes its own room from the viewport.
    EXPECT_EQ(child->size(), area->viewport()->size().expandedTo(QSize(900, 760)))
        << c.room.width() << "x" << c.room.height();
    if (!c.scrollsSideways && !c.scrollsDown) {
      EXPECT_EQ(child->size(), c.room);
    }
    // A maximum above 0 means that part of the canvas lies outside the visible area.
    EXPECT_EQ(area->horizontalScrollBar()->maximum() > 0, c.scrollsSideways);
    EXPECT_EQ(area->verticalScrollBar()->maximum() > 0, c.scrollsDown);
    EXPECT_EQ(area->horizontalScrollBar()->value(), 0) << "it starts at the top left";
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
  }
}

// The viewport owns its child. No events run between setParams() and the check, so the old child
// must be deleted at once, not through deleteLater(); the QPointer turns null when that happens.
TEST(QvScrollableViewport, aNewChildReplacesTheOldOne) {
  test::ComponentEnvironment env;
  QPointer<QWidget> first = new QWidget();
  QvScrollableViewport viewport({.child = first, .minHeight = 760, .minWidth = 900});
  auto* second = new QWidget();
  viewport.setParams({.child = second, .minHeight = 100, .minWidth = 100});
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(viewport.child(), second);
  EXPECT_EQ(second->parentWidget(), viewport.canvas());
}

}  // namespace
}  // namespace qv
