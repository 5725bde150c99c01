// QvProgressBar: the value clamped to 0..1, the sweep without a value and its rest when
// animations are disabled, and the screen readers' value.
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::colourIs;

// `filled` is the fraction expected once `value` is clamped; each case sets a value, so it can be
// dereferenced in the messages.
struct ValueCase {
  std::optional<qreal> value;
  qreal filled;
};

TEST(QvProgressBar, fillsTheClampedFractionOfTheTrack) {
  test::ComponentEnvironment env;
  const ValueCase cases[] = {{-0.5, 0}, {0, 0}, {0.4, 0.4}, {1, 1}, {1.7, 1}};
  for (const auto& c : cases) {
    QWidget window;
    auto* bar = new QvProgressBar({.value = c.value}, &window);
    bar->setGeometry(0, 0, 200, QvProgressBar::kHeight);
    window.show();
    EXPECT_EQ(bar->filledSpan(), std::make_pair(qreal(0), c.filled)) << *c.value;
    const QImage image = test::snapshot(*bar);
    // Well inside the round ends, halfway up.
    const int y = QvProgressBar::kHeight / 2;
    // On a 200 px track x = 10 lies at 5 % and x = 190 at 95 %. A value of 0.4 fills up to 80, so
    // the first point is primary and the second still shows the track.
    EXPECT_TRUE(colourIs(image.pixelColor(10, y), c.filled > 0 ? tokens::primary : tokens::disabledFill)) << *c.value;
    EXPECT_TRUE(colourIs(image.pixelColor(190, y), c.filled >= 1 ? tokens::primary : tokens::disabledFill)) << *c.value;
    EXPECT_FALSE(bar->isSweeping());
  }
}

// Animations are turned on explicitly because the default environment disables them. Time moves
// only through env.clock, so the span after 300 ms does not depend on the speed of the machine.
TEST(QvProgressBar, withoutAValueSweepsOnTheMotionClock) {
  test::ComponentEnvironment env({.disableAnimations = false});
  QWidget window;
  auto* bar = new QvProgressBar({}, &window);
  bar->setGeometry(0, 0, 200, QvProgressBar::kHeight);
  window.show();
  EXPECT_TRUE(bar->isSweeping());
  EXPECT_GT(env.clock.pendingTimers(), 0u);
  const auto before = bar->filledSpan();
  env.clock.advance(300ms);
  EXPECT_NE(bar->filledSpan(), before);

  // A known value must also cancel the sweep's timer, or a still bar would go on waking the clock.
  bar->setParams({.value = 0.5});
  EXPECT_FALSE(bar->isSweeping());
  EXPECT_EQ(env.clock.pendingTimers(), 0u);
}

TEST(QvProgressBar, withAnimationsDisabledTheUnknownAmountRestsInTheMiddle) {
  test::ComponentEnvironment env;
  QWidget window;
  auto* bar = new QvProgressBar({}, &window);
  bar->setGeometry(0, 0, 200, QvProgressBar::kHeight);
  window.show();
  EXPECT_FALSE(bar->isSweeping());
  EXPECT_EQ(env.clock.pendingTimers(), 0u);
  const QImage image = test::snapshot(*bar);
  // At rest the filled piece covers the centre and leaves the track visible at both ends, so it
  // can't be taken for 0 % or 100 %.
  EXPECT_TRUE(colourIs(image.pixelColor(100, 3), tokens::primary));
  EXPECT_TRUE(colourIs(image.pixelColor(10, 3), tokens::disabledFill));
  EXPECT_TRUE(colourIs(image.pixelColor(190, 3), tokens::disabledFill));

  // The bar is already shown and gets no new parameters, so it has to react to the change of flags
  // by itself.
  env.setFlags({.disableAnimations = false});
  EXPECT_TRUE(bar->isSweeping()) << "follows the setting as it changes";
}

// 0.426 is 42.6 %, which rounds to 43; cutting off the decimals would read 42.
TEST(QvProgressBar, screenReadersReadThePercentage) {
  test::ComponentEnvironment env;
  QvProgressBar bar({.value = 0.426});
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&bar);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::ProgressBar);
  EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("43 %"));
}

}  // namespace
}  // namespace qv
