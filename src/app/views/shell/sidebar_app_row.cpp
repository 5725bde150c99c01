// Drawing, keys and menu placement of a sidebar app row.
#include "views/shell/sidebar_app_row.h"

#include "views/components/qv_glyph_button.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace qv {
namespace {

// Lays out and paints one row from a single set of parameters, and turns clicks, keys and the
// actions button into the callbacks held in it. New parameters go through apply(), which refreshes
// the button, the texts, the size hints and the picture. artworkRect() measures from the left edge
// and nameRect() fills what is left up to the markers and the button, so painting and the size
// hints rest on the same constants. Callbacks are copied before they are called, since they may
// replace the parameters or delete the row.
constexpr int kSidebarAppRowLeftInset = 4;
constexpr int kSidebarAppRowRightInset = 2;
constexpr qreal kRadius = 6;
constexpr qreal kSidebarAppRowArtworkRadius = 5;
constexpr int kSidebarAppRowMarkerWidth = 2;
constexpr int kSidebarAppRowHandleSize = 14;
constexpr int kHandleGap = 4;
constexpr int kNameGap = 8;
constexpr int kMarkerSize = 14;
constexpr int kMarkerGap = 4;
constexpr int kSidebarAppRowMenuBox = 28;
constexpr int kMenuGlyph = 16;
constexpr int kSidebarAppRowMenuGap = 4;

QFont sidebarAppRowNameFont() { return QvTheme::font(tokens::bodySmall); }

QColor markerColor(QvIcon icon) {
  // The clock and pause markers have no colour of their own and take the default one.
  switch (icon) {
    case QvIcon::prohibited:
      return tokens::danger;
    case QvIcon::star:
      return tokens::warning;
    default:
      return tokens::secondaryText;
  }
}

}  // namespace

SidebarAppRow::SidebarAppRow(Params params, QWidget* parent)
    : QvPressableWidget(QAccessible::Button, parent), m_params(std::move(params)) {
  setPressable(true);
  // A row the user clicked is the one the keyboard's menu keys speak to, so it takes the focus
  // from clicks too, not only from Tab.
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  m_menu = new QvGlyphButton(
      {.icon = QvIcon::moreHorizontal, .tooltip = {}, .glyphSize = kMenuGlyph, .haloRadius = kSidebarAppRowMenuBox / 2}, this);
  // Comes after the button is created, because apply() configures and places it through m_menu.
  apply();
}

void SidebarAppRow::setParams(Params params) {
  m_params = std::move(params);
  apply();
}

void SidebarAppRow::apply() {
  setFixedHeight(m_params.collapsed ? kCollapsedHeight : kExpandedHeight);
  // The button calls through the row, so it always runs the row's current callbacks.
  const QPointer<SidebarAppRow> self(this);
  // Starts from the button's current parameters, so the glyph and halo sizes given in the
  // constructor survive and only the tooltip and the callback change.
  auto menu = m_menu->params();
  menu.tooltip = QStringLiteral("Acciones de ") + m_params.app.name;
  menu.onPressed = [self] {
    if (self) self->openMenu();
  };
  m_menu->setParams(menu);
  m_menu->setVisible(!m_params.collapsed);
  setToolTip(qvPlainToolTip(m_params.app.semanticLabel));
  setAccessibleName(m_params.app.semanticLabel);
  placeMenuButton();
  // The size hints depend on the collapsed flag and the number of markers, so the layout has to
  // ask again. The repaint is requested separately because a new name or selection may leave the
  // size as it was.
  updateGeometry();
  update();
}

void SidebarAppRow::setDropMarker(bool shown) {
  if (m_dropMarker == shown) return;
  m_dropMarker = shown;
  update();
}

QList<QvIcon> SidebarAppRow::markers(const QvAppSummary& app) {
  QList<QvIcon> icons;
  if (app.removedFromStore) icons << QvIcon::prohibited;
  if (app.favorite) icons << QvIcon::star;
  if (app.temporary) icons << QvIcon::clock;
  if (app.paused) icons << QvIcon::pauseCircleFilled;
  return icons;
}

int SidebarAppRow::markersWidth() const {
  const auto count = int(markers(m_params.app).size());
  // Two markers take 2 * 14 + 4 + 4 = 36, the last 4 being the gap before the name. Without
  // markers that gap goes too, and the result is 0.
  return count == 0 ? 0 : count * kMarkerSize + (count - 1) * kMarkerGap + kSidebarAppRowMenuGap;
}

