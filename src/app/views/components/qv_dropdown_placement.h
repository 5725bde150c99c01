// Where a dropdown's floating menu goes: its desired height and its place next to the field,
// as pure functions so the rules can be checked without a window.
#pragma once

#include <QRectF>

namespace qv {

// The rows a menu shows without scrolling (at least one, at most four), its search box, its
// inner spacing and border, capped at `maxMenuHeight`. `valueCount` counts every value, not the
// ones a search leaves, so the menu keeps its height while the user types.
qreal desiredMenuHeight(int valueCount, bool searchable, qreal maxMenuHeight);

struct QvMenuPlacementInput {
  QRectF overlay;        // the overlay layer's rectangle
  QRectF field;          // the field box, in overlay coordinates
  qreal desiredHeight;   // from desiredMenuHeight
  qreal contentWidth;    // the menu's widest row with its chrome
};

struct QvMenuPlacement {
  QRectF menu;  // in overlay coordinates; empty when there is no room or no field yet
  bool upward = false;
};

// Keeps the menu inside the overlay less a safe margin, next to the field: below it unless the
// room below is short and the room above is larger; aligned on the field's left edge unless
// there is less room on the field's right than on its left.
QvMenuPlacement placeDropdownMenu(const QvMenuPlacementInput& input);

// The menu's own measures: the menu is built with them and its desired height counts on them.
inline constexpr int kMenuRowHeight = 44;
inline constexpr int kMenuRowsWithoutScrolling = 4;  // a longer list scrolls
inline constexpr int kMenuSearchBoxHeight = 48;
inline constexpr int kMenuBorder = 1;
inline constexpr int kMenuPadding = 4;  // inside the border, around the search box and the rows

// Desktop windows report no safe-area or on-screen keyboard insets, so the margin is all there is.
inline constexpr qreal kMenuSafeMargin = 8;
// Between the field and its menu.
inline constexpr qreal kMenuFieldGap = 4;

}  // namespace qv
