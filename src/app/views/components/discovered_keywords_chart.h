// Day by day, how many keywords the app was found ranking for and how they split into position
// bands: a stacked bar per day (beyond 10 at the bottom, position 1 on top) under a line of the
// daily total, a wrapping legend above and the store-listing change markers below. Dates are
// day/month in local time; hovering a day shows its date, total and bands. To assistive
// technology the chart is one labelled element.
#pragma once

#include "views/components/visibility_daily_chart.h"

namespace qv {

class DiscoveredKeywordsChart final : public VisibilityDailyChart {
  Q_OBJECT

 public:
  // The legend's series in order: the total line, then the bands from position 1 outwards.
  struct Series {
    QString label;
    QColor color;
  };
  static const QList<Series>& series();

  static constexpr int kBarWidth = 11;
  static constexpr qreal kLineWidth = 3;

  // The largest daily total, 0 when none is above 0.
  static std::int64_t largestTotal(const QList<AppVisibilityPointBo>& points);
  // Date in `zone`, "Total: n", "Pos. 1: a · Pos. 2–3: b", "Pos. 4–10: c · Fuera: d".
  static QStringList tooltipFor(const AppVisibilityPointBo& point, const QTimeZone& zone);
  static QString accessibleLabel(const QList<AppVisibilityPointBo>& points);
  // The legend's height when it wraps in `width`.
  static int legendHeight(int width);

  explicit DiscoveredKeywordsChart(Params params, QWidget* parent = nullptr);

  qreal dayX(int day) const override;

 protected:
  QString valueLabel(double value) const override;
  // Keyword counts are whole: the lines stand a whole round step apart, so no two labels read
  // alike when the counts are small.
  QList<double> gridValues(double top) const override { return qvChartRoundGridValues(top, 1); }
  QString dateLabel(int day) const override;
  QStringList tooltipLines(int day) const override;
  double pickedValue(int day) const override { return shownValue(0, day); }
  QColor pickedColor() const override { return series().first().color; }
  void paintSeries(QPainter& painter) override;
  void paintTopRow(QPainter& painter, const QRectF& row) override;
  void applyPoints() override;
  int topRowHeight(int width) const override;
};

}  // namespace qv
