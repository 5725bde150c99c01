// The volume card's states, labels, tooltip and line.
#include "views/components/keyword_volume_chart.h"

#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Turns daily volume points into a card that shows a spinner, a message or the line chart.
// setParams() stores the new state and apply() picks the page, then passes the points on to the
// chart, which converts them into a frame. The chart takes its date labels, label step and
// tooltips from the card's static helpers, so a change there shows up in the chart too. Days
// without a value enter the frame as 0, and the chart goes back to its own points to leave them
// out.
constexpr int kKeywordVolumeChartPadding = 16;
constexpr int kKeywordVolumeChartPointsPerLabel = 6;

double keywordVolumeLargest(const QList<VolumePointBo>& points) {
  std::int64_t largest = 0;
  // A missing value counts as 0, so a list with no values gives 0, as an empty one does.
  for (const VolumePointBo& point : points) largest = std::max(largest, point.value.value_or(0));
  return double(largest);
}

}  // namespace

const QColor KeywordVolumeLineChart::kLineColor{0x2F, 0x61, 0xF3};

KeywordVolumeChart::View KeywordVolumeChart::viewFor(const Params& params) {
  if (params.loading) return View::loading;
  if (params.error) return View::error;
  // A measured 0 is a value and shows the chart; only when all points lack a value, or there are
  // none, is the card empty.
  const bool anyValue =
      std::any_of(params.points.begin(), params.points.end(), [](const VolumePointBo& p) { return p.value.has_value(); });
  return anyValue ? View::chart : View::empty;
}

QString KeywordVolumeChart::date(Instant day) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(day.time_since_epoch()).count();
  // The date is read in UTC, so the time zone of the machine can't move a point to the
  // neighbouring day.
  const QDate utc = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).date();
  return QStringLiteral("%1/%2").arg(utc.day(), 2, 10, QLatin1Char('0')).arg(utc.month(), 2, 10, QLatin1Char('0'));
}

int KeywordVolumeChart::labelStep(int points) {
  // Integer division rounded up: 13 points give (13 + 5) / 6 = 3. No points give 0, which the
  // clamp raises to 1, and 600 points give 100, which it lowers to 90.
  const int step = (points + kKeywordVolumeChartPointsPerLabel - 1) / kKeywordVolumeChartPointsPerLabel;
  return std::clamp(step, 1, kMaxLabelStep);
}

QStringList KeywordVolumeChart::tooltipFor(const Params& params, int index) {
  if (params.points.isEmpty()) return {};
  // The empty list has to be handled before this, because the upper bound would be -1, below the
  // lower one, and std::clamp is undefined then.
  const VolumePointBo& point = params.points[std::clamp(index, 0, int(params.points.size()) - 1)];
  return {date(point.day) + QStringLiteral(" UTC"),
          QStringLiteral("Volumen: ") + (point.value ? QString::number(*point.value) : QStringLiteral("—")),
          QStringLiteral("Con datos: ") + QString::number(point.measuredKeywords) + QStringLiteral("/") +
              QString::number(params.keywordCount)};
}

