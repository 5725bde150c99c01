// The frame every day-by-day chart shares: a value axis from 0 with a label band on the left and
// a grid every quarter (or at the values a chart chooses), a date band at the bottom, vertical
// grid lines at the written dates when a chart asks for them, the pointer picking the nearest day with a
// dashed indicator, a ringed dot and a dark tooltip, and a 150 ms linear animation whenever the
// data changes. A chart says where its days lie and paints its own series over the frame.
#pragma once

#include "core/clock.h"
#include "views/components/qv_transition.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QWidget>

#include <optional>
#include <vector>

namespace qv {

// The top of a value axis that starts at 0: 12 % above the largest value, 1 when nothing is
// above 0.
double qvChartUpperBound(double largest);

// Every how many days a date is written so that each label gets about 78 px of `width`: 1 for at
// most one day, else ceil(days / max(2, floor(width / 78))).
int qvChartLabelStep(qreal width, int days);

// The values the grid lines and axis labels stand at: 0, top / 4, …, top.
QList<double> qvChartGridValues(double top);
// The smallest round step (1, 2 or 5 times a power of ten) not below `raw` (> 0).
double qvChartNiceStep(double raw);
// 0 and every multiple of the round step near top / 4 up to `top`: labels a reader can add up.
// The step is at least `resolution`, the least difference the labels show (1 for labels rounded
// to whole numbers, 0.1 for one decimal; itself a round step), so no two labels read alike: a
// small range gets fewer lines (0 and 1 for a top of 1.12 written as whole numbers).
QList<double> qvChartRoundGridValues(double top, double resolution = 0);

// Day and month without leading zeros ("7/3"), and with the year ("7/3/2024"), in `zone`.
QString qvChartDayMonth(Instant instant, const QTimeZone& zone);
QString qvChartDate(Instant instant, const QTimeZone& zone);

// The index whose x lies nearest to `x`, when no farther than `reach`.
std::optional<int> qvChartNearest(const QList<qreal>& xs, qreal x, qreal reach);

// White centred lines on a dark rounded box, above `anchor` (below it when there is no room),
// kept inside `bounds`. Returns the box it drew.
QRectF paintQvChartTooltip(QPainter& painter, const QPointF& anchor, const QStringList& lines, const QRectF& bounds);

class QvDailyChart : public QWidget {
  Q_OBJECT

 public:
  // The bands a chart gets unless it sets its own.
  static constexpr int kValueBand = 54;  // the value labels' column, also the markers' indent
  static constexpr int kDateBand = 30;
  static constexpr int kTopInset = 8;
  static constexpr int kRightInset = 8;
  static constexpr int kPickReach = 10;
  static constexpr int kAnimationMs = 150;
  static const QColor kGridColor;
  static const QColor kIndicatorColor;

  // What a chart shows: per series the value of each day, and the top of the value axis.
  struct Frame {
    std::vector<std::vector<double>> series;
    double top = 1;
    bool operator==(const Frame&) const = default;
  };

  // The width of the value labels' column, the height of the date labels' row, and whether grid
  // lines also stand at the written dates.
  struct Bands {
    int value = kValueBand;
    int date = kDateBand;
    bool verticalGrid = false;
    int valueGap = 8;  // between the value labels and the plot
    bool operator==(const Bands&) const = default;
  };

  // A written axis value or date and the box its text takes.
  struct AxisLabel {
    QRectF rect;
    QString text;
  };
  // The value labels, bottom to top, each right-aligned in the value band and moved right only
  // when wider than it.
  QList<AxisLabel> valueLabels() const;
  // The date labels, left to right: each centred under its day where it fits, moved inwards when
  // it would run past the widget's right edge or into the lowest value label, and left out when
  // it would then touch the date before it. Every label is whole.
  QList<AxisLabel> dateLabels() const;

  // Where the series are drawn, between the value band, the date band and the reserved rows.
  QRectF plotRect() const;
  const Bands& bands() const { return m_bands; }
  int dayCount() const { return m_days; }
  // The day under the pointer, if any.
  std::optional<int> hoveredDay() const { return m_hovered; }
  // The day's x in widget coordinates.
  virtual qreal dayX(int day) const = 0;

 protected:
  explicit QvDailyChart(QWidget* parent);

  // Animates from what is shown now to `frame`; with the same frame it only paints again.
  void setFrame(int days, Frame frame);
  // A series' value of a day and the axis top as they stand in the animation.
  double shownValue(std::size_t series, int day) const;
  double shownTop() const;
  qreal yFor(double value) const;
  // Rows above and below the plot that the chart fills itself (a legend, a strip of markers).
  void setReservedRows(int top, int bottom);
  void setBands(Bands bands);

  virtual QString valueLabel(double value) const = 0;
  // The values the horizontal grid lines and value labels stand at, for an axis topped at `top`;
  // an empty label draws the line alone. By default every quarter from 0.
  virtual QList<double> gridValues(double top) const { return qvChartGridValues(top); }
  // The date written under `day`; empty writes nothing.
  virtual QString dateLabel(int day) const = 0;
  // Every how many days a date is written; by default so that each label gets about 78 px.
  virtual int labelStep() const { return qvChartLabelStep(width(), m_days); }
  // Whether the pointer may pick `day` (a day without a value may leave a gap instead).
  virtual bool pickable(int day) const { Q_UNUSED(day) return true; }
  virtual QStringList tooltipLines(int day) const = 0;
  // The y value of the dot on a hovered day, and its colour.
  virtual double pickedValue(int day) const = 0;
  virtual QColor pickedColor() const = 0;
  virtual void paintSeries(QPainter& painter) = 0;
  // Above the plot, in the reserved top row.
  virtual void paintTopRow(QPainter& painter, const QRectF& row) { Q_UNUSED(painter) Q_UNUSED(row) }

  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void setHovered(std::optional<int> day);
  // The y of the grid line at `value`, on a whole pixel.
  qreal gridY(double value) const;

  int m_days = 0;
  Frame m_from;
  Frame m_to;
  QvTransition m_transition;
  int m_reservedTop = 0;
  int m_reservedBottom = 0;
  Bands m_bands;
  std::optional<int> m_hovered;
};

}  // namespace qv
