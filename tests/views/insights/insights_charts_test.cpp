// The charts and the distribution card of the market insights tabs: the ranking chart's outside
// level, palette, labels, tooltips and empty plot; the rating chart's day list, values, label steps
// and version markers; the ring card's shares and empty text. Snapshots go to hI in the shots
// folder.
#include "views/components/ranking_distribution_card.h"
#include "views/components/ranking_history_chart.h"
#include "views/components/rating_history_chart.h"
#include "views/components/rating_history_plot.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include "state/insights/market_insights_fakes.h"
#include "support/component_environment.h"
#include "support/qt_printers.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QFontMetrics>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::insightsDay;
using test::rankingChart;
using test::rankingSeries;

// Pending layout and paint events are handled first, so that the picture shows the widget at the
// size it was just given. The pictures are for looking at: no assertion reads them back.
void saveInsightsShot(QWidget& widget, const QString& name) {
  QApplication::processEvents();
  widget.grab().save(test::shotPath(QStringLiteral("hI"), QStringLiteral("%1.png").arg(name)));
}

// A point without a value is still a measurement of its day, which matters to the test where such
// a point replaces an earlier one.
RatingHistoryPointBo ratingPoint(Instant at, std::optional<double> value) {
  return {.registeredAt = at, .value = value, .storefront = std::nullopt};
}

// The environment member is constructed before the constructor's body runs, so it is in place when
// the theme is applied to the application. The tests below get a new fixture each, and with it the
// theme again.
class InsightsChartsTest : public ::testing::Test {
 protected:
  InsightsChartsTest() { QvTheme::materialTheme().applyTo(*qApp); }
  test::ComponentEnvironment environment;
};

// --- ranking history ---

TEST_F(InsightsChartsTest, theOutsideLevelIsOneBelowTheWorstVisiblePositionAndAtLeastEleven) {
  // The series "b" is hidden and stands at position 90; if it counted, the level would be 91 in
  // each case. For {3, 7, none, 0} the worst position is 7, and 7 + 1 = 8 is raised to the minimum
  // of 11. For {57, 2} it is 57 + 1 = 58. A visible series without positions gives the minimum.
  const struct {
    QList<std::optional<int>> visible;
    int level;
  } cases[] = {{{3, 7, std::nullopt, 0}, 11}, {{57, 2}, 58}, {{}, 11}};
  for (const auto& c : cases) {
    const RankingChartBo chart = rankingChart(4, {rankingSeries("a", "photo", c.visible), rankingSeries("b", "hidden", {90})});
    EXPECT_EQ(RankingHistoryChart::outsideLevel(chart, {QStringLiteral("b")}), c.level);
  }
}

TEST_F(InsightsChartsTest, theRankingPlotDrawsZeroAtTheOutsideLevelAndLabelsIt) {
  const RankingChartBo chart = rankingChart(3, {rankingSeries("a", "photo", {7, 0, std::nullopt})});
  // The plot's values grow upwards while positions get better downwards, so a position is turned
  // into the outside level minus itself. With level 11, position 1 has the value 10, position 7
  // has 4, and the value 0 is the line named "Fuera".
  RankingHistoryPlot plot(chart.dates, {{.keyword = "photo", .positions = {7, 0, std::nullopt}, .color = Qt::blue}}, 11);
  EXPECT_EQ(plot.valueLabel(0), QStringLiteral("Fuera"));
  EXPECT_EQ(plot.valueLabel(10), QStringLiteral("1"));
  EXPECT_EQ(plot.valueLabel(4), QStringLiteral("7"));
  EXPECT_EQ(plot.tooltipLines(0), (QStringList{QStringLiteral("1/5/2024"), QStringLiteral("#7")}));
  // A position of 0 means measured but outside the ranking and gets a line of its own. The missing
  // position of the third day leaves the date alone, so the two cases stay distinguishable for the
  // user.
  EXPECT_EQ(plot.tooltipLines(1), (QStringList{QStringLiteral("2/5/2024"), QStringLiteral("Fuera del ranking")}));
  EXPECT_EQ(plot.tooltipLines(2), QStringList{QStringLiteral("3/5/2024")});
  EXPECT_EQ(plot.dateLabel(1), QStringLiteral("2/5"));
}

