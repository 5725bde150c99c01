// Day list, values, plot and markers of the rating history chart.
#include "views/components/rating_history_chart.h"

#include "views/components/rating_history_plot.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qv {
namespace {

// Turns a rating summary into one slot per UTC calendar day and draws it as bars or as a line with
// dots, or shows a short text when no day has a value. rebuild derives the day list first, then
// the values and marker positions from it, so an index means the same day in all three. The plot
// gets them as finished parameters and is replaced, not updated, when the parameters change. A day
// without a value stays an empty optional up to the painting, because the frame's series holds
// plain doubles.
constexpr int kRatingChartPadding = 16;
constexpr int kRatingChartGap = 12;
constexpr qreal kRatingChartBarWidth = 7;
constexpr qreal kRatingChartBarRadius = 2;
constexpr qreal kRatingChartLineWidth = 2;
constexpr qreal kRatingChartDotRadius = 3;
constexpr int kRatingChartValueBand = 44;
constexpr int kRatingChartDateBand = 28;
constexpr qreal kRatingChartMarkerGap = 3;

using RatingChartDays = std::chrono::duration<std::int64_t, std::ratio<86400>>;

// Rounds down, not toward zero, so an instant one hour before the epoch belongs to day -1 and not
// to day 0. Day list, values and markers are all matched through this key.
RatingChartDays ratingChartDayKey(Instant instant) {
  return std::chrono::floor<RatingChartDays>(instant.time_since_epoch());
}

Instant ratingChartMidnight(RatingChartDays key) { return Instant(std::chrono::duration_cast<Duration>(key)); }

}  // namespace

const QColor RatingHistoryPlot::kBarColor = tokens::primary;
const QColor RatingHistoryPlot::kMarkerColor{0xF5, 0xA6, 0x23};

// Needs one value per day: painting indexes the values by day without a bounds check. The body
// reads m_params because params has already been moved from.
RatingHistoryPlot::RatingHistoryPlot(Params params, QWidget* parent) : QvDailyChart(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("ratingHistoryPlot"));
  setBands({.value = kRatingChartValueBand, .date = kRatingChartDateBand, .verticalGrid = true, .valueGap = 3});
  double largest = 0;
  std::vector<double> values;
  for (const std::optional<double>& value : m_params.values) {
    // The frame gets 0 for a missing day, so it can't tell that day from a measured 0. Painting
    // therefore asks m_params.values whether there is a value and shownValue only for its size.
    values.push_back(value.value_or(0));
    if (value) largest = std::max(largest, *value);
  }
  setFrame(int(m_params.days.size()), Frame{.series = {std::move(values)}, .top = qvChartUpperBound(largest)});
}

// Centres a day in its slot, which keeps the first and last bars off the plot's edges: with 10
// days on a width of 200, day 0 lies at 10 and day 9 at 190. Without days the centre is returned,
// which avoids a division by zero.
qreal RatingHistoryPlot::dayX(int day) const {
  const QRectF plot = plotRect();
  const int days = dayCount();
  if (days <= 0) return plot.center().x();
  return plot.left() + plot.width() * (day + 0.5) / days;
}

QString RatingHistoryPlot::valueLabel(double value) const {
  return m_params.bars ? QString::number(std::llround(value)) : QString::number(value, 'f', 1);
}

// The days are UTC midnights, so they must be written in UTC; in a zone west of it each label
// would name the day before.
QString RatingHistoryPlot::dateLabel(int day) const {
  if (day < 0 || day >= m_params.days.size()) return {};
  return qvChartDayMonth(m_params.days[day], QTimeZone::utc());
}

int RatingHistoryPlot::labelStep() const { return RatingHistoryChart::labelStep(int(m_params.days.size())); }

QStringList RatingHistoryPlot::tooltipLines(int day) const {
  const std::optional<double> value = day >= 0 && day < m_params.values.size() ? m_params.values[day] : std::nullopt;
  // Stays when the day has no value, which keeps it apart from a measured 0.
  QString text = QStringLiteral("N/D");
  if (value) text = m_params.bars ? QString::number(std::llround(*value)) : QString::number(*value, 'f', 2);
  return {qvChartDate(m_params.days[day], QTimeZone::utc()), text};
}

double RatingHistoryPlot::pickedValue(int day) const { return shownValue(0, day); }

QColor RatingHistoryPlot::pickedColor() const { return kBarColor; }

