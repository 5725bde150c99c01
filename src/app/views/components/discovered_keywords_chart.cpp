// Scale, legend, stacked bars and total line of the discovered-keywords chart.
#include "views/components/discovered_keywords_chart.h"

#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qv {

namespace {

// Lays out the legend, hands five value series to the shared chart frame and paints them as
// stacked bars under a total line. The series position ties everything together: index 0 is the
// total and 1 to 4 are the bands, in applyPoints(), in series() and in the painting, so a
// reordering has to be made in all of them. The legend's height and its painting use the same
// layout function, so both wrap alike for the same width.
constexpr tokens::TextStyle kDiscoveredLegendText{12, 400, 18, tokens::secondaryText};
constexpr qreal kDiscoveredLegendDot = 8;
constexpr qreal kDiscoveredLegendDotGap = 6;
constexpr qreal kDiscoveredLegendItemGap = 16;
constexpr int kDiscoveredLegendRowGap = 4;
constexpr int kDiscoveredLegendBottomGap = 8;

// Where each legend item goes in a row `width` wide, starting at the value band; wraps onto
// further lines when the next one does not fit.
QList<QRectF> discoveredLegendItems(qreal width) {
  const QFontMetricsF metrics(QvTheme::font(kDiscoveredLegendText));
  QList<QRectF> items;
  const qreal left = QvDailyChart::kValueBand;
  qreal x = left;
  qreal y = 0;
  for (const DiscoveredKeywordsChart::Series& s : DiscoveredKeywordsChart::series()) {
    const qreal itemWidth = kDiscoveredLegendDot + kDiscoveredLegendDotGap + metrics.horizontalAdvance(s.label);
    // The first item of a line never wraps, so a label wider than the row stays at the left edge
    // instead of leaving an empty line above it.
    if (x > left && x + itemWidth > width - QvDailyChart::kRightInset) {
      x = left;
      // Lines are 18 + 4 = 22 pixels apart, so a legend of two lines is 40 high.
      y += kDiscoveredLegendText.lineHeight + kDiscoveredLegendRowGap;
    }
    items << QRectF(x, y, itemWidth, kDiscoveredLegendText.lineHeight);
    x += itemWidth + kDiscoveredLegendItemGap;
  }
  return items;
}

}  // namespace

const QList<DiscoveredKeywordsChart::Series>& DiscoveredKeywordsChart::series() {
  static const QList<Series> all{
      {QStringLiteral("Total"), QColor(0x8B, 0x5C, 0xF6)},
      {QStringLiteral("Posición 1"), QColor(0x27, 0xAE, 0x60)},
      {QStringLiteral("Posiciones 2–3"), QColor(0xF5, 0xA6, 0x23)},
      {QStringLiteral("Posiciones 4–10"), QColor(0xF5, 0xA0, 0x00)},
      {QStringLiteral("Fuera del top 10"), QColor(0x2F, 0x61, 0xF3)},
  };
  return all;
}

std::int64_t DiscoveredKeywordsChart::largestTotal(const QList<AppVisibilityPointBo>& points) {
  // Starting from 0 makes an empty list give 0.
  std::int64_t largest = 0;
  for (const AppVisibilityPointBo& point : points) largest = std::max(largest, point.keywordCount);
  return largest;
}

QStringList DiscoveredKeywordsChart::tooltipFor(const AppVisibilityPointBo& point, const QTimeZone& zone) {
  return {qvChartDate(point.registeredAt, zone), QStringLiteral("Total: %1").arg(point.keywordCount),
          QStringLiteral("Pos. 1: %1 · Pos. 2–3: %2").arg(point.position1Count).arg(point.positions2To3Count),
          QStringLiteral("Pos. 4–10: %1 · Fuera: %2").arg(point.positions4To10Count).arg(point.beyond10Count)};
}

QString DiscoveredKeywordsChart::accessibleLabel(const QList<AppVisibilityPointBo>& points) {
  return QStringLiteral("Keywords descubiertas durante %1 días. Máximo diario %2.")
      .arg(points.size())
      .arg(largestTotal(points));
}

int DiscoveredKeywordsChart::legendHeight(int width) {
  const QList<QRectF> items = discoveredLegendItems(width);
  // last() needs at least one item, which the fixed series list guarantees. Rounding up keeps a
  // fractional bottom inside the reserved height.
  return int(std::ceil(items.last().bottom()));
}

