// The rankings history card: one line per visible tracked keyword on an inverted axis (position 1
// at the top, "Fuera" at the bottom for days measured outside the ranking), gaps where a day has
// no measurement, a chip per series to show or hide it and a switch to take the whole width.
#pragma once

#include "entities/insights/market_insights_bo.h"
#include "views/components/qv_daily_chart.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace qv {

class QvIconButton;
class QvWrapLayout;
class RankingHistoryPlot;

class RankingHistoryChart final : public QFrame {
  Q_OBJECT

 public:
  struct Params {
    std::shared_ptr<const RankingChartBo> chart;
    QSet<QString> hiddenSeries;
    std::function<void(const QString&)> onToggleSeries;
    bool expanded;
    std::function<void()> onToggleExpanded;
  };

  explicit RankingHistoryChart(Params params, QWidget* parent = nullptr);
  void setParams(Params params);

  // Series i of the chart, hidden or not, takes colour i mod 8.
  static QColor seriesColor(int index);
  // The level entries of 0 are drawn at: the largest of 10 and every visible position, plus 1.
  static int outsideLevel(const RankingChartBo& chart, const QSet<QString>& hidden);
  // "photo: mejor posición 3. camera: sin datos".
  static QString accessibleLabel(const RankingChartBo& chart, const QSet<QString>& hidden);
  // 1 for up to 14 dates, else 7.
  static int labelStep(int dates);

  QvIconButton* expandButton() const { return m_expand; }
  // One per series of the chart, in chart order.
  QList<QWidget*> chips() const;
  // Null while no series is visible.
  RankingHistoryPlot* plot() const { return m_plot; }
  QLabel* emptyLabel() const { return m_empty; }

 private:
  void rebuild();

  Params m_params;
  QvIconButton* m_expand;
  QWidget* m_chipRow;
  QvWrapLayout* m_chipLayout;
  QVBoxLayout* m_body;
  RankingHistoryPlot* m_plot = nullptr;
  QLabel* m_empty = nullptr;
  QList<QWidget*> m_chips;
};

// The plot of the card on the shared daily-chart frame. The frame's value v stands for the
// position L − v, so its 0 is the "Fuera" level and its top is position 1.
class RankingHistoryPlot final : public QvDailyChart {
  Q_OBJECT

 public:
  struct Line {
    QString keyword;
    QList<std::optional<int>> positions;
    QColor color;
    bool operator==(const Line&) const = default;
  };

  RankingHistoryPlot(QList<Instant> dates, QList<Line> lines, int outsideLevel, QWidget* parent = nullptr);

  qreal dayX(int day) const override;
  QString valueLabel(double value) const override;
  // Position 1 at the top, "Fuera" at the bottom and, between them, the multiples of a round step
  // (1, 2, 5, 10, 20, 50, …) that leaves about 40 px per line; a multiple too close to either end
  // to be read is left out. In frame values (L − position).
  QList<double> gridValues(double top) const override;
  // The round step between the labelled positions for an outside level and a plot height.
  static int positionStep(int outsideLevel, qreal plotHeight);
  QString dateLabel(int day) const override;
  // The date, then "#n" or "Fuera del ranking" of each line measured that day.
  QStringList tooltipLines(int day) const override;

 protected:
  int labelStep() const override;
  double pickedValue(int day) const override;
  QColor pickedColor() const override;
  void paintSeries(QPainter& painter) override;

 private:
  std::optional<int> firstMeasured(int day) const;

  QList<Instant> m_dates;
  QList<Line> m_lines;
  int m_outside;
};

}  // namespace qv
