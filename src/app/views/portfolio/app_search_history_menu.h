// The search-history button of the app search: a history icon that opens, under itself, a menu
// of the owner's remembered searches (newest first), each with its market and moment and a button
// that forgets it, and a last entry that clears them all. Picking an entry runs it again, or, when
// its market is missing from the storefront catalogue, only puts it back in the search panel. The
// dialog's search field and the top bar's search launcher each hold one.
#pragma once

#include "services/portfolio/app_search_history_entry.h"
#include "entities/catalog/catalog_storefront_bo.h"
#include "views/components/qv_overlay_card.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace qv {

class AppContextCubit;
class PortfolioCubit;
class QvGlyphButton;
class QvPressableWidget;

// The menu card: one row per entry, or the disabled "No hay búsquedas recientes".
class AppSearchHistoryMenuCard final : public QvOverlayCard {
  Q_OBJECT

 public:
  struct Params {
    QList<AppSearchHistoryEntry> entries;  // newest first
    QList<CatalogStorefrontBo> storefronts;
    std::function<void(int index)> onPick;
    std::function<void(int index)> onRemove;
    std::function<void()> onClear;
    std::function<void()> onDismiss;  // Escape
  };

  static constexpr int kMaxWidth = 400;

  explicit AppSearchHistoryMenuCard(Params params, QWidget* parent = nullptr);

  // Rebuilds the rows when the entries or the catalogue changed; callbacks are always taken over.
  void setParams(Params params);

  // One per entry, in order; then the clear row when there are entries.
  const std::vector<QvPressableWidget*>& entryRows() const { return m_entryRows; }
  QvPressableWidget* clearRow() const { return m_clearRow; }
  // The forget buttons, one per entry.
  const std::vector<QvGlyphButton*>& removeButtons() const { return m_removeButtons; }

  // The texts of an entry's row: query, "<CODE> · <date> <time>", and "Mercado no disponible"
  // when the loaded catalogue lacks its storefront.
  static QStringList entryTexts(const QWidget* context, const AppSearchHistoryEntry& entry,
                                const QList<CatalogStorefrontBo>& storefronts);

 protected:
  int contentHeightFor(int contentWidth) const override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuild();

  Params m_params;
  QWidget* m_list = nullptr;
  std::vector<QvPressableWidget*> m_entryRows;
  std::vector<QvGlyphButton*> m_removeButtons;
  QvPressableWidget* m_clearRow = nullptr;
};

class AppSearchHistoryMenu final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QPointer<PortfolioCubit> portfolio;
    QPointer<AppContextCubit> appContext;  // the storefront catalogue; none counts as not loaded
    std::function<void()> onPicked;        // after the picked search was run or put in place
    std::function<void()> opener = {};     // outside the dialog: opens it before the pick runs
  };

  explicit AppSearchHistoryMenu(Params params, QWidget* parent = nullptr);
  ~AppSearchHistoryMenu() override;

  QvGlyphButton* button() const { return m_button; }
  // The open menu, or null.
  AppSearchHistoryMenuCard* menu() const { return m_menu; }
  bool isOpen() const { return !m_menu.isNull(); }

  void openMenu();
  void closeMenu();

 private:
  AppSearchHistoryMenuCard::Params cardParams();
  void place();
  void pick(int index);

  Params m_params;
  QvGlyphButton* m_button = nullptr;
  QPointer<AppSearchHistoryMenuCard> m_menu;
  std::vector<QMetaObject::Connection> m_watching;
};

}  // namespace qv
