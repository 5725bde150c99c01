// Painting, sizing, input and accessibility of QvButton.
#include "views/components/qv_button.h"

#include "views/components/qv_motion.h"
#include "views/components/qv_pressable_accessible.h"
#include "views/components/qv_rounded_box.h"
#include "views/components/qv_shadow.h"
#include "views/components/qv_spinner.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qv {

namespace {

using namespace std::chrono_literals;

// Paints a button, animates it from one look to the next, and turns mouse, keyboard and screen
// reader input into a call of the caller's command. targetLook folds parameters, hover and focus
// into the look to reach, retarget makes that the end of a transition, and painting reads the
// blend through currentLook. Whatever changes hover, focus or parameters therefore has to call
// retarget afterwards. New parameters go through applyParams, which sets the widget's enabled
// state, focus policy and shadow before it retargets. Mouse, keys and screen readers all end in
// press, which checks again that the button is active.
constexpr auto kButtonTransition = 100ms;
constexpr qreal kButtonRadius = tokens::radiusMedium;
constexpr qreal kButtonGlyphSize = 17;
constexpr qreal kButtonGlyphGap = 7;
constexpr qreal kLabelMaxWidth = 280;
constexpr qreal kButtonPaddingX = 13;
constexpr qreal kIconOnlyPadding = 8;
constexpr qreal kMinWidthOverHeight = 8;
constexpr qreal kButtonSpinnerSize = 16;
constexpr qreal kButtonSpinnerStroke = 2;
constexpr qreal kButtonFocusBorderWidth = 2;
// The inner ring of a filled tone: one pixel of fill between it and the focus border, so the two
// read as separate lines whatever the fill.
constexpr qreal kButtonInnerRingInset = kButtonFocusBorderWidth + 1;
constexpr qreal kButtonInnerRingWidth = 2;
constexpr qreal kSplitArrowWidth = 34;
constexpr qreal kSplitDividerWidth = 1;
constexpr qreal kSplitChevronSize = 18;
constexpr QColor kSplitDivider{0xFF, 0xFF, 0xFF, 61};  // white at 24 %

struct ToneColors {
  QColor background;
  QColor hovered;
  QColor foreground;
  QColor border;
  qreal borderWidth;
  // The accent focus border is lost against a strong fill; such a tone also rings its face inside
  // the border in its foreground, the colour made to stand out from that fill.
  bool focusRingsInside;
};

ToneColors toneColors(QvButtonTone tone) {
  switch (tone) {
    case QvButtonTone::primary:
      return {tokens::primary, tokens::primaryHovered, tokens::white, tokens::transparent, 0, true};
    case QvButtonTone::secondary:
      return {tokens::white, tokens::hoverFill, tokens::text, tokens::strongBorder, 1, false};
    case QvButtonTone::ghost:
      return {tokens::transparent, tokens::hoverFill, tokens::secondaryText, tokens::transparent, 0, false};
    case QvButtonTone::danger:
      return {tokens::danger, QColor(0xC9, 0x36, 0x36, 224), tokens::white, tokens::transparent, 0, true};
  }
  return {};
}

qreal heightOf(QvButtonSize size) {
  switch (size) {
    case QvButtonSize::small:
      return 32;
    case QvButtonSize::medium:
      return 36;
    case QvButtonSize::large:
      return 42;
  }
  return 36;
}

QFont buttonLabelFont() { return QvTheme::font(tokens::labelLarge); }

// An icon-only button may still carry a label: it is not drawn, but applyParams uses it as the
// accessible name.
bool showsLabel(const QvButton::Params& p) { return p.variant != QvButtonVariant::iconOnly && !p.label.isEmpty(); }

// Where the content row sits inside the face: the glyph, the (elided) label, the split pieces.
struct Layout {
  // As tall as the face and as wide as glyph, gap and label together. The spinner is centred on
  // it, so it stands where the hidden row would be.
  QRectF content;
  QRectF glyph;
  QRectF label;
  QString elidedLabel;
  QRectF divider;
  QRectF arrow;
};

// Cuts the split pieces off the right end first, then centres the row in what is left. In a split
// face 160 wide the arrow starts at 126 and the divider at 125, so the row is centred between 13
// and 112.
Layout layOut(const QvButton::Params& p, const QRectF& face) {
  Layout l;
  QRectF labelPart = face;
  if (p.variant == QvButtonVariant::split) {
    l.arrow = QRectF(face.right() - kSplitArrowWidth, face.top(), kSplitArrowWidth, face.height());
    l.divider = QRectF(l.arrow.left() - kSplitDividerWidth, face.top(), kSplitDividerWidth, face.height());
    labelPart.setRight(l.divider.left());
  }
  const qreal padding = p.variant == QvButtonVariant::iconOnly ? kIconOnlyPadding : kButtonPaddingX;
  const QRectF inner = labelPart.adjusted(padding, 0, -padding, 0);

  const bool hasGlyph = p.icon.has_value();
  const bool hasLabel = showsLabel(p);
  const qreal glyphWidth = hasGlyph ? kButtonGlyphSize : 0;
  const qreal gap = hasGlyph && hasLabel ? kButtonGlyphGap : 0;
  qreal labelWidth = 0;
  if (hasLabel) {
    const QFontMetricsF metrics(buttonLabelFont());
    // The lower bound covers a face too narrow for its padding and glyph; the upper one is the
    // same cap that naturalSize uses. A face 100 wide with a glyph leaves 74 - 17 - 7 = 50.
    const qreal room = std::clamp<qreal>(inner.width() - glyphWidth - gap, 0, kLabelMaxWidth);
    l.elidedLabel = metrics.elidedText(p.label, Qt::ElideRight, room);
    // Measures the full label, so a label that had to be elided takes the whole room even if the
    // shortened text is a little narrower.
    labelWidth = std::min(std::ceil(metrics.horizontalAdvance(p.label)), room);
  }
  const qreal rowWidth = glyphWidth + gap + labelWidth;
  const QPointF centre = inner.center();
  l.content = QRectF(centre.x() - rowWidth / 2, face.top(), rowWidth, face.height());
  if (hasGlyph) l.glyph = QRectF(l.content.left(), centre.y() - kButtonGlyphSize / 2, kButtonGlyphSize, kButtonGlyphSize);
  if (hasLabel) {
    const qreal lineHeight = tokens::labelLarge.lineHeight;
    l.label = QRectF(l.content.left() + glyphWidth + gap, centre.y() - lineHeight / 2, labelWidth, lineHeight);
  }
  return l;
}

// Adds up the same paddings, gap and label cap as layOut. The two have to change together, or a
// button at its natural size would elide a label that should fit.
QSizeF naturalSize(const QvButton::Params& p) {
  const qreal height = heightOf(p.size);
  // The padded glyph needs 2 * 8 + 17 = 33, more than the small height alone, so a small button is
  // 33 by 32 and the larger ones are square.
  if (p.variant == QvButtonVariant::iconOnly) return {std::max(height, 2 * kIconOnlyPadding + kButtonGlyphSize), height};
  const bool hasGlyph = p.icon.has_value();
  const bool hasLabel = showsLabel(p);
  qreal content = hasGlyph ? kButtonGlyphSize : 0;
  if (hasGlyph && hasLabel) content += kButtonGlyphGap;
  if (hasLabel) content += std::min(std::ceil(QFontMetricsF(buttonLabelFont()).horizontalAdvance(p.label)), kLabelMaxWidth);
  qreal width = 2 * kButtonPaddingX + content;
  if (p.variant == QvButtonVariant::split) width += kSplitDividerWidth + kSplitArrowWidth;
  // Keeps a button with a tiny label wider than it is tall: at medium size a label 10 wide gives
  // 26 + 10 = 36, which is raised to 36 + 8 = 44.
  return {std::max(width, height + kMinWidthOverHeight), height};
}

// Only what is drawn counts: callbacks are always taken over, their presence decides activity.
bool buttonDrawsSame(const QvButton::Params& a, const QvButton::Params& b) {
  // A new parameter that affects the look, the tooltip or the activity has to be compared here, or
  // setParams stores it and returns without applying it.
  return a.label == b.label && a.tone == b.tone && a.size == b.size && a.variant == b.variant && a.icon == b.icon &&
         a.loading == b.loading && a.enabled == b.enabled && a.tooltip == b.tooltip &&
         bool(a.onPressed) == bool(b.onPressed) && bool(a.onMenuPressed) == bool(b.onMenuPressed);
}

}  // namespace

