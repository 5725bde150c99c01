// The columns dialog over a real keyword holder: where the width sliders start, what "Guardar"
// stores (and what it leaves unstored), hiding, showing and dragging rows, "Restablecer", and the
// ways of closing that change nothing.
#include "views/keyword_dashboard/keyword_columns_dialog.h"

#include "keyword_dialogs_fixture.h"
#include "support/pixel_checks.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

namespace qv::test {
namespace {

using Column = KeywordColumnBo;

class KeywordColumnsDialogTest : public KeywordDialogsTest {
 protected:
  KeywordColumnsDialog* open(std::optional<KeywordsState> state = std::nullopt) {
    presenter = showKeywordColumnsDialog(&window, state.value_or(cubit->state()));
    settle();
    dialog = window.findChild<KeywordColumnsDialog*>();
    return dialog;
  }
  // Drags `column`'s handle and lets go at the vertical middle of the visible row of `over`, or
  // just under the row of the hidden column `below`.
  void drag(Column column, std::optional<Column> over, Column below = Column::note) {
    QWidget* handle = dialog->dragHandle(column);
    ASSERT_TRUE(handle);
    QPoint target;
    if (over) {
      QWidget* row = dialog->dragHandle(*over)->parentWidget();
      target = row->mapToGlobal(QPoint(row->width() / 2, row->height() / 2));
    } else {
      QWidget* row = dialog->showButton(below)->parentWidget();
      target = row->mapToGlobal(QPoint(10, row->height() + 4));
    }
    const QPointF start(4, 4);
    QMouseEvent down(QEvent::MouseButtonPress, start, handle->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &down);
    const QPointF local = handle->mapFromGlobal(QPointF(target));
    QMouseEvent move(QEvent::MouseMove, local, QPointF(target), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, local, QPointF(target), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &up);
    settle();
  }