QRectF SidebarAppRow::artworkRect() const {
  const QRect box = contentsRect();
  const qreal top = box.top() + (box.height() - kArtworkSize) / 2.0;
  if (m_params.collapsed) return QRectF(box.left() + (box.width() - kArtworkSize) / 2.0, top, kArtworkSize, kArtworkSize);
  // Without margins the expanded artwork starts at 4 + 14 + 4 = 22, just past the drag handle; the
  // collapsed rail has no handle and centres it.
  return QRectF(box.left() + kSidebarAppRowLeftInset + kSidebarAppRowHandleSize + kHandleGap, top, kArtworkSize, kArtworkSize);
}

QRect SidebarAppRow::nameRect() const {
  if (m_params.collapsed) return {};
  const QRect box = contentsRect();
  const int left = int(artworkRect().right()) + kNameGap;
  // QRect::right() is one less than the true edge, hence the + 1. In a row 240 wide without
  // margins or markers the name runs from 44 + 8 = 52 to 240 - 2 - 28 - 4 = 206, and two markers
  // pull that end back to 170. A row too narrow for a name gets width 0, not a negative one.
  const int right = box.right() + 1 - kSidebarAppRowRightInset - kSidebarAppRowMenuBox - kSidebarAppRowMenuGap - markersWidth();
  return QRect(left, box.top(), std::max(0, right - left), box.height());
}

void SidebarAppRow::placeMenuButton() {
  const QRect box = contentsRect();
  m_menu->setGeometry(box.right() + 1 - kSidebarAppRowRightInset - kSidebarAppRowMenuBox, box.top() + (box.height() - kSidebarAppRowMenuBox) / 2, kSidebarAppRowMenuBox,
                      kSidebarAppRowMenuBox);
}

QSize SidebarAppRow::sizeHint() const {
  if (m_params.collapsed) return QSize(kArtworkSize + 2 * kSidebarAppRowLeftInset, kCollapsedHeight);
  return QSize(240, kExpandedHeight);
}

QSize SidebarAppRow::minimumSizeHint() const {
  const QMargins margins = contentsMargins();
  if (m_params.collapsed)
    return QSize(kArtworkSize + 2 * kSidebarAppRowLeftInset + margins.left() + margins.right(), kCollapsedHeight);
  // Counts no width for the name, which may be elided away entirely. Without markers or margins
  // this is 4 + 14 + 4 + 22 + 8 + 4 + 28 + 2 = 86.
  return QSize(kSidebarAppRowLeftInset + kSidebarAppRowHandleSize + kHandleGap + kArtworkSize + kNameGap + markersWidth() + kSidebarAppRowMenuGap + kSidebarAppRowMenuBox +
                   kSidebarAppRowRightInset + margins.left() + margins.right(),
               kExpandedHeight);
}

void SidebarAppRow::openMenu() {
  // A row that is not on screen has no corner to hang the menu from.
  if (!isVisible() || width() <= 0) {
    const auto onMenu = m_params.onMenu;
    if (onMenu) onMenu();
    return;
  }
  const auto onMenuAt = m_params.onMenuAt;
  // The position is worked out before the callback starts, so nothing of the row is read once the
  // callback may have deleted it.
  if (onMenuAt) onMenuAt(mapToGlobal(QPoint(contentsRect().left(), height() + kMenuOffset)));
}

void SidebarAppRow::press() {
  // A copy, because the command may rebuild the sidebar and so delete the row.
  const auto onTap = m_params.onTap;
  if (onTap) onTap();
}

void SidebarAppRow::describeState(QAccessible::State& state) const {
  state.selectable = true;
  state.selected = m_params.selected;
}

void SidebarAppRow::mousePressEvent(QMouseEvent* event) {
  // The right button never reaches the base class, so it opens the menu without also counting as a
  // press of the row.
  if (event->button() == Qt::RightButton) {
    event->accept();
    const auto onMenuAt = m_params.onMenuAt;
    if (onMenuAt) onMenuAt(event->globalPosition().toPoint());
    return;
  }
  QvPressableWidget::mousePressEvent(event);
}

