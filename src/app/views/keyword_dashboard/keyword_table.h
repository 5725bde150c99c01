// The grid of the Keywords tab: one page of tracked keywords, one column per visible column of
// the state, sortable headers, row selection (one by one, additive, ranges, the whole page),
// favourites, and the note, tags and competitor cells. A plain view over the KeywordsState it is
// given: every action is a call on the KeywordsCubit found above it, or one of its callbacks.
// `Notice`, the amber strip the frame shows its status lines with, lives here too.
//
// Rows are 48 high and built only in and near the visible part of the list (480 px ahead), so a
// page of a hundred keywords costs what is on screen. Header and rows scroll sideways together
// when the columns are wider than the room.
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
class QvIconButton;
class QvProgressBar;

// A full-width amber strip with an information glyph (its tooltip repeats the text) and the text.
class Notice final : public QFrame {
  Q_OBJECT

 public:
  explicit Notice(QString text, QWidget* parent = nullptr);
  QString text() const { return m_text; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_text;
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
  Row* row(int index) const { return m_rows.value(index); }
  int builtRowCount() const { return int(m_rows.size()); }
  // Shown when the page has no items.
  QLabel* emptyLabel() const { return m_empty; }
  QvProgressBar* busyBar() const { return m_busyBar; }
  QScrollArea* body() const { return m_body; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply();
  void layoutContent();
  // Builds the rows in and near view, and drops those far from it.
  void buildVisibleRows();
  const QList<TrackedKeywordBo>& items() const;

  Params m_params;
  QWidget* m_headerClip = nullptr;
  QWidget* m_header = nullptr;
  QvCheckbox* m_headerCheck = nullptr;
  QList<SortableKeywordHeader*> m_headers;
  QScrollArea* m_body = nullptr;
  QWidget* m_content = nullptr;
  QLabel* m_empty = nullptr;
  QvProgressBar* m_busyBar = nullptr;
  QHash<int, Row*> m_rows;
};

// One keyword of the page: check box, favourite star and one cell per visible column.
class KeywordTable::Row final : public QWidget {
  Q_OBJECT

 public:
  Row(const TrackedKeywordBo& keyword, const KeywordTable::Params& params, QWidget* parent);

  const TrackedKeywordBo& keyword() const { return m_keyword; }
  bool selected() const { return m_selected; }
  QvCheckbox* checkbox() const { return m_check; }
  QvIconButton* favoriteButton() const { return m_favorite; }
  // The cell of a visible column, else null.
  QWidget* cell(KeywordColumnBo column) const { return m_cells.value(int(column)); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* buildCell(KeywordColumnBo column, const KeywordTable::Params& params);

  TrackedKeywordBo m_keyword;
  bool m_selected = false;
  bool m_busy = false;
  std::function<void(const TrackedKeywordBo&)> m_onOpenDetails;
  std::function<void(const TrackedKeywordBo&)> m_onContextMenu;
  QvCheckbox* m_check = nullptr;
  QvIconButton* m_favorite = nullptr;
  QHash<int, QWidget*> m_cells;
};

}  // namespace qv
