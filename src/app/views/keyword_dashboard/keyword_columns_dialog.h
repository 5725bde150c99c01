// "Personalizar columnas": which columns of the tracked-keyword table are shown, in which order and
// how wide. The dialog works on copies of the layout it was opened with and hands them to
// KeywordsCubit only on "Guardar", as one change of the table and one write of its settings
// ("Restablecer" asks for the default layout); a click outside or Escape closes it without
// changes. The keyword column always stays. The mouse wheel over the list scrolls it; a width
// slider takes the wheel only once clicked or reached by Tab.
#pragma once

#include "entities/research/keyword_column_bo.h"
#include "state/keywords/keywords_state.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QSlider;
class QVBoxLayout;

namespace qv {

class KeywordsCubit;
class QvButton;
class QvModalPresenter;

// The label of a column, as the columns dialog and the toolbar's filter chips show it.
QString keywordColumnLabel(KeywordColumnBo column);
// Where a column's width slider starts when no width is stored: 270 for the keyword column, 105
// for every other one (the table's own default widths do not count here).
double keywordColumnSliderStart(KeywordColumnBo column);

// The working layout of one opening of the dialog. Every change keeps the visible list a list of
// distinct columns that holds the keyword column.
struct KeywordColumnsDraft {
  QList<KeywordColumnBo> visible;
  QMap<KeywordColumnBo, double> widths;  // only columns whose width was stored or moved

  // The columns not shown, in the enum's order.
  QList<KeywordColumnBo> hidden() const;
  // The slider's position: the stored width, or the slider start, held to the column's bounds.
  double sliderWidth(KeywordColumnBo column) const;
  // False (nothing changes) for the keyword column or a column not shown.
  bool hide(KeywordColumnBo column);
  // Appends a hidden column at the end; false when it is shown already.
  bool show(KeywordColumnBo column);
  // Moves the visible column at `from` to index `to` (held to the list); false when nothing moves.
  bool move(int from, int to);

  bool operator==(const KeywordColumnsDraft&) const = default;
};

class KeywordColumnsDialog final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    KeywordsState state;              // the layout to start from
    std::function<void()> onClose;    // closes whatever shows the dialog
  };

  static constexpr int kContentWidth = 480;
  static constexpr int kContentHeight = 430;
  static constexpr int kModalWidth = kContentWidth + 40;  // the modal frame's padding on both sides

  KeywordColumnsDialog(Params params, KeywordsCubit* cubit, QWidget* parent = nullptr);

  const KeywordColumnsDraft& draft() const { return m_draft; }

  // The controls of the rows shown now (rebuilt after every hide, show or move).
  QSlider* slider(KeywordColumnBo column) const;
  QvButton* hideButton(KeywordColumnBo column) const;
  QvButton* showButton(KeywordColumnBo column) const;
  QWidget* lock() const;
  QWidget* dragHandle(KeywordColumnBo column) const;
  QvButton* resetButton() const { return m_reset; }
  QvButton* saveButton() const { return m_save; }

  // A visible row dragged by its handle and dropped at `globalY`: it takes the place of the
  // visible row under that point (below the last one: the last place).
  void dropVisibleRow(KeywordColumnBo column, int globalY);

 private:
  class Handle;

  void rebuildRows();
  void save();
  void reset();
  void close();

  Params m_params;
  QPointer<KeywordsCubit> m_cubit;
  KeywordColumnsDraft m_draft;
  QVBoxLayout* m_rows;
  QWidget* m_rowsBox = nullptr;
  QList<QWidget*> m_visibleRows;  // in the order shown
  QvButton* m_reset;
  QvButton* m_save;
};

// Shows the dialog over `anchor`'s window with the KeywordsCubit that `anchor` sees, starting
// from `state`; null when no holder is provided above `anchor`.
QvModalPresenter* showKeywordColumnsDialog(QWidget* anchor, const KeywordsState& state);

}  // namespace qv
