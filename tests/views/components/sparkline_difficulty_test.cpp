// The trend line's wording and segment colours, and the difficulty bar's clamped value and label.
#include "views/components/difficulty_progress.h"
#include "views/components/sparkline.h"

#include "support/component_environment.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Checks the texts and colours that a trend line and a difficulty bar derive from plain numbers.
// Trend tests build parameters here, then read the static summary and segment colour functions or
// a constructed line's tooltip and accessible name. The bar is checked through its value text and
// accessible name.
Sparkline::Params trendOf(QList<double> values, bool lowerIsBetter) {
  return {.values = std::move(values), .variant = SparklineVariant::area, .lowerIsBetter = lowerIsBetter, .showDots = true};
}

TEST(SparklineTest, wordsTheChangeFromTheFirstToTheLastValue) {
  struct Case {
    QList<double> values;
    bool lowerIsBetter;
    QString summary;
    QString tooltip;
    QString accessible;
  };
  // Only the first and last values count, so 256 is ignored. Summary and tooltip use whole numbers
  // and the accessible name one decimal: 12 to 2.5 is a change of 9.5, worded as 10, and 2.5 shows
  // as 3.
  const QList<Case> cases{
      {{10, 7}, true, "Mejora 3", "Mejora 3 · 10 → 7", "Tendencia de 10.0 a 7.0. Mejora 3"},
      {{10, 7}, false, "Empeora 3", "Empeora 3 · 10 → 7", "Tendencia de 10.0 a 7.0. Empeora 3"},
      {{5, 5}, true, "Sin cambio", "Sin cambio · 5 → 5", "Tendencia de 5.0 a 5.0. Sin cambio"},
      {{1.4, 3.6}, false, "Mejora 2", "Mejora 2 · 1 → 4", "Tendencia de 1.4 a 3.6. Mejora 2"},
      {{12, 256, 2.5}, true, "Mejora 10", "Mejora 10 · 12 → 3", "Tendencia de 12.0 a 2.5. Mejora 10"},
  };
  for (const Case& c : cases) {
    const Sparkline line(trendOf(c.values, c.lowerIsBetter));
    EXPECT_EQ(Sparkline::summary(line.params()), c.summary);
    EXPECT_EQ(line.toolTip(), c.tooltip);
    EXPECT_EQ(line.accessibleName(), c.accessible);
  }
}

TEST(SparklineTest, colorsEachSegmentByItsOwnStepAndShowsADashForOneValue) {
  const Sparkline::Params ranks = trendOf({10, 7, 7, 9}, true);
  // Segment i runs from value i to value i + 1. With lower better, 10 to 7 improves, 7 to 7 is
  // flat and 7 to 9 worsens.
  EXPECT_EQ(Sparkline::segmentColor(ranks, 0), Sparkline::kImproving);
  EXPECT_EQ(Sparkline::segmentColor(ranks, 1), Sparkline::kFlat);
  EXPECT_EQ(Sparkline::segmentColor(ranks, 2), Sparkline::kWorsening);
  EXPECT_EQ(Sparkline::segmentColor(trendOf({1, 2}, false), 0), Sparkline::kImproving);

  test::ComponentEnvironment env;
  Sparkline single(trendOf({4}, true));
  // One value has no change to word, so both texts are empty, yet the line must still paint.
  EXPECT_TRUE(Sparkline::summary(single.params()).isEmpty());
  EXPECT_TRUE(single.toolTip().isEmpty());
  single.resize(125, 30);
  EXPECT_FALSE(single.grab().isNull());
}

TEST(DifficultyProgressTest, holdsTheValueToZeroToOneHundredWithOneDecimal) {
  // The value is clamped before it is formatted: -5 reads 0.0 and 150 reads 100.0. Values in range
  // are rounded, so 37.46 gives 37.5.
  const QList<std::pair<double, QString>> cases{{-5, "0.0"}, {100, "100.0"}, {33.33, "33.3"}, {150, "100.0"}, {37.46, "37.5"}};
  for (const auto& [difficulty, text] : cases) {
    const DifficultyProgress bar(difficulty);
    EXPECT_EQ(bar.valueText(), text);
    EXPECT_EQ(bar.accessibleName(), "Dificultad " + text + " sobre 100");
  }
}

}  // namespace
}  // namespace qv
