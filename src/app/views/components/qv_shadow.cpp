// The blurred pixmaps behind every shadow, and their nine-patch drawing.
#include "views/components/qv_shadow.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QtMath>

#include <array>

// Qt's own blur, the one its drop-shadow effect uses (exported by QtWidgets), so shadows keep the
// look they had when a QGraphicsDropShadowEffect drew them.
void qt_blurImage(QPainter* painter, QImage& image, qreal radius, bool quality, bool alphaOnly, int transposed);

namespace qv {
namespace {

int g_blurred = 0;

// How far the blur reaches past the box.
int reachOf(const tokens::Shadow& shadow) { return qCeil(shadow.blur); }

// How far into the box, from its edge, the rounded corner and the blur across it leave a mark:
// a box of twice that plus one has a middle row and column like those of any larger box.
int cornerOf(qreal radius, const tokens::Shadow& shadow) { return qCeil(radius) + reachOf(shadow); }

// The shadow of a rounded box of `size`, padded by the blur's reach, made as a drop-shadow effect
// makes it: the box's alpha blurred, then coloured.
QPixmap blurredShadow(const QSize& size, qreal radius, const tokens::Shadow& shadow, qreal ratio) {
  ++g_blurred;
  const int reach = reachOf(shadow);
  const QSizeF padded = QSizeF(size) + QSizeF(2 * reach, 2 * reach);
  const QSize pixels(qCeil(padded.width() * ratio), qCeil(padded.height() * ratio));
  QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
  shape.setDevicePixelRatio(ratio);
  shape.fill(Qt::transparent);
  {
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(QPointF(reach, reach), QSizeF(size)), radius, radius);
  }
  QImage blurred(pixels, QImage::Format_ARGB32_Premultiplied);
  blurred.setDevicePixelRatio(ratio);
  blurred.fill(Qt::transparent);
  QPainter painter(&blurred);
  painter.save();
  qt_blurImage(&painter, shape, shadow.blur * ratio, false, true, 0);
  painter.restore();
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(QRectF(QPointF(), padded), shadow.color);
  painter.end();
  return QPixmap::fromImage(std::move(blurred));
}

QPixmap cachedShadow(const QSize& size, qreal radius, const tokens::Shadow& shadow, qreal ratio) {
  const QString key = QStringLiteral("qv-shadow:%1:%2:%3:%4:%5x%6")
                          .arg(shadow.color.rgba())
                          .arg(shadow.blur)
                          .arg(radius)
                          .arg(ratio)
                          .arg(size.width())
                          .arg(size.height());
  QPixmap pixmap;
  if (!QPixmapCache::find(key, &pixmap)) {
    pixmap = blurredShadow(size, radius, shadow, ratio);
    QPixmapCache::insert(key, pixmap);
  }
  return pixmap;
}

// Snapped to the device's pixels, so the nine pieces meet without seams.
qreal snapped(qreal value, qreal ratio) { return qRound(value * ratio) / ratio; }

}  // namespace

int qvShadowsBlurred() { return g_blurred; }

QMarginsF qvShadowMargins(const tokens::Shadow& shadow) {
  const qreal reach = reachOf(shadow);
  return {qMax(0.0, reach - shadow.offset.x()), qMax(0.0, reach - shadow.offset.y()),
          qMax(0.0, reach + shadow.offset.x()), qMax(0.0, reach + shadow.offset.y())};
}

void paintQvShadow(QPainter& painter, const QRectF& box, qreal radius, const tokens::Shadow& shadow) {
  if (box.isEmpty() || shadow.color.alpha() == 0) return;
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const int reach = reachOf(shadow);
  const QRectF target = box.translated(shadow.offset).adjusted(-reach, -reach, reach, reach);
  const int span = 2 * cornerOf(radius, shadow) + 1;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (box.width() < span || box.height() < span) {
    // Too small for the nine-patch: a pixmap of its own size, blurred once.
    const QPixmap whole = cachedShadow(box.size().toSize(), radius, shadow, ratio);
    painter.drawPixmap(target, whole, QRectF(whole.rect()));
    painter.restore();
    return;
  }
  const QPixmap patch = cachedShadow(QSize(span, span), radius, shadow, ratio);
  // Columns and rows: a corner as it is, the middle stretched, the other corner.
  const qreal edge = reach + cornerOf(radius, shadow);
  const std::array<qreal, 4> x{snapped(target.left(), ratio), snapped(target.left() + edge, ratio),
                               snapped(target.right() - edge, ratio), snapped(target.right(), ratio)};
  const std::array<qreal, 4> y{snapped(target.top(), ratio), snapped(target.top() + edge, ratio),
                               snapped(target.bottom() - edge, ratio), snapped(target.bottom(), ratio)};
  const std::array<qreal, 4> source{0, edge * ratio, (edge + 1) * ratio, (2 * edge + 1) * ratio};
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) {
      painter.drawPixmap(QRectF(x[column], y[row], x[column + 1] - x[column], y[row + 1] - y[row]), patch,
                         QRectF(source[column], source[row], source[column + 1] - source[column],
                                source[row + 1] - source[row]));
    }
  }
  painter.restore();
}

QvShadowEffect::QvShadowEffect(const tokens::Shadow& shadow, qreal radius, QObject* parent)
    : QGraphicsEffect(parent), m_shadow(shadow), m_radius(radius) {}

QRectF QvShadowEffect::boundingRectFor(const QRectF& rect) const {
  return rect.marginsAdded(qvShadowMargins(m_shadow));
}

void QvShadowEffect::draw(QPainter* painter) {
  paintQvShadow(*painter, sourceBoundingRect(Qt::LogicalCoordinates), m_radius, m_shadow);
  drawSource(painter);
}

}  // namespace qv
