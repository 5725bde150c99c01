// Painting, input and accessibility of one mode option.
#include "views/experience/mode_option.h"

#include "views/components/qv_motion.h"
#include "views/components/qv_rounded_box.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace qv {
namespace {

using namespace std::chrono_literals;

constexpr auto kModeOptionTransition = 100ms;
constexpr qreal kModeOptionPaddingX = 14;
constexpr qreal kModeOptionFocusBorderWidth = 2;

QFont modeOptionLabelFont(bool selected) {
  QFont font = QvTheme::font(tokens::labelMedium);
  font.setWeight(selected ? QFont::Bold : QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
  return font;
}

}  // namespace

ModeOption::ModeOption(Params params, int width, QWidget* parent)
    : QvPressableWidget(QAccessible::Button, parent),
      m_params(std::move(params)),
      m_width(width),
      m_transition([this] { update(); }) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setPressable(true);
  setAccessibleName(m_params.label);
  retarget(false);
}

int ModeOption::naturalWidth(const QString& label) {
  return int(std::ceil(QFontMetricsF(modeOptionLabelFont(true)).horizontalAdvance(label) + 2 * kModeOptionPaddingX));
}

void ModeOption::setParams(Params params, int width) {
  const bool same = params.label == m_params.label && params.selected == m_params.selected && width == m_width;
  m_params = std::move(params);
  if (same) return;
  if (width != m_width) {
    m_width = width;
    updateGeometry();
  }
  setAccessibleName(m_params.label);
  retarget(true);
  // A new label in the same colours is drawn too.
  update();
}

QSize ModeOption::sizeHint() const { return {m_width, kHeight}; }

ModeOption::Look ModeOption::targetLook() const {
  const QColor noBorder = qvClear(tokens::primary);
  if (m_params.selected) return {tokens::primary, tokens::white, m_focused ? tokens::focus : noBorder};
  // At rest the option takes the pill's own colour.
  return {isHovered() ? tokens::white : tokens::disabledFill, isHovered() ? tokens::text : tokens::secondaryText,
          m_focused ? tokens::primary : noBorder};
}

ModeOption::Look ModeOption::currentLook() const {
  const qreal t = m_transition.progress();
  if (t >= 1) return m_to;
  return {qvLerp(m_from.background, m_to.background, t), qvLerp(m_from.label, m_to.label, t),
          qvLerp(m_from.border, m_to.border, t)};
}

void ModeOption::retarget(bool animate) {
  const Look next = targetLook();
  if (next == m_to) return;
  m_from = animate ? currentLook() : next;
  m_to = next;
  m_transition.start(animate ? QvMotion::unlessAnimationsDisabled(kModeOptionTransition) : std::chrono::milliseconds::zero());
  update();
}

void ModeOption::paintEvent(QPaintEvent*) {
  const Look look = currentLook();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF face = rect();
  const qreal radius = face.height() / 2;
  paintQvRoundedBox(painter, face, radius, look.background, look.border, kModeOptionFocusBorderWidth);
  painter.setFont(modeOptionLabelFont(m_params.selected));
  painter.setPen(look.label);
  painter.drawText(face, Qt::AlignCenter | Qt::TextSingleLine, m_params.label);
}

void ModeOption::press() {
  // A copy: the callback may rebuild the switch and with it this option.
  const auto command = m_params.onTap;
  command();
}

// Screen readers see a button that is selected while it is the current mode, as tabs and menu
// rows announce theirs; "checked" would describe a toggle the user switches on and off.
void ModeOption::describeState(QAccessible::State& state) const {
  state.selectable = true;
  state.selected = m_params.selected;
}

void ModeOption::mousePressEvent(QMouseEvent* event) {
  // A pointer press hides a ring left by the keyboard.
  if (event->button() == Qt::LeftButton) m_focused = false;
  QvPressableWidget::mousePressEvent(event);
}

void ModeOption::focusInEvent(QFocusEvent* event) {
  m_focused = event->reason() != Qt::MouseFocusReason;
  QvPressableWidget::focusInEvent(event);
}

void ModeOption::focusOutEvent(QFocusEvent* event) {
  m_focused = false;
  QvPressableWidget::focusOutEvent(event);
}

}  // namespace qv
