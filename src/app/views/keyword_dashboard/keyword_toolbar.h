// The control strip over the tracked-keyword table: the busy mark, the search field, the filter,
// favourites, columns, tags, data, ordering, data-update, discovery, migration and add buttons;
// under them the progress of a running data update and the chips of the active filters. It holds
// no state of its own: every label, tone and enabled flag follows the last `KeywordsState` it was
// given, and every gesture becomes an operation of the `KeywordsCubit` it finds in the view tree or
// a dialog that collects that operation's arguments. The writes (tag manager, data, data update,
// migration) pass the demo write guard first.
//
// Nothing under the toolbar moves while a data update runs: the progress band's room is kept when
// no update runs, and the update button is as wide as its widest label. Controls keep their whole
// width; when the row is wider than the card it scrolls sideways: by its arrows (a page at a time),
// the mouse wheel (the vertical wheel scrolls it sideways until an end, then the page scrolls), its
// thumb, and to the control that Tab reaches.
#pragma once

#include "entities/experience/premium_feature.h"
#include "entities/portfolio/portfolio_item_bo.h"
#include "entities/research/keyword_filter_bo.h"
#include "state/keywords/keywords_state.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;

namespace qv {

class KeywordsCubit;
class QvActivityIndicator;
class QvButton;
class QvIconButton;
class QvProgressBar;
class QvSearchField;
template <typename T>
class QvSelect;

// The chip text of a column filter: the column's label (for a field that is no column, the filter
// dialog's label of the field), the operator's wire value and, when there is one, the value
// ("Rank gte 10", "Popularidad is_null", "Dificultad lt 0.35").
QString filterLabel(const KeywordFilterBo& filter);
// The name a tag chip shows: the tag's name, or "etiqueta" for a tag no longer among `tags`.
QString keywordTagChipName(const KeywordsState& state, const QString& tagUuid);
// Demo telemetry of a keyword control: recorded through the `ExperienceCubit` above `context` when
// the workspace is in demo mode; nothing otherwise. Never blocks or changes the action.
void recordDemoInteraction(const QWidget* context, const QString& feature);

class KeywordToolbar : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    std::function<void()> onAddKeywords;  // opens the sheet for adding keywords
    PortfolioItemBo item;                 // the selected app, tracked or temporary
    bool paused = false;                  // the app is paused or banned
  };

  // The six orderings the select offers, in order; the others come from the column headers.
  static const QList<KeywordSortBo>& offeredOrderings();
  static QString orderingLabel(KeywordSortBo ordering);

  KeywordToolbar(Params params, QWidget* parent);

  // Updates every control in place: typed search text and the focus stay.
  void setState(const KeywordsState& state);
  void setParams(Params params);
  const KeywordsState& state() const { return m_state; }

  // The line edit itself: the tab's Ctrl/Cmd+F focuses it.
  QWidget* searchField() const;
  QvSearchField* search() const { return m_search; }
  QWidget* busyMark() const { return m_busy; }
  QvButton* filtersButton() const { return m_filters; }
  QvIconButton* favoritesButton() const { return m_favorites; }
  QvButton* columnsButton() const { return m_columns; }
  QvButton* tagsButton() const { return m_tags; }
  QvButton* dataButton() const { return m_data; }
  QvSelect<KeywordSortBo>* orderingSelect() const { return m_ordering; }
  QvButton* updateButton() const { return m_update; }
  QvButton* discoveryButton() const { return m_discovery; }
  // Only for a temporary app; hidden otherwise.
  QvButton* migrationButton() const { return m_migration; }
  QvButton* addButton() const { return m_add; }
  // The control row's scroll area and its two arrows (shown while the row does not fit).
  QScrollArea* controlRow() const { return m_scroll; }
  QvIconButton* scrollBackButton() const { return m_scrollBack; }
  QvIconButton* scrollOnButton() const { return m_scrollOn; }
  QWidget* progressBand() const { return m_progressBand; }
  QvProgressBar* progressBar() const { return m_progress; }
  QLabel* progressCaption() const { return m_progressCaption; }
  // Shown while a column, tag or favourite filter is on.
  QWidget* chipBand() const { return m_chipBand; }
  // The chip texts in order, "Limpiar todo" left out.
  QStringList chipTexts() const;
  // The delete button of the chip at `index` of chipTexts().
  QWidget* chipDeleteButton(int index) const;
  QvButton* clearAllButton() const { return m_clearAll; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Chip {
    QString text;
    std::function<void()> onDelete;
  };

  void render();
  void renderChips();
  void fitControlRow();
  void updateScrollArrows();
  // Moves the control row by `delta` pixels; false when it is at that end already.
  bool scrollRowBy(int delta);
  std::vector<Chip> chips() const;
  QPointer<KeywordsCubit> cubit() const;
  // The demo write guard, then `action` while the toolbar is still there.
  void guarded(PremiumFeature feature, const QString& source, std::function<void()> action);

  void openFilters();
  void openDataPortability();
  void openColumnsDialog();
  void openUpdateDialog();
  void openMigration();
  void openDiscovery();

  Params m_params;
  KeywordsState m_state;

  QScrollArea* m_scroll;
  QvIconButton* m_scrollBack;
  QvIconButton* m_scrollOn;
  QWidget* m_busy;
  QvActivityIndicator* m_spinner;
  QvSearchField* m_search;
  QvButton* m_filters;
  QvIconButton* m_favorites;
  QvButton* m_columns;
  QvButton* m_tags;
  QvButton* m_data;
  QvSelect<KeywordSortBo>* m_ordering;
  QvButton* m_update;
  QvButton* m_discovery;
  QvButton* m_migration;
  QvButton* m_add;
  QWidget* m_progressBand;
  QvProgressBar* m_progress;
  QLabel* m_progressCaption;
  QWidget* m_chipBand;
  QWidget* m_chipArea;
  QvButton* m_clearAll;
  QList<QPointer<QWidget>> m_chipWidgets;
  std::optional<QStringList> m_chipsShown;
};

}  // namespace qv