namespace {

// Shared by event() and keyPressEvent(), so a key claimed from the shortcuts is also one the row
// handles. Other modifiers held along with Shift do not matter.
bool isSidebarAppRowMenuKey(const QKeyEvent& event) {
  return event.key() == Qt::Key_Menu ||
         (event.key() == Qt::Key_F10 && event.modifiers().testFlag(Qt::ShiftModifier));
}

}  // namespace

bool SidebarAppRow::event(QEvent* event) {
  // The window-wide Shift+F10 opens the workspace's menu; a focused row has a menu of its own,
  // which wins: claiming the key here makes it arrive as a key press instead of a shortcut.
  if (event->type() == QEvent::ShortcutOverride && isSidebarAppRowMenuKey(*static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QvPressableWidget::event(event);
}

void SidebarAppRow::keyPressEvent(QKeyEvent* event) {
  if (isSidebarAppRowMenuKey(*event)) {
    event->accept();
    openMenu();
    return;
  }
  QvPressableWidget::keyPressEvent(event);
}

void SidebarAppRow::focusInEvent(QFocusEvent* event) {
  // The selection's tint already marks a clicked row; the ring is for the keyboard.
  m_focusRing = event->reason() != Qt::MouseFocusReason;
  QvPressableWidget::focusInEvent(event);
}

void SidebarAppRow::resizeEvent(QResizeEvent* event) {
  QvPressableWidget::resizeEvent(event);
  // The button is in no layout, so the row has to move it to the right edge itself after each
  // resize.
  placeMenuButton();
}

void SidebarAppRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = contentsRect();

  QPainterPath shape;
  shape.addRoundedRect(box, kRadius, kRadius);
  // Selection wins over hover, so a selected row does not change its tint under the pointer.
  if (m_params.selected) painter.fillPath(shape, tokens::selectedFill);
  else if (isHovered()) painter.fillPath(shape, tokens::hoverFill);
  if (hasFocus() && m_focusRing) {
    painter.setPen(QPen(tokens::focus, 1.5));
    // The pen is 1.5 wide and centred on its path; moving the path in by half of that keeps the
    // whole stroke inside the row.
    painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), kRadius, kRadius);
  }
  if (m_dropMarker) painter.fillRect(QRectF(box.left(), box.top(), box.width(), kSidebarAppRowMarkerWidth), tokens::focus);

  const qreal middle = box.center().y();
  if (!m_params.collapsed)
    paintQvIcon(painter, QvIcon::dragHandle,
                QRectF(box.left() + kSidebarAppRowLeftInset, middle - kSidebarAppRowHandleSize / 2.0, kSidebarAppRowHandleSize, kSidebarAppRowHandleSize), tokens::faintText);

  const QRectF artwork = artworkRect();
  QPainterPath tile;
  tile.addRoundedRect(artwork, kSidebarAppRowArtworkRadius, kSidebarAppRowArtworkRadius);
  if (m_params.app.artwork && !m_params.app.artwork->isNull()) {
    // The clip must end with the artwork, or the name and the markers drawn later would be cut to
    // the tile.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(tile);
    painter.drawPixmap(artwork, *m_params.app.artwork, QRectF(m_params.app.artwork->rect()));
    painter.restore();
  } else {
    painter.fillPath(tile, tokens::selectedFill);
    paintQvIcon(painter, QvIcon::apps, artwork.adjusted(3, 3, -3, -3), tokens::primary);
  }
  if (m_params.collapsed) return;

  const QRect name = nameRect();
  painter.setFont(sidebarAppRowNameFont());
  painter.setPen(tokens::text);
  // Measured with the same font the painter uses; with another one the elided text could overrun
  // or fall short of its space.
  const QString shown = QFontMetrics(sidebarAppRowNameFont()).elidedText(m_params.app.name, Qt::ElideRight, name.width());
  painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);

  // Fills the space nameRect() left free. In the 240 wide row with two markers the name ends at
  // 170, the markers start at 174 and 192, and the last ends at 206, 4 before the button.
  qreal x = name.right() + 1 + kSidebarAppRowMenuGap;
  for (const QvIcon icon : markers(m_params.app)) {
    paintQvIcon(painter, icon, QRectF(x, middle - kMarkerSize / 2.0, kMarkerSize, kMarkerSize), markerColor(icon));
    x += kMarkerSize + kMarkerGap;
  }
}

}  // namespace qv
