// Geometry and painting of the logo. Everything is laid out for a mark of edge 100 and scaled,
// so the proportions hold at any size and fonts never snap to whole pixels.
#include "views/components/qv_brand.h"

#include "views/components/qv_pressable_accessible.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr qreal kUnit = 100;  // the mark's edge in layout units
constexpr qreal kMarkRadius = 0.3 * kUnit;
constexpr qreal kBrandGap = 0.26 * kUnit;
constexpr int kMarkFontSize = 50;      // 0.5 × edge
constexpr int kWordmarkFontSize = 61;  // 0.61 × edge
// Letter spacing is given in logical pixels at any size, so in layout units it depends on it.
constexpr qreal kMarkSpacing = -1;
constexpr qreal kWordmarkSpacing = -0.8;
const QString kMarkText = QStringLiteral("Qv");
const QString kName = QStringLiteral("Quorvanta");
const QString kDot = QStringLiteral(".");

QFont brandFont(int pixelSize, qreal spacingPixels, qreal size) {
  QFont font = QvTheme::font({pixelSize, 800, pixelSize, tokens::text});
  font.setLetterSpacing(QFont::AbsoluteSpacing, size > 0 ? spacingPixels * kUnit / size : 0);
  return font;
}

qreal wordmarkWidth(qreal size) {
  const QFontMetricsF metrics(brandFont(kWordmarkFontSize, kWordmarkSpacing, size));
  return metrics.horizontalAdvance(kName) + metrics.horizontalAdvance(kDot);
}

}  // namespace

// One image named after the product; its parts are not separate elements.
class QvBrandAccessible final : public QAccessibleWidget {
 public:
  explicit QvBrandAccessible(QWidget* brand) : QAccessibleWidget(brand, QAccessible::Graphic) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return kName;
    return QAccessibleWidget::text(t);
  }
};

QvBrand::QvBrand(Params params, QWidget* parent) : QWidget(parent), m_params(params) {
  installQvAccessibleFactory<QvBrand, QvBrandAccessible>();
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void QvBrand::setParams(Params params) {
  if (params == m_params) return;
  m_params = params;
  updateGeometry();
  update();
}

QSizeF QvBrand::naturalSize() const {
  const qreal scale = m_params.size / kUnit;
  if (!m_params.wordmark) return QSizeF(kUnit * scale, kUnit * scale);
  return QSizeF((kUnit + kBrandGap + wordmarkWidth(m_params.size)) * scale, kUnit * scale);
}

QSize QvBrand::sizeHint() const {
  const QSizeF size = naturalSize();
  return QSize(qCeil(size.width()), qCeil(size.height()));
}

QSize QvBrand::minimumSizeHint() const { return QSize(0, 0); }

void QvBrand::paintEvent(QPaintEvent*) {
  const QSizeF natural = naturalSize();
  if (natural.isEmpty()) return;
  const qreal fit = std::min({qreal(1), width() / natural.width(), height() / natural.height()});
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Centre left: flush with the left edge, centred in the height.
  painter.translate(0, (height() - natural.height() * fit) / 2);
  painter.scale(m_params.size / kUnit * fit, m_params.size / kUnit * fit);

  const QRectF mark(0, 0, kUnit, kUnit);
  QPainterPath square;
  square.addRoundedRect(mark, kMarkRadius, kMarkRadius);
  painter.fillPath(square, tokens::primary);
  painter.setFont(brandFont(kMarkFontSize, kMarkSpacing, m_params.size));
  painter.setPen(tokens::white);
  painter.drawText(mark, Qt::AlignCenter | Qt::TextSingleLine, kMarkText);

  if (!m_params.wordmark) return;
  const QFont wordmark = brandFont(kWordmarkFontSize, kWordmarkSpacing, m_params.size);
  const qreal nameWidth = QFontMetricsF(wordmark).horizontalAdvance(kName);
  const QRectF line(kUnit + kBrandGap, 0, nameWidth, kUnit);
  painter.setFont(wordmark);
  painter.setPen(tokens::text);
  painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, kName);
  painter.setPen(tokens::primary);
  painter.drawText(QRectF(line.right(), 0, kUnit, kUnit), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, kDot);
}

}  // namespace qv
