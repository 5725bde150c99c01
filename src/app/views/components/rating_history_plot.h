// The plot of the rating history chart on the shared daily-chart frame: bars for "total", a
// gapped line with dots otherwise, and the version markers that fall on a listed day.
#pragma once

#include "views/components/qv_daily_chart.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

class RatingHistoryPlot final : public QvDailyChart {
  Q_OBJECT

 public:
  struct Marker {
    int day;
    QString version;
    bool operator==(const Marker&) const = default;
  };
  struct Params {
    QList<Instant> days;
    QList<std::optional<double>> values;  // one per day
    bool bars;                             // the metric "total"
    QList<Marker> markers;
    bool operator==(const Params&) const = default;
  };

  static const QColor kBarColor;
  static const QColor kMarkerColor;

  explicit RatingHistoryPlot(Params params, QWidget* parent = nullptr);
  const Params& params() const { return m_params; }
  qreal dayX(int day) const override;
  // The tooltip of a day: its date, then its value (whole for bars, two decimals for the line).
  QStringList tooltipLines(int day) const override;
  // Where a marker's "v…" label goes: at the bottom right of its line, or at the bottom left when
  // the plot ends before the text does.
  static QRectF markerLabelRect(qreal lineX, qreal textWidth, qreal lineHeight, const QRectF& plot);

 protected:
  QString valueLabel(double value) const override;
  // Round values, so the labels fit the band and read well, at least one written unit apart (a
  // whole rating count, a tenth of an average).
  QList<double> gridValues(double top) const override { return qvChartRoundGridValues(top, m_params.bars ? 1 : 0.1); }
  QString dateLabel(int day) const override;
  int labelStep() const override;
  double pickedValue(int day) const override;
  QColor pickedColor() const override;
  void paintSeries(QPainter& painter) override;

 private:
  Params m_params;
};

}  // namespace qv
