// Where the workspace's context menu goes: a pure function of the host's size, the requested
// position and the entries, so tests check it without a window.
#pragma once

#include "views/components/qv_menu_item.h"

#include <QPointF>
#include <QSizeF>

#include <vector>

namespace qv {

struct ContextMenuPlacement {
  QPointF topLeft;
  qreal expectedHeight = 0;  // rows, divider blocks and padding; what the top edge is kept from
  qreal maxHeight = 0;       // a longer menu scrolls
};

inline constexpr qreal kContextMenuWidth = 190;

// The menu's left edge follows the position, kept 8 inside the host's left edge and 16 more than
// the menu's width (`width`, at least 190 as the menu is) from its right edge; the top edge
// follows it, kept 8 below the host's top and the expected height above its bottom. A host too
// small for that keeps the menu at 8, 8.
ContextMenuPlacement placeContextMenu(const QSizeF& host, const QPointF& position, const std::vector<QvMenuItem>& items,
                                      qreal width = kContextMenuWidth);

}  // namespace qv
