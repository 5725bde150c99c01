// Chips, switch, inverted axis and gapped lines of the rankings history card.
#include "views/components/ranking_history_chart.h"

#include "views/components/qv_icon_button.h"
#include "views/components/qv_pressable_widget.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_transition.h"
#include "views/components/qv_wrap_layout.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

// Shows keyword positions over time with position 1 at the top. The card makes one chip per series
// and a plot of the visible ones; the plot hands its base chart heights, the outside level minus
// the position. A chip press only calls the owner's callback, and the display changes once
// setParams() brings new parameters and rebuild() replaces chips and plot. Three cases stay apart:
// a position above zero, 0 for outside the ranking, and no value for a gap.
constexpr int kRankingChartPadding = 16;
constexpr int kRankingChartGap = 12;
constexpr int kRankingChartChipHeight = 28;
constexpr int kRankingChartChipPaddingX = 10;
constexpr int kRankingChartChipDot = 8;
constexpr qreal kRankingChartLineWidth = 2;
constexpr qreal kRankingChartLoneDot = 2.5;
constexpr int kRankingChartSelectedAlpha = 38;  // 15 % of 255
constexpr int kRankingChartFewDates = 14;
constexpr int kRankingChartLabelEvery = 7;
constexpr int kRankingChartMinOutside = 10;
constexpr int kRankingChartValueBand = 38;
constexpr int kRankingChartDateBand = 30;
constexpr qreal kRankingChartPixelsPerLine = 40;
constexpr qreal kRankingChartLabelRoom = 16;  // one line of axis text

// seriesColor() wraps around these eight, so a ninth series shares the first one's colour.
const QColor kRankingChartPalette[] = {QColor(0x2F, 0x61, 0xF3), QColor(0x8B, 0x5C, 0xF6), QColor(0x27, 0xAE, 0x60),
                                       QColor(0xF5, 0xA0, 0x00), QColor(0xC9, 0x36, 0x36), QColor(0x34, 0x78, 0xF6),
                                       QColor(0xF5, 0xA6, 0x23), QColor(0xA8, 0xAF, 0xBC)};

// A chip that shows or hides one series; selected while the series is visible.
class RankingSeriesChip final : public QvPressableWidget {
 public:
  // The selected state is fixed here and a press does not flip it; the card makes a new chip when
  // the visibility changes.
  RankingSeriesChip(QString keyword, QColor color, bool selected, std::function<void()> onToggle, QWidget* parent)
      : QvPressableWidget(QAccessible::CheckBox, parent),
        m_keyword(std::move(keyword)),
        m_color(color),
        m_selected(selected),
        m_onToggle(std::move(onToggle)) {
    setPressable(true);
    setAccessibleName(m_keyword);
    setObjectName(QStringLiteral("rankingSeriesChip"));
    setProperty("selected", selected);
  }

  QSize sizeHint() const override {
    const QFontMetricsF metrics(QvTheme::font(tokens::labelLarge));
    // Adds up what paintEvent() draws from left to right: padding, dot, 6 px, text, padding. The
    // text width is rounded up so its end is not cut: 50.3 px gives 51 + 20 + 8 + 6 = 85.
    return {int(std::ceil(metrics.horizontalAdvance(m_keyword))) + 2 * kRankingChartChipPaddingX + kRankingChartChipDot + 6,
            kRankingChartChipHeight};
  }

