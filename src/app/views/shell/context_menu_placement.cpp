// The context menu's placement inside the overlay host.
#include "views/shell/context_menu_placement.h"

#include <algorithm>

namespace qv {

namespace {

// Adds up the menu's height from fixed sizes, without measuring a widget, then clamps the
// requested point so that a menu of that height fits the host.
constexpr qreal kMargin = 8;
constexpr qreal kRightGap = 16;
constexpr qreal kRowHeight = 34;
constexpr qreal kDividerBlock = 9;
constexpr qreal kContextMenuPlacementPaddingY = 12;

}  // namespace

ContextMenuPlacement placeContextMenu(const QSizeF& host, const QPointF& position, const std::vector<QvMenuItem>& items,
                                      qreal width) {
  const auto dividers = std::count_if(items.begin(), items.end(), [](const QvMenuItem& item) { return item.dividerBefore; });
  // Five entries, one with a divider: 34 * 5 + 9 + 12 = 191.
  const qreal expected = kRowHeight * qreal(items.size()) + kDividerBlock * qreal(dividers) + kContextMenuPlacementPaddingY;
  // The inner std::max keeps the upper bound from dropping below kMargin, since std::clamp is
  // undefined for reversed bounds.
  const qreal x = std::clamp(position.x(), kMargin, std::max(kMargin, host.width() - std::max(width, kContextMenuWidth) - kRightGap));
  const qreal y = std::clamp(position.y(), kMargin, std::max(kMargin, host.height() - expected));
  return {.topLeft = QPointF(x, y), .expectedHeight = expected, .maxHeight = std::max<qreal>(0, host.height() - 2 * kMargin)};
}

}  // namespace qv
