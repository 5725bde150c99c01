// A list of widgets in a frameless, transparent scroll area with a thin bar, as menus and tab
// rows use it: the content stands on whatever the host paints.
#pragma once

#include <Qt>

class QBoxLayout;
class QScrollArea;
class QWidget;

namespace qv {

struct QvScrollList {
  QScrollArea* area;
  QWidget* content;
  QBoxLayout* layout;  // no margins or spacing, a stretch at the end; insert items before it
};

// Scrolls along `direction` (its bar `barThickness` wide, shown when needed) and never across it.
// The area takes no focus.
QvScrollList createQvScrollList(Qt::Orientation direction, int barThickness, QWidget* parent);

}  // namespace qv
