// Emptying a layout whose widgets may still be running the handler that asked for the change (a
// row pressed to pick itself): they are hidden now and deleted once control is back in the event
// loop.
#pragma once

#include <QLayout>
#include <QWidget>

namespace qv {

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
