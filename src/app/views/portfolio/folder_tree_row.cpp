// Drawing and hit areas of a portfolio folder row.
#include "views/portfolio/folder_tree_row.h"

#include "views/components/qv_glyph_button.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace qv {
namespace {

// Paints a folder row by hand and lays two real child buttons, expand and menu, over the painting.
// Params are the single source of what is shown: setParams stores them, and apply passes them on
// to the buttons and asks for a repaint. The painted parts and the buttons share the constants
// below, measured from the left edge for the handle, arrow, folder and name, and from the right
// edge for the menu and count. The name gets whatever width is left between the two groups.
constexpr int kFolderTreeRowLeftInset = 4;
constexpr int kFolderTreeRowRightInset = 8;
constexpr qreal kFolderTreeRowRadius = 6;
constexpr int kFolderTreeRowMarkerWidth = 2;
constexpr int kFolderTreeRowHandleSize = 14;
constexpr int kArrowSize = 17;
constexpr int kArrowBox = 20;
constexpr int kArrowGap = 3;
constexpr int kFolderSize = 17;
constexpr int kFolderGap = 7;
constexpr int kCountGap = 6;  // keeps a long name off the count
constexpr int kMenuSize = 16;
constexpr int kFolderTreeRowMenuBox = 20;
constexpr int kFolderTreeRowMenuGap = 4;

// Each offset builds on the one before: the arrow starts at 4 + 14 = 18, the folder at 18 + 20 + 3
// = 41 and the name at 41 + 17 + 7 = 65.
constexpr int arrowLeft() { return kFolderTreeRowLeftInset + kFolderTreeRowHandleSize; }
constexpr int folderLeft() { return arrowLeft() + kArrowBox + kArrowGap; }
constexpr int nameLeft() { return folderLeft() + kFolderSize + kFolderGap; }

QFont folderTreeRowNameFont() { return QvTheme::font(tokens::bodySmall); }
QFont countFont() { return QvTheme::font(tokens::labelMedium); }

}  // namespace

FolderTreeRow::FolderTreeRow(Params params, QWidget* parent)
    : QvPressableWidget(QAccessible::TreeItem, parent), m_params(std::move(params)) {
  setPressable(true);
  setFixedHeight(kHeight);
  setAttribute(Qt::WA_Hover);
  m_expand = new QvGlyphButton({.icon = QvIcon::chevronRight, .tooltip = {}, .glyphSize = kArrowSize,
                                .haloRadius = kArrowBox / 2},
                               this);
  m_menu = new QvGlyphButton(
      {.icon = QvIcon::moreHorizontal, .tooltip = {}, .glyphSize = kMenuSize, .haloRadius = kFolderTreeRowMenuBox / 2}, this);
  apply();
}

void FolderTreeRow::setParams(Params params) {
  m_params = std::move(params);
  apply();
}

void FolderTreeRow::apply() {
  // The buttons call through the row, so they always run the row's current callbacks.
  const QPointer<FolderTreeRow> self(this);
  // Starting from the button's present params keeps the glyph size and halo set in the
  // constructor; only the icon and callback change.
  auto expand = m_expand->params();
  expand.icon = m_params.expanded ? QvIcon::chevronDown : QvIcon::chevronRight;
  expand.onPressed = [self] {
    if (self && self->m_params.onToggle) self->m_params.onToggle();
  };
  m_expand->setParams(expand);
  auto menu = m_menu->params();
  menu.onPressed = [self] {
    if (self && self->m_params.onMenu) self->m_params.onMenu();
  };
  m_menu->setParams(menu);
  setAccessibleName(m_params.folder.name);
  // The constructor also comes through here, so the buttons have a place before the first resize
  // event.
  placeButtons();
  update();
}

// The count column is as wide as its digits, so the name loses room when the count grows from 9 to
// 10.
int FolderTreeRow::countWidth() const {
  return QFontMetrics(countFont()).horizontalAdvance(QString::number(m_params.folder.count));
}

void FolderTreeRow::placeButtons() {
  m_expand->setGeometry(arrowLeft(), (kHeight - kArrowBox) / 2, kArrowBox, kArrowBox);
  // The menu button hangs on the right edge, which is why every resize has to place it again; both
  // buttons sit at y = (32 - 20) / 2 = 6.
  m_menu->setGeometry(width() - kFolderTreeRowRightInset - kFolderTreeRowMenuBox, (kHeight - kFolderTreeRowMenuBox) / 2, kFolderTreeRowMenuBox, kFolderTreeRowMenuBox);
}

