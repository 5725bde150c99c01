// Size, painting and the colour transition of one segmented tab.
#include "views/components/qv_segmented_tab.h"

#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qv {

namespace {

using namespace std::chrono_literals;

// Reduced motion leaves this one alone: it is short and carries which tab is selected.
constexpr auto kSegmentedTabTransition = 100ms;
constexpr int kSegmentedTabPaddingX = 14;
constexpr int kSegmentedTabPaddingY = 10;
// Counted into the height by sizeHint() whether or not the tab is selected, so selecting a tab
// never changes its size.
constexpr int kUnderline = 2;
constexpr qreal kFeedbackRadius = tokens::radiusSmall;

// Measuring and painting both take the font from here, so the width sizeHint() reserves matches
// the label as drawn.
QFont segmentedTabLabelFont() { return QvTheme::font(tokens::labelMedium); }

}  // namespace

QvSegmentedTab::QvSegmentedTab(Params params, QWidget* parent)
    : QvPressableWidget(QAccessible::PageTab, parent), m_params(std::move(params)), m_transition([this] { update(); }) {
  setPressable(true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(m_params.label);
  // With both ends equal there is nothing to blend, so a new tab shows its final colours at once,
  // and setParams() has a look to compare with.
  m_to = m_from = targetLook();
}

void QvSegmentedTab::setParams(Params params) {
  // Compared before the move below overwrites the old label.
  const bool relabelled = params.label != m_params.label;
  m_params = std::move(params);
  if (relabelled) {
    setAccessibleName(m_params.label);
    updateGeometry();
    update();
  }
  const Look next = targetLook();
  // The same target leaves a running transition alone: repeated calls with an unchanged selection
  // do not restart its 100 ms.
  if (next == m_to) return;
  // Read before m_to and the transition change, since currentLook() depends on both. A tab
  // deselected halfway through starts back from the half-blended colour instead of jumping.
  m_from = currentLook();
  m_to = next;
  m_transition.start(kSegmentedTabTransition);
  update();
}

QvSegmentedTab::Look QvSegmentedTab::targetLook() const {
  return m_params.selected ? Look{tokens::primary, tokens::primary} : Look{tokens::secondaryText, tokens::transparent};
}

QvSegmentedTab::Look QvSegmentedTab::currentLook() const {
  const qreal t = m_transition.progress();
  if (t >= 1) return m_to;
  return Look{qvLerp(m_from.label, m_to.label, t), qvLerp(m_from.underline, m_to.underline, t)};
}

QSize QvSegmentedTab::sizeHint() const {
  // Rounded up so a fraction of a pixel cannot cut the label: an advance of 52.3 gives 53, and a
  // tab 14 + 53 + 14 = 81 wide.
  const int text = int(std::ceil(QFontMetricsF(segmentedTabLabelFont()).horizontalAdvance(m_params.label)));
  return QSize(kSegmentedTabPaddingX + text + kSegmentedTabPaddingX, kSegmentedTabPaddingY + tokens::labelMedium.lineHeight + kSegmentedTabPaddingY + kUnderline);
}

QSize QvSegmentedTab::minimumSizeHint() const { return sizeHint(); }

void QvSegmentedTab::press() {
  // A copy: the owner may rebuild the tabs from inside the callback.
  const auto onPressed = m_params.onPressed;
  if (onPressed) onPressed();
}

void QvSegmentedTab::describeState(QAccessible::State& state) const {
  state.selectable = true;
  // Taken from the parameters and not from the colours, so it is right even in mid-transition.
  state.selected = m_params.selected;
}

void QvSegmentedTab::paintEvent(QPaintEvent*) {
  const Look look = currentLook();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  // Press feedback, and the lighter fill of the pointer or keyboard focus.
  const QColor feedback = isPressedDown()              ? tokens::selectedFill
                          : isHovered() || hasFocus() ? tokens::hoverFill
                                                      : tokens::transparent;
  // Painted before the label and the underline, which stay on top of it.
  if (feedback.alpha() > 0) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kFeedbackRadius, kFeedbackRadius);
    painter.fillPath(shape, feedback);
  }

  // The same paddings as in sizeHint(): a tab 81 wide leaves 53 for the label.
  const QRectF text(kSegmentedTabPaddingX, kSegmentedTabPaddingY, width() - 2 * kSegmentedTabPaddingX, tokens::labelMedium.lineHeight);
  painter.setFont(segmentedTabLabelFont());
  painter.setPen(look.label);
  painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, m_params.label);
  painter.fillRect(QRectF(0, height() - kUnderline, width(), kUnderline), look.underline);
}

}  // namespace qv
