// Look and height of the research dialogs' scroll area.
#include "views/research/research_scroll_area.h"

#include "views/components/qv_overlay_card.h"
#include "views/components/qv_style_sheet.h"

namespace qv {

ResearchScrollArea::ResearchScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleSheet(qvThinScrollBarStyle(Qt::Vertical, 6));
  setWidget(content);
  // The dialog's card shows through; setWidget turned the content's own fill on.
  viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
}

int ResearchScrollArea::heightForWidth(int width) const {
  return widget() ? QvOverlayCard::preferredHeight(widget(), width) : 0;
}

QSize ResearchScrollArea::sizeHint() const {
  const QSize content = widget() ? widget()->sizeHint() : QSize();
  return {content.width(), heightForWidth(content.width())};
}

}  // namespace qv
