// The daily charts: their scales, label steps, value and date texts, tooltips and accessibility
// labels as tables; then the visibility and discovered-keywords charts painted offscreen, where
// the line, the bands, the bars' places, the hover indicator and the markers strip are checked
// on pixels. Snapshots go to hA in the shots folder for a look.
#include "views/components/app_visibility_chart.h"
#include "views/components/discovered_keywords_chart.h"
#include "views/components/metadata_change_markers.h"
#include "views/components/qv_theme.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::colourIs;

// Fields are read as UTC, so the instant, and the texts the tests expect from it, do not depend on
// the zone of the machine. Month and day count from 1.
Instant dailyChartUtc(int year, int month, int day, int hour = 0, int minute = 0) {
  const QDateTime at(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
  return Instant(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
}

// The total is taken as given and not checked against the four bands, which default to 0. A test
// that only needs a value or a total can leave them out; one that probes the bars must pass bands
// that add up to the total.
AppVisibilityPointBo dailyPoint(int dayOfMarch, double value, std::int64_t total, std::int64_t p1 = 0,
                                std::int64_t p2 = 0, std::int64_t p4 = 0, std::int64_t beyond = 0) {
  return {.registeredAt = dailyChartUtc(2024, 3, dayOfMarch),
          .value = value,
          .keywordCount = total,
          .position1Count = p1,
          .positions2To3Count = p2,
          .positions4To10Count = p4,
          .beyond10Count = beyond};
}

// Totals are the sum of their bands, so the bars reach the total line. Day 0 has 2 + 4 + 8 + 10 =
// 24 keywords. The values climb in a sawtooth: with 30 points the last is 800 + 40 * 29 + 90 * 2 =
// 2140, the largest, which the tests expect to read as "2.1k".
QList<AppVisibilityPointBo> dailyPoints(int count) {
  QList<AppVisibilityPointBo> points;
  for (int i = 0; i < count; ++i) {
    const std::int64_t p1 = 2 + i % 3, p2 = 4 + i % 4, p4 = 8 + i % 5, beyond = 10 + i;
    AppVisibilityPointBo point = dailyPoint(1, 800 + 40 * i + 90 * (i % 3), p1 + p2 + p4 + beyond, p1, p2, p4, beyond);
    // Replaces the date given by dailyPoint with an offset from 1 March, so that a count above 31
    // runs on into April instead of making an invalid date.
    point.registeredAt = dailyChartUtc(2024, 3, 1) + std::chrono::days(i);
    points << point;
  }
  return points;
}

// For looking at only: the result of save is ignored, so a picture that cannot be written fails no
// test.
void saveDailyChart(QWidget& widget, const QString& name) {
  widget.grab().save(test::shotPath(QStringLiteral("hA"), QStringLiteral("%1.png").arg(name)));
}

// ---- scales and texts ----

TEST(DailyChartScale, theTopOfTheAxisIs12PercentAboveTheLargestValueOr1) {
  // 50 * 1.12 = 56. The fallback of 1 is for a largest value of zero or less, not a minimum for
  // the top: 0.5 still gives 0.56.
  const struct {
    double largest;
    double top;
  } cases[] = {{0, 1}, {-3, 1}, {50, 56}, {13753, 15403.36}, {0.5, 0.56}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.largest);
    EXPECT_NEAR(qvChartUpperBound(c.largest), c.top, 1e-9);
  }
}

TEST(DailyChartScale, aDateIsWrittenUnderEveryStepthDaySoEachGetsAbout78Px) {
  // Slots are the whole 78s in the width, but at least 2, and the step is days per slot: 400 / 78
  // gives 5 slots and 30 / 5 = 6. The rows with 0 days and 0 px hold the limits: the step stays at
  // least 1, so it can be used to advance through the days.
  const struct {
    qreal width;
    int days;
    int step;
  } cases[] = {
      {400, 30, 6},   // 5 slots
      {100, 30, 15},  // 1 slot is raised to 2
      {780, 60, 6},   // 10 slots
      {1000, 5, 1},   // more slots than days
      {500, 1, 1},    {500, 0, 1}, {0, 30, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 px, %2 days").arg(c.width).arg(c.days).toStdString());
    EXPECT_EQ(qvChartLabelStep(c.width, c.days), c.step);
  }
}

TEST(DailyChartScale, visibilityValuesReadAsMillionsThousandsOrDecimalsWithAPoint) {
  // Spanish writes a decimal comma, so a format that followed the default locale would give "2,5M"
  // and fail here.
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
  // 1'000'000, 1000 and 10 each already take the form of the larger range. 999.94 stays below the
  // thousands and keeps one decimal; values below 10 get two.
  const struct {
    double value;
    const char* text;
  } cases[] = {{2'500'000, "2.5M"}, {1'000'000, "1.0M"}, {1532.4, "1.5k"}, {1000, "1.0k"}, {999.94, "999.9"},
               {12.34, "12.3"},     {10, "10.0"},        {0.4167, "0.42"}, {0, "0.00"},     {56, "56.0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(AppVisibilityChart::formatValue(c.value), QString::fromUtf8(c.text));
  }
  // The default locale is global to the process, so it must not stay Spanish for later tests.
  // EXPECT_EQ does not leave the function, so this line is reached after a mismatch too.
  QLocale::setDefault(QLocale::c());
}

TEST(DailyChartScale, gridAndValueLabelsStandEveryQuarterOfTheAxis) {
  // Takes the formatter as a parameter because the same grid values are written with decimals on
  // one chart and as whole numbers on the other.
  const auto labels = [](double top, auto format) {
    QStringList texts;
    for (const double value : qvChartGridValues(top)) texts << format(value);
    return texts;
  };
  const auto visibility = [](double v) { return AppVisibilityChart::formatValue(v); };
  const auto rounded = [](double v) { return QString::number(qRound64(v)); };
  // A largest value of 0 gives a top of 1, hence quarters of 0.25. For 50 the top is 56 and the
  // quarters are 14 apart, which is whole, so both formats show the same numbers.
  EXPECT_EQ(labels(qvChartUpperBound(0), visibility),
            QStringList({"0.00", "0.25", "0.50", "0.75", "1.00"}));
  EXPECT_EQ(labels(qvChartUpperBound(50), visibility), QStringList({"0.00", "14.0", "28.0", "42.0", "56.0"}));
  EXPECT_EQ(labels(qvChartUpperBound(50), rounded), QStringList({"0", "14", "28", "42", "56"}));
}

TEST(DailyChartScale, datesAreWrittenWithoutLeadingZerosInTheirZone) {
  // A fixed offset of one hour east of UTC, without daylight saving. It moves 23:30 on 31 December
  // to 00:30 on 1 January, so day, month and year all change in the last row.
  const QTimeZone madrid(3600);
  const struct {
    Instant at;
    QTimeZone zone;
    const char* dayMonth;
    const char* date;
  } cases[] = {
      {dailyChartUtc(2024, 3, 7), QTimeZone::utc(), "7/3", "7/3/2024"},
      {dailyChartUtc(2024, 12, 31, 23, 30), QTimeZone::utc(), "31/12", "31/12/2024"},
      {dailyChartUtc(2024, 12, 31, 23, 30), madrid, "1/1", "1/1/2025"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qvChartDayMonth(c.at, c.zone), QString::fromLatin1(c.dayMonth));
    EXPECT_EQ(qvChartDate(c.at, c.zone), QString::fromLatin1(c.date));
  }
}

TEST(DailyChartScale, thePointerPicksTheNearestDayWithin10Px) {
  // With days 30 px apart and a reach of 10 px, a gap is left between neighbours: 111 is 11 px
  // from the first day and 19 from the second, so it picks none, while 121 is 9 px from the
  // second.
  const QList<qreal> xs{100, 130, 160};
  const struct {
    qreal x;
    std::optional<int> day;
  } cases[] = {{100, 0}, {109.5, 0}, {111, std::nullopt}, {121, 1}, {139, 1}, {152, 2}, {171, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(qvChartNearest(xs, c.x, 10), c.day);
  }
  // Without days there is no index to return, whatever the distance.
  EXPECT_EQ(qvChartNearest({}, 0, 10), std::nullopt);
}

TEST(DailyChartTexts, tooltipsAndAccessibilityLabelsOfBothCharts) {
  // Half an hour before midnight UTC, so the two charts must write different dates for the same
  // point: 12/3 in UTC and 13/3 one hour further east. The bands add up to the total: 2 + 3 + 5 +
  // 8 = 18.
  const AppVisibilityPointBo point{.registeredAt = dailyChartUtc(2024, 3, 12, 23, 30),
                                   .value = 1532.4,
                                   .keywordCount = 18,
                                   .position1Count = 2,
                                   .positions2To3Count = 3,
                                   .positions4To10Count = 5,
                                   .beyond10Count = 8};
  EXPECT_EQ(AppVisibilityChart::tooltipFor(point), QStringList({"12/3/2024 UTC", "1.5k · 18 keywords"}));
  // The discovered-keywords chart writes its dates in local time.
  EXPECT_EQ(DiscoveredKeywordsChart::tooltipFor(point, QTimeZone(3600)),
            QStringList({"13/3/2024", "Total: 18", "Pos. 1: 2 · Pos. 2–3: 3", "Pos. 4–10: 5 · Fuera: 8"}));

  // An empty list has no largest element; the label must fall back to 0 instead of reading one.
  EXPECT_EQ(AppVisibilityChart::accessibleLabel({}), QStringLiteral("Visibilidad general durante 0 días. Valor máximo 0.00."));
  EXPECT_EQ(AppVisibilityChart::accessibleLabel({dailyPoint(1, 12.34, 3), dailyPoint(2, 1532.4, 4)}),
            QStringLiteral("Visibilidad general durante 2 días. Valor máximo 1.5k."));
  EXPECT_EQ(DiscoveredKeywordsChart::accessibleLabel({}),
            QStringLiteral("Keywords descubiertas durante 0 días. Máximo diario 0."));
  // The maximum comes from the keyword count, here 50 on the first day, whereas the visibility
  // label above takes it from the value. The largest is placed first so that reading the last day
  // would fail.
  EXPECT_EQ(DiscoveredKeywordsChart::accessibleLabel({dailyPoint(1, 0, 50), dailyPoint(2, 0, 41)}),
            QStringLiteral("Keywords descubiertas durante 2 días. Máximo diario 50."));
}

// ---- painted charts ----

class DailyChartWidgetTest : public ::testing::Test {
 protected:
  // The environment member is already constructed when this body runs, and the theme is in place
  // before a test builds its chart.
  DailyChartWidgetTest() { QvTheme::materialTheme().applyTo(*qApp); }

  template <typename Chart>
  std::unique_ptr<Chart> shown(typename Chart::Params params, QSize size) {
    auto chart = std::make_unique<Chart>(std::move(params));
    // Fills the widget with the palette's Window colour, set to white below. The pixel checks rely
    // on it: bare places are compared with Qt::white, and the expected tint is blended over white.
    chart->setAutoFillBackground(true);
    QPalette palette = chart->palette();
    palette.setColor(QPalette::Window, Qt::white);
    chart->setPalette(palette);
    chart->resize(size);
    chart->show();
    // Lets the pending show and resize events run before a test reads the geometry or takes a
    // picture.
    QApplication::processEvents();
    return chart;
  }

  // Sends the move straight to the chart, without a real cursor. QApplication does not deliver a
  // move without buttons to a widget that has mouse tracking off, so these tests also depend on
  // the chart having it on.
  static void hover(QWidget& chart, QPointF at) {
    QMouseEvent move(QEvent::MouseMove, at, chart.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &move);
    QApplication::processEvents();
  }

  test::ComponentEnvironment env;
};

TEST_F(DailyChartWidgetTest, theVisibilityLineRunsFromTheFirstToTheLastDayOverATintedArea) {
  auto chart = shown<AppVisibilityChart>({.points = dailyPoints(30), .metadataChanges = {}}, QSize(800, 360));
  EXPECT_EQ(chart->accessibleName(), QStringLiteral("Visibilidad general durante 30 días. Valor máximo 2.1k."));
  EXPECT_EQ(chart->markers()->height(), 0);  // no events: the plot gets the whole height
  const QRectF plot = chart->plotRect();
  EXPECT_EQ(plot.bottom(), 360 - QvDailyChart::kDateBand);
  EXPECT_DOUBLE_EQ(chart->dayX(0), plot.left());
  EXPECT_DOUBLE_EQ(chart->dayX(29), plot.right());

  const QImage image = test::snapshot(*chart);
  saveDailyChart(*chart, "visibility_30_days");
  // Under the line near the bottom of the plot: the 10 % tint on white.
  const QColor tint = test::over(qvWithAlpha(AppVisibilityChart::kLineColor, 26), Qt::white);
  // Day 15 has the value 800 + 600 + 0 = 1400 on an axis up to 2140 * 1.12 = 2396.8, so the line
  // runs at about 58 % of the height and this pixel lies well below it.
  EXPECT_TRUE(test::near(image.pixelColor(int(chart->dayX(15)), int(plot.bottom()) - 12), tint, 3));
  // Somewhere in the middle day's column the line itself is drawn.
  bool line = false;
  // Searches the whole column, so the test does not depend on the exact height of the line, only
  // on its being drawn there.
  for (int y = int(plot.top()); y < int(plot.bottom()); ++y)
    line = line || test::near(image.pixelColor(int(chart->dayX(15)), y), AppVisibilityChart::kLineColor, 12);
  EXPECT_TRUE(line);
  // Right of the last day nothing is tinted.
  EXPECT_TRUE(colourIs(image.pixelColor(int(plot.right()) + 4, int(plot.bottom()) - 12), Qt::white));
}

TEST_F(DailyChartWidgetTest, hoveringADayShowsTheIndicatorDotAndTooltipAndLeavingHidesThem) {
  auto chart = shown<AppVisibilityChart>({.points = dailyPoints(30), .metadataChanges = {}}, QSize(800, 360));
  const QRectF plot = chart->plotRect();
  hover(*chart, QPointF(chart->dayX(10) + 8, plot.center().y()));
  EXPECT_EQ(chart->hoveredDay(), 10);
  saveDailyChart(*chart, "visibility_hover");
  const QImage image = test::snapshot(*chart);
  // The dashed indicator: grey pixels in the day's column near the bottom, above the tint.
  int grey = 0;
  // Looks at 40 rows: a solid line would match in all of them and a missing one in none, so the
  // limits of 10 and 40 below accept only a broken line.
  for (int y = int(plot.bottom()) - 40; y < int(plot.bottom()); ++y)
    grey += test::near(image.pixelColor(int(std::round(chart->dayX(10))), y), QvDailyChart::kIndicatorColor, 40) ? 1 : 0;
  EXPECT_GT(grey, 10);
  EXPECT_LT(grey, 40);  // dashes, not a solid line

  // 30 days leave 29 gaps. The point also has to miss day 11, which needs gaps above 24 px and so
  // a plot wider than 24 * 29 = 696 px; keep that in mind when changing the chart's size.
  hover(*chart, QPointF(chart->dayX(10) + 14, plot.center().y()));  // farther than 10 px from any day
  EXPECT_EQ(chart->hoveredDay(), std::nullopt);
  // A day is hovered again first, otherwise finding none after the leave event would prove
  // nothing.
  hover(*chart, QPointF(chart->dayX(3), plot.center().y()));
  EXPECT_EQ(chart->hoveredDay(), 3);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(chart.get(), &leave);
  EXPECT_EQ(chart->hoveredDay(), std::nullopt);
}

TEST_F(DailyChartWidgetTest, aChartWithoutPointsDrawsOnlyItsAxesAndOnePointSitsInTheMiddle) {
  auto empty = shown<AppVisibilityChart>({}, QSize(600, 300));
  EXPECT_EQ(empty->dayCount(), 0);
  EXPECT_EQ(empty->markers()->height(), 0);
  const QImage image = test::snapshot(*empty);
  EXPECT_FALSE(test::containsColour(image, AppVisibilityChart::kLineColor));
  saveDailyChart(*empty, "visibility_empty");

  auto one = shown<DiscoveredKeywordsChart>({.points = {dailyPoint(5, 1, 10, 1, 2, 3, 4)}, .metadataChanges = {}},
                                             QSize(600, 300));
  // A single day has no span to spread over the width, so it is centred instead of standing on the
  // left edge.
  EXPECT_DOUBLE_EQ(one->dayX(0), one->plotRect().center().x());
  const QImage bar = test::snapshot(*one);
  EXPECT_TRUE(colourIs(bar.pixelColor(int(one->dayX(0)), int(one->plotRect().bottom()) - 2),
                       DiscoveredKeywordsChart::series()[4].color));
  saveDailyChart(*one, "discovered_one_day");
}

TEST_F(DailyChartWidgetTest, barsStackTheBandsFromBeyond10UpToPosition1UnderTheTotalLine) {
  QList<AppVisibilityPointBo> points;
  for (int d = 1; d <= 10; ++d) points << dailyPoint(d, 0, 40, 4, 6, 10, 20);
  // The last day alone reaches 50 and sets the axis top to 56; the other days stay at 40, which
  // leaves room above the probed bar.
  points[9] = dailyPoint(10, 0, 50, 5, 5, 15, 25);
  auto chart = shown<DiscoveredKeywordsChart>({.points = points, .metadataChanges = {}}, QSize(700, 390));
  EXPECT_EQ(chart->accessibleName(), QStringLiteral("Keywords descubiertas durante 10 días. Máximo diario 50."));
  const QImage image = test::snapshot(*chart);
  saveDailyChart(*chart, "discovered_bands");
  const QRectF plot = chart->plotRect();
  // Axis top 56: each keyword is plot.height() / 56 px tall. Probe the middle of each band of day 3.
  const qreal perKeyword = plot.height() / 56.0;
  const int x = int(chart->dayX(2));
  // Day 3 stacks 20, 10, 6 and 4 keywords from the bottom, so the bands span 0 to 20, 20 to 30, 30
  // to 36 and 36 to 40, and the probes are their middles. Series 0 is the total line, so the bands
  // are 1 to 4.
  const struct {
    double middle;  // keywords above the axis
    int series;
  } bands[] = {{10, 4}, {25, 3}, {33, 2}, {38, 1}};
  for (const auto& band : bands) {
    SCOPED_TRACE(band.series);
    const int y = int(plot.bottom() - band.middle * perKeyword);
    EXPECT_TRUE(colourIs(image.pixelColor(x, y), DiscoveredKeywordsChart::series()[band.series].color));
  }
  // Bars are 11 px wide: 7 px beside the middle is the page again, below the line.
  EXPECT_TRUE(colourIs(image.pixelColor(x + 7, int(plot.bottom() - 10 * perKeyword)), Qt::white));
  // The total line passes over the bar's top (40 keywords).
  EXPECT_TRUE(test::near(image.pixelColor(x, int(std::round(plot.bottom() - 40 * perKeyword))),
                         DiscoveredKeywordsChart::series()[0].color, 24));
}

TEST_F(DailyChartWidgetTest, allZeroCountsKeepTheAxisAt1AndTheLineOnTheBottom) {
  QList<AppVisibilityPointBo> points;
  // With every count at 0 the top falls back to 1, which keeps the scale from dividing by zero.
  for (int d = 1; d <= 5; ++d) points << dailyPoint(d, 0, 0);
  auto chart = shown<DiscoveredKeywordsChart>({.points = points, .metadataChanges = {}}, QSize(600, 390));
  const QImage image = test::snapshot(*chart);
  const QRectF plot = chart->plotRect();
  EXPECT_TRUE(test::near(image.pixelColor(int(chart->dayX(2)), int(plot.bottom())), DiscoveredKeywordsChart::series()[0].color, 24));
  EXPECT_FALSE(test::near(image.pixelColor(int(chart->dayX(2)), int(plot.bottom()) - 6), DiscoveredKeywordsChart::series()[0].color, 60));
}

TEST_F(DailyChartWidgetTest, theLegendWrapsWhenNarrowAndTheMarkersStripTakesRoomOnlyWithAMatchingEvent) {
  EXPECT_GT(DiscoveredKeywordsChart::legendHeight(300), DiscoveredKeywordsChart::legendHeight(900));

  const QList<AppVisibilityPointBo> points = dailyPoints(30);
  // 20 hours after the day's own point, so the event has to be matched to its day and not to an
  // equal instant.
  const MetadataChangeEventBo onDay5{.registeredAt = points[4].registeredAt + std::chrono::hours(20),
                                     .changes = {{.label = "Título", .before = "A", .after = "B"}}};
  // Earlier than every point. An event outside the charted days must neither get a marker nor make
  // the strip take up height.
  const MetadataChangeEventBo offChart{.registeredAt = dailyChartUtc(2023, 1, 1), .changes = {}};
  auto chart = shown<DiscoveredKeywordsChart>({.points = points, .metadataChanges = {offChart}}, QSize(800, 390));
  EXPECT_EQ(chart->markers()->height(), 0);
  const qreal plainBottom = chart->plotRect().bottom();

  // The same chart is updated rather than built anew, so this also covers the strip appearing
  // later. Of the two events only the one on day 5 becomes a marker.
  chart->setParams({.points = points, .metadataChanges = {offChart, onDay5}});
  QApplication::processEvents();
  EXPECT_EQ(chart->markers()->height(), MetadataChangeMarkers::kTopInset + MetadataChangeMarkers::kStripHeight);
  // QRect::bottom() is the last row inside the rectangle, so height() - 1 means the strip ends
  // flush with the chart.
  EXPECT_EQ(chart->markers()->geometry().bottom(), chart->height() - 1);
  EXPECT_DOUBLE_EQ(chart->plotRect().bottom(), plainBottom - chart->markers()->height());
  ASSERT_EQ(chart->markers()->markers().size(), 1u);
  saveDailyChart(*chart, "discovered_with_marker");

  auto visibility = shown<AppVisibilityChart>({.points = points, .metadataChanges = {onDay5}}, QSize(800, 360));
  ASSERT_EQ(visibility->markers()->markers().size(), 1u);
  saveDailyChart(*visibility, "visibility_with_marker");
}

TEST_F(DailyChartWidgetTest, aChangeOfDataAnimatesLinearlyOver150Ms) {
  // Must come before the chart is built and changed, as this test needs the transition to run.
  env.setFlags({.disableAnimations = false});
  auto chart = shown<AppVisibilityChart>({.points = {dailyPoint(1, 0, 1), dailyPoint(2, 0, 1)}, .metadataChanges = {}},
                                         QSize(600, 300));
  // Longer than the 150 ms of a transition, so one started by showing the chart is over before the
  // first measurement.
  env.clock.advance(std::chrono::milliseconds(200));
  const QRectF plot = chart->plotRect();
  // Returns the topmost row with the line's colour, or -1 without one, which then fails the
  // comparison. It looks midway between the two days; they share one value, so the line is level
  // there.
  const auto lineY = [&] {
    const QImage image = test::snapshot(*chart);
    for (int y = int(plot.top()); y <= int(plot.bottom()); ++y)
      if (test::near(image.pixelColor(int(plot.center().x()), y), AppVisibilityChart::kLineColor, 40)) return y;
    return -1;
  };
  EXPECT_NEAR(lineY(), plot.bottom(), 2);  // all values 0: the line on the bottom

  chart->setParams({.points = {dailyPoint(1, 100, 1), dailyPoint(2, 100, 1)}, .metadataChanges = {}});
  env.clock.advance(std::chrono::milliseconds(75));
  // Halfway: the line stands at half its height (the axis heads for 112 meanwhile).
  const qreal halfway = plot.bottom() - plot.height() * (50.0 / qvLerp(1.0, 112.0, 0.5));
  // Value and axis top move together: at 75 of 150 ms the value is 50 and the top 56.5, so the
  // line is expected at 50 / 56.5, about 88 % of the plot's height.
  EXPECT_NEAR(lineY(), halfway, 3);
  // 75 + 100 = 175 ms, past the end, so the final value of 100 on an axis up to 112 must now be
  // drawn.
  env.clock.advance(std::chrono::milliseconds(100));
  EXPECT_NEAR(lineY(), plot.bottom() - plot.height() * (100.0 / 112.0), 2);
}

}  // namespace
}  // namespace qv
