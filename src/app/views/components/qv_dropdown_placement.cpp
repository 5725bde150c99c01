// The dropdown menu's height and placement rules.
#include "views/components/qv_dropdown_placement.h"

#include <algorithm>

namespace qv {

namespace {
// Below this the menu would rather open upward, if there is more room there.
constexpr qreal kComfortableHeight = 160;
}  // namespace

// Ten values with a search box count as four rows: 4 * 44 + 48 + 2 * (4 + 1) = 234. An empty list
// still gets one row's height, 44 + 10 = 54.
qreal desiredMenuHeight(int valueCount, bool searchable, qreal maxMenuHeight) {
  const int rows = std::clamp(valueCount, 1, kMenuRowsWithoutScrolling);
  const qreal height =
      rows * kMenuRowHeight + (searchable ? kMenuSearchBoxHeight : 0) + 2 * (kMenuPadding + kMenuBorder);
  return std::min(height, maxMenuHeight);
}

QvMenuPlacement placeDropdownMenu(const QvMenuPlacementInput& input) {
  const QRectF safe = input.overlay.adjusted(kMenuSafeMargin, kMenuSafeMargin, -kMenuSafeMargin, -kMenuSafeMargin);
  if (safe.width() <= 0 || safe.height() <= 0) return {};
  const QRectF& field = input.field;
  if (field.width() <= 0 || field.height() <= 0) return {};

  const qreal below = std::max<qreal>(0, safe.bottom() - field.bottom() - kMenuFieldGap);
  const qreal above = std::max<qreal>(0, field.top() - safe.top() - kMenuFieldGap);
  // With 234 wanted, 100 below and 300 above, the menu opens upward at full height. With 170 below
  // it stays below, cut to 170, because 170 reaches the comfortable height.
  const bool upward = below < std::min(input.desiredHeight, kComfortableHeight) && above > below;
  const qreal height = std::min(input.desiredHeight, upward ? above : below);

  // A field wider than the safe area would put the lower bound of the clamp above its upper one,
  // which std::clamp does not allow.
  const qreal minWidth = std::min(field.width(), safe.width());
  const qreal width = std::clamp(input.contentWidth, minWidth, safe.width());

  const qreal roomRight = safe.right() - field.right();
  const qreal roomLeft = field.left() - safe.left();
  // Right alignment lets a menu wider than its field grow leftward, where the room is.
  qreal x = roomRight >= roomLeft ? field.left() : field.right() - width;
  qreal y = upward ? field.top() - kMenuFieldGap - height : field.bottom() + kMenuFieldGap;
  x = std::clamp(x, safe.left(), safe.right() - width);
  y = std::clamp(y, safe.top(), std::max(safe.top(), safe.bottom() - height));
  return {QRectF(x, y, width, height), upward};
}

}  // namespace qv
