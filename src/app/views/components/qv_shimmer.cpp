// The shimmer's animation on the motion clock and the effect that lays the band over the child.
#include "views/components/qv_shimmer.h"

#include "views/components/qv_accessibility_settings.h"
#include "views/components/qv_frame_ticker.h"
#include "views/components/qv_motion.h"

#include <QGraphicsEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace qv {

namespace {

// The band in the child's box coordinates, where -1 is the left edge and +1 the right one: it
// is two units wide and its centre travels from -2.5 to +2.5 over one cycle.
constexpr qreal kTravel = 5;
constexpr qreal kStart = -2.5;
constexpr qreal kHalfWidth = 1;
const QColor kClear(255, 255, 255, 0);
const QColor kLight(255, 255, 255, 204);  // white at 80 %

}  // namespace

// Paints the widget's pixels, then the band only where those pixels are (source-atop), so the
// background around the skeleton stays untouched.
class QvShimmer::Effect final : public QGraphicsEffect {
 public:
  explicit Effect(QvShimmer* owner) : QGraphicsEffect(owner), m_owner(owner) {}

 protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    QPixmap pixels = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixels.isNull()) return;
    const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
    const qreal centre = m_owner->animationValue() * kTravel + kStart;
    const auto toX = [&box](qreal alignment) { return box.left() + (alignment + 1) / 2 * box.width(); };
    QLinearGradient band(QPointF(toX(centre - kHalfWidth), 0), QPointF(toX(centre + kHalfWidth), 0));
    band.setColorAt(0, kClear);
    band.setColorAt(0.5, kLight);
    band.setColorAt(1, kClear);
    {
      QPainter onPixels(&pixels);
      onPixels.setCompositionMode(QPainter::CompositionMode_SourceAtop);
      onPixels.translate(-QPointF(offset));
      onPixels.fillRect(box, band);
    }
    painter->drawPixmap(offset, pixels);
  }

 private:
  QvShimmer* m_owner;
};

QvShimmer::QvShimmer(Params params, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_frames = new QvFrameTicker(this, [this] {
    if (m_effect) m_effect->update();
  });
  m_effect = new Effect(this);
  setGraphicsEffect(m_effect);
  setParams(std::move(params));
  connect(&QvAccessibilitySettings::instance(), &QvAccessibilitySettings::changed, this,
          [this] { followSurroundings(); });
  followSurroundings();
}

void QvShimmer::setParams(Params params) {
  if (params.child == m_child) return;
  if (m_child) {
    layout()->removeWidget(m_child);
    delete m_child;
  }
  m_child = params.child;
  if (m_child) layout()->addWidget(m_child);
}

bool QvShimmer::isAnimating() const { return m_frames->isWanted(); }

qreal QvShimmer::animationValue() const {
  if (!isAnimating()) return 0;
  const auto elapsed = (QvMotion::clock().now() - m_startedAt) % kCycle;
  return std::chrono::duration<qreal>(elapsed) / std::chrono::duration<qreal>(kCycle);
}

void QvShimmer::followSurroundings() {
  if (QvAccessibilitySettings::instance().disableAnimations()) {
    m_frames->setWanted(false);
    m_effect->setEnabled(false);
    return;
  }
  if (isAnimating()) return;
  m_startedAt = QvMotion::clock().now();
  m_effect->setEnabled(true);
  m_frames->setWanted(true);
}

}  // namespace qv
