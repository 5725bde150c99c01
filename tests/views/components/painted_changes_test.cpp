// A change of parameters that draws differently reaches the screen by itself, also when it moves
// no colour or size: an icon swapped, a label replaced in the same box, dates under unchanged
// values. Read from the screen's backing store, which only changes when something asked for a
// paint, and compared with the same widget built in the new state from the start.
#include "views/components/app_visibility_chart.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_theme.h"
#include "views/components/ranking_history_chart.h"
#include "views/experience/mode_option.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"

#include <QApplication>
#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qv {
namespace {

Instant paintedChangeDay(int dayOfMarch) {
  return Instant(std::chrono::milliseconds(
      QDateTime(QDate(2024, 3, dayOfMarch), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch()));
}

VisibilityDailyChart::Params visibilityFrom(int firstDayOfMarch) {
  VisibilityDailyChart::Params params;
  for (int i = 0; i < 6; ++i)
    params.points << AppVisibilityPointBo{.registeredAt = paintedChangeDay(firstDayOfMarch + i),
                                          .value = 10.0 + 3 * (i % 3),
                                          .keywordCount = 4,
                                          .position1Count = 1,
                                          .positions2To3Count = 1,
                                          .positions4To10Count = 1,
                                          .beyond10Count = 1};
  return params;
}

RankingHistoryChart::Params rankingCard(bool expanded) {
  auto chart = std::make_shared<RankingChartBo>();
  chart->dates = {paintedChangeDay(1), paintedChangeDay(2), paintedChangeDay(3)};
  chart->series = {{.trackedKeywordUuid = "tk1", .keyword = "photo", .positions = {3, 2, 1}}};
  chart->maxSeries = 8;
  return {.chart = chart, .hiddenSeries = {}, .onToggleSeries = [](const QString&) {}, .expanded = expanded,
          .onToggleExpanded = [] {}};
}

// A widget built in the first state, the change to the second, and a widget built in the second.
struct PaintedChange {
  const char* name;
  QSize size;
  std::function<QWidget*()> before;
  std::function<void(QWidget*)> change;
  std::function<QWidget*()> after;
};

// A top-level window of fixed size holding one widget, shown at once.
std::unique_ptr<QWidget> paintedWindow(QWidget* content, QSize size) {
  auto window = std::make_unique<QWidget>();
  window->setAutoFillBackground(true);
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, Qt::white);
  window->setPalette(palette);
  content->setParent(window.get());
  content->setGeometry(QRect(QPoint(0, 0), size));
  window->resize(size);
  window->show();
  return window;
}

TEST(PaintedChanges, aChangeThatDrawsDifferentlyReachesTheScreenByItself) {
  QvTheme::materialTheme().applyTo(*qApp);
  test::ComponentEnvironment environment;
  const PaintedChange cases[] = {
      {"icon-only button: icon only", {36, 36},
       [] { return new QvIconButton({.icon = QvIcon::starOutline, .tooltip = "Marcar favorita", .onPressed = [] {}}); },
       [](QWidget* w) {
         static_cast<QvIconButton*>(w)->setParams({.icon = QvIcon::star, .tooltip = "Marcar favorita", .onPressed = [] {}});
       },
       [] { return new QvIconButton({.icon = QvIcon::star, .tooltip = "Marcar favorita", .onPressed = [] {}}); }},
      {"ranking card: expand switch", {640, 360},
       [] { return new RankingHistoryChart(rankingCard(false)); },
       [](QWidget* w) { static_cast<RankingHistoryChart*>(w)->setParams(rankingCard(true)); },
       [] { return new RankingHistoryChart(rankingCard(true)); }},
      {"mode option: label only", {120, ModeOption::kHeight},
       [] { return new ModeOption({.label = "Demo", .selected = false, .onTap = [] {}}, 120); },
       [](QWidget* w) { static_cast<ModeOption*>(w)->setParams({.label = "Normal", .selected = false, .onTap = [] {}}, 120); },
       [] { return new ModeOption({.label = "Normal", .selected = false, .onTap = [] {}}, 120); }},
      {"visibility chart: dates only", {640, 360},
       [] { return new AppVisibilityChart(visibilityFrom(1)); },
       [](QWidget* w) { static_cast<AppVisibilityChart*>(w)->setParams(visibilityFrom(11)); },
       [] { return new AppVisibilityChart(visibilityFrom(11)); }},
  };
  for (const PaintedChange& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* changed = c.before();
    QWidget* builtChanged = c.after();
    auto first = paintedWindow(changed, c.size);
    auto second = paintedWindow(builtChanged, c.size);
    // The focus goes elsewhere, so neither widget shows a focus ring the other lacks.
    QWidget focusSink;
    focusSink.show();
    QApplication::setActiveWindow(&focusSink);
    const QImage before = test::paintedOnScreen(*changed);
    c.change(changed);
    const QImage after = test::paintedOnScreen(*changed);
    const QImage expected = test::paintedOnScreen(*builtChanged);
    ASSERT_FALSE(before.isNull());

    EXPECT_GT(test::changedPixels(before, after), 0) << "the change was never painted";
    EXPECT_EQ(test::changedPixels(after, expected), 0) << "the screen does not show the new state";
  }
}

}  // namespace
}  // namespace qv
