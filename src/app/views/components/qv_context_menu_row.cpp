// Colours, painting and the command of a context menu entry.
#include "views/components/qv_context_menu_row.h"

#include "views/components/qv_glyph.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qv {

namespace {

constexpr int kContextMenuRowPaddingX = 10;
constexpr int kContextMenuRowGlyphSize = 16;
constexpr int kContextMenuRowGlyphGap = 9;

QFont contextMenuRowLabelFont() {
  tokens::TextStyle style = tokens::bodySmall;
  style.color = tokens::text;
  return QvTheme::font(style);
}

}  // namespace

// Screen readers see a menu item, disabled when it may not be chosen, that they can press.
QvContextMenuRow::QvContextMenuRow(Params params, QWidget* parent)
    : QvPressableWidget(QAccessible::MenuItem, parent), m_params(std::move(params)) {
  const QvMenuItem& item = m_params.item;
  setPressable(item.enabled);
  setAccessibleName(item.label);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The glyph names the entry when the pointer rests on it; presses on it reach the row.
  m_glyph = new QvGlyph({.icon = item.icon, .size = kContextMenuRowGlyphSize, .color = glyphColor(item), .tooltip = item.label},
                        this);
}

QColor QvContextMenuRow::glyphColor(const QvMenuItem& item) {
  if (!item.enabled) return tokens::faintText;
  return item.destructive ? tokens::danger : tokens::secondaryText;
}

QColor QvContextMenuRow::labelColor(const QvMenuItem& item) {
  if (!item.enabled) return tokens::faintText;
  return item.destructive ? tokens::danger : tokens::text;
}

int QvContextMenuRow::naturalWidth(const QvMenuItem& item) {
  const int text = int(std::ceil(QFontMetricsF(contextMenuRowLabelFont()).horizontalAdvance(item.label)));
  return kContextMenuRowPaddingX + kContextMenuRowGlyphSize + kContextMenuRowGlyphGap + text + kContextMenuRowPaddingX;
}

QSize QvContextMenuRow::sizeHint() const { return QSize(naturalWidth(m_params.item), kHeight); }

QSize QvContextMenuRow::minimumSizeHint() const { return QSize(0, kHeight); }

void QvContextMenuRow::resizeEvent(QResizeEvent*) {
  m_glyph->move(kContextMenuRowPaddingX, (height() - kContextMenuRowGlyphSize) / 2);
  // A label cut to the row's width is read whole in its tooltip.
  setToolTip(width() < naturalWidth(m_params.item) ? qvPlainToolTip(m_params.item.label) : QString());
}

void QvContextMenuRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_params.item.enabled && (isHovered() || hasFocus())) painter.fillRect(rect(), tokens::hoverFill);
  const qreal x = kContextMenuRowPaddingX + kContextMenuRowGlyphSize + kContextMenuRowGlyphGap;
  const qreal room = std::max<qreal>(0, width() - x - kContextMenuRowPaddingX);
  const QFont font = contextMenuRowLabelFont();
  painter.setFont(font);
  painter.setPen(labelColor(m_params.item));
  painter.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(font).elidedText(m_params.item.label, Qt::ElideRight, room));
}

void QvContextMenuRow::press() {
  // A copy: choosing usually closes the menu, which deletes this row.
  const auto onPressed = m_params.onPressed;
  if (onPressed) onPressed();
}

}  // namespace qv
