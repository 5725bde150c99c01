// A row of tabs, the selected one underlined, that scrolls sideways when it is wider than its
// room. Every tap reports the tab's id, the selected tab's included.
#pragma once

#include "views/components/qv_tab_item.h"

#include <QWidget>

#include <functional>
#include <vector>

class QBoxLayout;
class QScrollArea;

namespace qv {

class QvSegmentedTab;

enum class QvTabsVariant { underline };

class QvSegmentedTabs : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    std::vector<QvTabItem> items;
    QString selectedId;
    std::function<void(const QString& id)> onChanged = {};
    QvTabsVariant variant = QvTabsVariant::underline;
  };

  explicit QvSegmentedTabs(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // Tabs whose label and position stay are kept, so their colour changes animate.
  void setParams(Params params);

  const std::vector<QvSegmentedTab*>& tabs() const { return m_tabs; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  void apply();
  void report(const QString& id);
  int rowHeight() const;

  Params m_params;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_row = nullptr;
  QBoxLayout* m_rowLayout = nullptr;
  std::vector<QvSegmentedTab*> m_tabs;
};

}  // namespace qv
