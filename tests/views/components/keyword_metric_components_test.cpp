// The rank change label's words and colours, and the volume history card: which view wins, the
// day labels' spacing, the tooltip, gaps for days without a value, and the x axis of one day.
// Screens go to hK1 in the shots folder.
#include "views/components/keyword_volume_chart.h"
#include "views/components/rank_change_label.h"

#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QLabel>

#include <gtest/gtest.h>

#include <chrono>

namespace qv {
namespace {

using namespace std::chrono_literals;

// 2025-03-05T00:00:00Z
const Instant kVolumeFirstDay{std::chrono::seconds(1'741'132'800)};

// Values climb by one a day from the given start, so a day can be told by its number: the default
// 40 gives 40, 41 and 42 for three days. With std::nullopt the days still exist but carry no
// value, which is not the same as the empty list that a count of 0 returns.
QList<VolumePointBo> volumeDays(int count, std::optional<std::int64_t> value = 40) {
  QList<VolumePointBo> points;
  for (int i = 0; i < count; ++i)
    points << VolumePointBo{.day = kVolumeFirstDay + std::chrono::hours(24 * i),
                            .value = value ? std::optional<std::int64_t>(*value + i) : std::nullopt,
                            .measuredKeywords = 3};
  return points;
}

// The sign picks colour and weight: gains and losses are bold, zero is plain in the secondary
// colour. A missing change is not a zero: it shows a dash and has no tooltip, while 0 says in
// words that nothing moved.
TEST(RankChangeLabelTest, wordsAndColoursEachKindOfChange) {
  test::ComponentEnvironment env;
  struct Case {
    std::optional<int> change;
    QString text;
    QColor color;
    bool bold;
    QString tooltip;
  };
  const QList<Case> cases{
      {3, "+3", tokens::success, true, "Ha ganado 3 posiciones"},
      {1, "+1", tokens::success, true, "Ha ganado 1 posiciones"},
      {-4, "-4", tokens::danger, true, "Ha perdido 4 posiciones"},
      {0, "0", tokens::secondaryText, false, "Sin cambios de posición"},
      {std::nullopt, "—", tokens::secondaryText, false, ""},
  };
  for (const Case& c : cases) {
    const RankChangeLabel label(c.change);
    EXPECT_EQ(label.text(), c.text);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), c.color) << c.text.toStdString();
    EXPECT_EQ(label.font().bold(), c.bold) << c.text.toStdString();
    EXPECT_EQ(label.toolTip(), c.tooltip);
    EXPECT_EQ(label.accessibleName(), c.tooltip);
    EXPECT_EQ(label.font().pixelSize(), 12);
  }
}

TEST(KeywordVolumeChartTest, loadingWinsOverErrorWhichWinsOverNoValues) {
  using V = KeywordVolumeChart::View;
  struct Case {
    QList<VolumePointBo> points;
    bool loading;
    bool error;
    V view;
  };
  // The first two rows carry valid values, so they show that loading and error win over data too,
  // not just over an empty list. The fourth has four days without one value between them and still
  // counts as empty; a single day with a value is enough for the chart.
  const QList<Case> cases{
      {volumeDays(3), true, true, V::loading},
      {volumeDays(3), false, true, V::error},
      {{}, false, false, V::empty},
      {volumeDays(4, std::nullopt), false, false, V::empty},
      {volumeDays(1), false, false, V::chart},
  };
  test::ComponentEnvironment env;
  for (const Case& c : cases) {
    EXPECT_EQ(KeywordVolumeChart::viewFor({.points = c.points, .keywordCount = 5, .loading = c.loading, .error = c.error}),
              c.view);
  }
  KeywordVolumeChart chart({.points = volumeDays(4, std::nullopt), .keywordCount = 5});
  chart.resize(600, 320);
  chart.show();
  EXPECT_EQ(chart.messageLabel()->text(), "Aún no hay datos de volumen");
  chart.setParams({.points = volumeDays(4), .keywordCount = 5, .error = true});
  EXPECT_EQ(chart.messageLabel()->text(), "No se pudo cargar el histórico");
}

// The step is points / 6 rounded up, held between 1 and 90: 7 / 6 gives 2, 534 / 6 is exactly 89,
// 539 / 6 rounds up to 90, and 600 / 6 would be 100 but stops at 90. No points at all still gives
// a step of 1, not 0.
TEST(KeywordVolumeChartTest, labelsEveryCeilOfASixthOfTheDaysUpToNinety) {
  const QList<std::pair<int, int>> cases{{30, 5}, {3, 1}, {1, 1}, {0, 1}, {7, 2}, {600, 90}, {540, 90}, {539, 90}, {534, 89}};
  for (const auto& [points, step] : cases) EXPECT_EQ(KeywordVolumeChart::labelStep(points), step) << points;
}

TEST(KeywordVolumeChartTest, writesUtcDaysAndTheTooltipOfTheHeldIndex) {
  EXPECT_EQ(KeywordVolumeChart::date(kVolumeFirstDay), "05/03");
  // One second before midnight UTC is still the 4th, whatever the local zone.
  EXPECT_EQ(KeywordVolumeChart::date(kVolumeFirstDay - 1s), "04/03");
  const KeywordVolumeChart::Params params{.points = volumeDays(3), .keywordCount = 12};
  const QStringList last{"07/03 UTC", "Volumen: 42", "Con datos: 3/12"};
  // Three days from 5 March with values from 40 end on 7 March at 42; the second figure of 3/12 is
  // keywordCount. An index past either end is held to the nearest day: 99 reads as 2, -3 as 0.
  EXPECT_EQ(KeywordVolumeChart::tooltipFor(params, 2), last);
  EXPECT_EQ(KeywordVolumeChart::tooltipFor(params, 99), last);
  EXPECT_EQ(KeywordVolumeChart::tooltipFor(params, -3).first(), "05/03 UTC");
}

TEST(KeywordVolumeChartTest, aSingleDayStandsAtTheStartOfAnAxisToOneAndGapsCannotBePicked) {
  test::ComponentEnvironment env;
  QvTheme::materialTheme().applyTo(*qApp);
  KeywordVolumeChart single({.points = volumeDays(1), .keywordCount = 3});
  single.resize(640, 330);
  single.show();
  KeywordVolumeLineChart* line = single.chart();
  ASSERT_TRUE(line->isVisible());
  const QRectF plot = line->plotRect();
  // With one point the axis still runs from day 0 to day 1, so the day sits on the left edge, and
  // dayX answers for index 1 though the list has no such entry.
  EXPECT_DOUBLE_EQ(line->dayX(0), plot.left());
  EXPECT_DOUBLE_EQ(line->dayX(1), plot.right());

  QList<VolumePointBo> gapped = volumeDays(30);
  // Days 10 to 13 lose their value but keep their place in the list, so day 11 below is inside the
  // gap and day 20 keeps its index.
  for (int i = 10; i < 14; ++i) gapped[i].value.reset();
  KeywordVolumeChart chart({.points = gapped, .keywordCount = 40});
  chart.resize(900, 330);
  chart.show();
  // Hovering a day without a value shows no tooltip; a valued one does.
  const QPointF gap(chart.chart()->dayX(11), chart.chart()->plotRect().center().y());
  QMouseEvent moveGap(QEvent::MouseMove, gap, chart.chart()->mapToGlobal(gap), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(chart.chart(), &moveGap);
  EXPECT_FALSE(chart.chart()->hoveredDay().has_value());
  const QPointF valued(chart.chart()->dayX(20), chart.chart()->plotRect().center().y());
  QMouseEvent moveValued(QEvent::MouseMove, valued, chart.chart()->mapToGlobal(valued), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
  QApplication::sendEvent(chart.chart(), &moveValued);
  EXPECT_EQ(chart.chart()->hoveredDay(), 20);

  single.grab().save(test::shotPath(QStringLiteral("hK1"), QStringLiteral("volume_single.png")));
  chart.grab().save(test::shotPath(QStringLiteral("hK1"), QStringLiteral("volume_gapped.png")));
}

}  // namespace
}  // namespace qv
