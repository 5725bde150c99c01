// The grid of the Keywords tab: one page of tracked keywords, one column per visible column of
// the state, sortable headers, row selection (one by one, additive, ranges, the whole page),
// favourites, and the note, tags and competitor cells. A plain view over the KeywordsState it is
// given: every action is a call on the KeywordsCubit found above it, or one of its callbacks.
// `Notice`, the amber strip the frame shows its status lines with, lives here too.
//
// Rows are 48 high and built only in and near the visible part of the list (480 px ahead), so a
// page of a hundred keywords costs what is on screen. Header and rows scroll sideways together
// when the columns are wider than the room; when the room is wider, the columns share the free
// width in proportion to their own, so no text is cut while there is room for it.
//
// A new state changes the table in place. Rows are kept by tracked-keyword uuid: a row whose
// keyword, selection and busy flag are unchanged is not touched, and a changed one updates only
// the cells whose content changed, so focus, hover, an open tags menu and the scroll position
// survive every change that does not remove their row. Only another set or order of columns, or
// other stored widths, builds the header and the rows again. When rows that were not on the page
// before arrive for the same market context (keywords just added, another page), the first of
// them is scrolled into view and `rowsArrived` names it; rows that only moved up behind the last
// row still shown (keywords removed above them) are not. A page of another market context (another
// app or market) starts at the top left corner; a reload of the same one keeps the user's place.
//
// The rows follow the room the list really has: a table laid out while hidden builds and places
// them again when its list is first shown at its size, so its first frame shows them whole.
#pragma once

#include "core/clock.h"
#include "entities/research/keyword_column_bo.h"
#include "entities/research/keyword_sort_bo.h"
#include "state/keywords/keywords_state.h"
#include "views/components/qv_pressable_widget.h"

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QScrollArea;

namespace qv {

class QvCheckbox;
class QvGlyph;
class QvIconButton;
class QvProgressBar;

// A full-width amber strip with an information glyph (its tooltip repeats the text) and the text.
class Notice final : public QFrame {
  Q_OBJECT

 public:
  explicit Notice(QString text, QWidget* parent = nullptr);
  QString text() const { return m_text; }
  void setText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_text;
  QvGlyph* m_glyph = nullptr;
  QLabel* m_label = nullptr;
};

// The title of one column, upper-cased; a column with a sort pair flips between its two orderings
// on each press, starting ascending, and shows an arrow while it is the ordering.
class SortableKeywordHeader final : public QvPressableWidget {
  Q_OBJECT

 public:
  struct Params {
    KeywordColumnBo column;
    KeywordSortBo ordering;
    std::function<void(KeywordSortBo)> onChanged;
  };

  // (ascending, descending), none for keyword, competitors, tags and note.
  static std::optional<std::pair<KeywordSortBo, KeywordSortBo>> sortPair(KeywordColumnBo column);
  static QString title(KeywordColumnBo column);
  // "Ordenar por Rank", with ", ascendente" or ", descendente" while it is the ordering.
  static QString accessibleLabel(KeywordColumnBo column, KeywordSortBo ordering);
  // The ordering a press asks for, none for a column without a pair.
  static std::optional<KeywordSortBo> nextOrdering(KeywordColumnBo column, KeywordSortBo ordering);

  explicit SortableKeywordHeader(Params params, QWidget* parent = nullptr);
  const Params& params() const { return m_params; }
  void setParams(Params params);

  bool active() const;
  bool ascending() const;

 protected:
  bool canPress() const override { return sortPair(m_params.column).has_value(); }
  void press() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void apply();

