// The floating card of a dropdown: an optional search box over the values that match it, or the
// empty text when none does. It lives in the window's overlay layer, where its owner places it.
#pragma once

#include "views/components/qv_dropdown_menu_row.h"

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace qv {

class QvDropdownMenu final : public QWidget {
  Q_OBJECT

 public:
  struct Item {
    QString label;
    std::optional<QPixmap> leading = {};
    bool enabled = true;

    bool operator==(const Item& other) const;
  };

  struct Content {
    std::vector<Item> items;
    std::optional<std::size_t> current = {};
    bool searchable = false;
    QString searchHint = {};
    QString emptyText = {};

    bool operator==(const Content&) const = default;
  };

  struct Callbacks {
    std::function<void(std::size_t index)> onChoose;  // index into Content::items
    std::function<void()> onDismiss;                  // Escape anywhere in the menu
  };

  QvDropdownMenu(Content content, Callbacks callbacks, QWidget* parent = nullptr);

  // Keeps what the user typed and filters the new items with it.
  void setContent(Content content);

  // The indices of the items whose lower-cased label holds the trimmed, lower-cased query, in
  // order; every item for an empty query.
  static std::vector<std::size_t> filteredValues(const std::vector<Item>& items, const QString& query);

  // Null unless searchable.
  QLineEdit* searchBox() const;
  const std::vector<QvDropdownMenuRow*>& rows() const { return m_rows; }
  bool showsEmptyText() const;

  // The width that shows the search hint and the widest label whole, with the card's chrome.
  int naturalWidth() const;

  // Puts the search box and the rows right after `previous` in the Tab order, now and after
  // every rebuild of the rows.
  void chainFocusAfter(QWidget* previous);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void syncSearchBox();
  void rebuildRows();
  void chainFocus();
  void choose(std::size_t index);

  Content m_content;
  Callbacks m_callbacks;
  QVBoxLayout* m_layout = nullptr;
  QLineEdit* m_search = nullptr;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_list = nullptr;
  QBoxLayout* m_listLayout = nullptr;
  QLabel* m_empty = nullptr;
  std::vector<QvDropdownMenuRow*> m_rows;
  QPointer<QWidget> m_focusPredecessor;
};

}  // namespace qv