TEST_F(InsightsChartsTest, seriesTakeThePaletteInChartOrderAndLabelsThinAfterFourteenDates) {
  // Index 8 is back at the first colour, so a ninth series shares its colour with the first one.
  EXPECT_EQ(RankingHistoryChart::seriesColor(0), RankingHistoryChart::seriesColor(8));
  EXPECT_NE(RankingHistoryChart::seriesColor(0), RankingHistoryChart::seriesColor(1));
  EXPECT_EQ(RankingHistoryChart::seriesColor(7), QColor(0xA8, 0xAF, 0xBC));
  EXPECT_EQ(RankingHistoryChart::labelStep(14), 1);
  // Fourteen dates are all written; from the fifteenth on the step is 7, which for 15 dates leaves
  // the indexes 0, 7 and 14.
  EXPECT_EQ(RankingHistoryChart::labelStep(15), 7);
}

TEST_F(InsightsChartsTest, hidingEverySeriesKeepsTheChipsAndAsksToChooseOne) {
  // Both sets of params share this chart, so the differences seen after setParams come from the
  // hidden series and the expanded flag and not from new data.
  auto chart = std::make_shared<const RankingChartBo>(
      rankingChart(20, {rankingSeries("a", "photo", {3, 4, 5, std::nullopt, 2}), rankingSeries("b", "camera", {})}));
  // The callbacks capture these two by reference, so they are declared before the card and outlive
  // it.
  QStringList toggled;
  int expands = 0;
  RankingHistoryChart card({.chart = chart,
                            .hiddenSeries = {},
                            .onToggleSeries = [&toggled](const QString& uuid) { toggled << uuid; },
                            .expanded = false,
                            .onToggleExpanded = [&expands] { ++expands; }});
  card.resize(760, 420);
  card.show();
  saveInsightsShot(card, QStringLiteral("ranking_chart"));
  // The best position is the smallest number, 2 out of 3, 4, 5 and 2, and the missing day is
  // passed over. A series without positions is still named, with "sin datos".
  EXPECT_EQ(card.accessibleName(), QStringLiteral("photo: mejor posición 2. camera: sin datos"));
  ASSERT_TRUE(card.plot());
  EXPECT_EQ(card.expandButton()->params().tooltip, QStringLiteral("Ampliar"));

  // The params are replaced as a whole, so the callbacks are handed over again. Which series are
  // hidden and whether the card is expanded is state kept by the caller, and the card reports
  // requests through the callbacks.
  card.setParams({.chart = chart,
                  .hiddenSeries = {QStringLiteral("a"), QStringLiteral("b")},
                  .onToggleSeries = [&toggled](const QString& uuid) { toggled << uuid; },
                  .expanded = true,
                  .onToggleExpanded = [&expands] { ++expands; }});
  EXPECT_FALSE(card.plot());
  ASSERT_TRUE(card.emptyLabel());
  EXPECT_EQ(card.emptyLabel()->text(), QStringLiteral("Selecciona una serie"));
  // The chips remain while both series are hidden, because they are the way to bring a series
  // back.
  EXPECT_EQ(card.chips().size(), 2);
  EXPECT_EQ(card.expandButton()->params().tooltip, QStringLiteral("Contraer"));
  saveInsightsShot(card, QStringLiteral("ranking_chart_hidden"));

  // Space on the focused chip checks the keyboard path. The second chip belongs to the second
  // series, so "b" is the uuid reported although that series is hidden at the moment.
  card.chips()[1]->setFocus();
  QTest::keyClick(card.chips()[1], Qt::Key_Space);
  EXPECT_EQ(toggled, QStringList{QStringLiteral("b")});
  card.expandButton()->params().onPressed();
  // A count of 1 also shows that changing the expanded flag through setParams did not call the
  // callback; the one call comes from the button.
  EXPECT_EQ(expands, 1);
}