void RatingHistoryPlot::paintSeries(QPainter& painter) {
  const QRectF plot = plotRect();
  const int days = dayCount();
  painter.setRenderHint(QPainter::Antialiasing);
  if (m_params.bars) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBarColor);
    for (int day = 0; day < days; ++day) {
      if (!m_params.values[day]) continue;
      const qreal top = yFor(shownValue(0, day));
      const QRectF bar(dayX(day) - kRatingChartBarWidth / 2, top, kRatingChartBarWidth, plot.bottom() - top);
      QPainterPath path;
      path.addRoundedRect(bar, kRatingChartBarRadius, kRatingChartBarRadius);
      painter.drawPath(path);
    }
  } else {
    // A day without a value breaks the line.
    QPainterPath line;
    // True while the previous day had a value. For 4.1, none, 4.3, 4.4 the path moves to day 0,
    // moves again to day 2 and draws a single segment from there to day 3.
    bool open = false;
    for (int day = 0; day < days; ++day) {
      if (!m_params.values[day]) {
        open = false;
        continue;
      }
      const QPointF point(dayX(day), yFor(shownValue(0, day)));
      if (open) line.lineTo(point);
      else line.moveTo(point);
      open = true;
    }
    // drawPath also fills with the current brush, which would colour the area enclosed by the
    // line.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kBarColor, kRatingChartLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(line);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBarColor);
    // A measured day between two gaps has no segment, so its dot is the only thing that shows it.
    for (int day = 0; day < days; ++day) {
      if (m_params.values[day])
        painter.drawEllipse(QPointF(dayX(day), yFor(shownValue(0, day))), kRatingChartDotRadius, kRatingChartDotRadius);
    }
  }

  QPen dashes(kMarkerColor, 1);
  dashes.setDashPattern({4, 4});
  painter.setFont(font());
  const QFontMetricsF metrics(font());
  for (const Marker& marker : m_params.markers) {
    // Puts the one-pixel line on the middle of a pixel column, 52.3 becoming 52.5; on a whole
    // coordinate antialiasing would spread it over two columns.
    const qreal x = std::round(dayX(marker.day)) + 0.5;
    // Set again for each marker, since the label below replaces the pen.
    painter.setPen(dashes);
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    painter.setPen(kMarkerColor);
    const QString label = QStringLiteral("v") + marker.version;
    painter.drawText(markerLabelRect(x, metrics.horizontalAdvance(label), metrics.height(), plot),
                     Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, label);
  }
}

QRectF RatingHistoryPlot::markerLabelRect(qreal lineX, qreal textWidth, qreal lineHeight, const QRectF& plot) {
  const qreal width = std::ceil(textWidth) + 1;
  qreal left = lineX + kRatingChartMarkerGap;
  // With a plot from 0 to 300, a line at 280.5 and a width of 31, the right side would end at
  // 314.5, so the label starts at 246.5 instead. The lower bound keeps its start inside a narrow
  // plot.
  if (left + width > plot.right()) left = std::max(plot.left(), lineX - kRatingChartMarkerGap - width);
  return QRectF(left, plot.bottom() - lineHeight - 2, width, lineHeight);
}

RatingHistoryChart::RatingHistoryChart(Params params, QWidget* parent) : QFrame(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("ratingHistoryChart"));
  setProperty("qvCard", true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kRatingChartPadding, kRatingChartPadding, kRatingChartPadding, kRatingChartPadding);
  layout->setSpacing(kRatingChartGap);
  m_title = createQvTextLabel(tokens::headlineSmall, this);
  layout->addWidget(m_title);
  m_body = new QVBoxLayout();
  m_body->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(m_body, 1);
  // Has to come last: it fills m_title and m_body, which must exist by then.
  rebuild();
}

void RatingHistoryChart::setParams(Params params) {
  // The summary is compared by pointer, so a new object with equal contents still rebuilds the
  // chart.
  if (params == m_params) return;
  m_params = std::move(params);
  rebuild();
}

QList<Instant> RatingHistoryChart::dayList(const QList<RatingHistoryPointBo>& history, std::optional<Instant> fromUtc,
                                           std::optional<Instant> toUtc) {
  // One given end is not enough without history, as the other can't be derived.
  if (history.isEmpty() && (!fromUtc || !toUtc)) return {};
  // The history must be in time order, since its first and last points serve as the ends. The
  // argument of value_or is evaluated even when fromUtc is set, so the empty check must guard
  // front().
  const RatingChartDays first = ratingChartDayKey(fromUtc.value_or(history.isEmpty() ? Instant() : history.front().registeredAt));
  const RatingChartDays last = ratingChartDayKey(toUtc.value_or(history.isEmpty() ? Instant() : history.back().registeredAt));
  QList<Instant> days;
  // Both end days are included whatever their time of day: from the 3rd at 18:00 to the 5th at
  // 02:00 gives three days.
  for (RatingChartDays key = first; key <= last; key += RatingChartDays(1)) days << ratingChartMidnight(key);
  return days;
}

