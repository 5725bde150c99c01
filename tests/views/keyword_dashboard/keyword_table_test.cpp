// The tracked-keyword table over a real holder: the header box, sorting, row clicks with and
// without modifier keys, what a reload with rows on screen switches off, column widths, the
// measurement cells, the favourite star, the note dialog and the tags and competitor cells; and
// that a change of state updates rows in place, so focus, open menus and dialogs and the scroll
// position survive it.
#include "views/keyword_dashboard/keyword_table.h"

#include "views/components/difficulty_progress.h"
#include "views/components/qv_button.h"
#include "views/components/qv_checkbox.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/rank_change_label.h"
#include "views/components/sparkline.h"
#include "views/keyword_dashboard/keyword_cells.h"
#include "views/keyword_dashboard/keyword_bulk_bar.h"

#include "services/storage/draft_store.h"

#include "keyword_dashboard_fixture.h"
#include "support/memory_local_cache_service.h"
#include "support/pixel_checks.h"

#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace qv::test {
namespace {

using C = KeywordColumnBo;
using S = KeywordSortBo;

// Row i gets the id "k" plus i, the rank i + 1 and the change 2 - i, so four rows run k0 to k3
// with ranks 1 to 4 and changes 2, 1, 0 and -1. Tests spell these values out, as in "word k2,
// ranking 3" for the third row, so a new formula here has to be carried into them.
QList<TrackedKeywordBo> tableRows(int count) {
  QList<TrackedKeywordBo> rows;
  for (int i = 0; i < count; ++i) {
    TrackedKeywordBo row = keywordRow(QStringLiteral("k%1").arg(i), kKeywordsNoon);
    row.rank = i + 1;
    row.rankChange = 2 - i;
    // Just the first row has a note. Its 15 characters are what the note dialog's counter shows as
    // "15/4000".
    row.note = i == 0 ? std::optional<QString>(QStringLiteral("Revisar en mayo")) : std::nullopt;
    // Twelve competitors in total against the two previews below leave ten to count, which is
    // where the "+10" of the competitor button test comes from.
    row.competitorTotal = 12;
    // One preview has a store id and the other has none, so a single row covers both the picture
    // that shows a pointing hand and the one that does not.
    row.competitors = {{.storeAppId = QStringLiteral("11"), .position = 1, .name = QStringLiteral("Rival")},
                       {.storeAppId = std::nullopt, .position = 2, .name = QStringLiteral("Sin tienda")}};
    rows << row;
  }
  return rows;
}

class KeywordTableTest : public KeywordDashboardFixture {
 protected:
  // The answers are set before the dashboard loads, because the load is what asks for them. This
  // also sets the plain relations answer, so a test that wants another one, or its own tagged
  // rows, does these steps itself.
  void loadRows(int count = 4) {
    answerRows(tableRows(count));
    research->relationsAnswer = Success{BatchKeywordResultBo{}};
    showDashboard();
    load();
  }
  // Asked of the dashboard at each call instead of being kept, since a test may delete the
  // dashboard and show a new one.
  KeywordTable* table() const { return dashboard->table(); }
  // Gives null for a row that is not built at the moment, such as row 0 after scrolling to the end
  // of a hundred rows.
  KeywordTable::Row* row(int index) const { return table()->row(index); }
  // Presses four pixels from the row's left edge at half its height, which counts as a click on
  // the row itself; the box and the star are clicked through their own widgets. The row has to be
  // built already, as it is used without a check.
  void clickRow(int index, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QTest::mouseClick(row(index), button, keys, QPoint(4, KeywordTable::kRowHeight / 2));
    settle();
  }
  QStringList selected() const { return cubit->state().selectedIds; }
  // The server's one row, as the test changes it: a note change naming an older version than
  // its own is refused, an accepted one moves the version on by a second.
  void serveOneRowByVersion() {
    onServer = tableRows(1).first();
    onServer.updatedAt = kKeywordsNoon;
    // Reads `onServer` when the query comes, not when this is set up, so a test can change the
    // note and its version and have the next refresh bring them.
    research->keywordsAnswer = [this](const KeywordPageQuery& q) -> Result<PageBo<TrackedKeywordBo>> {
      return Success{keywordPage({onServer}, 1, q.page, q.pageSize)};
    };
    research->noteAnswer = [this](const QString&, const std::optional<QString>& note) -> Result<TrackedKeywordBo> {
      // The version has to match exactly. A first save naming noon is accepted and moves the row
      // to noon plus one second; a second save still naming noon is then refused and leaves
      // `onServer` as it was.
      if (research->noteExpectedAt != onServer.updatedAt)
        return Failure{AppError(AppErrorCode::conflict, QStringLiteral("La nota cambió."), false)};
      onServer.note = note;
      onServer.updatedAt += std::chrono::seconds(1);
      return Success{onServer};
    };
  }

  // The note dialog of the first row as the user opens it, once the holder has said how.
  KeywordNoteForm* openNoteForm() {
    // The callback writes into this local by reference, so the method pumps until it has been
    // called before going on. The guarded pointer turns null if the presenter is destroyed
    // meanwhile, and the result is then null, which callers assert against.
    QPointer<QvModalPresenter> presenter;
    detach(showNoteDialog(row(0), row(0)->keyword(), [&](QvModalPresenter* shown) { presenter = shown; }));
    pumpUntil([&] { return bool(presenter); });
    settle();
    return presenter ? presenter->findChild<KeywordNoteForm*>() : nullptr;
  }

  // Kept in the fixture because the answers set by `serveOneRowByVersion` go on reading and
  // writing it after that method has returned.
  TrackedKeywordBo onServer;
};

// The first and last columns of `area` where something darker than the card's white is painted,
// none when nothing is.
std::optional<std::pair<int, int>> inkColumns(const QImage& image, const QRect& area) {
  // Stays empty when the area has no dark pixel, and also when the area itself is empty, as
  // neither loop then runs.
  std::optional<std::pair<int, int>> ink;
  for (int x = area.left(); x <= area.right(); ++x) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const QColor c = image.pixelColor(x, y);
      // The darkest channel decides: a pale grey of 220, 220, 220 is passed over, while a strong
      // colour such as 255, 120, 0 counts as ink although its red is full.
      if (std::min({c.red(), c.green(), c.blue()}) >= 200) continue;
      // The first column is kept and the last one moves along. Ink in columns 12, 13 and 40 gives
      // 12 and 40, so a gap between them goes unnoticed.
      ink = ink ? std::pair{ink->first, x} : std::pair{x, x};
      break;
    }
  }
  return ink;
}

