// The shared frame of the daily charts: scale, grid, axis labels, pointer and animation.
#include "views/components/qv_daily_chart.h"

#include "views/components/qv_motion.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtNumeric>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qv {

namespace {

// Lays out and paints a chart of one value per day and series, with axes, a hover marker and a
// tooltip. setFrame stores the new data as m_to and what is on screen as m_from; shownValue and
// shownTop blend the two by the transition's progress, and each transition tick asks for a
// repaint. Grid and axis labels use the target scale, while yFor follows the animated one. Mouse
// moves choose a day through qvChartNearest, and paintEvent then draws its marker over the series.
// The free functions supply scales, label spacing, date texts and the tooltip box.
constexpr qreal kDailyChartLabelWidth = 78;
constexpr qreal kDailyChartHeadroom = 1.12;
constexpr int kDailyChartGridSteps = 4;
constexpr qreal kDailyChartDateGap = 6;
constexpr qreal kDailyChartLabelGap = 4;  // the least room between two axis labels
constexpr qreal kDailyChartDotRadius = 4;
constexpr qreal kDailyChartRingWidth = 2;
constexpr qreal kDailyChartTooltipPaddingX = 10;
constexpr qreal kDailyChartTooltipPaddingY = 6;
constexpr qreal kDailyChartTooltipGap = 10;
// Tooltip and axis text.
constexpr tokens::TextStyle kDailyChartAxisText{11, 600, 16, tokens::secondaryText};
constexpr tokens::TextStyle kDailyChartTooltipText{11, 400, 16, tokens::white};
const QColor kDailyChartTooltipFill(0x15, 0x18, 0x21, 0xEB);

QDateTime dailyChartDateTime(Instant instant, const QTimeZone& zone) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, zone);
}

// Days or series outside the frame count as 0, so frames of different lengths can be blended
// without a bounds check by the caller.
double dailyChartValueAt(const QvDailyChart::Frame& frame, std::size_t series, int day) {
  if (series >= frame.series.size()) return 0;
  const auto& values = frame.series[series];
  return day >= 0 && std::size_t(day) < values.size() ? values[std::size_t(day)] : 0;
}

}  // namespace

const QColor QvDailyChart::kGridColor = tokens::border;
const QColor QvDailyChart::kIndicatorColor = tokens::secondaryText;

// Leaves room above the highest value: 100 gives 112. Without positive data it returns 1, so that
// dividing by the top stays valid.
double qvChartUpperBound(double largest) { return largest > 0 ? largest * kDailyChartHeadroom : 1; }

// Counts how many labels fit, at least two, and rounds the step up so that no more than that are
// asked for. For 30 days in a width of 400, floor(400 / 78) = 5 slots and (30 + 4) / 5 = 6, which
// labels days 0, 6, 12, 18 and 24.
int qvChartLabelStep(qreal width, int days) {
  if (days <= 1) return 1;
  const int slots = std::max(2, int(std::floor(std::max<qreal>(width, 0) / kDailyChartLabelWidth)));
  return std::max(1, (days + slots - 1) / slots);
}

QList<double> qvChartGridValues(double top) {
  QList<double> values;
  // Inclusive at both ends: a top of 112 gives the five values 0, 28, 56, 84 and 112.
  for (int i = 0; i <= kDailyChartGridSteps; ++i) values << top * i / kDailyChartGridSteps;
  return values;
}

// Rounds up to 1, 2, 5 or 10 times a power of ten. For 28 the magnitude is 10; 10 and 20 are too
// small, so the step is 50. The negated test also sends NaN to the fallback of 1.
double qvChartNiceStep(double raw) {
  if (!(raw > 0)) return 1;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    // A hair of tolerance: 0.3 / 0.1 must not round up past 3.
    if (factor * magnitude >= raw * (1 - 1e-9)) return factor * magnitude;
  }
  return 10 * magnitude;
}

// The grid may end below `top`: 112 asks for a step of 28, rounded to 50, and gives 0, 50 and 100.
// With top 2 and resolution 1, the step of 0.5 is raised to 1, giving 0, 1 and 2.
QList<double> qvChartRoundGridValues(double top, double resolution) {
  // Values closer than the labels can tell apart would be written alike.
  const double step = std::max(qvChartNiceStep(top / kDailyChartGridSteps), resolution);
  QList<double> values;
  // The tolerance keeps the last line when top is a multiple of the step but rounding puts the
  // product a hair above it.
  for (int i = 0; i * step <= top * (1 + 1e-9); ++i) values << i * step;
  return values;
}

