// The window frame: where the parts stand, when the sidebar is left out, the collapsed rail, the
// drag handle, and which way the canvas scrolls in a small window.
#include "views/shell/desktop_app_shell.h"

#include "views/components/qv_scrollable_viewport.h"
#include "views/shell/global_overlay_host.h"

#include "support/component_environment.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

// A part of a given height, as the bars are.
class Part final : public QWidget {
 public:
  // The height reaches the frame only through the size hint. Nothing here fixes the widget's size,
  // so the rectangles the tests expect are what the frame makes of that hint.
  explicit Part(int height = 0) : m_height(height) {}
  QSize sizeHint() const override { return {100, m_height}; }

 private:
  int m_height;
};

class DesktopAppShellTest : public ::testing::Test {
 protected:
  // Reads the part pointers anew at each call, so a test can replace a member and call this again
  // to hand over the new part. The width callback only records: the frame gets another width only
  // when a test passes one through setParams.
  DesktopAppShell::Params params(bool collapsed = false, bool hidden = false, double width = 330) {
    return {.topBar = topBar,
            .sidebar = sidebar,
            .content = content,
            .statusBar = statusBar,
            .sidebarCollapsed = collapsed,
            .sidebarHidden = hidden,
            .sidebarWidth = width,
            .onSidebarWidthChanged = [this](double w) { widths.push_back(w); },
            .overlayHost = host};
  }

  // Call it once per test, since it installs the window's layout and creates the shell.
  void show(QSize size, DesktopAppShell::Params p) {
    shell = new DesktopAppShell(std::move(p), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell);
    window.resize(size);
    window.show();
    QApplication::setActiveWindow(&window);
    // Applies the layout at once, so that the geometry is settled before a test reads it.
    layout->activate();
    QCoreApplication::sendPostedEvents();
  }

  // Gives a widget's rectangle in window coordinates, however deeply it is nested. The widget must
  // be a descendant of the window, as mapTo requires.
  QRect inWindow(QWidget* widget) const { return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()); }

  // Declared first so that it outlives the window and the widgets below it: the overlay host holds
  // a pointer to its clock.
  test::ComponentEnvironment env;
  QWidget window;
  Part* topBar = new Part(68);
  Part* sidebar = new Part();
  Part* content = new Part();
  Part* statusBar = new Part(56);
  GlobalOverlayHost* host = new GlobalOverlayHost({.scheduler = &env.clock});
  DesktopAppShell* shell = nullptr;
  std::vector<double> widths;
};

TEST_F(DesktopAppShellTest, laysOutTheBarsTheSidebarItsHandleAndTheContent) {
  show({1440, 900}, params());
  EXPECT_EQ(inWindow(topBar), QRect(0, 0, 1440, 68));
  EXPECT_EQ(inWindow(sidebar), QRect(0, 68, 330, 900 - 68 - 56));
  // The handle takes 5 pixels of its own to the right of the sidebar, so the content starts at 330
  // + 5 = 335 and is 1440 - 335 = 1105 wide.
  EXPECT_EQ(inWindow(shell->resizeHandle()), QRect(330, 68, 5, 900 - 68 - 56));
  EXPECT_EQ(inWindow(content), QRect(335, 68, 1440 - 335, 900 - 68 - 56));
  EXPECT_EQ(inWindow(statusBar), QRect(0, 900 - 56, 1440, 56));
  EXPECT_EQ(host->parentWidget(), shell);
  EXPECT_EQ(shell->resizeHandle()->cursor().shape(), Qt::SplitHCursor);
}

struct SidebarCase {
  const char* name;
  int windowWidth;
  bool collapsed;
  bool hidden;
  int sidebarWidth;  // 0: left out
  // Whether the drag handle is shown, which moves the content's left edge 5 pixels further right.
  bool handle;
};

class DesktopAppShellSidebarTest : public DesktopAppShellTest, public ::testing::WithParamInterface<SidebarCase> {};

TEST_P(DesktopAppShellSidebarTest, showsTheSidebarOnlyFromElevenHundredAndNotWhenHidden) {
  const SidebarCase& c = GetParam();
  show({c.windowWidth, 900}, params(c.collapsed, c.hidden));
  EXPECT_EQ(sidebar->isVisible(), c.sidebarWidth > 0);
  if (c.sidebarWidth > 0) {
    EXPECT_EQ(sidebar->width(), c.sidebarWidth);
  }
  EXPECT_EQ(shell->resizeHandle()->isVisible(), c.handle);
  // With the full sidebar this is 330 + 5 = 335, with the collapsed rail 64 + 0 = 64, and with no
  // sidebar 0, so a part that is left out must leave no gap.
  const int expectedLeft = c.sidebarWidth + (c.handle ? 5 : 0);
  EXPECT_EQ(inWindow(content).left(), expectedLeft);
  // QRect::right() is left + width - 1, so content reaching the edge of a window 1100 wide ends at
  // 1099.
  EXPECT_EQ(inWindow(content).right(), c.windowWidth - 1);
}

