// Emptying a layout whose widgets are rebuilt at every render.
#pragma once

#include <QLayout>
#include <QWidget>

namespace qv {

// Takes every item out of `layout`. Its widgets are hidden at once and deleted later: the press
// that caused the render may still be running inside one of them.
inline void retireQvLayoutItems(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

}  // namespace qv