QRect FolderTreeRow::nameRect() const {
  // At a width of 240 with a count 14 wide, the right end is 240 - 8 - 20 - 4 - 14 - 6 = 188,
  // which leaves 188 - 65 = 123 for the name. A row too narrow for a name gives width 0, not a
  // negative one.
  const int right = width() - kFolderTreeRowRightInset - kFolderTreeRowMenuBox - kFolderTreeRowMenuGap - countWidth() - kCountGap;
  return QRect(nameLeft(), 0, std::max(0, right - nameLeft()), kHeight);
}

QSize FolderTreeRow::sizeHint() const { return QSize(240, kHeight); }

QSize FolderTreeRow::minimumSizeHint() const {
  // Room for everything but the name: 65 + 6 + 4 + 20 + 8 = 103 plus the count's width.
  return QSize(nameLeft() + kCountGap + countWidth() + kFolderTreeRowMenuGap + kFolderTreeRowMenuBox + kFolderTreeRowRightInset, kHeight);
}

void FolderTreeRow::press() {
  if (m_params.onTap) m_params.onTap();
}

void FolderTreeRow::mousePressEvent(QMouseEvent* event) {
  // Handled before the base class sees it, so a secondary click opens the menu without counting as
  // a tap, and also works when onTap is unset.
  if (event->button() == Qt::RightButton) {
    event->accept();
    if (m_params.onMenu) m_params.onMenu();
    return;
  }
  QvPressableWidget::mousePressEvent(event);
}

void FolderTreeRow::resizeEvent(QResizeEvent* event) {
  QvPressableWidget::resizeEvent(event);
  placeButtons();
}

void FolderTreeRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF row = rect();

  QPainterPath shape;
  shape.addRoundedRect(row, kFolderTreeRowRadius, kFolderTreeRowRadius);
  // The drop state wins over hovering: the hover fill appears only with no drop pending, so a
  // before or after marker stands on a plain row.
  if (m_params.dropState == QvDropState::inside) painter.fillPath(shape, tokens::selectedFill);
  else if (m_params.dropState == QvDropState::none && isHovered())
    painter.fillPath(shape, tokens::hoverFill);
  // The marker lies inside the row, since a widget cannot paint outside itself: the top 2 pixels
  // for before, y 30 to 32 for after.
  if (m_params.dropState == QvDropState::before)
    painter.fillRect(QRect(0, 0, width(), kFolderTreeRowMarkerWidth), tokens::focus);
  if (m_params.dropState == QvDropState::after)
    painter.fillRect(QRect(0, height() - kFolderTreeRowMarkerWidth, width(), kFolderTreeRowMarkerWidth), tokens::focus);

  const qreal middle = kHeight / 2.0;
  paintQvIcon(painter, QvIcon::dragHandle, QRectF(kFolderTreeRowLeftInset, middle - kFolderTreeRowHandleSize / 2.0, kFolderTreeRowHandleSize, kFolderTreeRowHandleSize),
              tokens::faintText);
  paintQvIcon(painter, m_params.expanded ? QvIcon::folderOpen : QvIcon::folder,
              QRectF(folderLeft(), middle - kFolderSize / 2.0, kFolderSize, kFolderSize), tokens::secondaryText);

  const QRect name = nameRect();
  painter.setFont(folderTreeRowNameFont());
  painter.setPen(tokens::text);
  // Elided with the same font and width it is drawn with, so the ellipsis falls inside nameRect.
  const QString shown = QFontMetrics(folderTreeRowNameFont()).elidedText(m_params.folder.name, Qt::ElideRight, name.width());
  painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);

  painter.setFont(countFont());
  painter.setPen(tokens::secondaryText);
  // The same right edge nameRect starts from; change both together, or the name and the count may
  // overlap.
  const int countRight = width() - kFolderTreeRowRightInset - kFolderTreeRowMenuBox - kFolderTreeRowMenuGap;
  painter.drawText(QRect(countRight - countWidth(), 0, countWidth(), kHeight),
                   Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QString::number(m_params.folder.count));
}

}  // namespace qv
