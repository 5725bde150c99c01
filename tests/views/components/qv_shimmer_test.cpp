// QvShimmer: the band sweeping across the child's pixels once every 1500 ms, the child left
// alone with animations disabled, following the setting as it changes, and disposal.
#include "views/components/qv_shimmer.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::colourIs;

const QColor kBone(0xC0, 0xC4, 0xCC);

// A skeleton: one opaque bar on the left half, nothing on the right half.
class Skeleton final : public QWidget {
 public:
  Skeleton() { setFixedSize(200, 20); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(0, 0, 100, 20), kBone); }
};

// The shimmer on a white ground, so the band's effect can be read off the pixels.
class QvShimmerTest : public ::testing::Test {
 protected:
  void build() {
    shimmer = new QvShimmer({.child = new Skeleton()});
    ground = std::make_unique<test::WhiteGround>(shimmer);
    ground->root().show();
  }

  QColor at(int x) { return test::snapshot(ground->root()).pixelColor(x, 10); }

  test::ComponentEnvironment env{{.disableAnimations = false}};
  QPointer<QvShimmer> shimmer;
  std::unique_ptr<test::WhiteGround> ground;
};

TEST_F(QvShimmerTest, theBandCrossesTheChildOncePerCycleAndOnlyWhereItPaints) {
  build();
  ASSERT_TRUE(shimmer->isAnimating());
  EXPECT_TRUE(colourIs(at(50), kBone)) << "at the start the band is beyond the left edge";

  // v = 0.45: the band's centre sits at -0.25 in the box, which is x = 75.
  env.clock.advance(675ms);
  EXPECT_DOUBLE_EQ(shimmer->animationValue(), 0.45);
  const QColor lit = at(75);
  EXPECT_GT(lit.lightness(), kBone.lightness() + 20);
  EXPECT_TRUE(colourIs(at(150), tokens::white)) << "nothing is drawn where the child has no pixels";

  env.clock.advance(825ms);
  EXPECT_DOUBLE_EQ(shimmer->animationValue(), 0) << "a new cycle starts at 1500 ms";
  EXPECT_TRUE(colourIs(at(75), kBone));
  env.clock.advance(675ms);
  EXPECT_TRUE(colourIs(at(75), lit)) << "and repeats";
}

TEST_F(QvShimmerTest, withAnimationsDisabledTheChildShowsAsItIsAndNoTimerRuns) {
  env.setFlags({.disableAnimations = true});
  build();
  EXPECT_FALSE(shimmer->isAnimating());
  EXPECT_EQ(env.clock.pendingTimers(), 0u);
  env.clock.advance(675ms);
  EXPECT_TRUE(colourIs(at(75), kBone));

  env.setFlags({.disableAnimations = false});
  EXPECT_TRUE(shimmer->isAnimating()) << "follows the setting as it changes";
  env.clock.advance(675ms);
  EXPECT_GT(at(75).lightness(), kBone.lightness() + 20);

  env.setFlags({.disableAnimations = true});
  EXPECT_FALSE(shimmer->isAnimating());
  EXPECT_EQ(env.clock.pendingTimers(), 0u);
  EXPECT_TRUE(colourIs(at(75), kBone));
}

TEST_F(QvShimmerTest, theAnimationGoesWithTheComponent) {
  build();
  EXPECT_GT(env.clock.pendingTimers(), 0u);
  delete shimmer.data();
  EXPECT_EQ(env.clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace qv