// Screen readers see a push button, enabled exactly when active, that they can press.
class QvButtonAccessible final : public QvPressableAccessible {
 public:
  explicit QvButtonAccessible(QvButton* button) : QvPressableAccessible(button, QAccessible::Button) {}

 protected:
  bool canPress() const override { return button()->isActive(); }
  // Runs onPressed, as Space and Enter do, for a split button too.
  void press() override { button()->press(QvButton::Part::label); }

 private:
  QvButton* button() const { return static_cast<QvButton*>(widget()); }
};

QvButton::QvButton(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_transition([this] {
        // The layout has to follow only when the two ends differ in size; a change of colour alone
        // just repaints.
        if (m_from.size != m_to.size) updateGeometry();
        update();
      }),
      m_spinnerFrames(new QvFrameTicker(this)) {
  installQvAccessibleFactory<QvButton, QvButtonAccessible>();
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The first look is taken at once, as there is nothing on screen to move from.
  applyParams(false);
}

void QvButton::setParams(Params params) {
  // Compared before the move overwrites the old parameters. Equal-looking parameters are still
  // stored, so a new callback takes effect without disturbing a running transition.
  const bool same = buttonDrawsSame(m_params, params);
  m_params = std::move(params);
  if (same) return;
  applyParams(true);
}

// A split button needs onPressed as well: with onMenuPressed alone it counts as inactive and its
// arrow does not react either.
bool QvButton::isActive() const { return m_params.enabled && !m_params.loading && m_params.onPressed; }

void QvButton::applyParams(bool animate) {
  const bool active = isActive();
  // A disabled widget ignores pointer and keys, leaves the focus chain and tells screen readers.
  setEnabled(active);
  setFocusPolicy(active ? Qt::TabFocus : Qt::NoFocus);
  setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Has to come before retarget, which reads the flag: an inactive button must not keep the focus
  // border.
  if (!active) m_focused = false;
  setToolTip(m_params.tooltip);
  // A button without a label is announced by its tooltip.
  setAccessibleName(m_params.label.isEmpty() ? m_params.tooltip : m_params.label);

  if (m_params.tone == QvButtonTone::primary) {
    // Drawn from a cached pixmap: a transition's frames never blur the shadow again.
    if (!graphicsEffect()) setGraphicsEffect(new QvShadowEffect(tokens::shadowSmall, kButtonRadius, this));
  } else if (graphicsEffect()) {
    // Qt deletes the installed effect here, so no pointer to it may be kept elsewhere.
    setGraphicsEffect(nullptr);
  }

  // Withdrawn as soon as loading ends, so an idle button asks for no spinner frames.
  m_spinnerFrames->setWanted(m_params.loading);
  retarget(animate);
  // The parameters changed something drawn that the look leaves out (the glyph, the label, the
  // spinner): the button paints again even when no colour or size moves.
  update();
}

QvButton::Look QvButton::targetLook() const {
  const ToneColors colors = toneColors(m_params.tone);
  Look look;
  // Loading is left out on purpose of the test: a loading button cannot be pressed but keeps the
  // fill of its tone behind the spinner.
  if (!m_params.enabled || !m_params.onPressed) {
    look.background = tokens::disabledFill;
  } else {
    look.background = m_hovered ? colors.hovered : colors.background;
  }
  look.foreground = colors.foreground;
  // Unlike the fill, this follows isActive and so turns faint while loading; when loading ends,
  // the label fades back in from there.
  look.label = isActive() ? colors.foreground : tokens::faintText;
  look.border = m_focused ? tokens::primary : colors.border;
  look.borderWidth = m_focused ? kButtonFocusBorderWidth : colors.borderWidth;
  // Fades in and out by its opacity alone, never through black.
  look.innerRing = m_focused && colors.focusRingsInside ? colors.foreground : qvClear(colors.foreground);
  look.size = naturalSize(m_params);
  return look;
}

QvButton::Look QvButton::currentLook() const {
  const qreal t = m_transition.progress();
  if (t >= 1) return m_to;
  // Filled by position, so the order has to match the fields of Look; two swapped colours would
  // still compile.
  return Look{qvLerp(m_from.background, m_to.background, t),   qvLerp(m_from.foreground, m_to.foreground, t),
              qvLerp(m_from.label, m_to.label, t),             qvLerp(m_from.border, m_to.border, t),
              qvLerp(m_from.borderWidth, m_to.borderWidth, t), qvLerp(m_from.innerRing, m_to.innerRing, t),
              qvLerp(m_from.size, m_to.size, t)};
}

void QvButton::retarget(bool animate) {
  const Look next = targetLook();
  // Also lets a running transition go on undisturbed when it is already heading for this look.
  if (next == m_to) return;
  // Read before m_from and m_to are replaced, because currentLook blends those two.
  const bool resized = next.size != currentLook().size;
  // Starts from what is on screen, so a hover that ends halfway turns back from the blended colour
  // instead of jumping.
  m_from = animate ? currentLook() : next;
  m_to = next;
  m_transition.start(animate ? QvMotion::unlessAnimationsDisabled(kButtonTransition) : std::chrono::milliseconds::zero());
  if (resized) updateGeometry();
  update();
}

QSize QvButton::sizeHint() const {
  const QSizeF size = currentLook().size;
  // Follows the transition rather than its target, so the layout resizes the button step by step.
  // Rounding up keeps a width of 90.4 from losing part of its label.
  return QSize(qCeil(size.width()), qCeil(size.height()));
}

void QvButton::paintEvent(QPaintEvent*) {
  const Look look = currentLook();
  const QRectF face = rect();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  paintQvRoundedBox(painter, face, kButtonRadius, look.background, look.border, look.borderWidth);

  const Layout layout = layOut(m_params, face);
  if (m_params.variant == QvButtonVariant::split) {
    painter.fillRect(layout.divider, kSplitDivider);
    const QRectF chevron(layout.arrow.center() - QPointF(kSplitChevronSize / 2, kSplitChevronSize / 2),
                         QSizeF(kSplitChevronSize, kSplitChevronSize));
    paintQvIcon(painter, QvIcon::chevronDown, chevron, look.foreground);
  }
  if (look.innerRing.alpha() > 0) {
    paintQvRoundedBox(painter, face.adjusted(kButtonInnerRingInset, kButtonInnerRingInset, -kButtonInnerRingInset, -kButtonInnerRingInset),
                      kButtonRadius - kButtonInnerRingInset, tokens::transparent, look.innerRing, kButtonInnerRingWidth);
  }

  // The spinner replaces glyph and label, while the divider and chevron drawn above stay.
  // naturalSize ignores loading, so the button does not change its width when the spinner comes or
  // goes.
  if (m_params.loading) {
    const QPointF centre = layout.content.center();
    paintQvSpinner(painter, QRectF(centre.x() - kButtonSpinnerSize / 2, centre.y() - kButtonSpinnerSize / 2, kButtonSpinnerSize, kButtonSpinnerSize),
                   kButtonSpinnerStroke, look.foreground);
    return;
  }
  if (m_params.icon) paintQvIcon(painter, *m_params.icon, layout.glyph, look.foreground);
  if (!layout.elidedLabel.isEmpty()) {
    painter.setFont(buttonLabelFont());
    painter.setPen(look.label);
    painter.drawText(layout.label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.elidedLabel);
  }
}

QvButton::Part QvButton::partAt(const QPointF& position) const {
  if (!rect().contains(position.toPoint())) return Part::none;
  // The divider counts as part of the label: at a width of 160 the menu begins at 126, so a click
  // at 125 presses the label.
  if (m_params.variant == QvButtonVariant::split && position.x() >= width() - kSplitArrowWidth) return Part::menu;
  return Part::label;
}

void QvButton::press(Part part) {
  if (!isActive() || part == Part::none) return;
  // A copy, because the command may replace the parameters or delete this button.
  const auto command = part == Part::menu ? m_params.onMenuPressed : m_params.onPressed;
  // The button may be gone once this returns, so nothing may touch it afterwards; the mouse and
  // key handlers accept their event before they call press. A split button without onMenuPressed
  // does nothing here.
  if (command) command();
}

void QvButton::enterEvent(QEnterEvent* event) {
  m_hovered = true;
  retarget(true);
  QWidget::enterEvent(event);
}

void QvButton::leaveEvent(QEvent* event) {
  m_hovered = false;
  retarget(true);
  QWidget::leaveEvent(event);
}

void QvButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // Pointer input hides the keyboard focus ring until the keyboard moves focus again.
  if (m_focused) {
    m_focused = false;
    retarget(true);
  }
  m_pressedPart = partAt(event->position());
  event->accept();
}

void QvButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // Cleared before the command runs, so the remembered part serves one release only and nothing is
  // written to the button afterwards.
  const Part pressed = std::exchange(m_pressedPart, Part::none);
  event->accept();
  // Both ends of the click have to be on the same part: pressing the label and letting go over the
  // arrow, or outside the button, runs nothing.
  if (pressed != Part::none && partAt(event->position()) == pressed) press(pressed);
}

void QvButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Repeats are passed on to QWidget, so holding a key down runs the command once.
  if (!event->isAutoRepeat() && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
    event->accept();
    press(Part::label);
    return;
  }
  QWidget::keyPressEvent(event);
}

void QvButton::focusInEvent(QFocusEvent* event) {
  // The button never takes focus from a click, so any focus it gets came from the keyboard or
  // from a caller moving it there.
  m_focused = isActive() && event->reason() != Qt::MouseFocusReason;
  retarget(true);
  QWidget::focusInEvent(event);
}

void QvButton::focusOutEvent(QFocusEvent* event) {
  m_focused = false;
  retarget(true);
  QWidget::focusOutEvent(event);
}

// The button takes over the callback, and the parent, if given, owns the button. An empty onClose
// gives an inactive button with the disabled fill.
QvButton* createQvCloseButton(std::function<void()> onClose, QWidget* parent) {
  return new QvButton({.label = QStringLiteral("Cerrar"),
                       .tone = QvButtonTone::primary,
                       .size = QvButtonSize::medium,
                       .variant = QvButtonVariant::text,
                       .onPressed = std::move(onClose)},
                      parent);
}

}  // namespace qv
