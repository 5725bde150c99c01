// The transparent scroll list of menus and tab rows.
#include "views/components/qv_scroll_list.h"

#include "views/components/qv_style_sheet.h"

#include <QBoxLayout>
#include <QScrollArea>

namespace qv {

QvScrollList createQvScrollList(Qt::Orientation direction, int barThickness, QWidget* parent) {
  const bool vertical = direction == Qt::Vertical;
  auto* area = new QScrollArea(parent);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  area->setFocusPolicy(Qt::NoFocus);
  area->setStyleSheet(qvThinScrollBarStyle(direction, barThickness));
  area->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget();
  auto* layout = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addStretch(1);
  area->setWidget(content);
  // setWidget() turns the content's background filling on, which would paint the window colour
  // over the card or bar behind it.
  content->setAutoFillBackground(false);
  return {area, content, layout};
}

}  // namespace qv