  QPointer<QvModalPresenter> presenter;
  KeywordColumnsDialog* dialog = nullptr;
};

TEST(KeywordColumnLabels, eachColumnHasItsLabelAndSliderStart) {
  const struct {
    Column column;
    const char* label;
    double start;
  } cases[] = {{Column::keyword, "Keyword", 270},        {Column::rank, "Rank", 105},
               {Column::change, "Cambio", 105},          {Column::popularity, "Popularidad", 105},
               {Column::difficulty, "Dificultad", 105},  {Column::trend, "Tendencia", 105},
               {Column::competitors, "Competidores", 105}, {Column::tags, "Etiquetas", 105},
               {Column::note, "Nota", 105}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(keywordColumnLabel(c.column), QString::fromUtf8(c.label));
    EXPECT_EQ(keywordColumnSliderStart(c.column), c.start);
  }
}

TEST(KeywordColumnsDraftRules, theVisibleListStaysDistinctAndKeepsTheKeywordColumn) {
  KeywordColumnsDraft draft{.visible = {Column::keyword, Column::rank, Column::change}, .widths = {}};
  EXPECT_FALSE(draft.hide(Column::keyword));
  EXPECT_FALSE(draft.hide(Column::note));  // not shown
  EXPECT_FALSE(draft.show(Column::rank));  // shown already
  EXPECT_TRUE(draft.show(Column::note));
  EXPECT_FALSE(draft.move(5, 0));
  EXPECT_TRUE(draft.move(0, 99));  // held to the last place
  EXPECT_EQ(draft.visible, (QList<Column>{Column::rank, Column::change, Column::note, Column::keyword}));
  EXPECT_EQ(draft.hidden(), (QList<Column>{Column::popularity, Column::difficulty, Column::trend, Column::competitors,
                                           Column::tags}));
  // Stored widths outside a column's bounds are shown inside them.
  draft.widths = {{Column::keyword, 120}, {Column::rank, 500}, {Column::note, 10}};
  EXPECT_EQ(draft.sliderWidth(Column::keyword), 160);
  EXPECT_EQ(draft.sliderWidth(Column::rank), 420);
  EXPECT_EQ(draft.sliderWidth(Column::note), 64);
  EXPECT_EQ(draft.sliderWidth(Column::trend), 105);
}

TEST_F(KeywordColumnsDialogTest, slidersStartAtTheStoredWidthOrTheDialogsOwnStartAndSavingStoresOnlyMovedOnes) {
  showContext();
  KeywordsState start = cubit->state();
  start.columnWidths = {{Column::keyword, 120.0}};  // narrower than the keyword column may be
  ASSERT_TRUE(open(start));
  EXPECT_EQ(dialog->slider(Column::keyword)->value(), 160);
  EXPECT_EQ(dialog->slider(Column::keyword)->minimum(), 160);
  EXPECT_EQ(dialog->slider(Column::keyword)->maximum(), 420);
  // The table draws some columns wider by default; the dialog starts them at 105 all the same.
  for (const Column column : {Column::rank, Column::trend, Column::competitors, Column::tags}) {
    EXPECT_EQ(dialog->slider(column)->value(), 105);
    EXPECT_EQ(dialog->slider(column)->minimum(), 64);
  }
  EXPECT_EQ(cubit->state().columnWidths.size(), 0);  // nothing before "Guardar"
  dialog->slider(Column::popularity)->setValue(230);
  shoot(QStringLiteral("columns_dialog"));
  press(dialog->saveButton());

  EXPECT_TRUE(presenter.isNull() || presenter->isClosed());
  // The stored keyword width goes back clamped; popularity was moved; nothing else is stored.
  EXPECT_EQ(cubit->state().columnWidths, (QMap<Column, double>{{Column::keyword, 160.0}, {Column::popularity, 230.0}}));
  EXPECT_EQ(cubit->state().visibleColumns, defaultVisibleKeywordColumns());
}

// `notches` of the wheel (down when positive) over `target`, handed on to its parents while none takes it, as Qt hands on
// the wheel the system sends.
bool wheelOver(QWidget* target, int notches) {
  const QPointF local = QRectF(target->rect()).center();
  QPointF at = local;
  for (QWidget* w = target; w; w = w->parentWidget()) {
    QWheelEvent wheel(at, target->mapToGlobal(local), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
    if (wheel.isAccepted()) return true;
    if (w->isWindow()) break;
    at += w->pos();
  }
  return false;
}

TEST_F(KeywordColumnsDialogTest, theWheelScrollsTheListAndMovesOnlyASliderTheUserTook) {
  showContext();
  KeywordsState start = cubit->state();
  start.visibleColumns = QList<Column>(kKeywordColumns.begin(), kKeywordColumns.end());
  ASSERT_TRUE(open(start));
  settle();
  auto* list = dialog->findChild<QScrollArea*>(QStringLiteral("keywordColumnsList"));
  ASSERT_NE(list, nullptr);
  QScrollBar* down = list->verticalScrollBar();
  ASSERT_GT(down->maximum(), 0) << "nine rows do not fit: the list scrolls";
  QSlider* popularity = dialog->slider(Column::popularity);
  ASSERT_FALSE(popularity->hasFocus());

  EXPECT_TRUE(wheelOver(popularity, 1));
  settle();
  EXPECT_GT(down->value(), 0) << "the list scrolled";
  EXPECT_EQ(popularity->value(), 105) << "the slider under the pointer stayed";
  saveScreenShot(screenImage(window), QStringLiteral("keyword_columns_dialog_wheel"));

  // Taken by a click (on its handle, which stays where it is), the slider follows the wheel.
  const int scrolled = down->value();
  popularity->setFocus(Qt::MouseFocusReason);
  EXPECT_TRUE(wheelOver(popularity, 1));
  EXPECT_NE(popularity->value(), 105);
  EXPECT_EQ(down->value(), scrolled);

  // "Guardar" stores only what the user meant to move.
  QSlider* rank = dialog->slider(Column::rank);
  wheelOver(rank, -1);
  EXPECT_EQ(rank->value(), 105);
  const int moved = popularity->value();
  press(dialog->saveButton());
  EXPECT_EQ(cubit->state().columnWidths, (QMap<Column, double>{{Column::popularity, double(moved)}}));
}

TEST_F(KeywordColumnsDialogTest, guardarIsOneChangeOfTheTableAndOneWrite) {
  showContext();
  settle();
  ASSERT_TRUE(open(cubit->state()));
  // Every column moved, one hidden and one shown.
  for (const Column column : cubit->state().visibleColumns) dialog->slider(column)->setValue(200);
  press(dialog->hideButton(Column::rank));
  press(dialog->showButton(Column::note));
  dialog->slider(Column::note)->setValue(300);
  settle();
  int changes = 0;
  QObject::connect(cubit.data(), &CubitBase::changed, &window, [&] { ++changes; });
  const int writes = store->writeAttempts();
  press(dialog->saveButton());
  settle();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(store->writeAttempts(), writes + 1);
  EXPECT_FALSE(cubit->state().visibleColumns.contains(Column::rank));
  EXPECT_EQ(cubit->state().visibleColumns.last(), Column::note);
  EXPECT_EQ(cubit->state().columnWidths.value(Column::note), 300.0);
  EXPECT_EQ(cubit->state().columnWidths.value(Column::keyword), 200.0);
}

TEST_F(KeywordColumnsDialogTest, hidingShowingAndDraggingChangeTheTableOnlyOnSave) {
  showContext();
  open();
  EXPECT_TRUE(dialog->lock());
  EXPECT_FALSE(dialog->hideButton(Column::keyword));
  EXPECT_EQ(dialog->hideButton(Column::rank)->params().tooltip, QStringLiteral("Ocultar"));
  EXPECT_EQ(dialog->showButton(Column::note)->params().tooltip, QStringLiteral("Mostrar"));

  press(dialog->hideButton(Column::rank));
  EXPECT_FALSE(dialog->slider(Column::rank));
  EXPECT_TRUE(dialog->showButton(Column::rank));
  press(dialog->showButton(Column::note));
  EXPECT_EQ(dialog->draft().visible.last(), Column::note);
  EXPECT_EQ(dialog->draft().hidden(), QList<Column>{Column::rank});
  EXPECT_TRUE(cubit->state().visibleColumns.contains(Column::rank));  // not yet

  // The first visible row dragged one place down swaps with the second.
  drag(Column::keyword, Column::change);
  EXPECT_EQ(dialog->draft().visible.mid(0, 2), (QList<Column>{Column::change, Column::keyword}));
  // Dropped below every row (the hidden ones too): the last visible place.
  drag(Column::change, std::nullopt, Column::rank);
  EXPECT_EQ(dialog->draft().visible.last(), Column::change);
  press(dialog->saveButton());

  const QList<Column> saved{Column::keyword,     Column::popularity, Column::difficulty, Column::trend,
                            Column::competitors, Column::tags,       Column::note,       Column::change};
  EXPECT_EQ(cubit->state().visibleColumns, saved);
  EXPECT_TRUE(cubit->state().columnWidths.isEmpty());

  // Reopened: rank is among the hidden rows with "Mostrar".
  open();
  EXPECT_EQ(dialog->draft().visible, saved);
  ASSERT_TRUE(dialog->showButton(Column::rank));
  EXPECT_FALSE(dialog->hideButton(Column::rank));
}

TEST_F(KeywordColumnsDialogTest, restablecerResetsWhateverWasEditedAndOtherClosesChangeNothing) {
  showContext();
  test::await(cubit->setVisibleColumns({Column::keyword, Column::note}));
  test::await(cubit->resizeColumn(Column::note, 300));
  const KeywordsState before = cubit->state();

  // A click outside, then Escape: closed, nothing changed.
  open();
  press(dialog->hideButton(Column::note));
  pressBackdrop(presenter);
  EXPECT_TRUE(presenter.isNull() || presenter->isClosed());
  open();
  EXPECT_EQ(dialog->draft().visible, before.visibleColumns);  // each opening starts anew
  QTest::keyClick(dialog, Qt::Key_Escape);
  settle();
  EXPECT_TRUE(presenter.isNull() || presenter->isClosed());
  EXPECT_EQ(cubit->state(), before);

  open();
  press(dialog->showButton(Column::rank));
  dialog->slider(Column::rank)->setValue(200);
  press(dialog->resetButton());
  EXPECT_TRUE(presenter.isNull() || presenter->isClosed());
  EXPECT_EQ(cubit->state().visibleColumns, defaultVisibleKeywordColumns());
  EXPECT_TRUE(cubit->state().columnWidths.isEmpty());
}

TEST_F(KeywordColumnsDialogTest, withoutAKeywordHolderAboveNothingOpens) {
  QWidget lonely;
  EXPECT_EQ(showKeywordColumnsDialog(&lonely, KeywordsState()), nullptr);
}

}  // namespace
}  // namespace qv::test