QList<std::optional<double>> RatingHistoryChart::dayValues(const QList<RatingHistoryPointBo>& history,
                                                           const QList<Instant>& days) {
  QHash<std::int64_t, std::optional<double>> byDay;
  // insert overwrites the entry of the same day, so the order of the history decides which point
  // counts. Points outside the listed days are never looked up.
  for (const RatingHistoryPointBo& point : history) byDay.insert(ratingChartDayKey(point.registeredAt).count(), point.value);
  QList<std::optional<double>> values;
  for (const Instant& day : days) values << byDay.value(ratingChartDayKey(day).count(), std::nullopt);
  return values;
}

int RatingHistoryChart::labelStep(int days) {
  if (days <= 14) return 1;
  if (days <= 31) return 7;
  return 14;
}

QString RatingHistoryChart::title(const QString& metric) {
  // Any metric other than "total" is treated as the average; rebuild makes the same test to choose
  // bars, so the two must change together.
  return metric == QLatin1String("total") ? QStringLiteral("Valoraciones de la versión actual")
                                          : QStringLiteral("Rating promedio");
}

QString RatingHistoryChart::accessibleLabel(const QList<std::optional<double>>& values) {
  const auto measured = std::count_if(values.begin(), values.end(), [](const auto& v) { return v.has_value(); });
  return QStringLiteral("Histórico de ratings. ") + QString::number(measured) + QStringLiteral(" días con datos.");
}

void RatingHistoryChart::rebuild() {
  for (QWidget* old : {static_cast<QWidget*>(m_plot), static_cast<QWidget*>(m_empty), static_cast<QWidget*>(m_versions)}) {
    if (!old) continue;
    m_body->removeWidget(old);
    // deleteLater waits for the event loop, so the old widget is hidden now to keep it from
    // showing beside its replacement.
    old->hide();
    old->deleteLater();
  }
  m_plot = nullptr;
  m_empty = nullptr;
  m_versions = nullptr;

  m_title->setText(title(m_params.metric));
  QList<RatingHistoryPointBo> history;
  QList<RatingVersionMarkerBo> markers;
  // Without a summary both lists stay empty; given ends can still produce days, and the check for
  // any value then leads to the empty text.
  if (m_params.summary) {
    history = m_params.summary->history;
    markers = m_params.summary->versionMarkers;
  }
  const QList<Instant> days = dayList(history, m_params.fromUtc, m_params.toUtc);
  const QList<std::optional<double>> values = dayValues(history, days);
  setAccessibleName(accessibleLabel(values));

  const bool anyValue = std::any_of(values.begin(), values.end(), [](const auto& v) { return v.has_value(); });
  if (days.isEmpty() || !anyValue) {
    m_empty = createQvTextLabel(tokens::bodySmall, QStringLiteral("No hay mediciones en este rango"), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_empty, 1);
  } else {
    QList<RatingHistoryPlot::Marker> placed;
    for (const RatingVersionMarkerBo& marker : markers) {
      const RatingChartDays key = ratingChartDayKey(marker.releasedAt);
      for (int i = 0; i < days.size(); ++i) {
        // Compares day keys because a release can have any time of day. A release outside the
        // range gets no line, and two on one day get two markers in the same slot.
        if (ratingChartDayKey(days[i]) == key) placed << RatingHistoryPlot::Marker{i, marker.version};
      }
    }
    m_plot = new RatingHistoryPlot({.days = days,
                                    .values = values,
                                    .bars = m_params.metric == QLatin1String("total"),
                                    .markers = placed},
                                   this);
    m_body->addWidget(m_plot, 1);
  }
  // Independent of the plot: the text names all versions, also those without a line in the range
  // or when the empty text is shown.
  if (!markers.isEmpty()) {
    QStringList versions;
    for (const RatingVersionMarkerBo& marker : markers) versions << marker.version;
    m_versions = createQvTextLabel(tokens::bodySmall, QStringLiteral("Versiones: ") + versions.join(QStringLiteral(", ")), this);
    m_versions->setObjectName(QStringLiteral("ratingVersions"));
    m_body->addWidget(m_versions);
  }
}

}  // namespace qv