TEST_F(KeywordTableTest, theHeaderBoxIsOffOnOrMixedAndSelectsThePage) {
  KeywordsState state;
  // The id "a" stands twice on the page, so three rows hold two distinct keywords, and selecting
  // "a" and "b" has to count as the whole page.
  state.page = keywordPage({keywordRow("a"), keywordRow("b"), keywordRow("a")});
  EXPECT_EQ(KeywordTable::selectionValue(state), false);
  state.selectedIds = {"a", "b"};
  EXPECT_EQ(KeywordTable::selectionValue(state), true);
  // Two ids are selected and the page has two distinct ones, so comparing counts alone would say
  // "on". The answer is mixed because "elsewhere" is not on this page and "b" is not selected.
  state.selectedIds = {"a", "elsewhere"};
  EXPECT_EQ(KeywordTable::selectionValue(state), std::nullopt);

  loadRows();
  EXPECT_EQ(table()->headerCheckbox()->params().value, false);
  QTest::mouseClick(table()->headerCheckbox(), Qt::LeftButton);
  settle();
  EXPECT_EQ(selected(), (QStringList{"k0", "k1", "k2", "k3"}));
  EXPECT_EQ(table()->headerCheckbox()->params().value, true);
  // From a fully selected page the same box clears the selection.
  QTest::mouseClick(table()->headerCheckbox(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(selected().isEmpty());
  // One row of four ticked by its own box is enough to turn the header box from off to mixed.
  QTest::mouseClick(row(1)->checkbox(), Qt::LeftButton);
  settle();
  EXPECT_EQ(table()->headerCheckbox()->params().value, std::nullopt);
  EXPECT_TRUE(row(1)->selected());
  // Screen readers hear the same selection.
  for (int index : {0, 1}) {
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(row(index));
    ASSERT_TRUE(access);
    EXPECT_EQ(access->role(), QAccessible::Row);
    EXPECT_TRUE(access->state().selectable);
    EXPECT_EQ(access->state().selected, index == 1);
  }
  shoot("table_mixed_selection");
}

TEST_F(KeywordTableTest, rowClicksOpenDetailsOrChangeTheSelectionByTheKeysHeld) {
  loadRows();
  // A plain click opens the details and leaves the selection alone.
  clickRow(0);
  EXPECT_EQ(opened, QStringList{"k0"});
  EXPECT_TRUE(selected().isEmpty());

  clickRow(1, Qt::LeftButton, Qt::ControlModifier);
  // The Meta key toggles a row just as Control does, so both rows end up selected although
  // different keys were held.
  clickRow(3, Qt::LeftButton, Qt::MetaModifier);
  EXPECT_EQ(selected(), (QStringList{"k1", "k3"}));
  // Command (or Control) again flips just that row.
  clickRow(3, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(selected(), QStringList{"k1"});
  // Shift alone: a range from the row toggled last, replacing the selection.
  clickRow(0, Qt::LeftButton, Qt::ControlModifier);
  // The row toggled last is k0, so the range runs from k0 to k2. It happens to include k1, which
  // was selected before.
  clickRow(2, Qt::LeftButton, Qt::ShiftModifier);
  // The ranges are sorted before comparing, because the test asks which rows are selected and not
  // in which order they were added.
  QStringList range = selected();
  range.sort();
  EXPECT_EQ(range, (QStringList{"k0", "k1", "k2"}));
  // Toggling k3 on and off again leaves it unselected but still the row toggled last. The next
  // Shift click on k1 therefore spans k1 to k3, and k0 drops out because the range replaces the
  // selection.
  clickRow(3, Qt::LeftButton, Qt::ControlModifier);
  clickRow(3, Qt::LeftButton, Qt::ControlModifier);
  clickRow(1, Qt::LeftButton, Qt::ShiftModifier);
  range = selected();
  range.sort();
  EXPECT_EQ(range, (QStringList{"k1", "k2", "k3"}));
  // Shift with Command: a range added to it.
  clickRow(0, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
  // The held Control key keeps k1, k2 and k3 while the new range brings in k0, which makes four
  // rows.
  range = selected();
  range.sort();
  EXPECT_EQ(range, (QStringList{"k0", "k1", "k2", "k3"}));
  // Still the single entry from the first plain click: none of the clicks with a key held opened
  // the details.
  EXPECT_EQ(opened, QStringList{"k0"});

  clickRow(2, Qt::RightButton);
  EXPECT_EQ(menus, QStringList{"k2"});
  EXPECT_EQ(row(2)->accessibleName(), "word k2, ranking 3");
}

TEST_F(KeywordTableTest, whileBusyOnlyTheHeaderTheSortAndTheNoteStayActive) {
  KeywordsState state;
  state.page = keywordPage(tableRows(2));
  state.visibleColumns = {C::keyword, C::rank, C::popularity, C::tags, C::note};
  QStringList seen;
  // Made directly from params, so it can be busy without a request under way. It is a local with a
  // parent, which Qt allows as long as it is destroyed before that parent, and the window outlives
  // the test body.
  KeywordTable busy({.state = state,
                     .busy = true,
                     .onOpenDetails = [&](const TrackedKeywordBo& k) { seen << "open " + k.uuid; },
                     .onContextMenu = [&](const TrackedKeywordBo& k) { seen << "menu " + k.uuid; }},
                    &window);
  layout->addWidget(&busy);
  window.show();
  settle();
  EXPECT_TRUE(busy.busyBar()->isVisible());
  // Both buttons are tried on the row's left edge, where a click would otherwise open the details
  // or the context menu. An empty `seen` afterwards shows that neither callback ran.
  QTest::mouseClick(busy.row(0), Qt::LeftButton, {}, QPoint(4, 20));
  QTest::mouseClick(busy.row(0), Qt::RightButton, {}, QPoint(4, 20));
  EXPECT_TRUE(seen.isEmpty());
  EXPECT_FALSE(busy.row(0)->checkbox()->params().enabled);
  EXPECT_FALSE(busy.row(0)->favoriteButton()->isEnabled());
  EXPECT_TRUE(busy.headerCheckbox()->params().enabled);
  EXPECT_TRUE(busy.header(C::rank)->isEnabled());
  // The edit button is looked up by its object name inside the note cell. It has to be enabled
  // while the box, the star and the tags of the same row are off.
  QWidget* noteEdit = busy.row(0)->cell(C::note)->findChild<QWidget*>(QStringLiteral("keyword-note-edit"));
  ASSERT_NE(noteEdit, nullptr);
  EXPECT_TRUE(noteEdit->isEnabled());
  auto* tags = qobject_cast<KeywordTagsCell*>(busy.row(0)->cell(C::tags));
  ASSERT_NE(tags, nullptr);
  EXPECT_TRUE(tags->selector()->params().disabled);
  layout->removeWidget(&busy);
}

TEST_F(KeywordTableTest, sortHeadersStartAscendingThenFlip) {
  struct Case {
    C column;
    S ordering;
    // None means that a click on the header changes nothing.
    std::optional<S> next;
  };
  // A column starts ascending when the order belongs to another one, turns descending from its own
  // ascending, and goes back to ascending from there. The keyword column gives none even while the
  // rows are ordered by keyword.
  const QList<Case> cases{{C::popularity, S::createdDesc, S::popularityAsc},
                          {C::popularity, S::popularityAsc, S::popularityDesc},
                          {C::popularity, S::popularityDesc, S::popularityAsc},
                          {C::rank, S::popularityAsc, S::rankAsc},
                          {C::trend, S::trendAsc, S::trendDesc},
                          {C::keyword, S::keywordAsc, std::nullopt},
                          {C::note, S::createdDesc, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(SortableKeywordHeader::nextOrdering(c.column, c.ordering), c.next);
  EXPECT_EQ(SortableKeywordHeader::accessibleLabel(C::rank, S::rankAsc), "Ordenar por Rank, ascendente");
  EXPECT_EQ(SortableKeywordHeader::accessibleLabel(C::rank, S::rankDesc), "Ordenar por Rank, descendente");
  // The direction is read out just for the column in use: with the rows ordered by rank, the
  // difficulty header has no "ascendente" or "descendente".
  EXPECT_EQ(SortableKeywordHeader::accessibleLabel(C::difficulty, S::rankDesc), "Ordenar por Dificultad");

  loadRows();
  QTest::mouseClick(table()->header(C::popularity), Qt::LeftButton);
  // Waits for the loaded status as well as the ordering, so the query has been answered by the
  // time the last one is read below.
  pumpUntil([&] { return cubit->state().ordering == S::popularityAsc && cubit->state().status == KeywordsLoadStatus::loaded; });
  EXPECT_EQ(research->keywordQueries.last().ordering, S::popularityAsc);
  ASSERT_TRUE(table()->header(C::popularity)->active());
  EXPECT_TRUE(table()->header(C::popularity)->ascending());
  QTest::mouseClick(table()->header(C::popularity), Qt::LeftButton);
  pumpUntil([&] { return cubit->state().ordering == S::popularityDesc; });
  EXPECT_EQ(cubit->state().ordering, S::popularityDesc);
  // Columns without a pair do nothing.
  QTest::mouseClick(table()->header(C::keyword), Qt::LeftButton);
  // There is no state to wait for when nothing should happen, so the event loop is given its turn
  // and the ordering has to be the same as before.
  settle();
  EXPECT_EQ(cubit->state().ordering, S::popularityDesc);
  shoot("table_sorted");
}

TEST_F(KeywordTableTest, storedWidthsReplaceDefaultsAndTheTableFillsItsRoom) {
  KeywordsState state;
  state.visibleColumns = {C::keyword, C::rank, C::note};
  // One stored width beside two columns without any: rank takes 150, while keyword and note stay
  // at their defaults of 270 and 180.
  state.columnWidths = {{C::rank, 150.0}};
  EXPECT_EQ(KeywordTable::width(state, C::rank), 150);
  EXPECT_EQ(KeywordTable::width(state, C::keyword), 270);
  // The table adds 80 pixels of its own to the column widths, which gives 680 here.
  EXPECT_EQ(KeywordTable::columnsWidth(state), 80 + 270 + 150 + 180);

  state.page = keywordPage(tableRows(2));
  KeywordTable narrow({.state = state}, &window);
  narrow.setGeometry(0, 0, 1200, 400);
  narrow.show();
  settle();
  // A room of 1200 is wider than the 680 needed, so the row stretches to fill the viewport.
  EXPECT_GE(narrow.row(0)->width(), narrow.body()->viewport()->width());
  narrow.resize(500, 400);
  settle();
  // A room of 500 is too narrow, and the row keeps its 680 instead of squeezing the columns,
  // leaving the rest to sideways scrolling.
  EXPECT_EQ(narrow.row(0)->width(), 680);
  EXPECT_EQ(narrow.row(0)->cell(C::rank)->parentWidget()->width(), 150);
}

TEST_F(KeywordTableTest, metricsTellFreshnessAndTheTrendTurnsMissingRanksTo256) {
  // The clock stands exactly 48 hours after noon. The row dated noon still counts as fresh, and
  // the one dated a microsecond earlier counts as old, so the limit itself belongs to the fresh
  // side.
  VirtualClock clock(kKeywordsNoon + std::chrono::hours(48));
  TrackedKeywordBo fresh = keywordRow("fresh", kKeywordsNoon);
  fresh.rank = 4;
  // Beyond the top of the scale on purpose: the bar and the tooltip both have to read 100.0.
  fresh.difficulty = 104.2;
  fresh.difficultyRegisteredAt = kKeywordsNoon;
  // The zero in the middle stands for a day without a rank. The chart has to receive 256 in its
  // place, because with lower values being better a zero would be drawn as the best position of
  // all.
  fresh.trend = {3, 0, 5};
  TrackedKeywordBo old = keywordRow("old", kKeywordsNoon - std::chrono::microseconds(1));
  old.rank = 9;
  // With no measurement time and no rank this row reads "Pendiente", with a clock instead of the
  // history glyph that marks an old value.
  TrackedKeywordBo pending = keywordRow("pending");
  KeywordsState state;
  state.page = keywordPage({fresh, old, pending});
  // Declared after the clock it points to, so the table is destroyed first and does not outlive
  // the clock.
  KeywordTable table({.state = state, .clock = &clock}, &window);
  table.resize(1600, 400);
  table.show();
  settle();

  auto* freshRank = qobject_cast<Metric*>(table.row(0)->cell(C::rank));
  ASSERT_NE(freshRank, nullptr);
  EXPECT_EQ(freshRank->text(), "4");
  EXPECT_EQ(freshRank->glyph(), nullptr);
  EXPECT_TRUE(freshRank->toolTip().startsWith("4 · Última medición: "));
  auto* oldRank = qobject_cast<Metric*>(table.row(1)->cell(C::rank));
  // An old value keeps its number and gains a glyph; the fresh one above has no glyph at all.
  ASSERT_NE(oldRank->glyph(), nullptr);
  EXPECT_EQ(oldRank->glyph()->params().icon, QvIcon::history);
  EXPECT_EQ(oldRank->text(), "9");
  auto* pendingRank = qobject_cast<Metric*>(table.row(2)->cell(C::rank));
  EXPECT_EQ(pendingRank->text(), "Pendiente");
  EXPECT_EQ(pendingRank->glyph()->params().icon, QvIcon::clock);
  EXPECT_EQ(pendingRank->toolTip(), "Pendiente");

  auto* difficulty = qobject_cast<DifficultyMetric*>(table.row(0)->cell(C::difficulty));
  ASSERT_NE(difficulty->bar(), nullptr);
  EXPECT_EQ(difficulty->bar()->valueText(), "100.0");
  EXPECT_TRUE(difficulty->toolTip().startsWith("Dificultad 100.0 sobre 100 · Última medición: "));
  auto* pendingDifficulty = qobject_cast<DifficultyMetric*>(table.row(2)->cell(C::difficulty));
  ASSERT_NE(pendingDifficulty->metricCell(), nullptr);
  EXPECT_EQ(pendingDifficulty->metricCell()->text(), "Pendiente");

  auto* trend = qobject_cast<Sparkline*>(table.row(0)->cell(C::trend));
  ASSERT_NE(trend, nullptr);
  EXPECT_EQ(trend->params().values, (QList<double>{3, 256, 5}));
  EXPECT_TRUE(trend->params().lowerIsBetter);
  EXPECT_EQ(trend->params().variant, SparklineVariant::area);
  EXPECT_EQ(qobject_cast<RankChangeLabel*>(table.row(0)->cell(C::change))->text(), "—");
  // The label for screen readers says so in words when a keyword has no rank, instead of ending in
  // an empty value.
  EXPECT_EQ(KeywordTable::rowLabel(pending), "word pending, ranking sin ranking");
}

TEST_F(KeywordTableTest, metricTextsByState) {
  using M = KeywordMetricStateBo;
  EXPECT_EQ(Metric::textFor(QStringLiteral("12"), M::available), "12");
  // An available metric without a value reads "0", whereas a stale one without a value says that
  // it is old.
  EXPECT_EQ(Metric::textFor(std::nullopt, M::available), "0");
  EXPECT_EQ(Metric::textFor(std::nullopt, M::stale), "Antigua");
  // The error state wins over the value: the 12 handed in is not shown.
  EXPECT_EQ(Metric::textFor(QStringLiteral("12"), M::partialError), "No disponible");
  EXPECT_EQ(Metric::iconFor(M::partialError), QvIcon::error);
  // Without a measurement date the tooltip of an old value still says that it is old; a value that
  // is not old simply ends after the scale.
  EXPECT_EQ(DifficultyMetric::tooltipFor(42, true, std::nullopt), "Dificultad 42.0 sobre 100 · Dato antiguo");
  // The lower end is held as well: -3 reads 0.0.
  EXPECT_EQ(DifficultyMetric::tooltipFor(-3, false, std::nullopt), "Dificultad 0.0 sobre 100");
}

TEST_F(KeywordTableTest, theStarMarksAFavouriteThroughTheHolder) {
  // Echoes the requested flag back in the row, so the star can change by what the service
  // answered.
  research->favoriteAnswer = [](const QString& uuid, bool favorite) -> Result<TrackedKeywordBo> {
    TrackedKeywordBo row = keywordRow(uuid, kKeywordsNoon);
    row.isFavorite = favorite;
    return Success{row};
  };
  loadRows(2);
  EXPECT_EQ(row(0)->favoriteButton()->params().tooltip, "Marcar favorita");
  QTest::mouseClick(row(0)->favoriteButton(), Qt::LeftButton);
  pumpUntil([&] { return research->writes.contains("favorite k0 1"); });
  EXPECT_EQ(research->writes, QStringList{"favorite k0 1"});
  // The write is recorded before the answer has reached the table, so this waits a second time,
  // for the row itself. The row is checked on each turn because it may not be built.
  pumpUntil([&] { return row(0) && row(0)->keyword().isFavorite; });
  EXPECT_EQ(row(0)->favoriteButton()->params().tooltip, "Quitar favorito");
}

TEST_F(KeywordTableTest, theNoteDialogSavesOnlyThroughGuardarAndKeepsToItsLimit) {
  research->noteAnswer = [](const QString& uuid, const std::optional<QString>& note) -> Result<TrackedKeywordBo> {
    TrackedKeywordBo row = keywordRow(uuid, kKeywordsNoon);
    row.note = note;
    return Success{row};
  };
  loadRows(2);
  QPointer<QvModalPresenter> presenter;
  // The dialog's task ends when the dialog closes, so it is detached instead of awaited; the
  // callback hands over the presenter for the test to work with.
  detach(showNoteDialog(row(0), row(0)->keyword(), [&](QvModalPresenter* shown) { presenter = shown; }));
  settle();
  ASSERT_TRUE(presenter);
  auto* form = presenter->findChild<KeywordNoteForm*>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->field()->toPlainText(), "Revisar en mayo");
  EXPECT_EQ(form->counter()->text(), "15/4000");
  EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("keyword-note-title"))->text() == "Nota · word k0");
  shoot("note_dialog");
  QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
  settle();
  // Cancelling sends nothing to the service.
  EXPECT_TRUE(research->writes.isEmpty());

  detach(showNoteDialog(row(0), row(0)->keyword(), [&](QvModalPresenter* shown) { presenter = shown; }));
  settle();
  form = presenter->findChild<KeywordNoteForm*>();
  // One hundred characters over the limit: the field keeps the first 4000 even when the text is
  // set in one go and not typed.
  form->field()->setPlainText(QString(4100, QLatin1Char('a')));
  EXPECT_EQ(form->field()->toPlainText().size(), 4000);
  // The text is back to what the keyword already holds, and saving still sends a write; the dialog
  // does not skip an unchanged note.
  form->field()->setPlainText(QStringLiteral("Revisar en mayo"));
  QTest::mouseClick(form->saveButton(), Qt::LeftButton);
  pumpUntil([&] { return !research->writes.isEmpty(); });
  EXPECT_EQ(research->writes, QStringList{"note k0 [Revisar en mayo]"});
}

TEST_F(KeywordTableTest, aSecondRefusedNoteLeavesTheNoteTheServerHoldsInTheCellAndTheNextEditor) {
  // The draft store is what lets a refused text come back in the next editor. It lives in memory
  // and runs on the test's clock.
  cubit->setDraftStore(std::make_shared<DraftStore>(std::make_shared<MemoryLocalCacheService>(env.clock), env.clock));
  serveOneRowByVersion();
  showDashboard();
  load();
  // The note column has to be on show, as the cell's text is one of the things compared after each
  // refusal.
  await(cubit->setVisibleColumns({C::keyword, C::note}));
  settle();
  // The assistant writes, and its refresh reaches the table behind the dialog.
  const auto assistantWrites = [&](const QString& note) {
    onServer.note = note;
    onServer.updatedAt += std::chrono::seconds(1);
    await(cubit->refresh());
    settle();
  };
  const auto save = [&](KeywordNoteForm* form) {
    // Taken before the click, so the wait below is for a new write and not for one left from an
    // earlier save. The write is recorded before its outcome is known, hence the second condition
    // on the operation status.
    const qsizetype before = research->writes.size();
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    pumpUntil([&] {
      return research->writes.size() > before && cubit->state().operationStatus != KeywordOperationStatus::loading;
    });
    settle();
  };
  // What the home page tells of each outcome.
  QStringList told;
  // The message comes from comparing the state before a change with the one after it, so `last`
  // has to move on at every change. Otherwise a later unrelated change would be compared with an
  // outdated state and could tell the same outcome again.
  KeywordsState last = cubit->state();
  QObject::connect(cubit, &CubitBase::changed, &window, [&] {
    if (const std::optional<QString> message = keywordsOutcomeMessage(last, cubit->state())) told << *message;
    last = cubit->state();
  });
  // The cell is looked up at each call, as a refresh may have replaced it. A row without that cell
  // gives a readable text in the failure instead of a crash.
  const auto cellText = [&] {
    auto* cell = qobject_cast<KeywordNoteCell*>(row(0)->cell(C::note));
    return cell ? cell->textLabel()->text() : QStringLiteral("(no note cell)");
  };

  // The editor opens over the version of noon. The assistant's write moves the row to noon plus
  // one second, and although the refresh has already reached the table, the save still names the
  // version the editor opened with and is refused.
  KeywordNoteForm* form = openNoteForm();
  ASSERT_TRUE(form);
  form->field()->setPlainText(QStringLiteral("Mía"));
  assistantWrites(QStringLiteral("IA uno"));
  save(form);
  EXPECT_EQ(cubit->state().operationStatus, KeywordOperationStatus::error);
  EXPECT_EQ(cellText(), "IA uno");

  assistantWrites(QStringLiteral("IA dos"));
  form = openNoteForm();
  ASSERT_TRUE(form && form->currentNote());
  // The second editor opens over "IA dos", shown beside the kept text. "IA tres" then arrives
  // behind the dialog, so this save is one version late again.
  EXPECT_EQ(form->currentNote()->toPlainText(), "IA dos");
  EXPECT_EQ(form->field()->toPlainText(), "Mía");
  assistantWrites(QStringLiteral("IA tres"));
  ASSERT_TRUE(form);
  save(form);
  EXPECT_EQ(onServer.note, "IA tres");
  EXPECT_EQ(cubit->state().operationStatus, KeywordOperationStatus::error);
  EXPECT_EQ(cubit->state().operationMessage, "La nota cambió en otro lugar; tu texto sigue en «Editar nota».");
  EXPECT_EQ(cellText(), "IA tres") << "never the discarded text nor an older note";

  form = openNoteForm();
  ASSERT_TRUE(form && form->currentNote());
  EXPECT_EQ(form->currentNote()->toPlainText(), "IA tres");
  EXPECT_EQ(form->field()->toPlainText(), "Mía");
  // Cancelling discards the kept text. The next editor therefore starts from the server's note and
  // has nothing to show beside it.
  QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
  settle();
  form = openNoteForm();
  ASSERT_TRUE(form);
  EXPECT_FALSE(form->currentNote());
  EXPECT_EQ(form->field()->toPlainText(), "IA tres");
  EXPECT_EQ(cellText(), "IA tres");
  QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
  settle();
  // Refused saves are recorded too, so the list holds both attempts, and the cancelled editors add
  // nothing to it.
  EXPECT_EQ(research->writes, (QStringList{"note k0 [Mía]", "note k0 [Mía]"}));
  EXPECT_EQ(told, QStringList(2, QStringLiteral("La nota cambió en otro lugar; tu texto sigue en «Editar nota».")))
      << "each refusal is told";
}

TEST_F(KeywordTableTest, aRefusedNoteOpensAgainBesideTheNoteAsItIsNowAndGoesOverItOnlyFromThere) {
  cubit->setDraftStore(std::make_shared<DraftStore>(std::make_shared<MemoryLocalCacheService>(env.clock), env.clock));
  serveOneRowByVersion();
  showDashboard();
  load();
  KeywordNoteForm* form = openNoteForm();
  ASSERT_TRUE(form);
  // On the first opening there is no kept text, so the part about a changed note must not exist.
  EXPECT_FALSE(form->findChild<QWidget*>(QStringLiteral("keyword-note-changed")));
  form->field()->setPlainText(QStringLiteral("Mía"));
  // The assistant writes its note; the user's save is refused, and the user reloads.
  onServer.note = QStringLiteral("Del asistente\nRevisar la competencia.");
  // The version moves on without a refresh, so both the table and the open dialog still know just
  // the version of noon when the user saves.
  onServer.updatedAt += std::chrono::seconds(1);
  QTest::mouseClick(form->saveButton(), Qt::LeftButton);
  pumpUntil([&] { return cubit->state().operationStatus == KeywordOperationStatus::error; });
  await(cubit->refresh());
  settle();
  ASSERT_EQ(row(0)->keyword().note, onServer.note);

  // Opened again: the user's text, and beside it the note it would replace.
  form = openNoteForm();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->field()->toPlainText(), "Mía");
  auto* changed = form->findChild<QWidget*>(QStringLiteral("keyword-note-changed"));
  ASSERT_TRUE(changed);
  EXPECT_TRUE(changed->isVisibleTo(form));
  ASSERT_TRUE(form->currentNote());
  EXPECT_EQ(form->currentNote()->toPlainText(), onServer.note);
  EXPECT_TRUE(form->currentNote()->isReadOnly());
  // The note has a line break in it, so the box has to be at least two lines high to show it
  // whole.
  EXPECT_GE(form->currentNote()->height(), 2 * form->currentNote()->fontMetrics().lineSpacing()) << "both lines";
  EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("keyword-note-changed-heading"))->text(),
            "La nota cambió después de que escribieras tu texto. Ahora dice:");
  shoot("note_dialog_changed_since_typed");
  EXPECT_EQ(form->field()->toPlainText(), "Mía") << "the field keeps the user's text";

  QTest::mouseClick(form->saveButton(), Qt::LeftButton);
  pumpUntil([&] { return cubit->state().operationStatus == KeywordOperationStatus::loaded; });
  // This save names the version of the note shown beside the text, one second after noon, and not
  // the one the text was first typed over. That is why the server accepts it this time.
  EXPECT_EQ(research->noteExpectedAt, kKeywordsNoon + std::chrono::seconds(1));
  EXPECT_EQ(onServer.note, "Mía");
  // The same text went out twice: refused the first time, accepted the second.
  EXPECT_EQ(research->writes, (QStringList{"note k0 [Mía]", "note k0 [Mía]"}));
}

