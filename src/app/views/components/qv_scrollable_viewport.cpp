// One scroll area with both bars: it resizes the canvas to its viewport, never below the
// canvas's minimum size, and scrolls in whichever direction the minimum is larger.
#include "views/components/qv_scrollable_viewport.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

QvScrollableViewport::QvScrollableViewport(Params params, QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_scroll = new QScrollArea(this);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_canvas = new QWidget();
  auto* canvasLayout = new QVBoxLayout(m_canvas);
  canvasLayout->setContentsMargins(0, 0, 0, 0);
  m_scroll->setWidget(m_canvas);
  outer->addWidget(m_scroll);
  setParams(std::move(params));
}

void QvScrollableViewport::setParams(Params params) {
  m_canvas->setMinimumSize(std::max(params.minWidth, 0), std::max(params.minHeight, 0));
  if (params.child == m_child) return;
  if (m_child) {
    m_canvas->layout()->removeWidget(m_child);
    delete m_child;
  }
  m_child = params.child;
  if (m_child) m_canvas->layout()->addWidget(m_child);
}

}  // namespace qv
