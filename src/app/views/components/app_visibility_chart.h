// The line chart of an app's global visibility, one point per day (point i at x = i), the area
// under the line tinted, with the store-listing change markers under it. Values are written
// through `formatValue`, dates as day/month in UTC; hovering a day shows its date, value and
// keyword count. To assistive technology the chart is one labelled element.
#pragma once

#include "views/components/visibility_daily_chart.h"

namespace qv {

class AppVisibilityChart final : public VisibilityDailyChart {
  Q_OBJECT

 public:
  static const QColor kLineColor;

  // 2.5M, 1.5k, 12.3, 0.42: a point as decimal separator, whatever the locale.
  static QString formatValue(double value);
  // The two lines of a hovered day: "12/3/2024 UTC" and "1.5k · 18 keywords".
  static QStringList tooltipFor(const AppVisibilityPointBo& point);
  static QString accessibleLabel(const QList<AppVisibilityPointBo>& points);
  // The largest value, 0 for none.
  static double largestValue(const QList<AppVisibilityPointBo>& points);

  explicit AppVisibilityChart(Params params, QWidget* parent = nullptr);

  qreal dayX(int day) const override;

 protected:
  QString valueLabel(double value) const override { return formatValue(value); }
  // Every quarter of the axis, unless two quarters would be written alike (a very small top):
  // then round steps at least 0.01, the least difference the labels show.
  QList<double> gridValues(double top) const override;
  QString dateLabel(int day) const override;
  QStringList tooltipLines(int day) const override;
  double pickedValue(int day) const override { return shownValue(0, day); }
  QColor pickedColor() const override { return kLineColor; }
  void paintSeries(QPainter& painter) override;
  void applyPoints() override;
};

}  // namespace qv