KeywordVolumeChart::KeywordVolumeChart(Params params, QWidget* parent) : QFrame(parent), m_params(std::move(params)) {
  setProperty("qvCard", true);
  setObjectName(QStringLiteral("keywordVolumeChart"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kKeywordVolumeChartPadding, kKeywordVolumeChartPadding, kKeywordVolumeChartPadding,
                             kKeywordVolumeChartPadding);
  column->setSpacing(4);
  column->addWidget(createQvTextLabel(tokens::headlineSmall, QStringLiteral("Histórico de volumen"), this));
  QLabel* explanation = createQvTextLabel(
      tokens::bodySmall,
      QStringLiteral("Suma del índice de popularidad de las keywords rastreadas. No es un número de búsquedas. "
                     "Días UTC cerrados."),
      this);
  explanation->setWordWrap(true);
  column->addWidget(explanation);
  column->addSpacing(8);

  auto* area = new QWidget(this);
  // The fixed height keeps the card the same size while it changes between spinner, message and
  // chart.
  area->setFixedHeight(kChartHeight);
  m_stack = new QStackedLayout(area);
  m_spinnerPage = new QWidget(area);
  auto* spinnerLayout = new QVBoxLayout(m_spinnerPage);
  m_spinner = new QvActivityIndicator(20, 0, m_spinnerPage);
  m_spinner->setObjectName(QStringLiteral("keywordVolumeSpinner"));
  spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
  m_stack->addWidget(m_spinnerPage);
  m_message = createQvTextLabel(tokens::bodySmall, area);
  m_message->setObjectName(QStringLiteral("keywordVolumeMessage"));
  m_message->setAlignment(Qt::AlignCenter);
  m_stack->addWidget(m_message);
  m_chart = new KeywordVolumeLineChart(area);
  m_chart->setObjectName(QStringLiteral("keywordVolumeLine"));
  m_stack->addWidget(m_chart);
  column->addWidget(area);
  // Comes last because it uses the stack, the message and the chart created above.
  apply();
}

void KeywordVolumeChart::setParams(Params params) {
  if (params == m_params) return;
  m_params = std::move(params);
  apply();
}

void KeywordVolumeChart::apply() {
  switch (view()) {
    case View::loading: m_stack->setCurrentWidget(m_spinnerPage); break;
    case View::error:
      m_message->setText(QStringLiteral("No se pudo cargar el histórico"));
      m_stack->setCurrentWidget(m_message);
      break;
    case View::empty:
      m_message->setText(QStringLiteral("Aún no hay datos de volumen"));
      m_stack->setCurrentWidget(m_message);
      break;
    case View::chart: m_stack->setCurrentWidget(m_chart); break;
  }
  // Runs in all views, so the chart already holds the current points when its page comes to the
  // front.
  m_chart->setPoints(m_params.points, m_params.keywordCount);
}

KeywordVolumeLineChart::KeywordVolumeLineChart(QWidget* parent) : QvDailyChart(parent) {
  setAccessibleName(QStringLiteral("Histórico de volumen"));
}

void KeywordVolumeLineChart::setPoints(QList<VolumePointBo> points, std::int64_t keywordCount) {
  m_points = std::move(points);
  m_keywordCount = keywordCount;
  std::vector<double> values;
  // A missing day still takes a place, so that the index in the series stays the index of the day.
  for (const VolumePointBo& point : m_points) values.push_back(double(point.value.value_or(0)));
  setFrame(int(m_points.size()), Frame{.series = {std::move(values)}, .top = qvChartUpperBound(keywordVolumeLargest(m_points))});
  update();
}

qreal KeywordVolumeLineChart::dayX(int day) const {
  const QRectF plot = plotRect();
  // The divisor is the last index, so the first and last points touch the plot's edges: 7 points
  // on a plot 600 wide stand 100 apart. A single point divides by 1 and sits at the left edge.
  const int last = std::max(1, int(m_points.size()) - 1);
  return plot.left() + plot.width() * day / last;
}

QString KeywordVolumeLineChart::valueLabel(double value) const { return QString::number(qint64(std::llround(value))); }

QString KeywordVolumeLineChart::dateLabel(int day) const {
  if (day < 0 || day >= m_points.size()) return {};
  return KeywordVolumeChart::date(m_points[day].day);
}

int KeywordVolumeLineChart::labelStep() const { return KeywordVolumeChart::labelStep(int(m_points.size())); }

// The range check comes first, so an index outside the list is refused without reading a point. A
// day without a value can't be picked, though its place on the axis remains.
bool KeywordVolumeLineChart::pickable(int day) const {
  return day >= 0 && day < m_points.size() && m_points[day].value.has_value();
}

QStringList KeywordVolumeLineChart::tooltipLines(int day) const {
  // Only the points and the keyword count are filled in, as the tooltip reads neither loading nor
  // error.
  return KeywordVolumeChart::tooltipFor({.points = m_points, .keywordCount = m_keywordCount}, day);
}

void KeywordVolumeLineChart::paintSeries(QPainter& painter) {
  painter.setPen(QPen(kLineColor, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  // One path per run of days with a value: a missing day breaks the line.
  QPainterPath line;
  // True while the previous day had a value. With values on days 0, 1 and 3 the path goes from 0
  // to 1, then only moves to 3, so day 3 is visible through its dot alone.
  bool open = false;
  for (int day = 0; day < m_points.size(); ++day) {
    if (!m_points[day].value) {
      open = false;
      continue;
    }
    const QPointF at(dayX(day), yFor(shownValue(0, day)));
    if (open) {
      line.lineTo(at);
    } else {
      line.moveTo(at);
      open = true;
    }
  }
  painter.drawPath(line);
  // The dots are painted after the line so that they cover it, with a thin white rim to set them
  // apart.
  painter.setBrush(kLineColor);
  painter.setPen(QPen(tokens::white, 1));
  for (int day = 0; day < m_points.size(); ++day) {
    if (m_points[day].value) painter.drawEllipse(QPointF(dayX(day), yFor(shownValue(0, day))), kDotRadius, kDotRadius);
  }
}

}  // namespace qv