// --- rating history ---

TEST_F(InsightsChartsTest, theDayListRunsFromTheRangeOrTheHistoryAndIsEmptyWhenItEndsFirst) {
  const Instant may1 = insightsDay(2024, 5, 1);
  const Instant may10 = insightsDay(2024, 5, 10);
  // The points lie at 5:00 on May 1 and at 23:00 on May 3. Their times must be cut to whole days,
  // so the history covers exactly three days and not the 66 hours between the points.
  const QList<RatingHistoryPointBo> history{ratingPoint(may1 + std::chrono::hours(5), 3),
                                            ratingPoint(insightsDay(2024, 5, 3) + std::chrono::hours(23), 4)};
  // Both ends are included, so May 1 to May 10 makes 10 days. A given end wins over the history's:
  // April 30 up to the last point on May 3 makes 4. With one end and no history, or with the end
  // before the start, there is no range and the list is empty.
  const struct {
    const char* name;
    QList<RatingHistoryPointBo> history;
    std::optional<Instant> from, to;
    int days;
  } cases[] = {
      {"range without history", {}, may1, may10, 10},
      {"history without range", history, std::nullopt, std::nullopt, 3},
      {"range start, history end", history, insightsDay(2024, 4, 30), std::nullopt, 4},
      {"no history, one end", {}, may1, std::nullopt, 0},
      {"end before start", {}, may10, may1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<Instant> days = RatingHistoryChart::dayList(c.history, c.from, c.to);
    EXPECT_EQ(days.size(), c.days);
    // The first day of an empty list must not be read. Without a given start the list begins at
    // midnight of May 1 and not at 5:00, the time of the first point.
    if (!days.isEmpty()) {
      EXPECT_EQ(days.first(), c.from ? *c.from : may1);
    }
  }
}

TEST_F(InsightsChartsTest, theLastPointOfADayWinsAlsoWhenItHasNoValue) {
  const Instant may1 = insightsDay(2024, 5, 1);
  const QList<Instant> days{may1, insightsDay(2024, 5, 2)};
  // Two points on May 1 and none on May 2. The result has one entry for each day of the list, so
  // the later 12 replaces the 10 and the second day stays without a value.
  const QList<RatingHistoryPointBo> later{ratingPoint(may1 + std::chrono::hours(1), 10),
                                          ratingPoint(may1 + std::chrono::hours(9), 12)};
  EXPECT_EQ(RatingHistoryChart::dayValues(later, days), (QList<std::optional<double>>{12.0, std::nullopt}));
  // The later point has no value and still wins: the day becomes empty. Falling back to the 10
  // would show a number that the last measurement no longer supports.
  const QList<RatingHistoryPointBo> cleared{ratingPoint(may1 + std::chrono::hours(1), 10),
                                            ratingPoint(may1 + std::chrono::hours(9), std::nullopt)};
  EXPECT_EQ(RatingHistoryChart::dayValues(cleared, days), (QList<std::optional<double>>{std::nullopt, std::nullopt}));
}

// Up to 14 days each one is labelled, a month gets weekly labels and 40 days get one every two
// weeks. For 20 days that leaves the indexes 0, 7 and 14.
TEST_F(InsightsChartsTest, ratingLabelsThinWithTheLengthOfTheRange) {
  EXPECT_EQ(RatingHistoryChart::labelStep(10), 1);
  EXPECT_EQ(RatingHistoryChart::labelStep(14), 1);
  EXPECT_EQ(RatingHistoryChart::labelStep(20), 7);
  EXPECT_EQ(RatingHistoryChart::labelStep(31), 7);
  EXPECT_EQ(RatingHistoryChart::labelStep(40), 14);
}

TEST_F(InsightsChartsTest, aRangeWithoutMeasurementsSaysSoAndVersionsOutsideTheRangeAreOnlyNamed) {
  // The three charts share this summary, and the test changes it between them. Each chart is
  // therefore built after the change it needs and has its assertions made before the next one.
  auto summary = std::make_shared<RatingsSummaryBo>(test::ratingsSummary());
  // Released a month before the range starts, so it has no day on the axis; the version is still
  // listed in the text under the chart.
  summary->versionMarkers = {{.releasedAt = insightsDay(2024, 4, 1), .version = QStringLiteral("2.0")}};
  RatingHistoryChart empty({.summary = summary, .metric = QStringLiteral("total"), .fromUtc = insightsDay(2024, 5, 1),
                            .toUtc = insightsDay(2024, 5, 5)});
  EXPECT_EQ(empty.titleLabel()->text(), QStringLiteral("Valoraciones de la versión actual"));
  ASSERT_TRUE(empty.emptyLabel());
  EXPECT_EQ(empty.emptyLabel()->text(), QStringLiteral("No hay mediciones en este rango"));
  // The number counts days with a value and not the days of the range, which are five here.
  EXPECT_EQ(empty.accessibleName(), QStringLiteral("Histórico de ratings. 0 días con datos."));
  ASSERT_TRUE(empty.versionsLabel());
  EXPECT_EQ(empty.versionsLabel()->text(), QStringLiteral("Versiones: 2.0"));

  summary->history = {ratingPoint(insightsDay(2024, 5, 1), 4.4), ratingPoint(insightsDay(2024, 5, 3), 4.6)};
  // 15:00 on May 2 falls on the second day of a range that starts on May 1, so the marker expected
  // below has the index 1. The older version 2.0 gets no marker, as its release lies outside the
  // range.
  summary->versionMarkers << RatingVersionMarkerBo{.releasedAt = insightsDay(2024, 5, 2) + std::chrono::hours(15),
                                                   .version = QStringLiteral("2.1")};
  RatingHistoryChart line({.summary = summary, .metric = QStringLiteral("average"), .fromUtc = insightsDay(2024, 5, 1),
                           .toUtc = insightsDay(2024, 5, 5)});
  EXPECT_EQ(line.titleLabel()->text(), QStringLiteral("Rating promedio"));
  ASSERT_TRUE(line.plot());
  EXPECT_EQ(line.plot()->params().markers, (QList<RatingHistoryPlot::Marker>{{1, QStringLiteral("2.1")}}));
  EXPECT_FALSE(line.plot()->params().bars);
  // An average is written with two decimals, so 4.4 becomes "4.40".
  EXPECT_EQ(line.plot()->tooltipLines(0), (QStringList{QStringLiteral("1/5/2024"), QStringLiteral("4.40")}));
  EXPECT_EQ(line.versionsLabel()->text(), QStringLiteral("Versiones: 2.0, 2.1"));
  EXPECT_EQ(line.accessibleName(), QStringLiteral("Histórico de ratings. 2 días con datos."));
  line.resize(700, 320);
  line.show();
  saveInsightsShot(line, QStringLiteral("rating_chart_line"));

  // Totals are written as whole numbers, and the fraction is there to show the rounding: 1234.6
  // becomes "1235".
  summary->history = {ratingPoint(insightsDay(2024, 5, 1), 1234.6), ratingPoint(insightsDay(2024, 5, 3), 980)};
  RatingHistoryChart bars({.summary = summary, .metric = QStringLiteral("total"), .fromUtc = insightsDay(2024, 5, 1),
                           .toUtc = insightsDay(2024, 5, 5)});
  ASSERT_TRUE(bars.plot());
  EXPECT_EQ(bars.plot()->tooltipLines(0), (QStringList{QStringLiteral("1/5/2024"), QStringLiteral("1235")}));
  bars.resize(700, 320);
  bars.show();
  saveInsightsShot(bars, QStringLiteral("rating_chart_bars"));
}

// --- bands and grid of both plots ---

// Whether the pixel at (x, y) of a grab is the grid colour (an exact match: lines are drawn 1 px
// wide on pixel centres).
bool insightsGridPixel(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QvDailyChart::kGridColor; }

TEST_F(InsightsChartsTest, theRankingPlotHasItsOwnBandsAndGridLinesBothWays) {
  // One line along position 1, so the middle of the plot holds only the grid.
  RankingHistoryPlot plot(rankingChart(15, {}).dates,
                          {{.keyword = "photo", .positions = QList<std::optional<int>>(15, 1), .color = Qt::blue}}, 11);
  // The band for the dates takes 30 px at the bottom and the one for the labels 38 px on the left,
  // so the plot area ends at y = 308.
  plot.resize(640, 338);
  plot.show();
  QApplication::processEvents();
  const QRectF area = plot.plotRect();
  EXPECT_EQ(area.left(), 38);
  EXPECT_EQ(area.bottom(), 338 - 30);
  const QImage image = plot.grab().toImage();
  saveInsightsShot(plot, QStringLiteral("ranking_plot_grid"));
  // Vertical lines at the written dates (every 7th of 15), none between them.
  const int y = int(area.center().y()) + 7;
  // Rounding dayX gives the column in which the one-pixel line is drawn. The sampled row lies 7 px
  // below the middle to keep clear of horizontal grid lines, which would match at day 3 as well.
  for (const int day : {0, 7, 14}) EXPECT_TRUE(insightsGridPixel(image, int(std::round(plot.dayX(day))), y)) << day;
  EXPECT_FALSE(insightsGridPixel(image, int(std::round(plot.dayX(3))), y));
  // A horizontal line at each labelled position.
  const int x = int(std::round((plot.dayX(3) + plot.dayX(4)) / 2));
  int rows = 0;
  // Starts 3 px below the top to leave out the series' own line along position 1, and includes the
  // bottom row, where the line of "Fuera" lies.
  for (int row = int(area.top()) + 3; row <= int(area.bottom()); ++row) rows += insightsGridPixel(image, x, row) ? 1 : 0;
  EXPECT_EQ(rows, 6);  // 2, 4, 6, 8, 10 and "Fuera" (position 1 lies under the line)
}

TEST_F(InsightsChartsTest, rankingLabelsAreRoundPositionsBetweenOneAndFuera) {
  // The step between round positions grows with the range and shrinks with the height. With level
  // 101 on 300 px, position 100 would be about 3 px from "Fuera" and is dropped. With level 11,
  // position 10 is about 30 px away on 300 px and stays, but about 10 px away on 100 px and goes.
  const struct {
    int outside;
    int height;
    QStringList labels;
  } cases[] = {
      {11, 300, {"1", "2", "4", "6", "8", "10", "Fuera"}},
      {101, 300, {"1", "20", "40", "60", "80", "Fuera"}},  // 100 would sit on "Fuera"
      {11, 100, {"1", "5", "Fuera"}},                      // 10 sits on "Fuera" too
      {58, 300, {"1", "10", "20", "30", "40", "50", "Fuera"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outside);
    RankingHistoryPlot plot(rankingChart(3, {}).dates,
                            {{.keyword = "photo", .positions = {1, 2, 3}, .color = Qt::blue}}, c.outside);
    // The height in the table is that of the plot area: 8 px above it and the 30 px date band
    // below it are added to get the widget's height.
    plot.resize(500, c.height + 8 + 30);
    QStringList labels;
    // The argument is the value of position 1, the highest one drawn. For level 11 the values run
    // downwards as 10, 9, 7, 5, 3, 1 and 0, which read as 1, 2, 4, 6, 8, 10 and "Fuera".
    for (const double value : plot.gridValues(c.outside - 1)) labels << plot.valueLabel(value);
    EXPECT_EQ(labels, c.labels);
  }
}

// Thirty equal positions must cover the same pixel rows in each column looked at. A curve that
// overshoots between points, or a line whose thickness varies, would move the first or the last
// red row somewhere.
TEST_F(InsightsChartsTest, aLineOfEqualPositionsIsStraight) {
  RankingHistoryPlot plot(rankingChart(30, {}).dates,
                          {{.keyword = "photo", .positions = QList<std::optional<int>>(30, 4), .color = QColor(0xFF, 0, 0)}},
                          11);
  plot.resize(700, 300);
  plot.show();
  QApplication::processEvents();
  const QImage image = plot.grab().toImage();
  const QRectF area = plot.plotRect();
  std::optional<std::pair<int, int>> rows;  // the first and last red row of each column
  // Three pixels are left out at both ends, where the shape of the line's end could change the
  // rows covered.
  for (int x = int(plot.dayX(0)) + 3; x < int(plot.dayX(29)) - 3; ++x) {
    int first = -1;
    int last = -1;
    for (int y = int(area.top()); y <= int(area.bottom()); ++y) {
      const QColor pixel = image.pixelColor(x, y);
      // Nearly red pixels count too, so that softened edges don't break the search, while the pale
      // background and grid have too much green to match.
      if (pixel.red() > 200 && pixel.green() < 80) {
        if (first < 0) first = y;
        last = y;
      }
    }
    // Needed before the comparison: a plot that drew no line would give -1 and -1 in each column,
    // and equal pairs would pass.
    ASSERT_GE(first, 0) << x;
    if (!rows) rows = std::pair(first, last);
    EXPECT_EQ(std::pair(first, last), *rows) << x;
  }
}

TEST_F(InsightsChartsTest, theRatingPlotHasItsOwnBandsAndGridLinesBothWays) {
  QList<Instant> days;
  QList<std::optional<double>> values;
  // Even days have no value and odd days have 3.0, so the vertical lines at days 0, 7 and 14 are
  // expected on days with and without data alike. The marker sits on day 19, the last one, where
  // its label has the least room.
  for (int i = 0; i < 20; ++i) {
    days << insightsDay(2024, 5, 1) + std::chrono::hours(24 * i);
    values << (i % 2 ? std::optional<double>(3.0) : std::nullopt);
  }
  RatingHistoryPlot plot({.days = days, .values = values, .bars = false, .markers = {{19, QStringLiteral("2.10.4")}}});
  plot.resize(640, 300);
  plot.show();
  QApplication::processEvents();
  const QRectF area = plot.plotRect();
  // The bands differ from the ranking plot's: 44 px on the left instead of 38, and 28 px at the
  // bottom instead of 30.
  EXPECT_EQ(area.left(), 44);
  EXPECT_EQ(area.bottom(), 300 - 28);
  const QImage image = plot.grab().toImage();
  saveInsightsShot(plot, QStringLiteral("rating_plot_grid"));
  // Twenty days write every 7th date: 0, 7 and 14 get a vertical line.
  const int y = int(area.top()) + 5;
  for (const int day : {0, 7, 14}) EXPECT_TRUE(insightsGridPixel(image, int(std::round(plot.dayX(day))), y)) << day;
  EXPECT_FALSE(insightsGridPixel(image, int(std::round(plot.dayX(2))), y));

  // The last day's version label turns to the left of its line instead of being cut.
  const QRectF last = RatingHistoryPlot::markerLabelRect(plot.dayX(19), 40, 16, area);
  EXPECT_LE(last.right(), area.right());
  EXPECT_LT(last.right(), plot.dayX(19));
  // The first day shows the usual placement to the right of the line, so the last day's label is
  // turned because of the edge and not in general.
  const QRectF first = RatingHistoryPlot::markerLabelRect(plot.dayX(0), 40, 16, area);
  EXPECT_GT(first.left(), plot.dayX(0));
}


TEST_F(InsightsChartsTest, ratingValueLabelsAreRoundAndFitTheirBand) {
  // The steps fit a quarter of the top rounded up to a round number: 47040 / 4 = 11760 becomes
  // 20000, and 12 / 4 = 3 becomes 5. Multiples above the top are left out, so 47040 ends at 40000
  // and 12 ends at 10.
  const struct {
    double top;
    QList<double> values;
  } cases[] = {
      {47040, {0, 20000, 40000}}, {5.41, {0, 2, 4}}, {1, {0, 0.5, 1}}, {12, {0, 5, 10}}, {3.36, {0, 1, 2, 3}}};
  for (const auto& c : cases) EXPECT_EQ(qvChartRoundGridValues(c.top), c.values) << c.top;
  EXPECT_EQ(qvChartNiceStep(0.3), 0.5);
  // A value that is already round stays as it is instead of moving on to the next step.
  EXPECT_EQ(qvChartNiceStep(1.0), 1.0);
  EXPECT_EQ(qvChartNiceStep(11760), 20000.0);

  // Five digits and "Fuera" are written whole in their bands.
  const QFontMetrics metrics(QvTheme::font(tokens::TextStyle{11, 600, 16, tokens::secondaryText}));
  RatingHistoryPlot rating({.days = {insightsDay(2024, 5, 1)}, .values = {47878.0}, .bars = true, .markers = {}});
  // The text has the band's width less the gap that separates it from the plot. A larger label
  // font or a narrower band fails here before digits are cut on screen.
  EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("40000")), rating.bands().value - rating.bands().valueGap);
  RankingHistoryPlot ranking(rankingChart(1, {}).dates, {{.keyword = "a", .positions = {1}, .color = Qt::blue}}, 11);
  EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("Fuera")), ranking.bands().value - ranking.bands().valueGap);
}

