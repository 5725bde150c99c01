// Painting and the screen-reader state of the switch.
#include "views/components/qv_switch.h"

#include "views/components/qv_tokens.h"

#include <QPainter>

namespace qv {

namespace {

// Draws an on/off control whose value belongs to the caller. A press only reports the opposite
// value through onChanged; the picture and the screen-reader state change when setParams brings
// the new value back. Being enabled and having a callback together decide whether it can be
// pressed and which colours it gets.
constexpr qreal kSwitchTrackHeight = 20;
constexpr qreal kSwitchKnobInset = 2;

}  // namespace

QvSwitch::QvSwitch(Params params, QWidget* parent)
    : QvPressableWidget(QAccessible::CheckBox, parent), m_params(std::move(params)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setPressable(isActive());
}

void QvSwitch::setParams(Params params) {
  // Callbacks cannot be compared, so only their presence counts here; the new one is stored below
  // even when the early return skips the repaint.
  const bool same = params.value == m_params.value && params.enabled == m_params.enabled &&
                    bool(params.onChanged) == bool(m_params.onChanged);
  m_params = std::move(params);
  if (same) return;
  setPressable(isActive());
  update();
}

void QvSwitch::press() {
  // A copy, because the callback may replace the parameters or delete this switch.
  const auto onChanged = m_params.onChanged;
  // Worked out before the call, as no member may be touched once the callback has run.
  const bool next = !m_params.value;
  if (onChanged) onChanged(next);
}

void QvSwitch::describeState(QAccessible::State& state) const {
  state.checkable = true;
  state.checked = m_params.value;
}

QSize QvSwitch::sizeHint() const { return QSize(kWidth, kHeight); }

void QvSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area(rect());
  // In a 40 by 24 widget the track is 38 by 20 and starts at (1, 2).
  const QRectF track(area.left() + 1, area.center().y() - kSwitchTrackHeight / 2, kWidth - 2, kSwitchTrackHeight);
  const bool enabled = isActive();

  // The path runs 1 px outside the track, so the 2 px pen ends at the track's edge.
  if (enabled && hasFocus()) {
    painter.setPen(QPen(tokens::focus, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), track.height() / 2 + 1, track.height() / 2 + 1);
  }
  QColor fill = m_params.value ? (isHovered() && enabled ? tokens::primaryHovered : tokens::primary) : tokens::strongBorder;
  if (!enabled) fill = m_params.value ? tokens::faintText : tokens::disabledFill;
  // Only a disabled switch that is off gets an outline.
  painter.setPen(enabled || m_params.value ? Qt::NoPen : QPen(tokens::strongBorder, 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);

  // The knob is 20 - 4 = 16 px wide; its left edge is at 3 when off and at 39 - 2 - 16 = 21 when
  // on.
  const qreal knob = track.height() - 2 * kSwitchKnobInset;
  const qreal left = m_params.value ? track.right() - kSwitchKnobInset - knob : track.left() + kSwitchKnobInset;
  painter.setPen(Qt::NoPen);
  painter.setBrush(tokens::white);
  painter.drawEllipse(QRectF(left, track.top() + kSwitchKnobInset, knob, knob));
}

}  // namespace qv