DiscoveredKeywordsChart::DiscoveredKeywordsChart(Params params, QWidget* parent)
    : VisibilityDailyChart(std::move(params), parent) {
  // Called from this constructor because virtual calls made while a base class is being
  // constructed do not reach the overrides of this class.
  apply();
}

void DiscoveredKeywordsChart::applyPoints() {
  const QList<AppVisibilityPointBo>& points = params().points;
  // The top comes from the daily totals alone; the bands are not looked at, so the stacks fit
  // under it as long as the bands of a day add up to no more than its total.
  Frame frame{.series = std::vector<std::vector<double>>(5), .top = qvChartUpperBound(double(largestTotal(points)))};
  for (const AppVisibilityPointBo& point : points) {
    frame.series[0].push_back(double(point.keywordCount));
    frame.series[1].push_back(double(point.position1Count));
    frame.series[2].push_back(double(point.positions2To3Count));
    frame.series[3].push_back(double(point.positions4To10Count));
    frame.series[4].push_back(double(point.beyond10Count));
  }
  setFrame(int(points.size()), std::move(frame));
  setAccessibleName(accessibleLabel(points));
}

int DiscoveredKeywordsChart::topRowHeight(int width) const { return legendHeight(width) + kDiscoveredLegendBottomGap; }

qreal DiscoveredKeywordsChart::dayX(int day) const {
  // Days sit in the middle of equal slots: the x range runs from -0.5 to n - 0.5.
  const QRectF plot = plotRect();
  // At least one slot, so a chart without days does not divide by zero. With 4 days on a plot 400
  // wide the centres lie 50, 150, 250 and 350 from its left edge.
  const int slots = std::max(1, dayCount());
  return plot.left() + plot.width() * (day + 0.5) / slots;
}

QString DiscoveredKeywordsChart::valueLabel(double value) const { return QString::number(qRound64(value)); }

QString DiscoveredKeywordsChart::dateLabel(int day) const {
  if (day < 0 || day >= params().points.size()) return {};
  return qvChartDayMonth(params().points[day].registeredAt, QTimeZone::systemTimeZone());
}

QStringList DiscoveredKeywordsChart::tooltipLines(int day) const {
  return tooltipFor(params().points[day], QTimeZone::systemTimeZone());
}

void DiscoveredKeywordsChart::paintSeries(QPainter& painter) {
  const int days = dayCount();
  painter.setPen(Qt::NoPen);
  // Stacked from the bottom: beyond 10, 4–10, 2–3, then position 1.
  for (int day = 0; day < days; ++day) {
    const qreal left = dayX(day) - kBarWidth / 2.0;
    double base = 0;
    // The unsigned index stops at 1, which leaves the total out of the stack and keeps the counter
    // from wrapping below zero.
    for (std::size_t band = 4; band >= 1; --band) {
      // A negative value counts as 0, so a band can't pull down the base of the ones above it.
      const double value = std::max(0.0, shownValue(band, day));
      const qreal bottom = yFor(base);
      const qreal top = yFor(base + value);
      // y grows downwards, so a band with height has its bottom above its top in value. With 5
      // beyond 10 and 3 in 4–10, the first bar covers 0 to 5 and the second 5 to 8; a band of 0
      // paints nothing.
      if (bottom - top > 0) painter.fillRect(QRectF(left, top, kBarWidth, bottom - top), series()[int(band)].color);
      base += value;
    }
  }
  // One day gives no segment to draw, so only its bar is shown.
  if (days < 2) return;
  const QPainterPath line = seriesPath(0);
  // Without clearing the brush, drawPath() would also fill the area the line encloses.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(series().first().color, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(line);
}

void DiscoveredKeywordsChart::paintTopRow(QPainter& painter, const QRectF& row) {
  const QList<QRectF> items = discoveredLegendItems(row.width());
  painter.setFont(QvTheme::font(kDiscoveredLegendText));
  for (int i = 0; i < items.size(); ++i) {
    const Series& s = series()[i];
    // The layout starts at the origin, so each item is moved to where the row really lies.
    const QRectF item = items[i].translated(row.topLeft());
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.color);
    painter.drawEllipse(QRectF(item.left(), item.center().y() - kDiscoveredLegendDot / 2, kDiscoveredLegendDot,
                               kDiscoveredLegendDot));
    painter.setPen(kDiscoveredLegendText.color);
    painter.drawText(QRectF(item.left() + kDiscoveredLegendDot + kDiscoveredLegendDotGap, item.top(),
                            item.width() - kDiscoveredLegendDot - kDiscoveredLegendDotGap, item.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, s.label);
  }
}

}  // namespace qv
