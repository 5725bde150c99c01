// Entries, dividers and scrolling of the context-menu card.
#include "views/components/qv_context_menu.h"

#include "views/components/qv_context_menu_row.h"
#include "views/components/qv_divider.h"
#include "views/components/qv_scroll_list.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// Builds a card of menu rows from a list of items and passes the id of the pressed one to the
// owner. The constructor sizes the card with widthFor, puts a scroll area in it and calls rebuild,
// which fills the list; setParams repeats the sizing and rebuilds only for different items. A
// row's press goes through select to the current onSelected.
constexpr int kContextMenuPaddingY = 6;
constexpr int kDividerSpace = 4;
constexpr int kContextMenuScrollBarWidth = 8;
constexpr int kContextMenuBorder = 1;  // the card's outline, on each side

QvOverlayCard::Style menuStyle() {
  return {.border = tokens::border,
          .radius = tokens::radiusMedium,
          .insets = QMargins(0, kContextMenuPaddingY, 0, kContextMenuPaddingY),
          .shadow = tokens::shadowMedium};
}

}  // namespace

int QvContextMenu::widthFor(const std::vector<QvMenuItem>& items, int leastWidth) {
  int widest = 0;
  for (const QvMenuItem& item : items)
    widest = std::max(widest, QvContextMenuRow::naturalWidth(item) + 2 * kContextMenuBorder);
  // The upper bound is raised to leastWidth because std::clamp needs low <= high. With a least
  // width of 190, a 400 wide entry gives 360; with a least width of 400 the menu is 400.
  return std::clamp(widest, leastWidth, std::max(leastWidth, kMaxWidth));
}

QvContextMenu::QvContextMenu(Params params, QWidget* parent)
    : QvOverlayCard(menuStyle(), widthFor(params.items, params.width), parent), m_params(std::move(params)) {
  const QvScrollList list = createQvScrollList(Qt::Vertical, kContextMenuScrollBarWidth, nullptr);
  m_scroll = list.area;
  m_list = list.content;
  m_listLayout = list.layout;
  setContent(m_scroll);
  rebuild();
}

void QvContextMenu::setParams(Params params) {
  const bool sameItems = params.items == m_params.items;
  m_params = std::move(params);
  setPreferredWidth(widthFor(m_params.items, m_params.width));
  if (!sameItems) rebuild();
}

// Must agree with what rebuild lays out. Three entries with one divider take 3 * 34 + (4 + 1 + 4)
// = 111.
int QvContextMenu::contentHeightFor(int) const {
  int height = 0;
  for (const QvMenuItem& item : m_params.items) {
    if (item.dividerBefore) height += kDividerSpace + 1 + kDividerSpace;
    height += QvContextMenuRow::kHeight;
  }
  return height;
}

void QvContextMenu::rebuild() {
  // Entries go later, not now: this may run from inside an entry's own press.
  while (m_listLayout->count() > 1) {
    QLayoutItem* item = m_listLayout->takeAt(0);
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    // Frees the layout's wrapper only; the widget itself goes with deleteLater.
    delete item;
  }
  m_rows.clear();

  int at = 0;
  for (const QvMenuItem& item : m_params.items) {
    if (item.dividerBefore) {
      auto* block = new QWidget(m_list);
      auto* blockLayout = new QVBoxLayout(block);
      blockLayout->setContentsMargins(0, kDividerSpace, 0, kDividerSpace);
      blockLayout->addWidget(new QvDivider({}, block));
      m_listLayout->insertWidget(at++, block);
    }
    // Captured by value, so the row's callback does not depend on m_params.items, which setParams
    // may replace.
    const QString id = item.id;
    auto* row = new QvContextMenuRow({.item = item, .onPressed = [this, id] { select(id); }}, m_list);
    m_listLayout->insertWidget(at++, row);
    m_rows.push_back(row);
  }
  updateGeometry();
}

void QvContextMenu::select(const QString& id) {
  // A copy, because the owner closes the menu on a choice.
  const auto onSelected = m_params.onSelected;
  if (onSelected) onSelected(id);
}

}  // namespace qv
