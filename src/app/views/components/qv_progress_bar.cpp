// Painting of the progress bar and the timing of its indeterminate sweep.
#include "views/components/qv_progress_bar.h"

#include "views/components/qv_accessibility_settings.h"
#include "views/components/qv_motion.h"
#include "views/components/qv_pressable_accessible.h"
#include "views/components/qv_tokens.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qv {

namespace {

using namespace std::chrono_literals;

// Paints a track and the part of it that filledSpan() gives: a known fraction, or a segment
// sweeping across. apply() decides from the value and the animation setting whether the frame
// ticker is wanted, at construction, on changed params and when the accessibility settings change.
// The sweep stores no position; filledSpan() works it out from the clock at each call.
constexpr auto kSweepCycle = 1800ms;
constexpr qreal kSweepLength = 0.4;
// Where the segment rests when animations are disabled: centred, so it does not read as an amount.
constexpr std::pair<qreal, qreal> kRestingSpan{0.3, 0.7};

QColor fillColor(QvProgressState state) {
  switch (state) {
    case QvProgressState::active:
      return tokens::primary;
  }
  return tokens::primary;
}

bool animationsDisabled() { return QvAccessibilitySettings::instance().disableAnimations(); }

}  // namespace

// Screen readers see a progress bar whose value is the filled percentage, or none while unknown.
class QvProgressBarAccessible final : public QAccessibleWidget {
 public:
  explicit QvProgressBarAccessible(QvProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

  QString text(QAccessible::Text t) const override {
    const auto& value = static_cast<QvProgressBar*>(widget())->params().value;
    // A value of 0.456 reads as "46 %", and 1.7 is clamped to read as "100 %".
    if (t == QAccessible::Value && value) return QStringLiteral("%1 %").arg(qRound(std::clamp<qreal>(*value, 0, 1) * 100));
    return QAccessibleWidget::text(t);
  }
};

QvProgressBar::QvProgressBar(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_frames(new QvFrameTicker(this)) {
  installQvAccessibleFactory<QvProgressBar, QvProgressBarAccessible>();
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(&QvAccessibilitySettings::instance(), &QvAccessibilitySettings::changed, this, [this] { apply(); });
  apply();
}

void QvProgressBar::setParams(Params params) {
  if (params == m_params) return;
  m_params = std::move(params);
  apply();
  update();
}

void QvProgressBar::apply() {
  m_frames->setWanted(!m_params.value && !animationsDisabled());
  update();
}

std::pair<qreal, qreal> QvProgressBar::filledSpan() const {
  if (m_params.value) return {0, std::clamp<qreal>(*m_params.value, 0, 1)};
  if (animationsDisabled()) return kRestingSpan;
  // The segment enters from beyond the left edge and leaves beyond the right one.
  const auto elapsed = QvMotion::clock().now().time_since_epoch() % kSweepCycle;
  // Both durations become floating-point seconds so that the division keeps its fraction; t runs
  // from 0 up to, but not including, 1.
  const qreal t = std::chrono::duration<qreal>(elapsed) / std::chrono::duration<qreal>(kSweepCycle);
  // The head travels 1.4 track widths per cycle. At 900 ms t is 0.5 and the head 0.7, giving 0.3
  // to 0.7; at 1620 ms the head is at 1.26 and the span is cut to 0.86 to 1.
  const qreal head = t * (1 + kSweepLength);
  return {std::max<qreal>(0, head - kSweepLength), std::min<qreal>(1, head)};
}

QSize QvProgressBar::sizeHint() const { return QSize(120, kHeight); }

QSize QvProgressBar::minimumSizeHint() const { return QSize(kHeight, kHeight); }

void QvProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track(0, (height() - kHeight) / 2.0, width(), kHeight);
  QPainterPath shape;
  shape.addRoundedRect(track, kHeight / 2.0, kHeight / 2.0);
  painter.fillPath(shape, tokens::disabledFill);

  const auto [from, to] = filledSpan();
  // A value of 0, or the very start of a sweep, leaves only the track.
  if (to <= from) return;
  QPainterPath fill;
  fill.addRoundedRect(QRectF(track.left() + from * track.width(), track.top(), (to - from) * track.width(), kHeight),
                      kHeight / 2.0, kHeight / 2.0);
  // A fill narrower than the bar's height has tighter corners than the track and would stick out
  // past its round end, so the track's shape clips it.
  painter.setClipPath(shape);
  painter.fillPath(fill, fillColor(m_params.state));
}

}  // namespace qv
