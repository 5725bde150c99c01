// Scale, labels, line and tinted area of the visibility chart.
#include "views/components/app_visibility_chart.h"

#include "views/components/qv_transition.h"

#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <algorithm>

namespace qv {

namespace {

// Turns a list of daily points into one line series for the shared daily chart and answers the
// questions that chart asks about it. applyPoints hands over the values with an axis top derived
// from the largest one, and the grid, day positions and painting then work within that frame. One
// formatter writes the axis labels, the tooltip and the accessible text, so the three always
// agree.
constexpr qreal kAppVisibilityChartLineWidth = 1.75;
constexpr int kAppVisibilityChartAreaAlpha = 26;  // 10 % of 255
constexpr double kAppVisibilityChartResolution = 0.01;  // values under 10 are written with two decimals

}  // namespace

const QColor AppVisibilityChart::kLineColor{0x2F, 0x61, 0xF3};

// The tests run from the largest unit down and the first match decides: 12'340 is divided by 1'000
// and written "12.3k".
QString AppVisibilityChart::formatValue(double value) {
  if (value >= 1'000'000) return QString::number(value / 1'000'000, 'f', 1) + QStringLiteral("M");
  if (value >= 1'000) return QString::number(value / 1'000, 'f', 1) + QStringLiteral("k");
  if (value >= 10) return QString::number(value, 'f', 1);
  return QString::number(value, 'f', 2);
}

QStringList AppVisibilityChart::tooltipFor(const AppVisibilityPointBo& point) {
  return {qvChartDate(point.registeredAt, QTimeZone::utc()) + QStringLiteral(" UTC"),
          formatValue(point.value) + QStringLiteral(" · ") + QString::number(point.keywordCount) +
              QStringLiteral(" keywords")};
}

// Starting from 0 keeps the axis top from being derived from a negative number or from an empty
// list.
double AppVisibilityChart::largestValue(const QList<AppVisibilityPointBo>& points) {
  double largest = 0;
  for (const AppVisibilityPointBo& point : points) largest = std::max(largest, point.value);
  return largest;
}

QString AppVisibilityChart::accessibleLabel(const QList<AppVisibilityPointBo>& points) {
  return QStringLiteral("Visibilidad general durante ") + QString::number(points.size()) +
         QStringLiteral(" días. Valor máximo ") + formatValue(largestValue(points)) + QStringLiteral(".");
}

AppVisibilityChart::AppVisibilityChart(Params params, QWidget* parent)
    : VisibilityDailyChart(std::move(params), parent) {
  // Called here because virtual calls made during the base constructor would not reach this
  // class's overrides.
  apply();
}

void AppVisibilityChart::applyPoints() {
  std::vector<double> values;
  for (const AppVisibilityPointBo& point : params().points) values.push_back(point.value);
  // A value's place in the series is its index in the points, which dateLabel and tooltipLines
  // rely on.
  setFrame(int(params().points.size()),
           Frame{.series = {std::move(values)}, .top = qvChartUpperBound(largestValue(params().points))});
  setAccessibleName(accessibleLabel(params().points));
}

QList<double> AppVisibilityChart::gridValues(double top) const {
  const QList<double> quarters = qvChartGridValues(top);
  QSet<QString> written;
  for (const double value : quarters) written.insert(formatValue(value));
  // The set drops equal texts. With a top of 0.01, the quarters 0.0075 and 0.01 both read "0.01",
  // so it ends up smaller than the list.
  if (written.size() == quarters.size()) return quarters;
  return qvChartRoundGridValues(top, kAppVisibilityChartResolution);
}

qreal AppVisibilityChart::dayX(int day) const {
  const QRectF plot = plotRect();
  const int days = dayCount();
  // With a single day the divisor below would be 0.
  if (days <= 1) return plot.center().x();
  return plot.left() + plot.width() * day / (days - 1);
}

QString AppVisibilityChart::dateLabel(int day) const {
  if (day < 0 || day >= params().points.size()) return {};
  return qvChartDayMonth(params().points[day].registeredAt, QTimeZone::utc());
}

// Unlike dateLabel, this indexes without a check, so the day must be that of an existing point.
QStringList AppVisibilityChart::tooltipLines(int day) const { return tooltipFor(params().points[day]); }

void AppVisibilityChart::paintSeries(QPainter& painter) {
  const int days = dayCount();
  if (days < 2) return;
  const QPainterPath line = seriesPath(0);
  const QRectF plot = plotRect();
  QPainterPath area = line;
  // The line ends at the last day, so the outline drops to the plot's bottom there and runs back
  // under the first day.
  area.lineTo(dayX(days - 1), plot.bottom());
  area.lineTo(dayX(0), plot.bottom());
  area.closeSubpath();
  // Filled before the line is drawn, so the tint does not cover it.
  painter.fillPath(area, qvWithAlpha(kLineColor, kAppVisibilityChartAreaAlpha));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(kLineColor, kAppVisibilityChartLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(line);
}

}  // namespace qv