// The other writer's note beside the user's text: every word of it in view up to five wrapped
// lines, a scroll beyond.
TEST_F(KeywordTableTest, theChangedNoteStandsAsHighAsItsWrappedLinesUpToFiveAndScrollsBeyond) {
  cubit->setDraftStore(std::make_shared<DraftStore>(std::make_shared<MemoryLocalCacheService>(env.clock), env.clock));
  serveOneRowByVersion();
  const QString sentence = QStringLiteral("Revisar la competencia en mayo y comparar con las keywords del asistente.");
  struct Case {
    const char* name;
    QString note;
    // A lower bound, because where the text wraps depends on the font; the case of about four
    // lines, for instance, asks for three.
    int wrapsInto;  // lines at least, at the box's width
    bool scrolls;
  };
  const Case cases[] = {
      {"one line", QStringLiteral("Del asistente"), 1, false},
      {"one paragraph wrapped in two", sentence + QStringLiteral(" ") + sentence, 2, false},
      {"lines of their own and a wrapped one", QStringLiteral("Uno\nDos\nTres\n") + sentence, 4, false},
      {"one paragraph wrapped in about four", QStringList(3, sentence).join(QStringLiteral(" ")).left(180), 3, false},
      // Its third line fills the box's width: a scrollbar that came and went once pushed it aside.
      {"four lines, one as wide as the box",
       QStringLiteral("Revisar la competencia de mayo: comparar posiciones con las apps del top 10, anotar los "
                      "cambios de subtítulo y proponer tres variantes del título para la próxima versión de la "
                      "ficha."),
       3, false},
      {"beyond five", QStringList(8, sentence).join(QStringLiteral(" ")), 6, true},
  };
  for (const QSize size : {QSize(1280, 820), QSize(1440, 900)}) {
    window.resize(size);
    // The dashboard is made anew for each window size, so the second round does not start from a
    // layout made for the first.
    delete dashboard.data();
    showDashboard();
    load();
    for (const Case& c : cases) {
      SCOPED_TRACE(QStringLiteral("%1 at %2x%3").arg(c.name).arg(size.width()).arg(size.height()).toStdString());
      // A text kept over an older note, and the note changed since.
      await(cubit->keepUnsavedNote(
          "k0", {.text = QStringLiteral("Mía"),
                 .typedOver = KeywordNoteBase{.version = onServer.updatedAt, .note = onServer.note}}));
      // Comes after the kept text has recorded the version and note it was typed over. Changing
      // the server first would make both versions equal, and the editor would have no changed note
      // to show.
      onServer.note = c.note;
      onServer.updatedAt += std::chrono::seconds(1);
      await(cubit->refresh());
      settle();
      KeywordNoteForm* form = openNoteForm();
      ASSERT_TRUE(form && form->currentNote());
      QPlainTextEdit* note = form->currentNote();
      // In a plain text edit this counts lines as laid out, so a wrapped paragraph counts as
      // several although it is a single block.
      const int lines = note->document()->lineCount();
      const int line = note->fontMetrics().lineSpacing();
      EXPECT_GE(lines, c.wrapsInto);
      EXPECT_EQ(note->verticalScrollBar()->maximum() > 0, c.scrolls) << lines << " lines, " << note->height() << " px";
      // The height is held between two bounds that stop growing at five lines. With a line spacing
      // of 16, four lines have to stand between 64 and 74 pixels, and eight lines between 80 and
      // 92.
      EXPECT_GE(note->height(), std::min(lines, 5) * line);
      EXPECT_LE(note->height(), std::min(lines, 5) * (line + 2) + 2) << "no room beyond its lines";
      EXPECT_FALSE(note->horizontalScrollBar()->isVisible());
      // The ending picks out the one case whose name closes with "box", so there is a single
      // picture for each window width.
      if (QByteArrayView(c.name).endsWith("box"))
        shoot(QStringLiteral("note_dialog_changed_four_lines_%1").arg(size.width()));
      // Cancelling also drops the kept text, so the next case starts from the one it stores
      // itself.
      QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
      settle();
    }
  }
}

