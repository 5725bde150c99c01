// Tone colours, size and painting of badges.
#include "views/components/qv_badge.h"

#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qv {

namespace {

constexpr qreal kRadius = tokens::radiusSmall;
constexpr int kPaddingX = 7;
constexpr int kPaddingY = 2;
constexpr int kGlyphSize = 12;
constexpr int kGlyphGap = 4;
constexpr qreal kTint = 0.12;

QFont labelFont() { return QvTheme::font(tokens::labelMedium); }

int glyphWidth(const QvBadge::Params& p) { return p.icon ? kGlyphSize + kGlyphGap : 0; }

}  // namespace

QvBadge::QvBadge(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setAccessibleName(m_params.label);
}

void QvBadge::setParams(Params params) {
  if (params == m_params) return;
  m_params = std::move(params);
  setAccessibleName(m_params.label);
  updateGeometry();
  update();
}

QColor QvBadge::toneColor(QvBadgeTone tone) {
  switch (tone) {
    case QvBadgeTone::neutral:
      return tokens::secondaryText;
    case QvBadgeTone::info:
    case QvBadgeTone::blue:
      return tokens::info;
    case QvBadgeTone::success:
    case QvBadgeTone::green:
      return tokens::success;
    case QvBadgeTone::warning:
    case QvBadgeTone::orange:
      return tokens::warning;
    case QvBadgeTone::danger:
      return tokens::danger;
    case QvBadgeTone::purple:
      return tokens::purple;
  }
  return tokens::secondaryText;
}

QColor QvBadge::backgroundColor(QvBadgeTone tone) {
  QColor color = toneColor(tone);
  color.setAlphaF(kTint);
  return color;
}

QvBadge::Params QvBadge::temporary() { return {.label = QStringLiteral("Temporal"), .tone = QvBadgeTone::warning}; }

QvBadge::Params QvBadge::removedFromStore() {
  return {.label = QStringLiteral("Retirada de App Store"), .tone = QvBadgeTone::danger, .icon = QvIcon::prohibited};
}

QvBadge::Params QvBadge::paused() { return {.label = QStringLiteral("Pausada"), .tone = QvBadgeTone::neutral}; }

QvBadge::Params QvBadge::demo() { return {.label = QStringLiteral("DEMO"), .tone = QvBadgeTone::info}; }

QSize QvBadge::sizeHint() const {
  const int text = int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(m_params.label)));
  return QSize(kPaddingX + glyphWidth(m_params) + text + kPaddingX,
               kPaddingY + tokens::labelMedium.lineHeight + kPaddingY);
}

QSize QvBadge::minimumSizeHint() const {
  // The label gives way first, down to nothing.
  return QSize(kPaddingX + glyphWidth(m_params) + kPaddingX, sizeHint().height());
}

void QvBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  painter.fillPath(shape, backgroundColor(m_params.tone));

  const QColor color = toneColor(m_params.tone);
  const qreal centreY = height() / 2.0;
  qreal x = kPaddingX;
  if (m_params.icon) {
    paintQvIcon(painter, *m_params.icon, QRectF(x, centreY - kGlyphSize / 2.0, kGlyphSize, kGlyphSize), color);
    x += kGlyphSize + kGlyphGap;
  }
  const qreal room = std::max<qreal>(0, width() - kPaddingX - x);
  const QFont font = labelFont();
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(font).elidedText(m_params.label, Qt::ElideRight, room));
}

}  // namespace qv
