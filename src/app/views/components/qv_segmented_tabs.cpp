// The scrolling row of segmented tabs and the mapping of items to tab widgets.
#include "views/components/qv_segmented_tabs.h"

#include "views/components/qv_scroll_list.h"
#include "views/components/qv_segmented_tab.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>

namespace qv {

namespace {

constexpr int kScrollBarHeight = 6;

}  // namespace

QvSegmentedTabs::QvSegmentedTabs(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  const QvScrollList list = createQvScrollList(Qt::Horizontal, kScrollBarHeight, this);
  m_scroll = list.area;
  m_row = list.content;
  m_rowLayout = list.layout;
  outer->addWidget(m_scroll);
  // The bar appears under the tabs only when they do not fit, and the row grows to hold it.
  connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateGeometry(); });
  apply();
}

void QvSegmentedTabs::setParams(Params params) {
  m_params = std::move(params);
  apply();
}

void QvSegmentedTabs::apply() {
  // Tabs beyond the new items go; the others take their item's label and selection.
  while (m_tabs.size() > m_params.items.size()) {
    QvSegmentedTab* tab = m_tabs.back();
    m_tabs.pop_back();
    m_rowLayout->removeWidget(tab);
    tab->hide();
    // Later, not now: this may run from inside that tab's own press.
    tab->deleteLater();
  }
  for (std::size_t i = 0; i < m_params.items.size(); ++i) {
    const QvTabItem& item = m_params.items[i];
    QvSegmentedTab::Params tabParams{.label = item.label,
                                     .selected = item.id == m_params.selectedId,
                                     .onPressed = [this, i] {
                                       if (i < m_params.items.size()) report(m_params.items[i].id);
                                     }};
    if (i < m_tabs.size()) {
      m_tabs[i]->setParams(std::move(tabParams));
    } else {
      auto* tab = new QvSegmentedTab(std::move(tabParams), m_row);
      m_rowLayout->insertWidget(int(i), tab);
      m_tabs.push_back(tab);
    }
  }
  updateGeometry();
}

void QvSegmentedTabs::report(const QString& id) {
  // Copies, because the callback may replace the parameters or delete the tabs.
  const auto onChanged = m_params.onChanged;
  const QString chosen = id;
  if (onChanged) onChanged(chosen);
}

int QvSegmentedTabs::rowHeight() const {
  int height = 0;
  for (const QvSegmentedTab* tab : m_tabs) height = std::max(height, tab->sizeHint().height());
  const QScrollBar* bar = m_scroll->horizontalScrollBar();
  return height + (bar->maximum() > 0 ? kScrollBarHeight : 0);
}

QSize QvSegmentedTabs::sizeHint() const { return QSize(m_row->sizeHint().width(), rowHeight()); }

QSize QvSegmentedTabs::minimumSizeHint() const { return QSize(0, rowHeight()); }

}  // namespace qv
