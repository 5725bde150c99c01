// What the daily charts write on their axes: value labels that never read alike (small ranges get
// fewer lines instead of repeated whole numbers), and date labels that are whole, inside the
// widget and clear of each other and of the value labels, also when a range ends on the plot's
// right edge. Snapshots go to qv_chart_axes in the shots folder for a look.
#include "views/components/app_visibility_chart.h"
#include "views/components/discovered_keywords_chart.h"
#include "views/components/keyword_volume_chart.h"
#include "views/components/ranking_history_chart.h"
#include "views/components/rating_history_plot.h"
#include "views/components/qv_theme.h"

#include "support/component_environment.h"
#include "support/qt_printers.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace qv {
namespace {

const QString kChartAxesShots = QStringLiteral("qv_chart_axes");

Instant axisUtcDay(int year, int month, int day) {
  return Instant(std::chrono::milliseconds(QDateTime(QDate(year, month, day), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch()));
}

// `count` days ending on `last`.
QList<Instant> axisDaysEndingOn(Instant last, int count) {
  QList<Instant> days;
  for (int i = count - 1; i >= 0; --i) days << last - std::chrono::days(i);
  return days;
}

QStringList texts(const QList<QvDailyChart::AxisLabel>& labels) {
  QStringList written;
  for (const QvDailyChart::AxisLabel& label : labels) written << label.text;
  return written;
}

void saveAxisShot(QWidget& widget, const QString& name) {
  QApplication::processEvents();
  widget.grab().save(test::shotPath(kChartAxesShots, name + QStringLiteral(".png")));
}

class ChartAxisLabelsTest : public ::testing::Test {
 protected:
  ChartAxisLabelsTest() { QvTheme::materialTheme().applyTo(*qApp); }
  test::ComponentEnvironment environment;
};

// Charts of each kind whose largest value is `largest`.
std::unique_ptr<QvDailyChart> volumeChart(double largest) {
  auto chart = std::make_unique<KeywordVolumeLineChart>();
  const Instant first = axisUtcDay(2025, 3, 1);
  chart->setPoints({{.day = first, .value = 0, .measuredKeywords = 1},
                    {.day = first + std::chrono::days(1), .value = std::int64_t(largest), .measuredKeywords = 1}},
                   1);
  return chart;
}

std::unique_ptr<QvDailyChart> discoveredChart(double largest) {
  AppVisibilityPointBo point{.registeredAt = axisUtcDay(2025, 3, 1),
                             .value = 1,
                             .keywordCount = std::int64_t(largest),
                             .position1Count = std::int64_t(largest),
                             .positions2To3Count = 0,
                             .positions4To10Count = 0,
                             .beyond10Count = 0};
  return std::make_unique<DiscoveredKeywordsChart>(VisibilityDailyChart::Params{.points = {point}, .metadataChanges = {}});
}

std::unique_ptr<QvDailyChart> ratingChart(double largest, bool bars) {
  return std::make_unique<RatingHistoryPlot>(
      RatingHistoryPlot::Params{.days = {axisUtcDay(2025, 3, 1)}, .values = {largest}, .bars = bars, .markers = {}});
}

std::unique_ptr<QvDailyChart> visibilityChart(double largest) {
  AppVisibilityPointBo point{.registeredAt = axisUtcDay(2025, 3, 1),
                             .value = largest,
                             .keywordCount = 1,
                             .position1Count = 1,
                             .positions2To3Count = 0,
                             .positions4To10Count = 0,
                             .beyond10Count = 0};
  return std::make_unique<AppVisibilityChart>(VisibilityDailyChart::Params{.points = {point}, .metadataChanges = {}});
}

TEST_F(ChartAxisLabelsTest, valueLabelsNeverReadAlikeAndSmallRangesGetFewerLines) {
  const struct {
    const char* chart;
    double largest;
    QStringList labels;
  } cases[] = {
      // Whole numbers: quarters of 1.12, 3.36 and 7.84 would read "0 0 1 1 1", "0 1 2 3 3", "0 2 4 6 8".
      {"volume", 1, {"0", "1"}},
      {"volume", 3, {"0", "1", "2", "3"}},
      {"volume", 7, {"0", "2", "4", "6"}},
      {"volume", 50, {"0", "20", "40"}},
      {"discovered", 1, {"0", "1"}},
      {"discovered", 3, {"0", "1", "2", "3"}},
      {"discovered", 7, {"0", "2", "4", "6"}},
      {"ratings total", 1, {"0", "1"}},
      {"ratings total", 2, {"0", "1", "2"}},
      // One decimal: at least a tenth apart.
      {"ratings average", 0.2, {"0.0", "0.1", "0.2"}},
      {"ratings average", 4.5, {"0.0", "2.0", "4.0"}},
      // Two decimals below 10: the quarters stay while they read apart.
      {"visibility", 50, {"0.00", "14.0", "28.0", "42.0", "56.0"}},
      {"visibility", 0.01, {"0.00", "0.01"}},
      {"visibility", 0.03, {"0.00", "0.01", "0.02", "0.03"}},
  };
  const std::map<std::string, std::function<std::unique_ptr<QvDailyChart>(double)>> makers{
      {"volume", volumeChart},
      {"discovered", discoveredChart},
      {"ratings total", [](double largest) { return ratingChart(largest, true); }},
      {"ratings average", [](double largest) { return ratingChart(largest, false); }},
      {"visibility", visibilityChart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.chart) + " " + std::to_string(c.largest));
    std::unique_ptr<QvDailyChart> chart = makers.at(c.chart)(c.largest);
    chart->resize(600, 300);
    const QStringList labels = texts(chart->valueLabels());
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
  }
}

TEST_F(ChartAxisLabelsTest, theVolumeCardOfSmallValuesWritesEachValueOnce) {
  const Instant first = axisUtcDay(2025, 3, 1);
  QList<VolumePointBo> points;
  const std::int64_t values[] = {0, 1, 1, 0, 1, 1, 1};
  for (int i = 0; i < 7; ++i) points << VolumePointBo{.day = first + std::chrono::days(i), .value = values[i], .measuredKeywords = 1};
  KeywordVolumeChart card({.points = points, .keywordCount = 1, .loading = false, .error = false});
  card.resize(640, card.sizeHint().height());
  card.show();
  saveAxisShot(card, QStringLiteral("volume_small_values"));
  auto* line = card.findChild<KeywordVolumeLineChart*>();
  ASSERT_TRUE(line);
  EXPECT_EQ(texts(line->valueLabels()), QStringList({"0", "1"}));
}

// Every label lies whole inside the widget and no two touch.
void expectAxisLabelsWholeAndApart(const QvDailyChart& chart) {
  QList<QvDailyChart::AxisLabel> labels = chart.valueLabels();
  labels << chart.dateLabels();
  const QRectF inside(QPointF(0, 0), QSizeF(chart.size()));
  for (int i = 0; i < labels.size(); ++i) {
    EXPECT_TRUE(inside.contains(labels[i].rect)) << labels[i].text.toStdString() << " at " << ::testing::PrintToString(labels[i].rect);
    for (int j = i + 1; j < labels.size(); ++j)
      EXPECT_FALSE(labels[i].rect.intersects(labels[j].rect))
          << labels[i].text.toStdString() << " " << ::testing::PrintToString(labels[i].rect) << " and "
          << labels[j].text.toStdString() << " " << ::testing::PrintToString(labels[j].rect);
  }
}

TEST_F(ChartAxisLabelsTest, rankingDatesAreWholeAndApartWhenTheRangeEndsOnThePlotsEdge) {
  const Instant last = axisUtcDay(2024, 11, 15);
  const struct {
    int days;
    int width;
    QString lastLabel;  // the date written last
  } cases[] = {
      {8, 640, "15/11"},   // every date written, the last one at the right edge
      {14, 640, "15/11"},  // as many as are written one by one
      {29, 640, "15/11"},  // every 7th, from the first, so the last day is written
      {14, 360, "15/11"},  // too narrow for all: some give way, never the last
      {22, 500, "15/11"},  // "Fuera" and the first date meet at the lower-left corner
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 days, %2 px").arg(c.days).arg(c.width).toStdString());
    const QList<Instant> days = axisDaysEndingOn(last, c.days);
    QList<std::optional<int>> positions;
    for (int i = 0; i < c.days; ++i) positions << (i % 5 == 0 ? std::optional<int>(0) : std::optional<int>(1 + i % 9));
    RankingHistoryPlot plot(days, {{.keyword = "photo", .positions = positions, .color = Qt::blue}}, 11);
    plot.resize(c.width, 300);
    expectAxisLabelsWholeAndApart(plot);
    const QStringList dates = texts(plot.dateLabels());
    ASSERT_FALSE(dates.isEmpty());
    EXPECT_EQ(dates.last(), c.lastLabel);
    EXPECT_EQ(texts(plot.valueLabels()).last(), QStringLiteral("Fuera"));
  }
}

TEST_F(ChartAxisLabelsTest, theRankingCardWithARangeEndingOnItsLastDayShowsEveryDateWhole) {
  const QList<Instant> days = axisDaysEndingOn(axisUtcDay(2024, 11, 15), 8);
  auto chart = std::make_shared<RankingChartBo>();
  chart->dates = days;
  chart->maxSeries = 8;
  chart->series = {{.trackedKeywordUuid = "tk1", .keyword = "photo editor", .positions = {0, 12, 9, 7, 0, 5, 4, 3}},
                   {.trackedKeywordUuid = "tk2", .keyword = "collage", .positions = {2, 2, 3, std::nullopt, 4, 6, 0, 8}}};
  RankingHistoryChart card({.chart = chart, .hiddenSeries = {}, .onToggleSeries = {}, .expanded = false, .onToggleExpanded = {}});
  card.resize(720, 380);
  card.show();
  QApplication::processEvents();
  saveAxisShot(card, QStringLiteral("ranking_range_to_last_day"));
  ASSERT_TRUE(card.plot());
  expectAxisLabelsWholeAndApart(*card.plot());
  EXPECT_EQ(texts(card.plot()->dateLabels()),
            QStringList({"8/11", "9/11", "10/11", "11/11", "12/11", "13/11", "14/11", "15/11"}));
}

}  // namespace
}  // namespace qv