// 1099 and 1100 stand on both sides of the limit. The last case shows that a window below it
// leaves out the rail too, not just the full sidebar.
INSTANTIATE_TEST_SUITE_P(
    Windows, DesktopAppShellSidebarTest,
    ::testing::Values(SidebarCase{"compactAtOneThousand", 1000, false, false, 0, false},
                      SidebarCase{"compactJustBelow", 1099, false, false, 0, false},
                      SidebarCase{"shownAtElevenHundred", 1100, false, false, 330, true},
                      SidebarCase{"hidden", 1440, false, true, 0, false},
                      SidebarCase{"collapsedRailWithoutHandle", 1440, true, false, 64, false},
                      SidebarCase{"collapsedButCompact", 1000, true, false, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopAppShellTest, draggingTheHandleAsksForTheWidthPlusTheMovementWithinItsLimits) {
  show({1440, 900}, params(false, false, 330));
  const QPoint start = inWindow(shell->resizeHandle()).center();
  // The events go to the native window in window coordinates, so Qt itself finds the widget under
  // the pointer. The window handle exists only once the window has been shown.
  QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, start);
  QTest::mouseMove(window.windowHandle(), start + QPoint(50, 0));
  QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, start + QPoint(50, 0));
  // 330 + 50 = 380 is above the upper limit, so 360 is reported. The single entry also shows that
  // the release reports nothing more.
  EXPECT_EQ(widths, std::vector<double>{360});

  // Each update adds its own movement to the width the frame holds now.
  widths.clear();
  shell->setParams(params(false, false, 300));
  // Measured again because the handle has moved with the sidebar's new width of 300.
  const QPoint from = inWindow(shell->resizeHandle()).center();
  QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, from);
  QTest::mouseMove(window.windowHandle(), from + QPoint(-10, 0));
  QTest::mouseMove(window.windowHandle(), from + QPoint(-100, 0));
  QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, from + QPoint(-100, 0));
  // The first move gives 300 - 10 = 290. The second goes 90 further left, and 300 - 90 = 210 is
  // raised to the lower limit of 224.
  EXPECT_EQ(widths, (std::vector<double>{290, 224}));
}

struct ScrollCase {
  const char* name;
  QSize window;
  bool horizontal;
  bool vertical;
};

class DesktopAppShellScrollTest : public DesktopAppShellTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(DesktopAppShellScrollTest, aWindowSmallerThanTheCanvasScrollsWhereItIsShort) {
  const ScrollCase& c = GetParam();
  show(c.window, params());
  QScrollArea* area = shell->viewport()->scrollArea();
  // A scroll bar whose maximum is 0 has nowhere to go, so a positive maximum means that the canvas
  // is larger than the view in that direction.
  EXPECT_EQ(area->horizontalScrollBar()->maximum() > 0, c.horizontal);
  EXPECT_EQ(area->verticalScrollBar()->maximum() > 0, c.vertical);
  // The canvas keeps at least 760 by 680: a window 700 wide must scroll sideways, and one 600 high
  // must scroll down.
  EXPECT_GE(shell->canvas()->width(), 760);
  EXPECT_GE(shell->canvas()->height(), 680);
}

INSTANTIATE_TEST_SUITE_P(Windows, DesktopAppShellScrollTest,
                         ::testing::Values(ScrollCase{"narrowOnly", {700, 900}, true, false},
                                           ScrollCase{"lowOnly", {1200, 600}, false, true},
                                           ScrollCase{"both", {700, 600}, true, true},
                                           ScrollCase{"neither", {1440, 900}, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopAppShellTest, newPartsReplaceAndDeleteTheOldOnes) {
  show({1440, 900}, params());
  // A QPointer turns null when its object is destroyed, so the old part can be checked after the
  // member has been overwritten.
  QPointer<Part> oldContent = content;
  content = new Part();
  shell->setParams(params());
  // No events are processed since setParams, so the old part must be deleted within that call. The
  // other parts are passed again unchanged.
  EXPECT_TRUE(oldContent.isNull());
  EXPECT_EQ(inWindow(content), QRect(335, 68, 1440 - 335, 900 - 68 - 56));
  // A widget added to a parent that is already on screen stays hidden until something shows it, so
  // the position alone would not prove that the new part appears.
  EXPECT_TRUE(content->isVisible());
}

}  // namespace
}  // namespace qv
