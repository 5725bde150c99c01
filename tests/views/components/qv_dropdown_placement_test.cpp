// The dropdown menu's desired height and its placement next to the field, called directly.
#include "views/components/qv_dropdown_placement.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// One input set for desiredMenuHeight. `values` is the number of entries, and `expected` already
// includes the menu's chrome and, where asked for, the search box.
struct HeightCase {
  const char* name;
  int values;
  bool searchable;
  qreal maxMenuHeight;
  qreal expected;
};

class DesiredMenuHeightTest : public ::testing::TestWithParam<HeightCase> {};

TEST_P(DesiredMenuHeightTest, showsUpToFourRowsWithTheSearchBoxAndChrome) {
  const HeightCase& c = GetParam();
  EXPECT_EQ(desiredMenuHeight(c.values, c.searchable, c.maxMenuHeight), c.expected);
}

// The numbers fit 44 a row plus 10 of chrome: 54 for one, 142 for three, 186 for four. Five values
// stay at 186 because the rest scroll. The search box adds 48, giving 234, and a maximum of 200
// cuts that to 200.
INSTANTIATE_TEST_SUITE_P(
    Heights, DesiredMenuHeightTest,
    ::testing::Values(HeightCase{"oneValue", 1, false, 320, 54}, HeightCase{"noValuesCountAsOne", 0, false, 320, 54},
                      HeightCase{"threeValues", 3, false, 320, 142}, HeightCase{"fourValues", 4, false, 320, 186},
                      HeightCase{"fiveValuesScroll", 5, false, 320, 186},
                      HeightCase{"nineValuesWithSearch", 9, true, 320, 234},
                      HeightCase{"cappedByTheMaximum", 9, true, 200, 200}),
    [](const auto& info) { return std::string(info.param.name); });

// The overlay, the field and the expected menu share one coordinate system. An empty `expected`
// stands for a case where no menu can be placed.
struct PlacementCase {
  const char* name;
  QRectF overlay;
  QRectF field;
  qreal desiredHeight;
  // The menu is as wide as the wider of content and field, up to the safe width: content 80 beside
  // a field of 100 gives 100, while content 500 in an overlay of 300 gives 284.
  qreal contentWidth;
  QRectF expected;
  bool upward;
};

class PlaceDropdownMenuTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlaceDropdownMenuTest, placesTheMenuNextToTheFieldInsideTheSafeArea) {
  const PlacementCase& c = GetParam();
  // Sideways, the roomier side decides. A field from 500 to 600 in an overlay of 800 has 292 to
  // the right of its left edge and 592 to the left of its right edge, so right edges align and a
  // menu of 150 starts at 450. With 242 on both sides the left edges align.
  const QvMenuPlacement placement = placeDropdownMenu(
      {.overlay = c.overlay, .field = c.field, .desiredHeight = c.desiredHeight, .contentWidth = c.contentWidth});
  // A menu that would leave the safe area is moved in: below a field at y -100 it would start at
  // -60, and it is expected at 8.
  EXPECT_EQ(placement.menu, c.expected);
  // Checked apart from the rectangle, because the direction does not follow from height alone:
  // with 166 below, a menu of 186 is shortened and stays downward although 296 above would hold
  // it.
  EXPECT_EQ(placement.upward, c.upward);
}

// With 8 px margins a 400 x 452 overlay leaves a safe area from y 8 to 444: a 36 px field at
// y 308 has 296 above it and 96 below (less the 4 px gap); at 522 high, 166 below.
INSTANTIATE_TEST_SUITE_P(
    Placements, PlaceDropdownMenuTest,
    ::testing::Values(
        PlacementCase{"shortBelowLargerAboveOpensUpward", QRectF(0, 0, 400, 452), QRectF(20, 308, 160, 36), 186, 100,
                      QRectF(20, 308 - 4 - 186, 160, 186), true},
        PlacementCase{"comfortableRoomBelowOpensDownwardShortened", QRectF(0, 0, 400, 522), QRectF(20, 308, 160, 36),
                      186, 100, QRectF(20, 348, 160, 166), false},
        PlacementCase{"smallMenuFitsBelow", QRectF(0, 0, 400, 452), QRectF(20, 308, 160, 36), 54, 100,
                      QRectF(20, 348, 160, 54), false},
        PlacementCase{"noMoreRoomAboveStaysDownward", QRectF(0, 0, 400, 150), QRectF(20, 50, 160, 36), 186, 100,
                      QRectF(20, 90, 160, 52), false},
        PlacementCase{"lessRoomRightAlignsRightEdgesThoughItWouldFit", QRectF(0, 0, 800, 600),
                      QRectF(500, 100, 100, 36), 186, 150, QRectF(450, 140, 150, 186), false},
        PlacementCase{"equalRoomAlignsLeftEdges", QRectF(0, 0, 400, 600), QRectF(150, 100, 100, 36), 186, 150,
                      QRectF(150, 140, 150, 186), false},
        PlacementCase{"widthCappedAtTheSafeWidth", QRectF(0, 0, 300, 600), QRectF(20, 100, 100, 36), 186, 500,
                      QRectF(8, 140, 284, 186), false},
        PlacementCase{"fieldOffTheLeftEdgeIsClampedIn", QRectF(0, 0, 400, 600), QRectF(-50, 100, 100, 36), 186, 80,
                      QRectF(8, 140, 100, 186), false},
        PlacementCase{"fieldScrolledAboveTheTopIsClampedIn", QRectF(0, 0, 400, 600), QRectF(20, -100, 100, 36), 186,
                      80, QRectF(20, 8, 100, 186), false},
        PlacementCase{"noSafeAreaGivesNothing", QRectF(0, 0, 16, 400), QRectF(0, 100, 10, 36), 186, 80, QRectF(),
                      false},
        PlacementCase{"fieldWithoutSizeGivesNothing", QRectF(0, 0, 400, 400), QRectF(20, 100, 0, 0), 186, 80,
                      QRectF(), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