TEST_F(KeywordTableTest, theTagsFieldNamesTheKeywordsTagsAndFlipsOneTagPerChoice) {
  const QList<UserTagBo> tags{{.uuid = "t1", .name = "Marca"}, {.uuid = "t2", .name = "Genérica"},
                              {.uuid = "t3", .name = "Competencia"}};
  TrackedKeywordBo keyword = keywordRow("k0");
  EXPECT_EQ(KeywordTagsCell::fieldText(tags, keyword), "Añadir etiqueta");
  // The keyword lists its tags in another order and with an id the user's tags do not have. The
  // field follows the order of the user's tags and leaves the unknown id out.
  keyword.tags = {{.uuid = "t3"}, {.uuid = "unknown"}, {.uuid = "t1"}};
  EXPECT_EQ(KeywordTagsCell::fieldText(tags, keyword), "Marca, Competencia");

  research->tagsAnswer = Success{tags};
  QList<TrackedKeywordBo> rows = tableRows(2);
  rows[0].tags = {{.uuid = "t1"}};
  answerRows(rows);
  research->relationsAnswer = Success{BatchKeywordResultBo{}};
  showDashboard();
  load();
  auto* cell = qobject_cast<KeywordTagsCell*>(row(0)->cell(C::tags));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->selector()->params().placeholder, "Marca");
  EXPECT_FALSE(cell->selector()->params().disabled);
  EXPECT_EQ(cell->selector()->params().searchHint, "Buscar etiqueta…");
  // Carried: removed; missing: added.
  auto choose = cell->selector()->params().onChanged;
  choose(tags[0]);
  pumpUntil([&] { return research->writes.size() == 1; });
  // The cell and its callback are fetched again, because the change just written may have replaced
  // them.
  cell = qobject_cast<KeywordTagsCell*>(row(0)->cell(C::tags));
  choose = cell->selector()->params().onChanged;
  choose(tags[1]);
  pumpUntil([&] { return research->writes.size() == 2; });
  // The last figure tells removing from adding: k0 carried "t1", so that choice sends 0, while
  // "t2" was not on it and sends 1.
  EXPECT_EQ(research->writes, (QStringList{"relations t1 k0 0", "relations t2 k0 1"}));
}