// --- distribution card ---

TEST_F(InsightsChartsTest, theLegendShowsEachCountAndItsShareWithOneDecimal) {
  // The counts add up to the total of 8 passed below, so the shares are 3/8 = 37.5%, 1/8 = 12.5%
  // and 4/8 = 50.0%. Segments with a count of 0 keep their place in the legend and are written as
  // "0.0%".
  const QList<QvDistributionSegment> segments{{"Top 1–3", 3, Qt::green}, {"Top 4–10", 1, Qt::blue},
                                              {"Top 11–50", 0, Qt::yellow}, {"Top 51–100", 0, Qt::red},
                                              {"No posicionada", 4, Qt::gray}};
  RankingDistributionCard card({.segments = segments, .total = 8, .caption = QStringLiteral("Keywords")});
  EXPECT_EQ(card.legendShares(), (QStringList{"3 · 37.5%", "1 · 12.5%", "0 · 0.0%", "0 · 0.0%", "4 · 50.0%"}));
  ASSERT_TRUE(card.ring());
  // The ring's accessible name gives the counts without the shares, empty segments included,
  // because the drawing itself can't be read by a screen reader.
  EXPECT_EQ(card.ring()->accessibleName(),
            QStringLiteral("Top 1–3: 3, Top 4–10: 1, Top 11–50: 0, Top 51–100: 0, No posicionada: 4"));
  card.resize(420, 230);
  card.show();
  saveInsightsShot(card, QStringLiteral("distribution_card"));

  // Either condition alone is enough for the empty text: segments with a total of 0, for which no
  // share could be calculated, or a total of 5 without segments. The card showed a ring before, so
  // this also checks that the ring goes away when the params change.
  for (const auto& [list, total] : {std::pair(segments, 0), std::pair(QList<QvDistributionSegment>{}, 5)}) {
    card.setParams({.segments = list, .total = total, .caption = QStringLiteral("Keywords")});
    ASSERT_TRUE(card.emptyLabel());
    EXPECT_EQ(card.emptyLabel()->text(), QStringLiteral("Sin datos"));
    EXPECT_FALSE(card.ring());
  }
}

}  // namespace
}  // namespace qv
