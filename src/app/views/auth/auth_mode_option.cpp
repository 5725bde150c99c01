// Painting, the fill transition and the screen-reader state of one mode option.
#include "views/auth/auth_mode_option.h"

#include "views/components/qv_motion.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QFontMetrics>
#include <QPainter>

#include <chrono>

namespace qv {

namespace {

using namespace std::chrono_literals;

constexpr auto kFillTransition = 180ms;

}  // namespace

// The transition calls back into update(), which repaints the fill while it fades. Applying
// without animation gives a new option its final fill at once.
AuthModeOption::AuthModeOption(Params params, QWidget* parent)
    : QvPressableWidget(QAccessible::Button, parent), m_params(std::move(params)), m_transition([this] { update(); }) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  apply(false);
}

// The parameters are stored even when nothing visible differs, because onPressed cannot be
// compared and may have changed.
void AuthModeOption::setParams(Params params) {
  const bool same =
      params.label == m_params.label && params.selected == m_params.selected && params.enabled == m_params.enabled;
  m_params = std::move(params);
  if (!same) apply(true);
}

QColor AuthModeOption::currentFill() const {
  return qvLerp(m_fillFrom, m_fillTo, m_transition.progress());
}

void AuthModeOption::apply(bool animate) {
  setAccessibleName(m_params.label);
  setPressable(m_params.enabled);
  const QColor target = m_params.selected ? tokens::primary : qvClear(tokens::primary);
  if (target != m_fillTo) {
    // Read before m_fillTo and the transition change, so a fade reversed halfway starts from the
    // colour on screen and does not jump.
    m_fillFrom = animate ? currentFill() : target;
    m_fillTo = target;
    m_transition.start(animate ? QvMotion::adaptive(kFillTransition) : std::chrono::milliseconds::zero());
  }
  update();
}

void AuthModeOption::press() {
  // A copy: choosing a mode may rebuild the selector.
  const auto onPressed = m_params.onPressed;
  if (onPressed) onPressed();
}

// The role is a button, so a screen reader learns which mode is chosen from the checked state.
void AuthModeOption::describeState(QAccessible::State& state) const {
  state.checkable = true;
  state.checked = m_params.selected;
}

QSize AuthModeOption::sizeHint() const {
  QFont font = QvTheme::font(tokens::labelLarge);
  // A label 90 px wide asks for 90 + 32 = 122 px by 38.
  return {QFontMetrics(font).horizontalAdvance(m_params.label) + 32, kHeight};
}

void AuthModeOption::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The 2 px focus ring is centred on this edge and reaches 1 px beyond it, so the inset keeps the
  // ring inside the widget.
  const QRectF face = QRectF(rect()).adjusted(1, 1, -1, -1);
  const QColor fill = currentFill();
  // Hover is drawn once the fill is fully transparent, so it does not cover a fill that is still
  // fading out.
  if (fill.alpha() > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(face, tokens::radiusMedium - 1, tokens::radiusMedium - 1);
  } else if (m_params.enabled && isHovered()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens::hoverFill);
    painter.drawRoundedRect(face, tokens::radiusMedium - 1, tokens::radiusMedium - 1);
  }
  if (hasFocus()) {
    painter.setPen(QPen(tokens::focus, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(face, tokens::radiusMedium - 1, tokens::radiusMedium - 1);
  }
  QColor label = m_params.selected ? tokens::white : tokens::secondaryText;
  if (!m_params.enabled) label = m_params.selected ? QColor(255, 255, 255, 170) : tokens::faintText;
  painter.setFont(QvTheme::font(tokens::labelLarge));
  painter.setPen(label);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_params.label);
}

}  // namespace qv
