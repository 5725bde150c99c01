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

// Paints a short label on a rounded, tinted background and measures the room it needs. The size
// hints and the painter add up the same paddings and glyph width, so a change to one has to be
// made in the other. The parameters are the only state, and the ready-made badges are plain
// parameter sets for the constructor or setParams.
constexpr qreal kBadgeRadius = tokens::radiusSmall;
constexpr int kBadgePaddingX = 7;
constexpr int kBadgePaddingY = 2;
constexpr int kBadgeGlyphSize = 12;
constexpr int kBadgeGlyphGap = 4;
constexpr qreal kTint = 0.12;

QFont badgeLabelFont() { return QvTheme::font(tokens::labelMedium); }

// Counts the gap after the glyph too, so an icon costs 12 + 4 = 16 pixels and a badge without one
// pays nothing.
int glyphWidth(const QvBadge::Params& p) { return p.icon ? kBadgeGlyphSize + kBadgeGlyphGap : 0; }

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
  // Reached only by a value outside the enumeration, since each enumerator returns above.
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
  // Rounded up, because a width cut to whole pixels could fall just short of the text and make the
  // painter elide it: 40.2 becomes 41.
  const int text = int(std::ceil(QFontMetricsF(badgeLabelFont()).horizontalAdvance(m_params.label)));
  return QSize(kBadgePaddingX + glyphWidth(m_params) + text + kBadgePaddingX,
               kBadgePaddingY + tokens::labelMedium.lineHeight + kBadgePaddingY);
}

QSize QvBadge::minimumSizeHint() const {
  // The label gives way first, down to nothing.
  return QSize(kBadgePaddingX + glyphWidth(m_params) + kBadgePaddingX, sizeHint().height());
}

void QvBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), kBadgeRadius, kBadgeRadius);
  painter.fillPath(shape, backgroundColor(m_params.tone));

  const QColor color = toneColor(m_params.tone);
  const qreal centreY = height() / 2.0;
  qreal x = kBadgePaddingX;
  if (m_params.icon) {
    paintQvIcon(painter, *m_params.icon, QRectF(x, centreY - kBadgeGlyphSize / 2.0, kBadgeGlyphSize, kBadgeGlyphSize), color);
    x += kBadgeGlyphSize + kBadgeGlyphGap;
  }
  // Kept from going negative when the badge is narrower than its paddings and glyph: 20 wide with
  // an icon gives 20 - 7 - 23 = -10, which becomes 0.
  const qreal room = std::max<qreal>(0, width() - kBadgePaddingX - x);
  const QFont font = badgeLabelFont();
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(font).elidedText(m_params.label, Qt::ElideRight, room));
}

}  // namespace qv