 protected:
  bool canPress() const override { return bool(m_onToggle); }
  void press() override {
    // Runs a copy, because the callback can lead to this chip being replaced and the function must
    // outlive its own call.
    const auto toggle = m_onToggle;
    if (toggle) toggle();
  }
  void describeState(QAccessible::State& state) const override {
    state.checkable = true;
    state.checked = m_selected;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward on each side, so the 1 px outline is not cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    painter.setPen(QPen(m_selected ? m_color : tokens::border, 1));
    painter.setBrush(m_selected ? qvWithAlpha(m_color, kRankingChartSelectedAlpha)
                                : (isHovered() ? tokens::hoverFill : tokens::white));
    painter.drawRoundedRect(box, radius, radius);
    const QRectF dot(kRankingChartChipPaddingX, (height() - kRankingChartChipDot) / 2.0, kRankingChartChipDot,
                     kRankingChartChipDot);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_selected ? m_color : tokens::faintText);
    painter.drawEllipse(dot);
    painter.setFont(QvTheme::font(tokens::labelLarge));
    painter.setPen(m_selected ? tokens::text : tokens::secondaryText);
    painter.drawText(QRectF(dot.right() + 6, 0, width() - dot.right() - 6 - kRankingChartChipPaddingX, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_keyword);
  }

 private:
  QString m_keyword;
  QColor m_color;
  bool m_selected;
  std::function<void()> m_onToggle;
};

bool rankingChartVisible(const RankingSeriesBo& series, const QSet<QString>& hidden) {
  return !hidden.contains(series.trackedKeywordUuid);
}

}  // namespace

// --- the card ---

QColor RankingHistoryChart::seriesColor(int index) {
  // A negative index is taken as 0 first, since converting it to std::size_t would give a huge
  // number.
  return kRankingChartPalette[std::size_t(std::max(0, index)) % std::size(kRankingChartPalette)];
}

// One past the worst visible position, and at least 11, so a chart of good positions is not
// stretched over a tiny range: a worst position of 7 gives 11, one of 42 gives 43. Hidden series
// do not count, so hiding one can rescale the axis.
int RankingHistoryChart::outsideLevel(const RankingChartBo& chart, const QSet<QString>& hidden) {
  int largest = kRankingChartMinOutside;
  for (const RankingSeriesBo& series : chart.series) {
    if (!rankingChartVisible(series, hidden)) continue;
    for (const std::optional<int>& position : series.positions)
      if (position && *position > 0) largest = std::max(largest, *position);
  }
  return largest + 1;
}

// The best position is the lowest above zero. Gaps and zeros are passed over, so a series that was
// outside the ranking on all its days is read as "sin datos".
QString RankingHistoryChart::accessibleLabel(const RankingChartBo& chart, const QSet<QString>& hidden) {
  QStringList parts;
  for (const RankingSeriesBo& series : chart.series) {
    if (!rankingChartVisible(series, hidden)) continue;
    std::optional<int> best;
    for (const std::optional<int>& position : series.positions)
      if (position && *position > 0 && (!best || *position < *best)) best = position;
    parts << series.keyword +
                 (best ? QStringLiteral(": mejor posición ") + QString::number(*best) : QStringLiteral(": sin datos"));
  }
  return parts.join(QStringLiteral(". "));
}

// Up to 14 dates the step is 1; from 15 on it is 7.
int RankingHistoryChart::labelStep(int dates) { return dates <= kRankingChartFewDates ? 1 : kRankingChartLabelEvery; }

RankingHistoryChart::RankingHistoryChart(Params params, QWidget* parent) : QFrame(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("rankingHistoryChart"));
  setProperty("qvCard", true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kRankingChartPadding, kRankingChartPadding, kRankingChartPadding, kRankingChartPadding);
  layout->setSpacing(8);
  auto* top = new QHBoxLayout();
  top->addWidget(createQvTextLabel(tokens::headlineSmall, QStringLiteral("Histórico de rankings"), this), 1);
  // Has no handler yet: the rebuild() that ends the constructor sets its press callback, and the
  // icon and tooltip for the current state.
  m_expand = new QvIconButton({.icon = QvIcon::expand, .tooltip = QStringLiteral("Ampliar")}, this);
  m_expand->setObjectName(QStringLiteral("rankingChartExpand"));
  top->addWidget(m_expand);
  layout->addLayout(top);
  m_chipRow = new QWidget(this);
  m_chipLayout = new QvWrapLayout(8);
  m_chipRow->setLayout(m_chipLayout);
  layout->addWidget(m_chipRow);
  // Adds the 4 px that bring the layout's own spacing of 8 up to the gap of 12.
  layout->addSpacing(kRankingChartGap - layout->spacing());
  m_body = new QVBoxLayout();
  m_body->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(m_body, 1);
  rebuild();
}

