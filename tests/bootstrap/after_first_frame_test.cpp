// Work held back until a widget's first paint: it runs after the paint, never before, falls back
// to a timer for a window that is never shown, and never runs once the widget is gone.
#include "bootstrap/after_first_frame.h"

#include "support/async_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

// A widget that notes its paints.
class PaintingWidget final : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(AfterFirstFrame, runsOnceFromTheEventLoopAfterTheFirstPaint) {
  PaintingWidget widget;
  int runs = 0;
  int paintsWhenRun = -1;
  runAfterFirstFrame(
      &widget,
      [&] {
        paintsWhenRun = widget.paints;
        ++runs;
      },
      hours(1));
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 0) << "not before the widget is shown";

  widget.resize(200, 100);
  widget.show();
  ASSERT_TRUE(test::pumpUntil([&] { return runs == 1; }));
  EXPECT_EQ(paintsWhenRun, 1);
  widget.repaint();
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 1);
}

TEST(AfterFirstFrame, aWidgetNeverPaintedStartsTheWorkAfterTheFallback) {
  PaintingWidget widget;
  bool ran = false;
  runAfterFirstFrame(&widget, [&] { ran = true; }, milliseconds(1));
  EXPECT_TRUE(test::pumpUntil([&] { return ran; }));
  EXPECT_EQ(widget.paints, 0);
}

TEST(AfterFirstFrame, nothingRunsOnceTheWidgetIsGone) {
  bool ran = false;
  {
    PaintingWidget widget;
    runAfterFirstFrame(&widget, [&] { ran = true; }, milliseconds(1));
  }
  EXPECT_FALSE(test::pumpUntil([&] { return ran; }, milliseconds(50)));
}

}  // namespace
}  // namespace qv