// The zone decides the calendar day: 23:30 UTC on 3 May reads "4/5" in a zone two hours ahead. Day
// and month are not padded with zeros.
QString qvChartDayMonth(Instant instant, const QTimeZone& zone) {
  const QDate date = dailyChartDateTime(instant, zone).date();
  return QStringLiteral("%1/%2").arg(date.day()).arg(date.month());
}

QString qvChartDate(Instant instant, const QTimeZone& zone) {
  const QDate date = dailyChartDateTime(instant, zone).date();
  return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

std::optional<int> qvChartNearest(const QList<qreal>& xs, qreal x, qreal reach) {
  std::optional<int> best;
  qreal bestDistance = reach;
  for (int i = 0; i < xs.size(); ++i) {
    const qreal distance = std::abs(xs[i] - x);
    // The reach itself is included, and between equal distances the lower index wins because a
    // later one must be strictly nearer.
    if (distance <= bestDistance && (!best || distance < bestDistance)) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

QRectF paintQvChartTooltip(QPainter& painter, const QPointF& anchor, const QStringList& lines, const QRectF& bounds) {
  const QFont font = QvTheme::font(kDailyChartTooltipText);
  const QFontMetricsF metrics(font);
  qreal width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  const qreal lineHeight = kDailyChartTooltipText.lineHeight;
  const QSizeF size(width + 2 * kDailyChartTooltipPaddingX, lineHeight * lines.size() + 2 * kDailyChartTooltipPaddingY);
  qreal top = anchor.y() - kDailyChartTooltipGap - size.height();
  // The box prefers to sit above the anchor and moves below it when it would cross the top edge.
  if (top < bounds.top()) top = anchor.y() + kDailyChartTooltipGap;
  // Raising the upper limit to bounds.top() keeps the clamp valid for a box taller than the
  // bounds, which then starts at the top; the horizontal clamp does the same.
  top = std::clamp(top, bounds.top(), std::max(bounds.top(), bounds.bottom() - size.height()));
  const qreal left =
      std::clamp(anchor.x() - size.width() / 2, bounds.left(), std::max(bounds.left(), bounds.right() - size.width()));
  const QRectF box(QPointF(left, top), size);

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kDailyChartTooltipFill);
  painter.drawRoundedRect(box, tokens::radiusSmall, tokens::radiusSmall);
  painter.setFont(font);
  painter.setPen(kDailyChartTooltipText.color);
  for (int i = 0; i < lines.size(); ++i) {
    const QRectF row(box.left(), box.top() + kDailyChartTooltipPaddingY + i * lineHeight, box.width(), lineHeight);
    painter.drawText(row, Qt::AlignCenter | Qt::TextSingleLine, lines[i]);
  }
  painter.restore();
  return box;
}

QvDailyChart::QvDailyChart(QWidget* parent) : QWidget(parent), m_transition([this] { update(); }) {
  // Without tracking, Qt sends move events only while a mouse button is held, and hovering would
  // pick no day.
  setMouseTracking(true);
}

QRectF QvDailyChart::plotRect() const {
  const QRectF area(m_bands.value, m_reservedTop + kTopInset, width() - m_bands.value - kRightInset,
                    height() - m_reservedTop - m_reservedBottom - kTopInset - m_bands.date);
  // A widget smaller than its bands and insets would give negative sizes; they become 0, so the
  // plot is empty and not inverted.
  return QRectF(area.topLeft(), QSizeF(std::max<qreal>(0, area.width()), std::max<qreal>(0, area.height())));
}

qreal QvDailyChart::gridY(double value) const {
  const QRectF plot = plotRect();
  // Measured against the target top, so grid lines stand still during the animation. The half
  // pixel centres a one pixel line on a pixel row, which keeps it sharp under antialiasing.
  return std::round(plot.bottom() - plot.height() * (m_to.top > 0 ? value / m_to.top : 0)) + 0.5;
}

QList<QvDailyChart::AxisLabel> QvDailyChart::valueLabels() const {
  const QFontMetricsF metrics(QvTheme::font(kDailyChartAxisText));
  const qreal bandRight = m_bands.value - m_bands.valueGap;
  const qreal lineHeight = kDailyChartAxisText.lineHeight;
  QList<AxisLabel> labels;
  for (const double value : gridValues(m_to.top)) {
    QString text = valueLabel(value);
    // An empty text leaves the grid line without a label.
    if (text.isEmpty()) continue;
    const qreal width = std::ceil(metrics.horizontalAdvance(text)) + 1;
    const qreal left = std::max<qreal>(0, bandRight - width);
    labels.append({QRectF(left, gridY(value) - lineHeight / 2, width, lineHeight), std::move(text)});
  }
  return labels;
}

QList<QvDailyChart::AxisLabel> QvDailyChart::dateLabels() const {
  const QFontMetricsF metrics(QvTheme::font(kDailyChartAxisText));
  const QRectF plot = plotRect();
  const qreal top = plot.bottom() + kDailyChartDateGap;
  const qreal lineHeight = kDailyChartAxisText.lineHeight;
  // The value label of the bottom grid line reaches down into the date row: a date keeps clear of
  // it (the ranking chart's "Fuera" and its first date met at the lower-left corner).
  qreal leftmost = 0;
  for (const AxisLabel& value : valueLabels()) {
    // The bottom label is centred on its line with a height of 16, so it reaches about 8 below the
    // plot, while dates start 6 below it. That overlap is what pushes the dates right.
    if (value.rect.bottom() > top) leftmost = std::max(leftmost, value.rect.right() + kDailyChartLabelGap);
  }
  QList<AxisLabel> labels;
  const int step = std::max(1, labelStep());
  for (int day = 0; day < m_days; day += step) {
    QString text = dateLabel(day);
    if (text.isEmpty()) continue;
    const qreal width = std::ceil(metrics.horizontalAdvance(text)) + 1;
    // Centred on the day, then kept between `leftmost` and the right edge of the widget, so the
    // first and last dates may sit off their day's centre.
    const qreal left = std::clamp(dayX(day) - width / 2, leftmost, std::max(leftmost, qreal(this->width()) - width));
    const QRectF rect(left, top, width, lineHeight);
    if (rect.right() > this->width()) continue;  // no room at all
    const auto crowds = [&labels, &rect] {
      return !labels.isEmpty() && rect.left() < labels.last().rect.right() + kDailyChartLabelGap;
    };
    // The last date written is the one a reader looks for: the dates before it give way.
    if (day + step >= m_days)
      while (crowds()) labels.removeLast();
    if (crowds()) continue;
    labels.append({rect, std::move(text)});
  }
  return labels;
}

void QvDailyChart::setReservedRows(int top, int bottom) {
  if (top == m_reservedTop && bottom == m_reservedBottom) return;
  m_reservedTop = top;
  m_reservedBottom = bottom;
  update();
}

void QvDailyChart::setBands(Bands bands) {
  if (bands == m_bands) return;
  m_bands = bands;
  update();
}

void QvDailyChart::setFrame(int days, Frame frame) {
  // Returning here leaves a running transition alone; starting it again for equal data would
  // restart the movement.
  if (days == m_days && frame == m_to) {
    // The values stay, but what a chart writes beside them (its dates) may not.
    update();
    return;
  }
  // The animation starts from whatever is on screen now, also halfway through another one.
  Frame shown{.series = {}, .top = shownTop()};
  for (std::size_t s = 0; s < m_to.series.size(); ++s) {
    std::vector<double> values;
    // Reads m_from, m_to and the old m_days through shownValue, so the sampling must finish before
    // any of them is replaced below.
    for (int d = 0; d < m_days; ++d) values.push_back(shownValue(s, d));
    shown.series.push_back(std::move(values));
  }
  m_from = std::move(shown);
  m_to = std::move(frame);
  m_days = days;
  // The hovered day is used by paintEvent without a range check, so it must not outlive a shorter
  // frame.
  if (m_hovered && *m_hovered >= m_days) m_hovered.reset();
  m_transition.start(QvMotion::adaptive(std::chrono::milliseconds(kAnimationMs)));
  update();
}

// A day missing from one of the frames counts as 0 there, so an added day grows from the baseline.
double QvDailyChart::shownValue(std::size_t series, int day) const {
  return qvLerp(dailyChartValueAt(m_from, series, day), dailyChartValueAt(m_to, series, day), m_transition.progress());
}

double QvDailyChart::shownTop() const { return qvLerp(m_from.top, m_to.top, m_transition.progress()); }

// Uses the animated top, unlike gridY, so the series and the marker move together. With a top of
// 112, a value of 56 lies halfway up the plot; values outside 0 to top are held at its edges.
qreal QvDailyChart::yFor(double value) const {
  const QRectF plot = plotRect();
  const double top = shownTop();
  if (top <= 0) return plot.bottom();
  return plot.bottom() - plot.height() * std::clamp(value / top, 0.0, 1.0);
}

// The order sets what covers what: grid and value labels first, then the series, the dates, and
// last the hover marker with its tooltip.
void QvDailyChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF plot = plotRect();
  if (m_reservedTop > 0) paintTopRow(painter, QRectF(0, 0, width(), m_reservedTop));

  // The grid and the value labels stand at the values the data heads for.
  const QFont axisFont = QvTheme::font(kDailyChartAxisText);
  painter.setFont(axisFont);
  painter.setPen(QPen(kGridColor, 1));
  for (const double value : gridValues(m_to.top)) {
    const qreal y = gridY(value);
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
  }
  painter.setPen(kDailyChartAxisText.color);
  for (const AxisLabel& label : valueLabels())
    painter.drawText(label.rect, Qt::AlignCenter | Qt::TextSingleLine, label.text);
  // The same step as in dateLabels, so vertical lines stand at the days considered for a date,
  // including those whose label was dropped for lack of room.
  const int step = std::max(1, labelStep());
  if (m_bands.verticalGrid) {
    painter.setPen(QPen(kGridColor, 1));
    for (int day = 0; day < m_days; day += step) {
      const qreal x = std::round(dayX(day)) + 0.5;
      painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
  }

  painter.save();
  // Lets the series reach one dot radius past the plot at the left, top and right, so dots on the
  // edge are not cut, but only 1 below the baseline.
  painter.setClipRect(plot.adjusted(-kDailyChartDotRadius, -kDailyChartDotRadius, kDailyChartDotRadius, 1));
  paintSeries(painter);
  painter.restore();

  painter.setFont(axisFont);
  painter.setPen(kDailyChartAxisText.color);
  for (const AxisLabel& label : dateLabels())
    painter.drawText(label.rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, label.text);

  if (!m_hovered) return;
  const int day = *m_hovered;
  // Takes the animated height, so the marker and tooltip stay on the point while it is moving.
  const QPointF spot(dayX(day), yFor(pickedValue(day)));
  QPen dashes(kIndicatorColor, 1);
  dashes.setDashPattern({4, 4});
  painter.setPen(dashes);
  painter.drawLine(QPointF(std::round(spot.x()) + 0.5, plot.top()), QPointF(std::round(spot.x()) + 0.5, plot.bottom()));
  painter.setPen(QPen(tokens::white, kDailyChartRingWidth));
  painter.setBrush(pickedColor());
  painter.drawEllipse(spot, kDailyChartDotRadius, kDailyChartDotRadius);
  paintQvChartTooltip(painter, spot, tooltipLines(day), QRectF(rect()));
}

void QvDailyChart::mouseMoveEvent(QMouseEvent* event) {
  // A day that cannot be picked lies out of any reach.
  QList<qreal> xs;
  // Keeping an infinite entry for such a day, and not skipping it, makes each index equal to its
  // day, so the result of qvChartNearest can be used as a day directly.
  for (int day = 0; day < m_days; ++day) xs << (pickable(day) ? dayX(day) : qInf());
  const QPointF at = event->position();
  const QRectF plot = plotRect();
  // Picking goes by horizontal distance alone, so the height is checked here, with the same reach
  // above and below the plot.
  const bool overPlot = at.y() >= plot.top() - kPickReach && at.y() <= plot.bottom() + kPickReach;
  setHovered(overPlot ? qvChartNearest(xs, at.x(), kPickReach) : std::nullopt);
  QWidget::mouseMoveEvent(event);
}

void QvDailyChart::leaveEvent(QEvent* event) {
  setHovered(std::nullopt);
  QWidget::leaveEvent(event);
}

void QvDailyChart::setHovered(std::optional<int> day) {
  // Moves that stay on the same day end here and cause no repaint.
  if (day == m_hovered) return;
  m_hovered = day;
  update();
}

}  // namespace qv
