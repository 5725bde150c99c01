// Painting, the state cycle and the screen-reader state of the checkbox.
#include "views/components/qv_checkbox.h"

#include "views/components/qv_icon.h"
#include "views/components/qv_rounded_box.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qv {

namespace {

// Draws a box with three states and reports presses without changing its own value. A press works
// out the following state with nextValue and hands it to onChanged; the drawing changes once the
// owner returns that value through setParams, which goes through apply to repaint. paintEvent and
// describeState both read m_params, so the picture and the screen-reader state come from the same
// value.
constexpr qreal kBox = 18;
constexpr qreal kCheckboxBoxRadius = 2;
constexpr qreal kBorder = 1;
constexpr qreal kCheckboxGlyph = 14;
constexpr qreal kDashWidth = 10;
constexpr qreal kDashStroke = 2;

}  // namespace

QvCheckbox::QvCheckbox(Params params, QWidget* parent)
    : QvPressableWidget(QAccessible::CheckBox, parent), m_params(std::move(params)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  apply();
}

// The whole Params is replaced even when nothing visible changed, so a new onChanged takes effect
// without a repaint. Callbacks cannot be compared, which is why `same` looks at value and enabled
// alone.
void QvCheckbox::setParams(Params params) {
  const bool same = params.value == m_params.value && params.enabled == m_params.enabled;
  m_params = std::move(params);
  if (same) return;
  apply();
}

void QvCheckbox::apply() {
  setPressable(m_params.enabled);
  update();
}

std::optional<bool> QvCheckbox::nextValue(std::optional<bool> value) {
  if (!value) return false;
  if (!*value) return true;
  return std::nullopt;
}

void QvCheckbox::press() {
  // A copy, because the callback may replace the parameters or delete this checkbox.
  const auto onChanged = m_params.onChanged;
  // Worked out before the callback runs, since that may replace m_params.
  const auto next = nextValue(m_params.value);
  if (onChanged) onChanged(next);
}

void QvCheckbox::describeState(QAccessible::State& state) const {
  state.checkable = true;
  state.checked = m_params.value.value_or(false);
  // With no value, checked is false and checkStateMixed is true, so indeterminate is not announced
  // as plainly unticked.
  state.checkStateMixed = !m_params.value.has_value();
}

QSize QvCheckbox::sizeHint() const { return QSize(kSize, kSize); }

void QvCheckbox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = QRectF(rect()).center();

  // The round halo of the pointer and of keyboard focus around the box.
  if (m_params.enabled && (isHovered() || hasFocus())) {
    painter.setPen(Qt::NoPen);
    // Focus wins over hover when both apply.
    painter.setBrush(hasFocus() ? tokens::selectedFill : tokens::hoverFill);
    painter.drawEllipse(centre, kSize / 2.0, kSize / 2.0);
  }

  const QRectF box(centre.x() - kBox / 2, centre.y() - kBox / 2, kBox, kBox);
  // Compares the optional itself: true and none both differ from false, so ticked and
  // indeterminate boxes are filled and only an explicit false is hollow.
  const bool filled = m_params.value != false;
  if (filled) {
    paintQvRoundedBox(painter, box, kCheckboxBoxRadius, m_params.enabled ? tokens::primary : tokens::faintText);
    // Tests whether a value is present, not whether it is true. False was ruled out above, so a
    // present value means ticked and none draws the dash.
    if (m_params.value) {
      paintQvIcon(painter, QvIcon::check,
                  QRectF(centre.x() - kCheckboxGlyph / 2, centre.y() - kCheckboxGlyph / 2, kCheckboxGlyph, kCheckboxGlyph), tokens::white);
    } else {
      painter.setPen(QPen(tokens::white, kDashStroke, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(centre.x() - kDashWidth / 2, centre.y()), QPointF(centre.x() + kDashWidth / 2, centre.y()));
    }
    return;
  }
  paintQvRoundedBox(painter, box, kCheckboxBoxRadius, m_params.enabled ? tokens::white : tokens::disabledFill,
                    tokens::strongBorder, kBorder);
}

QvCheckbox* addQvCaptionedCheckbox(const QString& caption, const QString& name, QBoxLayout* column, QWidget* parent) {
  auto* line = new QHBoxLayout();
  line->setSpacing(4);
  // Starts without onChanged, so presses have no effect until the caller supplies one through
  // setParams on the returned box.
  auto* box = new QvCheckbox({.value = true}, parent);
  box->setObjectName(name);
  box->setAccessibleName(caption);
  line->addWidget(box);
  line->addWidget(createQvTextLabel(tokens::bodyMedium, caption, parent), 1);
  column->addLayout(line);
  return box;
}

}  // namespace qv