TEST_F(KeywordTableTest, withoutUserTagsTheTagsFieldIsOff) {
  loadRows(1);
  auto* cell = qobject_cast<KeywordTagsCell*>(row(0)->cell(C::tags));
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->selector()->params().disabled);
  EXPECT_EQ(cell->selector()->params().placeholder, "Añadir etiqueta");
}

TEST_F(KeywordTableTest, theCompetitorButtonCountsTheOnesNotShown) {
  struct Case {
    int total;
    int previews;
    QString label;
  };
  // The label is the total less the previews, capped at 9999: 12 - 3 gives "+9", and 20000 - 3 =
  // 19997 is cut to "+9999". A difference of zero or below, such as 1 - 3, gives "Ver".
  const QList<Case> cases{{3, 3, "Ver"}, {12, 3, "+9"}, {20000, 3, "+9999"}, {1, 3, "Ver"}, {0, 0, "Ver"}};
  for (const Case& c : cases) {
    TrackedKeywordBo keyword = keywordRow("k");
    keyword.competitorTotal = c.total;
    for (int i = 0; i < c.previews; ++i) keyword.competitors << KeywordCompetitorPreviewBo{.position = i + 1};
    EXPECT_EQ(KeywordCompetitorsCell::moreLabel(keyword), c.label) << c.total;
  }
  loadRows(1);
  auto* cell = qobject_cast<KeywordCompetitorsCell*>(row(0)->cell(C::competitors));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->moreButton()->params().label, "+10");
  const QList<QWidget*> pictures = cell->findChildren<QWidget*>(QStringLiteral("keyword-competitor-picture"));
  ASSERT_EQ(pictures.size(), 2);
  EXPECT_EQ(pictures[0]->toolTip(), "#1 · Rival");
  EXPECT_EQ(pictures[0]->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_NE(pictures[1]->cursor().shape(), Qt::PointingHandCursor);
  TrackedKeywordBo none = keywordRow("n");
  KeywordCompetitorsCell empty(none);
  // A keyword without competitors has no button at all, although the label by itself would read
  // "Ver" for it.
  EXPECT_EQ(empty.moreButton(), nullptr);
}

