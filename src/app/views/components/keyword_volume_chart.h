// The daily volume history of a market context's tracked keywords as a card: the sum of their
// popularity per closed UTC day as one line with a dot per day (a day without a value leaves a
// gap), day/month labels every ceil(days / 6) days (at most every 90), and a tooltip with the day,
// the volume and how many keywords had data. While loading a spinner shows, on error a short
// text, and without any value "Aún no hay datos de volumen".
#pragma once

#include "entities/analytics/product_analytics_bo.h"
#include "views/components/qv_daily_chart.h"

#include <QFrame>
#include <QList>

class QLabel;
class QStackedLayout;

namespace qv {

class QvActivityIndicator;

// The line of the volume card on the shared daily-chart frame: x is the point's index, from 0 to
// the last index (to 1 for a single point); days without a value are neither drawn nor picked.
class KeywordVolumeLineChart final : public QvDailyChart {
  Q_OBJECT

 public:
  static const QColor kLineColor;
  static constexpr qreal kLineWidth = 1.5;
  static constexpr qreal kDotRadius = 3;

  explicit KeywordVolumeLineChart(QWidget* parent = nullptr);

  void setPoints(QList<VolumePointBo> points, std::int64_t keywordCount);
  qreal dayX(int day) const override;

 protected:
  QString valueLabel(double value) const override;
  // Whole numbers: the lines stand a whole round step apart, so no two labels read alike.
  QList<double> gridValues(double top) const override { return qvChartRoundGridValues(top, 1); }
  QString dateLabel(int day) const override;
  int labelStep() const override;
  bool pickable(int day) const override;
  QStringList tooltipLines(int day) const override;
  double pickedValue(int day) const override { return shownValue(0, day); }
  QColor pickedColor() const override { return kLineColor; }
  void paintSeries(QPainter& painter) override;

 private:
  QList<VolumePointBo> m_points;
  std::int64_t m_keywordCount = 0;
};

class KeywordVolumeChart final : public QFrame {
  Q_OBJECT

 public:
  struct Params {
    QList<VolumePointBo> points;
    std::int64_t keywordCount = 0;  // tracked keywords of the context
    bool loading = false;
    bool error = false;

    bool operator==(const Params&) const = default;
  };

  static constexpr int kChartHeight = 220;
  static constexpr int kMaxLabelStep = 90;

  // What the chart area shows, in this order of precedence.
  enum class View { loading, error, empty, chart };
  static View viewFor(const Params& params);

  // A UTC day as day/month, both zero-padded ("05/03").
  static QString date(Instant day);
  // ceil(points / 6), kept between 1 and 90.
  static int labelStep(int points);
  // "05/03 UTC", "Volumen: v", "Con datos: m/n"; the index is held to the list first.
  static QStringList tooltipFor(const Params& params, int index);

  explicit KeywordVolumeChart(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  View view() const { return viewFor(m_params); }
  KeywordVolumeLineChart* chart() const { return m_chart; }
  QLabel* messageLabel() const { return m_message; }

 private:
  void apply();

  Params m_params;
  QStackedLayout* m_stack = nullptr;
  QWidget* m_spinnerPage = nullptr;
  QvActivityIndicator* m_spinner = nullptr;
  QLabel* m_message = nullptr;
  KeywordVolumeLineChart* m_chart = nullptr;
};

}  // namespace qv