// Rebuilds on each call without comparing, so equal parameters also replace the chips and the
// plot.
void RankingHistoryChart::setParams(Params params) {
  m_params = std::move(params);
  rebuild();
}

QList<QWidget*> RankingHistoryChart::chips() const { return m_chips; }

void RankingHistoryChart::rebuild() {
  // The callbacks hold this guarded pointer instead of a bare one, so a press that comes after the
  // card is gone does nothing.
  const QPointer<RankingHistoryChart> self(this);
  m_expand->setParams({.icon = m_params.expanded ? QvIcon::collapse : QvIcon::expand,
                       .tooltip = m_params.expanded ? QStringLiteral("Contraer") : QStringLiteral("Ampliar"),
                       .onPressed = [self] {
                         if (!self) return;
                         // Read at the time of the press and copied, because the callback may call
                         // setParams(), which overwrites the member while it is running.
                         const auto toggle = self->m_params.onToggleExpanded;
                         if (toggle) toggle();
                       }});

  // Chips and plot are rebuilt later than the press that asks for it: the chip pressed may be
  // one of those replaced.
  for (QWidget* chip : std::as_const(m_chips)) {
    m_chipLayout->removeWidget(chip);
    // Deletion waits for the event loop, so the old chip is hidden now or it would still show
    // among the new ones.
    chip->hide();
    chip->deleteLater();
  }
  m_chips.clear();
  // Plot and prompt share one place in the body, so at most one of them is set.
  for (QWidget* old : {static_cast<QWidget*>(m_plot), static_cast<QWidget*>(m_empty)}) {
    if (!old) continue;
    m_body->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  m_plot = nullptr;
  m_empty = nullptr;

  // Without a chart the rest runs on an empty one, which leaves no chips, a hidden chip row and
  // the prompt in place of the plot.
  const RankingChartBo empty;
  const RankingChartBo& chart = m_params.chart ? *m_params.chart : empty;
  setAccessibleName(accessibleLabel(chart, m_params.hiddenSeries));
  QList<RankingHistoryPlot::Line> lines;
  for (int i = 0; i < chart.series.size(); ++i) {
    const RankingSeriesBo& series = chart.series[i];
    const bool visible = rankingChartVisible(series, m_params.hiddenSeries);
    // The chip's callback keeps its own copy of the identifier, as the chart it came from may be
    // replaced before the press.
    const QString uuid = series.trackedKeywordUuid;
    auto* chip = new RankingSeriesChip(series.keyword, seriesColor(i), visible,
                                       [self, uuid] {
                                         if (!self) return;
                                         const auto toggle = self->m_params.onToggleSeries;
                                         if (toggle) toggle(uuid);
                                       },
                                       m_chipRow);
    m_chipLayout->addWidget(chip);
    m_chips << chip;
    // The colour follows the index in the full list, not among the visible lines, so hiding one
    // series does not recolour the others.
    if (visible) lines << RankingHistoryPlot::Line{series.keyword, series.positions, seriesColor(i)};
  }
  m_chipRow->setVisible(!m_chips.isEmpty());

  // Returning here means a plot is built only with at least one line, which pickedColor() relies
  // on.
  if (lines.isEmpty()) {
    m_empty = createQvTextLabel(tokens::bodySmall, QStringLiteral("Selecciona una serie"), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_empty, 1);
    return;
  }
  m_plot = new RankingHistoryPlot(chart.dates, std::move(lines), outsideLevel(chart, m_params.hiddenSeries), this);
  m_body->addWidget(m_plot, 1);
}

// --- the plot ---

RankingHistoryPlot::RankingHistoryPlot(QList<Instant> dates, QList<Line> lines, int outsideLevel, QWidget* parent)
    : QvDailyChart(parent), m_dates(std::move(dates)), m_lines(std::move(lines)), m_outside(outsideLevel) {
  setObjectName(QStringLiteral("rankingHistoryPlot"));
  // "Fuera" needs nearly all of the 38 px band.
  setBands({.value = kRankingChartValueBand, .date = kRankingChartDateBand, .verticalGrid = true, .valueGap = 3});
  // The top of the scale is the height of position 1. With an outside level of 11 that is 10;
  // position 3 lies at 8 and "Fuera" at 0.
  Frame frame{.series = {}, .top = double(m_outside - 1)};
  for (const Line& line : m_lines) {
    std::vector<double> values;
    for (int day = 0; day < m_dates.size(); ++day) {
      // A series may hold fewer positions than there are dates; the days past its end count as
      // gaps.
      const std::optional<int> position = day < line.positions.size() ? line.positions[day] : std::nullopt;
      // A gap is drawn as nothing; its value only keeps the animation steady.
      const int drawnAt = !position || *position == 0 ? m_outside : *position;
      values.push_back(m_outside - drawnAt);
    }
    frame.series.push_back(std::move(values));
  }
  setFrame(int(m_dates.size()), std::move(frame));
}

// Spreads the days evenly with the first and last on the plot's edges: 5 days over 200 px stand 50
// px apart. A single day goes to the centre, which also avoids dividing by zero.
qreal RankingHistoryPlot::dayX(int day) const {
  const QRectF plot = plotRect();
  const int days = dayCount();
  if (days <= 1) return plot.center().x();
  return plot.left() + plot.width() * day / (days - 1);
}

QString RankingHistoryPlot::valueLabel(double value) const {
  // Turns a height back into a position: with an outside level of 11, height 8 reads "3" and
  // height 0 gives 11, so "Fuera".
  const long position = std::lround(m_outside - value);
  return position >= m_outside ? QStringLiteral("Fuera") : QString::number(position);
}

// Aims at one grid line per 40 px: an outside level of 43 on 200 px gives a span of 42 and 5
// lines, so 8.4 goes to qvChartNiceStep(). The floor of one line prevents a division by zero on a
// low plot, and the floor of 1 on the result keeps the loop in gridValues() moving forward.
int RankingHistoryPlot::positionStep(int outsideLevel, qreal plotHeight) {
  const int span = std::max(1, outsideLevel - 1);
  const int lines = std::max(1, int(std::floor(plotHeight / kRankingChartPixelsPerLine)));
  return std::max(1, int(std::lround(qvChartNiceStep(double(span) / lines))));
}

// Works from the outside level instead of the given top. Position 1 and "Fuera" are in the list
// whatever the height; the multiples of the step between them are added only where there is room.
QList<double> RankingHistoryPlot::gridValues(double top) const {
  Q_UNUSED(top)
  const qreal height = plotRect().height();
  const int span = std::max(1, m_outside - 1);
  const int step = positionStep(m_outside, height);
  const qreal perPosition = height / span;
  QList<double> values{double(m_outside - 1)};  // position 1
  for (int position = step; position < m_outside; position += step) {
    if (position <= 1) continue;
    // A label needs 16 px to both end labels. With an outside level of 11 on 100 px, each position
    // takes 10 px: 5 lies 40 px from the top and 60 from the bottom and stays, while 10 is only 10
    // px above "Fuera" and is left out.
    const bool readable = (position - 1) * perPosition >= kRankingChartLabelRoom &&
                          (m_outside - position) * perPosition >= kRankingChartLabelRoom;
    if (readable) values << double(m_outside - position);
  }
  values << 0;  // "Fuera"
  return values;
}

QString RankingHistoryPlot::dateLabel(int day) const {
  if (day < 0 || day >= m_dates.size()) return {};
  // Days are named in UTC, here and in the tooltip, so the viewer's time zone cannot shift them to
  // a neighbouring date.
  return qvChartDayMonth(m_dates[day], QTimeZone::utc());
}

int RankingHistoryPlot::labelStep() const { return RankingHistoryChart::labelStep(int(m_dates.size())); }

// The day must be a valid index into the dates; unlike dateLabel(), this does not check it. A line
// with a gap on that day adds nothing, while a 0 is reported as outside the ranking.
QStringList RankingHistoryPlot::tooltipLines(int day) const {
  QStringList lines{qvChartDate(m_dates[day], QTimeZone::utc())};
  for (const Line& line : m_lines) {
    const std::optional<int> position = day < line.positions.size() ? line.positions[day] : std::nullopt;
    if (!position) continue;
    lines << (*position == 0 ? QStringLiteral("Fuera del ranking") : QStringLiteral("#") + QString::number(*position));
  }
  return lines;
}

// Finds the first line, in drawing order, that has a value on the day; 0 counts as a value.
// pickedValue() and pickedColor() both go through it, so for the hovered day height and colour
// come from the same line.
std::optional<int> RankingHistoryPlot::firstMeasured(int day) const {
  for (int i = 0; i < m_lines.size(); ++i)
    if (day < m_lines[i].positions.size() && m_lines[i].positions[day]) return i;
  return std::nullopt;
}

double RankingHistoryPlot::pickedValue(int day) const {
  const std::optional<int> line = firstMeasured(day);
  return line ? shownValue(std::size_t(*line), day) : 0;
}

QColor RankingHistoryPlot::pickedColor() const {
  const std::optional<int> line = hoveredDay() ? firstMeasured(*hoveredDay()) : std::nullopt;
  // With no hovered day, or one on which all lines have gaps, the first line's colour is used;
  // front() needs the list not to be empty.
  return line ? m_lines[*line].color : m_lines.front().color;
}

void RankingHistoryPlot::paintSeries(QPainter& painter) {
  painter.setBrush(Qt::NoBrush);
  for (int i = 0; i < m_lines.size(); ++i) {
    const Line& line = m_lines[i];
    QPainterPath path;
    bool open = false;
    for (int day = 0; day < dayCount(); ++day) {
      // Gaps are told from the positions and not from shownValue(), because a gap day was given
      // the outside level as its value and would be drawn as "Fuera".
      if (day >= line.positions.size() || !line.positions[day]) {
        open = false;  // a gap, never bridged
        continue;
      }
      const QPointF point(dayX(day), yFor(shownValue(std::size_t(i), day)));
      if (open) path.lineTo(point);
      else path.moveTo(point);
      open = true;
    }
    painter.setPen(QPen(line.color, kRankingChartLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    // A lone measured day between gaps is still seen.
    for (int day = 0; day < dayCount(); ++day) {
      // Such a day adds only a moveTo() to the path, which draws no line. With days 1, 2 and 5
      // measured, 1 and 2 are joined and 5 gets a dot; the ends of the chart count as gaps.
      const bool here = day < line.positions.size() && line.positions[day];
      const bool before = day > 0 && day - 1 < line.positions.size() && line.positions[day - 1];
      const bool after = day + 1 < line.positions.size() && line.positions[day + 1];
      if (!here || before || after) continue;
      // The brush is cleared only once, before the loop over the lines, so the dot's fill has to
      // be undone or the next line's path would be filled.
      painter.save();
      painter.setPen(Qt::NoPen);
      painter.setBrush(line.color);
      painter.drawEllipse(QPointF(dayX(day), yFor(shownValue(std::size_t(i), day))), kRankingChartLoneDot, kRankingChartLoneDot);
      painter.restore();
    }
  }
}

}  // namespace qv
