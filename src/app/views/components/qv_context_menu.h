// The context-menu card: its entries stacked in order, a divider above those that ask for one.
// Entries report their id when chosen; a menu taller than the room it is given scrolls.
#pragma once

#include "views/components/qv_menu_item.h"
#include "views/components/qv_overlay_card.h"

#include <functional>
#include <vector>

class QBoxLayout;
class QScrollArea;

namespace qv {

class QvContextMenuRow;

class QvContextMenu : public QvOverlayCard {
  Q_OBJECT

 public:
  struct Params {
    std::vector<QvMenuItem> items;
    std::function<void(const QString& id)> onSelected;
    int width;  // the least width; the overlay host passes 190
  };

  // A menu grows past its least width to fit its longest entry (label and shortcut hint) up to
  // this; longer labels are cut with "…" and shown whole in the entry's tooltip.
  static constexpr int kMaxWidth = 360;
  // The width a menu of `items` takes, given its least width.
  static int widthFor(const std::vector<QvMenuItem>& items, int leastWidth);

  explicit QvContextMenu(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // Rebuilds the entries when they changed; the callback is always taken over.
  void setParams(Params params);

  const std::vector<QvContextMenuRow*>& rows() const { return m_rows; }

 protected:
  int contentHeightFor(int contentWidth) const override;

 private:
  void rebuild();
  void select(const QString& id);

  Params m_params;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_list = nullptr;
  QBoxLayout* m_listLayout = nullptr;
  std::vector<QvContextMenuRow*> m_rows;
};

}  // namespace qv