TEST_F(KeywordTableTest, onlyRowsNearTheViewAreBuilt) {
  // Hands out the hundred rows whatever page size is asked for, so the table surely has far more
  // than fit in view.
  research->keywordsAnswer = [](const KeywordPageQuery& q) -> Result<PageBo<TrackedKeywordBo>> {
    return Success{keywordPage(tableRows(100), 100, q.page, q.pageSize)};
  };
  showDashboard();
  load();
  const int built = table()->builtRowCount();
  EXPECT_GT(built, 0);
  EXPECT_LT(built, 50);
  // Going to the end has to build the last row and let go of the first, which shows that rows are
  // dropped as well as added.
  table()->body()->verticalScrollBar()->setValue(table()->body()->verticalScrollBar()->maximum());
  settle();
  EXPECT_NE(row(99), nullptr);
  EXPECT_EQ(row(0), nullptr);
  shoot("table_scrolled");
}

TEST_F(KeywordTableTest, aTableLaidOutWhileHiddenShowsEveryRowInViewInItsFirstFrame) {
  KeywordsState state;
  state.contextUuid = QStringLiteral("c1");
  state.page = keywordPage(tableRows(100), 100, 1, 100);
  // Has the window as its parent but is deleted at the end of the test, so it does not stay behind
  // in the fixture's layout.
  auto* table = new KeywordTable({.state = state, .clock = &env.clock}, &window);
  layout->addWidget(table);
  window.resize(1240, 800);
  // Sized and laid out before anything is on screen, as a page that arrives behind the loading
  // panel is.
  table->resize(1240, 800);
  const QImage frame = showFirstFrame(window);
  ASSERT_FALSE(frame.isNull());

  const int viewHeight = table->body()->viewport()->height();
  ASSERT_GT(viewHeight, 700);
  // Rounded up so that a row partly in view counts too: with rows of 50 pixels and a view of 760,
  // (760 + 49) / 50 gives 16, the last of them showing just 10 pixels.
  const int inView = (viewHeight + KeywordTable::kRowHeight - 1) / KeywordTable::kRowHeight;
  for (int index = 0; index < inView; ++index) {
    KeywordTable::Row* shown = table->row(index);
    ASSERT_NE(shown, nullptr) << index;
    ASSERT_TRUE(shown->isVisible()) << index;
    QWidget* keyword = shown->cell(C::keyword);
    // Mapped to the window, because the frame is a picture of the window and not of the table.
    const QRect cell(keyword->mapTo(&window, QPoint(0, 0)), keyword->size());
    // A cell that reaches past the window's bottom edge is passed over, as its text may lie
    // outside the picture.
    if (cell.bottom() < window.height()) EXPECT_TRUE(inkColumns(frame, cell)) << "row " << index << " painted blank";
  }
  // And the rows ahead of the view, to scroll into without a blank.
  EXPECT_GE(table->builtRowCount(), (viewHeight + KeywordTable::kBuildAhead) / KeywordTable::kRowHeight);
  saveScreenShot(frame, QStringLiteral("keyword_table_first_frame"));
  delete table;
}

TEST_F(KeywordTableTest, theEmptyTextIsWholeInTheFirstFrameAt1280By820) {
  window.resize(1280, 820);
  answerRows({});
  // The tab is made and gets its page while it is not shown (a workspace pane behind another),
  // in a window already on screen; then it appears.
  buildDashboard();
  // Hidden before the window is shown, so the dashboard has not been on screen when its page
  // arrives.
  dashboard->hide();
  window.show();
  settle();
  // Layouts pass over hidden widgets, so the room is given by hand, as it would be to a pane
  // waiting behind another.
  dashboard->setGeometry(window.rect());
  load();
  // Placed for the room it has as it appears, before the event loop turns again.
  dashboard->show();
  QLabel* empty = table()->emptyLabel();
  // Checked right after showing, with no turn of the event loop between, so the label must have
  // its full width by then and not through a later resize.
  ASSERT_TRUE(empty->isVisible());
  EXPECT_EQ(empty->width(), table()->body()->viewport()->width());
  const QImage frame = showFirstFrame(*dashboard);
  ASSERT_FALSE(frame.isNull());
  saveScreenShot(frame, QStringLiteral("keyword_table_empty_first_frame"));

  const int room = table()->body()->viewport()->width();
  EXPECT_EQ(empty->width(), room);
  const QRect band(empty->mapTo(&window, QPoint(0, 0)), empty->size());
  ASSERT_LT(band.bottom(), window.height()) << "the text is on screen at this size";
  const auto ink = inkColumns(frame, band);
  ASSERT_TRUE(ink);
  // The text is expected in the middle: in a room of 1200 a text 300 wide has to start 450 from
  // the left and end at 750. The four pixels allowed on both sides cover the space letters leave
  // around their ink. A text cut short would fail at the right end.
  const int advance = empty->fontMetrics().horizontalAdvance(empty->text());
  const int left = band.left() + (room - advance) / 2;
  EXPECT_NEAR(ink->first, left, 4);
  EXPECT_NEAR(ink->second, left + advance, 4);
}


// ---- changes in place

TEST_F(KeywordTableTest, tabAndSpaceTickRowAfterRowAndTheFocusStaysOnTheLastBox) {
  loadRows(4);
  row(0)->checkbox()->setFocus(Qt::TabFocusReason);
  for (int index = 0; index < 3; ++index) {
    // Tab until the row's box has the focus (the star and the cells come between).
    for (int presses = 0; presses < 40 && QApplication::focusWidget() != row(index)->checkbox(); ++presses)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The loop above gives up after 40 presses, so a box that Tab cannot reach fails here instead
    // of hanging the test.
    ASSERT_EQ(QApplication::focusWidget(), row(index)->checkbox()) << index;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();
    // The tick changes the state and so updates the table. Focus would be lost if that update made
    // the row again.
    EXPECT_EQ(QApplication::focusWidget(), row(index)->checkbox()) << index;
  }
  EXPECT_EQ(selected(), (QStringList{"k0", "k1", "k2"}));
  EXPECT_EQ(QApplication::focusWidget(), row(2)->checkbox());
  EXPECT_TRUE(row(2)->selected());
  // The one build is the first, made when the rows arrived; three ticks have added none.
  EXPECT_EQ(table()->rebuildCount(), 1);
}