  Params m_params;
};

class KeywordTable final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    KeywordsState state;  // the columns shown are exactly its visible columns
    bool busy = false;    // a reload with rows on screen
    std::function<void(const TrackedKeywordBo&)> onOpenDetails = {};
    std::function<void(const TrackedKeywordBo&)> onContextMenu = {};
    const Clock* clock = nullptr;  // for the freshness of measurements; the system clock when none
  };

  static constexpr int kHeaderHeight = 42;
  static constexpr int kRowHeight = 48;
  static constexpr int kCheckWidth = 36;
  static constexpr int kFavoriteWidth = 44;
  static constexpr int kCellGap = 10;
  static constexpr int kBuildAhead = 480;
  static const QColor kSelectedFill;

  static double defaultWidth(KeywordColumnBo column);
  // The stored width of the column, else its default.
  static double width(const KeywordsState& state, KeywordColumnBo column);
  // The check box and favourite columns plus every visible column.
  static int columnsWidth(const KeywordsState& state);
  // The drawn width of each visible column in a room `room` wide: its width, plus a share of the
  // room left over in proportion to it; whole pixels that add up to the room when it is wider.
  static QList<int> shownWidths(const KeywordsState& state, int room);
  // Off (false) when no row of the page is selected, on when all are, mixed (none) otherwise.
  static std::optional<bool> selectionValue(const KeywordsState& state);
  // The row's label for assistive technologies: "kw, ranking 3" or "kw, ranking sin ranking".
  static QString rowLabel(const TrackedKeywordBo& keyword);
  // Rank points as the trend draws them: 0 or below (no rank that day) becomes 256.
  static QList<double> trendValues(const QList<int>& trend);

  class Row;

  explicit KeywordTable(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  QvCheckbox* headerCheckbox() const { return m_headerCheck; }
  SortableKeywordHeader* header(KeywordColumnBo column) const;
  // The built row of the page's index, else null.
  Row* row(int index) const;
  int builtRowCount() const { return int(m_built.size()); }
  // Shown when the page has no items.
  QLabel* emptyLabel() const { return m_empty; }
  QvProgressBar* busyBar() const { return m_busyBar; }
  QScrollArea* body() const { return m_body; }
  // How many times the header and every row were built from scratch (a change of columns).
  int rebuildCount() const { return m_rebuilds; }

 Q_SIGNALS:
  // Rows not on the page before arrived; `index` is the first of them, scrolled into view.
  void rowsArrived(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply(bool rebuild);
  void buildHeader();
  void updateHeader();
  // Keeps the built rows of keywords still on the page, at their new place and up to date.
  void syncRows(const QStringList& keys);
  void dropRow(const QString& key);
  void layoutContent();
  void layoutOnce();
  // Builds the rows in and near view, and drops those far from it.
  void buildVisibleRows();
  void reveal(int index);
  const QList<TrackedKeywordBo>& items() const;

  Params m_params;
  bool m_built0 = false;
  std::optional<QString> m_shownContext;  // the market context of the page shown
  int m_rebuilds = 0;
  bool m_layingOut = false;
  bool m_layoutAgain = false;
  QWidget* m_headerClip = nullptr;
  QWidget* m_header = nullptr;
  QvCheckbox* m_headerCheck = nullptr;
  QList<SortableKeywordHeader*> m_headers;
  QScrollArea* m_body = nullptr;
  QWidget* m_content = nullptr;
  QLabel* m_empty = nullptr;
  QvProgressBar* m_busyBar = nullptr;
  // One key per row of the page: the uuid, with a count after a repeated one.
  QStringList m_keys;
  QHash<QString, int> m_indexOf;
  QHash<QString, Row*> m_built;
  QList<int> m_widths;  // drawn width of each visible column
};

// One keyword of the page: check box, favourite star and one cell per visible column.
class KeywordTable::Row final : public QWidget {
  Q_OBJECT

 public:
  Row(const TrackedKeywordBo& keyword, bool selected, KeywordTable* table, QWidget* parent);

  const TrackedKeywordBo& keyword() const { return m_keyword; }
  bool selected() const { return m_selected; }
  QvCheckbox* checkbox() const { return m_check; }
  QvIconButton* favoriteButton() const { return m_favorite; }
  // The cell of a visible column, else null.
  QWidget* cell(KeywordColumnBo column) const { return m_cells.value(int(column)); }
  // How many cells were built again since the row was made.
  int cellRebuilds() const { return m_cellRebuilds; }

  // The keyword's current version, its selection and the table's busy flag: only what changed is
  // drawn again, and only the cells whose content changed are replaced.
  void refresh(const TrackedKeywordBo& keyword, bool selected, bool busy);
  // Places the column boxes for these drawn widths.
  void place(const QList<int>& widths);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* buildCell(KeywordColumnBo column, QWidget* box);
  void updateCell(KeywordColumnBo column, const TrackedKeywordBo& before);
  void applySelection();

  QPointer<KeywordTable> m_table;
  TrackedKeywordBo m_keyword;
  bool m_selected = false;
  bool m_busy = false;
  int m_cellRebuilds = 0;
  QList<KeywordColumnBo> m_columns;
  QvCheckbox* m_check = nullptr;
  QvIconButton* m_favorite = nullptr;
  QHash<int, QWidget*> m_cells;
  QList<QWidget*> m_boxes;  // in the columns' order
};

}  // namespace qv
