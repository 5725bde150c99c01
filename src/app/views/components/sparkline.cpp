// Painting and wording of the trend line.
#include "views/components/sparkline.h"

#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Draws a short series as a line whose segments are coloured by whether each step improves, and
// words the change for the tooltip and accessible name. The constructor and setParams store the
// parameters and refresh the words, while painting works out its geometry from them each time.
// lowerIsBetter reverses both the judgement and the vertical axis, so an improvement always rises.
// Fewer than two values make no trend: the words are cleared and a dash is painted.
QString sparklineRounded(double value) { return QString::number(qint64(std::floor(value + 0.5))); }

// The shortest exact decimal form, always with a decimal point.
QString sparklineDecimal(double value) {
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  // 4 becomes "4.0", while an exponent form is left alone because a suffix after the exponent
  // would not be a number.
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
  return text;
}

}  // namespace

Sparkline::Sparkline(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  describe();
}

void Sparkline::setParams(Params params) {
  if (params == m_params) return;
  m_params = std::move(params);
  describe();
  update();
}

// Compares only the ends: 5, 9, 5 gives "Sin cambio", and 12 to 7 with lowerIsBetter gives "Mejora
// 5".
QString Sparkline::summary(const Params& params) {
  if (params.values.size() < 2) return {};
  const double change = params.values.last() - params.values.first();
  if (change == 0) return QStringLiteral("Sin cambio");
  const bool improved = params.lowerIsBetter ? change < 0 : change > 0;
  return (improved ? QStringLiteral("Mejora ") : QStringLiteral("Empeora ")) + sparklineRounded(std::abs(change));
}

// Needs i + 1 to be a valid index. Each step is judged alone, so a segment can differ from the
// overall summary.
QColor Sparkline::segmentColor(const Params& params, int i) {
  const double step = params.values[i + 1] - params.values[i];
  if (step == 0) return kFlat;
  const bool improved = params.lowerIsBetter ? step < 0 : step > 0;
  return improved ? kImproving : kWorsening;
}

void Sparkline::describe() {
  if (m_params.values.size() < 2) {
    // Clears the words of earlier parameters when setParams brings a shorter series.
    setToolTip(QString());
    setAccessibleName(QString());
    return;
  }
  const QString words = summary(m_params);
  setToolTip(qvPlainToolTip(words + QStringLiteral(" · ") + sparklineRounded(m_params.values.first()) +
                            QStringLiteral(" → ") + sparklineRounded(m_params.values.last())));
  setAccessibleName(QStringLiteral("Tendencia de ") + sparklineDecimal(m_params.values.first()) + QStringLiteral(" a ") +
                    sparklineDecimal(m_params.values.last()) + QStringLiteral(". ") + words);
}

void Sparkline::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QList<double>& values = m_params.values;
  if (values.size() < 2) {
    painter.setFont(QvTheme::font(tokens::bodySmall));
    painter.setPen(tokens::secondaryText);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("—"));
    return;
  }
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  // The margin of 1 on both sides keeps the range at 2 or more, so equal values don't divide by
  // zero: for 5, 5 the height is (5 - 4) / (6 - 4), the middle.
  const double minimum = *low - 1;
  const double maximum = *high + 1;
  // Leaves room for the dots, which reach 2.5 pixels from their centre with the outline.
  const QRectF area = QRectF(rect()).adjusted(3, 3, -3, -3);
  const auto point = [&](int i) {
    double y = values[i];
    // Mirrors the value within the same range, so minimum and maximum still hold: between 3 and
    // 10, a 3 is drawn where 10 would be.
    if (m_params.lowerIsBetter) y = *low + *high - y;
    const double x = area.left() + area.width() * i / double(values.size() - 1);
    return QPointF(x, area.bottom() - area.height() * (y - minimum) / (maximum - minimum));
  };
  for (int i = 0; i + 1 < values.size(); ++i) {
    const QColor color = segmentColor(m_params, i);
    const QPointF from = point(i);
    const QPointF to = point(i + 1);
    if (m_params.variant == SparklineVariant::area) {
      QPainterPath fill(from);
      fill.lineTo(to);
      fill.lineTo(to.x(), area.bottom());
      fill.lineTo(from.x(), area.bottom());
      fill.closeSubpath();
      QColor faded = color;
      faded.setAlphaF(0.14);
      painter.fillPath(fill, faded);
    }
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(from, to);
    if (m_params.showDots) {
      painter.setPen(QPen(tokens::white, 1));
      painter.setBrush(color);
      // An inner dot is painted again as the start of the next segment, so it covers that line's
      // end and keeps the next segment's colour.
      painter.drawEllipse(from, 2, 2);
      painter.drawEllipse(to, 2, 2);
      painter.setBrush(Qt::NoBrush);
    }
  }
}

}  // namespace qv