TEST_F(KeywordTableTest, anOpenTagsMenuStaysOpenThroughUnrelatedChanges) {
  const QList<UserTagBo> tags{{.uuid = "t1", .name = "Marca"}, {.uuid = "t2", .name = "Genérica"}};
  research->tagsAnswer = Success{tags};
  analytics->updateAnswers = {Success{UpdateJobBo{.uuid = "job", .status = "queued"}}};
  analytics->jobAnswers = {Success{UpdateJobBo{.uuid = "job", .status = "running", .totalCount = 4, .progress = 25}}};
  loadRows(4);
  auto* cell = qobject_cast<KeywordTagsCell*>(row(0)->cell(C::tags));
  ASSERT_NE(cell, nullptr);
  QTest::mouseClick(cell->selector(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(cell->selector()->isOpen());
  // The guarded pointer turns null if the cell is deleted, so the checks below can tell a kept
  // cell from a new one in the same place.
  const QPointer<KeywordTagsCell> kept(cell);

  struct Change {
    const char* name;
    std::function<void()> make;
  };
  const QList<Change> changes{
      {"another row ticked", [&] { cubit->toggleSelection("k2"); }},
      {"tags arrive", [&] {
         research->tagsAnswer = Success{QList<UserTagBo>{tags[0], tags[1], {.uuid = "t3", .name = "Nueva"}}};
         // Loads the same market again, which brings the third tag while the menu is open.
         await(cubit->loadFor(marketContext("c1"), kKeywordsNoon - std::chrono::hours(24 * 29), publishedApp(),
                              kKeywordsNoon));
       }},
      {"an update poll answers", [&] {
         // Detached because the job goes on running; the test just waits until a poll has reported
         // it as such.
         detach(cubit->requestDataUpdate(UpdateScopeBo::context, false));
         pumpUntil([&] { return cubit->state().updateJob && cubit->state().updateJob->status == "running"; });
       }},
  };
  for (const Change& change : changes) {
    change.make();
    settle();
    ASSERT_TRUE(kept) << change.name;
    EXPECT_TRUE(kept->selector()->isOpen()) << change.name;
    EXPECT_EQ(row(0)->cell(C::tags), kept.data()) << change.name;
  }
  // Shows that the new tag did arrive, so the menu did not stay open merely because nothing had
  // changed.
  EXPECT_EQ(cubit->state().tags.size(), 3);
  EXPECT_EQ(table()->rebuildCount(), 1);
}

TEST_F(KeywordTableTest, theScrollAndAnOpenNoteDialogSurviveAPoll) {
  analytics->updateAnswers = {Success{UpdateJobBo{.uuid = "job", .status = "queued"}}};
  analytics->jobAnswers = {Success{UpdateJobBo{.uuid = "job", .status = "running", .totalCount = 100, .progress = 50}}};
  research->keywordsAnswer = [](const KeywordPageQuery& q) -> Result<PageBo<TrackedKeywordBo>> {
    return Success{keywordPage(tableRows(100), 100, q.page, q.pageSize)};
  };
  showDashboard();
  load();
  // A page of 100 rows gives enough height to scroll 40 rows down.
  await(cubit->changePageSize(100));
  settle();
  QScrollBar* bar = table()->body()->verticalScrollBar();
  bar->setValue(40 * KeywordTable::kRowHeight);
  settle();
  ASSERT_NE(row(42), nullptr);
  // Guarded like the presenter, so that a poll which made the row again would show as a null
  // pointer.
  QPointer<KeywordTable::Row> noted(row(42));
  QPointer<QvModalPresenter> presenter;
  detach(showNoteDialog(noted, noted->keyword(), [&](QvModalPresenter* shown) { presenter = shown; }));
  settle();
  ASSERT_TRUE(presenter);
  auto* form = presenter->findChild<KeywordNoteForm*>();
  form->field()->setPlainText(QStringLiteral("a medio escribir"));

  detach(cubit->requestDataUpdate(UpdateScopeBo::context, false));
  pumpUntil([&] { return cubit->state().updateJob && cubit->state().updateJob->status == "running"; });
  settle();
  EXPECT_EQ(bar->value(), 40 * KeywordTable::kRowHeight);
  EXPECT_TRUE(noted);
  ASSERT_TRUE(presenter);
  EXPECT_FALSE(presenter->isClosed());
  EXPECT_EQ(form->field()->toPlainText(), "a medio escribir");
  // The dialog is still open at this point, so the test closes it itself and lets its detached
  // task finish.
  presenter->closeModal();
  settle();
}

TEST_F(KeywordTableTest, aRowChangeReplacesOnlyTheCellsWhoseContentChanged) {
  KeywordsState state;
  state.page = keywordPage(tableRows(3));
  state.visibleColumns = {C::keyword, C::rank, C::popularity, C::note};
  KeywordTable table({.state = state}, &window);
  table.resize(1200, 400);
  table.show();
  settle();
  QPointer<QWidget> rank(table.row(1)->cell(C::rank));
  QPointer<QWidget> note(table.row(1)->cell(C::note));
  QPointer<KeywordTable::Row> first(table.row(0));

  // A favourite and a note: the star and the note change in place, nothing is built again.
  state.page->items[1].isFavorite = true;
  state.page->items[1].note = QStringLiteral("Nueva nota");
  state.selectedIds = {"k2"};
  // The results are read straight after this call with no settling, so the table has to apply new
  // params at once.
  table.setParams({.state = state});
  EXPECT_EQ(table.row(1)->favoriteButton()->params().tooltip, "Quitar favorito");
  EXPECT_EQ(static_cast<KeywordNoteCell*>(table.row(1)->cell(C::note))->textLabel()->text(), "Nueva nota");
  EXPECT_EQ(table.row(1)->cell(C::rank), rank.data());
  EXPECT_EQ(table.row(1)->cell(C::note), note.data());
  // Counts cells made again since the row was built. The star and the note were updated in place
  // and do not count; the new rank below brings it to one.
  EXPECT_EQ(table.row(1)->cellRebuilds(), 0);
  EXPECT_TRUE(table.row(2)->selected());
  // A new measurement replaces that cell only.
  state.page->items[1].rank = 77;
  table.setParams({.state = state});
  EXPECT_EQ(qobject_cast<Metric*>(table.row(1)->cell(C::rank))->text(), "77");
  EXPECT_EQ(table.row(1)->cellRebuilds(), 1);
  EXPECT_EQ(table.row(1)->accessibleName(), "word k1, ranking 77");
  // The same keywords in another order: the rows move, none is made again.
  std::reverse(state.page->items.begin(), state.page->items.end());
  table.setParams({.state = state});
  // Reversing three rows puts the first one last, and the pointer shows that it is the same
  // widget, moved to two row heights from the top.
  EXPECT_EQ(table.row(2), first.data());
  EXPECT_EQ(table.row(2)->y(), 2 * KeywordTable::kRowHeight);
  EXPECT_EQ(table.rebuildCount(), 1);
  // Other columns build everything again.
  state.visibleColumns = {C::keyword, C::note};
  table.setParams({.state = state});
  EXPECT_EQ(table.rebuildCount(), 2);
  EXPECT_EQ(table.row(0)->cell(C::rank), nullptr);
}

TEST_F(KeywordTableTest, freeRoomIsSharedByTheColumnsBeforeAnyTextIsCut) {
  KeywordsState state;
  state.visibleColumns = {C::keyword, C::rank, C::note};
  // 80 + 270 + 105 + 180 = 635: 365 free in a 1000 room, shared 270:105:180.
  const QList<int> widths = KeywordTable::shownWidths(state, 1000);
  // The 365 free pixels are shared in proportion to the widths: keyword gets 365 × 270 / 555,
  // about 178, rank about 69 and note about 118. Added to 270, 105 and 180 this gives 448, 174 and
  // 298.
  EXPECT_EQ(widths, (QList<int>{448, 174, 298}));
  EXPECT_EQ(80 + widths[0] + widths[1] + widths[2], 1000);
  // With less room than the 635 needed nothing is taken away: the columns keep their own widths.
  EXPECT_EQ(KeywordTable::shownWidths(state, 500), (QList<int>{270, 105, 180}));

  TrackedKeywordBo failed = keywordRow("k0", kKeywordsNoon);
  // A measurement time without a rank: the metric reads "No disponible", whereas a row without a
  // time reads "Pendiente".
  failed.rank = std::nullopt;
  state.page = keywordPage({failed});
  KeywordTable table({.state = state}, &window);
  table.resize(1000, 300);
  table.show();
  settle();
  auto* rank = qobject_cast<Metric*>(table.row(0)->cell(C::rank));
  ASSERT_NE(rank, nullptr);
  EXPECT_EQ(rank->text(), "No disponible");
  auto* text = rank->findChild<KeywordCellText*>();
  ASSERT_NE(text, nullptr);
  // That text has to fit whole, which the extra width shared out above is there for.
  EXPECT_GE(text->width(), text->sizeHint().width());
  // A cell's holder is wider than the header by the gap between cells, so the two must differ by
  // exactly that much to stay in line.
  EXPECT_EQ(table.header(C::rank)->width() + KeywordTable::kCellGap, table.row(0)->cell(C::rank)->parentWidget()->width());
}

TEST_F(KeywordTableTest, taggingAtTheRightEndKeepsTheSidewaysScroll) {
  const QList<UserTagBo> tags{{.uuid = "t1", .name = "Marca"}};
  research->tagsAnswer = Success{tags};
  answerRows(tableRows(4));
  research->relationsAnswer = Success{BatchKeywordResultBo{.affected = 1}};
  showDashboard();
  load();
  // Nine columns make the rows wider than the room, which the check on the scroll bar below relies
  // on.
  await(cubit->setVisibleColumns({C::keyword, C::rank, C::change, C::popularity, C::difficulty, C::trend, C::competitors,
                                  C::note, C::tags}));
  settle();
  QScrollBar* sideways = table()->body()->horizontalScrollBar();
  ASSERT_GT(sideways->maximum(), 0);
  sideways->setValue(sideways->maximum());
  settle();
  const int scrolled = sideways->value();
  auto* cell = qobject_cast<KeywordTagsCell*>(row(1)->cell(C::tags));
  ASSERT_NE(cell, nullptr);
  cell->selector()->setFocus(Qt::TabFocusReason);
  auto choose = cell->selector()->params().onChanged;
  choose(tags[0]);
  // The write is followed by a reload, and the sideways position has to survive that too, so the
  // test waits for both.
  pumpUntil([&] { return research->writes.size() == 1 && cubit->state().status == KeywordsLoadStatus::loaded; });
  settle();
  EXPECT_EQ(sideways->value(), scrolled);
  // The header follows the rows sideways.
  EXPECT_EQ(table()->header(C::tags)->mapTo(table(), QPoint(0, 0)).x(),
            row(1)->cell(C::tags)->parentWidget()->mapTo(table(), QPoint(0, 0)).x());
}

TEST_F(KeywordTableTest, anotherAppOrMarketStartsAtTheTopLeftAndAReloadKeepsThePlace) {
  // Narrower than the default columns and taller than the room: both ways to scroll.
  window.resize(900, 900);
  answerRows(tableRows(30));
  showDashboard();
  load();
  // Returns a function to be run later, so the app is copied into it; the context is a string
  // literal and stays valid by itself. The dashboard is given the app before its keywords are
  // loaded.
  const auto openContext = [this](const char* context, const PortfolioItemBo& app) {
    return [this, context, app] {
      KeywordDashboard::Params params = dashboard->params();
      params.item = app;
      dashboard->setParams(params);
      await(cubit->loadFor(marketContext(context), kKeywordsNoon - std::chrono::hours(24 * 29), app, kKeywordsNoon));
    };
  };
  const struct {
    const char* name;
    std::function<void()> change;
    // True when the same app and market are loaded again, false when either changes.
    bool keepsPlace;
  } cases[] = {
      {"reload of the same market", [this] { await(cubit->refresh()); }, true},
      {"another market of the app", openContext("c2", publishedApp()), false},
      {"another app", openContext("c3", publishedApp("app-2", "456")), false},
      {"reload of that app", [this] { await(cubit->refresh()); }, true},
  };
  // Taken once for the four changes, so the scroll area has to stay the same widget while apps and
  // markets come and go.
  QScrollBar* sideways = table()->body()->horizontalScrollBar();
  QScrollBar* down = table()->body()->verticalScrollBar();
  for (const auto& c : cases) {
    // Checked in each round, because a table with nothing to scroll would stand at zero anyway and
    // prove nothing.
    ASSERT_GT(sideways->maximum(), 0) << c.name;
    ASSERT_GT(down->maximum(), 0) << c.name;
    sideways->setValue(sideways->maximum());
    // Half way down, so that a jump to the top and a jump to the end would both show.
    down->setValue(down->maximum() / 2);
    settle();
    const int across = sideways->value();
    const int along = down->value();
    c.change();
    settle();
    ASSERT_EQ(dashboard->view(), KeywordDashboard::View::page) << c.name;
    EXPECT_EQ(sideways->value(), c.keepsPlace ? across : 0) << c.name;
    EXPECT_EQ(down->value(), c.keepsPlace ? along : 0) << c.name;
    // The header stands over the cells it names.
    EXPECT_EQ(table()->header(C::rank)->mapTo(table(), QPoint(0, 0)).x(),
              table()->row(down->value() / KeywordTable::kRowHeight)->cell(C::rank)->parentWidget()->mapTo(table(), QPoint(0, 0)).x())
        << c.name;
  }
}

TEST_F(KeywordTableTest, showingTheBulkBarMovesNoRowOnScreen) {
  loadRows(4);
  // Positions in the window and not in the table, so a shift of the whole table by the bar would
  // show as well.
  QList<QPoint> before;
  for (int index = 0; index < 4; ++index) before << row(index)->mapTo(&window, QPoint(0, 0));
  QTest::mouseClick(row(1)->checkbox(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(dashboard->bulkBar()->isVisible());
  for (int index = 0; index < 4; ++index) EXPECT_EQ(row(index)->mapTo(&window, QPoint(0, 0)), before[index]) << index;
  // A second click lands on the next row's box, where it was.
  QTest::mouseClick(row(2)->checkbox(), Qt::LeftButton);
  settle();
  EXPECT_EQ(selected(), (QStringList{"k1", "k2"}));
  // The bar goes away again, and the rows must not move then either.
  cubit->clearSelection();
  settle();
  EXPECT_FALSE(dashboard->bulkBar()->isVisible());
  for (int index = 0; index < 4; ++index) EXPECT_EQ(row(index)->mapTo(&window, QPoint(0, 0)), before[index]) << index;
}

TEST_F(KeywordTableTest, keywordsJustAddedAreScrolledIntoView) {
  QList<TrackedKeywordBo> rows = tableRows(60);
  answerRows(rows);
  showDashboard();
  load();
  // The larger page holds the 60 rows at once, and the two added later too.
  await(cubit->changePageSize(100));
  settle();
  QScrollBar* bar = table()->body()->verticalScrollBar();
  bar->setValue(bar->maximum());
  settle();
  // Two new keywords come first, newest first.
  QList<TrackedKeywordBo> added{keywordRow("new-1", kKeywordsNoon), keywordRow("new-2", kKeywordsNoon)};
  answerRows(added + rows);
  // Not a plain refresh, which keeps the scroll where it was: this one has to leave the end of the
  // list and bring the first new keyword into view.
  await(cubit->refreshAfterAdding());
  settle();
  ASSERT_NE(row(0), nullptr);
  EXPECT_EQ(row(0)->keyword().uuid, "new-1");
  // The whole first row, in the table and in the tab.
  const int top = row(0)->mapTo(table()->body()->viewport(), QPoint(0, 0)).y();
  EXPECT_GE(top, 0);
  EXPECT_LE(top + KeywordTable::kRowHeight, table()->body()->viewport()->height());
  auto* outer = dashboard->findChild<QScrollArea*>("keywords-scroll");
  ASSERT_NE(outer, nullptr);
  // The table scrolls inside the tab, which scrolls as well. A row in view within the table could
  // still lie outside the tab, so it is measured against both viewports.
  const int inTab = row(0)->mapTo(outer->viewport(), QPoint(0, 0)).y();
  EXPECT_GE(inTab, 0);
  EXPECT_LE(inTab + KeywordTable::kRowHeight, outer->viewport()->height());
}

TEST_F(KeywordTableTest, rowsMovedUpFromTheNextPageAfterARemovalLeaveThePlaceWhereItWas) {
  // The server pages what it holds, as the real one does.
  const auto serve = [this](QList<TrackedKeywordBo> held) {
    // Holds its own copy of the list, so a removal reaches the server's answers through another
    // call of `serve` and not by changing the list.
    research->keywordsAnswer = [held](const KeywordPageQuery& q) -> Result<PageBo<TrackedKeywordBo>> {
      // Cuts the asked page out of the list: with 50 to a page, page 1 gives the rows from 0 to 49
      // and page 2 the ten that are left.
      return Success{keywordPage(held.mid((q.page - 1) * q.pageSize, q.pageSize), int(held.size()), q.page, q.pageSize)};
    };
  };
  const QList<TrackedKeywordBo> rows = tableRows(60);
  serve(rows);
  showDashboard();
  load();
  await(cubit->changePageSize(50));
  settle();
  ASSERT_EQ(cubit->state().page->items.size(), 50);
  QScrollBar* bar = table()->body()->verticalScrollBar();
  auto* outer = dashboard->findChild<QScrollArea*>("keywords-scroll");
  ASSERT_NE(outer, nullptr);
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(0);
  outer->verticalScrollBar()->setValue(0);
  settle();
  // Two keywords near the top go; the page fills up from the next one at its end.
  QList<TrackedKeywordBo> left = rows;
  // The higher index goes first. Removing 1 before 3 would shift the rows, and the second removal
  // would take k4 instead of k3.
  left.removeAt(3);
  left.removeAt(1);
  serve(left);
  // The page now has 48 of its earlier rows plus k50 and k51 at the end. These two are new to the
  // page but were not added by the user, so the table must not scroll down to them.
  await(cubit->refresh());
  settle();
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(outer->verticalScrollBar()->value(), 0);
  ASSERT_NE(row(1), nullptr);
  // With k1 and k3 gone, the second row is k2.
  EXPECT_EQ(row(1)->keyword().uuid, rows[2].uuid);
}

}  // namespace
}  // namespace qv::test
