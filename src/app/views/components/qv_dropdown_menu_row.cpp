// Painting, input and accessibility of a dropdown menu row.
#include "views/components/qv_dropdown_menu_row.h"

#include "views/components/qv_icon.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qv {

namespace {

constexpr qreal kVerticalInset = 2;
constexpr qreal kDropdownMenuRowPaddingX = 12;
constexpr qreal kDropdownMenuRowRadius = tokens::radiusSmall;
constexpr qreal kDropdownMenuRowGap = 8;
constexpr qreal kCheckSize = 14;

QFont dropdownMenuRowLabelFont(bool current) {
  tokens::TextStyle style = tokens::bodyMedium;
  if (current) style.weight = 600;
  return QvTheme::font(style);
}

qreal dropdownMenuRowLeadingWidth(const std::optional<QPixmap>& leading) {
  return leading ? leading->deviceIndependentSize().width() + kDropdownMenuRowGap : 0;
}

}  // namespace

// Screen readers see a button, selected for the current value and disabled when it may not be
// chosen, that they can press.
QvDropdownMenuRow::QvDropdownMenuRow(Params params, QWidget* parent)
    : QvPressableWidget(QAccessible::Button, parent), m_params(std::move(params)) {
  // Clicks leave focus where it is (the search box keeps it); Tab and the arrows reach rows.
  setPressable(m_params.enabled);
  setAccessibleName(m_params.label);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int QvDropdownMenuRow::naturalWidth(const QString& label, const std::optional<QPixmap>& leading, bool current) {
  const qreal text = std::ceil(QFontMetricsF(dropdownMenuRowLabelFont(current)).horizontalAdvance(label));
  const qreal check = current ? kDropdownMenuRowGap + kCheckSize : 0;
  return int(std::ceil(kDropdownMenuRowPaddingX + dropdownMenuRowLeadingWidth(leading) + text + check + kDropdownMenuRowPaddingX));
}

QSize QvDropdownMenuRow::sizeHint() const {
  return QSize(naturalWidth(m_params.label, m_params.leading, m_params.current), kHeight);
}

QSize QvDropdownMenuRow::minimumSizeHint() const { return QSize(0, kHeight); }

void QvDropdownMenuRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0, kVerticalInset, 0, -kVerticalInset);

  // The pointer and keyboard focus show the same light fill, over the current value's fill.
  QColor fill = tokens::transparent;
  if (m_params.enabled && (isHovered() || hasFocus())) {
    fill = tokens::hoverFill;
  } else if (m_params.current) {
    fill = tokens::selectedFill;
  }
  if (fill.alpha() > 0) {
    QPainterPath shape;
    shape.addRoundedRect(box, kDropdownMenuRowRadius, kDropdownMenuRowRadius);
    painter.fillPath(shape, fill);
  }

  qreal x = box.left() + kDropdownMenuRowPaddingX;
  qreal right = box.right() - kDropdownMenuRowPaddingX;
  if (m_params.leading) {
    const QSizeF size = m_params.leading->deviceIndependentSize();
    painter.drawPixmap(QRectF(QPointF(x, box.center().y() - size.height() / 2), size), *m_params.leading,
                       QRectF(m_params.leading->rect()));
    x += size.width() + kDropdownMenuRowGap;
  }
  if (m_params.current) {
    const QRectF check(right - kCheckSize, box.center().y() - kCheckSize / 2, kCheckSize, kCheckSize);
    paintQvIcon(painter, QvIcon::check, check, tokens::primary);
    right = check.left() - kDropdownMenuRowGap;
  }

  const QFont font = dropdownMenuRowLabelFont(m_params.current);
  const QColor color = !m_params.enabled ? tokens::faintText : m_params.current ? tokens::primary : tokens::text;
  const QString text = QFontMetricsF(font).elidedText(m_params.label, Qt::ElideRight, std::max<qreal>(0, right - x));
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QRectF(x, box.top(), std::max<qreal>(0, right - x), box.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void QvDropdownMenuRow::press() {
  // A copy: choosing closes the menu, and the owner may rebuild or delete it.
  const auto onPressed = m_params.onPressed;
  if (onPressed) onPressed();
}

void QvDropdownMenuRow::describeState(QAccessible::State& state) const {
  state.selectable = true;
  state.selected = m_params.current;
}

}  // namespace qv
