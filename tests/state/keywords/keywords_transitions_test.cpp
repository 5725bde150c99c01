// The keyword table's transitions without an event loop: tables of (state, event) → the state
// expected, written out field by field, or "nothing" for a refused input.
#include "state/keywords/keywords_transitions.h"

#include "support/qt_printers.h"

#include "keywords_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace qv {
namespace {

using test::dashboardOf;
using test::keywordPage;
using test::keywordRow;
using test::kKeywordsNoon;
using test::rankAtMost;

// The three errors differ in code and text, so a comparison shows which one ended up in a field.
// kOldDashboardError is the one shownTable() starts with; the other two are handed in by events.
const AppError kPageError(AppErrorCode::offline, "Sin conexión", true);
const AppError kDashboardError(AppErrorCode::serviceUnavailable, "Panel no disponible", true);
const AppError kOldDashboardError(AppErrorCode::unknown, "Panel anterior", false);

// A table of context c1 on page 2 with rows, a dashboard, a selection, a narrowed query and errors.
KeywordsState shownTable() {
  // Most fields get a value that is easy to tell from a blank one, so an event that wrongly clears
  // or overwrites a field shows up in the comparison. Ordering and page size stay at their
  // defaults, which the query cases below rely on as the current ordering (createdDesc) and the
  // current size (50).
  KeywordsState s;
  s.status = KeywordsLoadStatus::loaded;
  s.page = keywordPage({keywordRow("k1"), keywordRow("k2")}, 120, 2, 50);
  s.dashboard = dashboardOf(7);
  s.dashboardStale = true;
  s.dashboardFromCache = true;
  s.contextUuid = "c1";
  s.pageNumber = 2;
  s.stale = true;
  s.error = kPageError;
  s.dashboardError = kOldDashboardError;
  s.search = "foto";
  s.filters = {rankAtMost(10)};
  s.includeTagIds = {"t1"};
  s.excludeTagIds = {"t2"};
  s.favoriteOnly = true;
  s.selectedIds = {"k1"};
  s.selectionAnchor = "k1";
  s.visibleColumns = {KeywordColumnBo::keyword, KeywordColumnBo::rank};
  s.columnWidths = {{KeywordColumnBo::rank, 90.0}};
  return s;
}

// The same table before any page arrived: nothing shown, nothing narrowed.
KeywordsState blankTable() {
  // There is no selection, no dashboard and no narrowing here, so a case starting from this state
  // lists only what the event adds.
  KeywordsState s;
  s.status = KeywordsLoadStatus::loading;
  s.contextUuid = "c1";
  return s;
}

// One row of a transition table. The events take the state by const reference and return a new
// one, so the same given state serves both as input and as the base of the expected result.
struct Case {
  const char* name;
  KeywordsState given;
  // Transitions that can refuse return an optional; those that always give a state return it
  // plainly, and it converts to a filled optional here. That lets runCases treat both kinds alike.
  std::function<std::optional<KeywordsState>(const KeywordsState&)> event;
  // Changes the given state into the expected one; none: the event changes nothing.
  std::optional<std::function<void(KeywordsState&)>> expect;
};

// Runs each row in turn: call the event, then either require a refusal or build the expected state
// and compare whole states. Use it for any transition whose untouched fields matter.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<KeywordsState> got = c.event(c.given);
    // A missing expectation means the event must refuse, that is, return nothing. Returning an
    // unchanged copy of the state would fail here.
    if (!c.expect) {
      EXPECT_FALSE(got.has_value());
      continue;
    }
    // The expected state is the given one with only the listed changes. A field that a case does
    // not mention is therefore asserted to stay as it was, and a field newly touched by a
    // transition must be added to its cases.
    KeywordsState expected = c.given;
    (*c.expect)(expected);
    // This must be an ASSERT because the next line dereferences the optional. It leaves runCases
    // at once, so the rows after a wrongly refused event are not run.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, expected);
  }
}

// The selected rows and the anchor are dropped together; an anchor left behind would still be the
// start of the next range selection.
void noSelection(KeywordsState& s) {
  s.selectedIds.clear();
  s.selectionAnchor.reset();
}

TEST(KeywordsTransitionsTest, thePageLoadStepsSetExactlyTheirFields) {
  // Two ways of having no rows: here a page is present but holds none, while pageNone has no page
  // at all. pageFailed has to treat both as nothing shown.
  const auto withoutRows = [] {
    KeywordsState s = shownTable();
    s.page = keywordPage({}, 0);
    return s;
  }();
  const auto pageNone = [] {
    KeywordsState s = shownTable();
    s.page.reset();
    return s;
  }();
  // This row carries no measurement, so it can never make a dashboard stale. measuredLater below
  // holds the same row measured at kKeywordsNoon, one hour after newer was generated, which is
  // enough to make that dashboard stale.
  const PageBo<TrackedKeywordBo> arrived = keywordPage({keywordRow("k9")}, 1);
  const KeywordDashboardBo newer = dashboardOf(9, kKeywordsNoon - std::chrono::hours(1));
  const PageBo<TrackedKeywordBo> measuredLater = keywordPage({keywordRow("k9", kKeywordsNoon)}, 1);

  runCases({
      {"a load for another context empties the table, the dashboard and both errors",
       shownTable(), [](const KeywordsState& s) { return contextLoadStarted(s, "c2", 1); },
       [](KeywordsState& s) {
         // The search, the filters, the tags, the selection and the table's own stale flag are not
         // listed, so they must survive the switch from c1 to c2. Only what was loaded for c1,
         // with its errors and the dashboard's flags, goes away.
         s.status = KeywordsLoadStatus::loading;
         s.contextUuid = "c2";
         s.pageNumber = 1;
         s.page.reset();
         s.dashboard.reset();
         s.error.reset();
         s.dashboardError.reset();
         s.dashboardStale = false;
         s.dashboardFromCache = false;
       }},
      {"a cached dashboard is shown with its stale flag",
       blankTable(), [](const KeywordsState& s) { return cachedDashboardShown(s, {dashboardOf(3), true}, std::nullopt); },
       [](KeywordsState& s) {
         // The status stays loading: a dashboard from the cache does not end the page load.
         s.dashboard = dashboardOf(3);
         s.dashboardStale = true;
         s.dashboardFromCache = true;
       }},
      {"an app without a dashboard withdraws the one shown and its error",
       shownTable(), [](const KeywordsState& s) { return dashboardWithdrawn(s); },
       [](KeywordsState& s) {
         // Both flags fall with the dashboard they describe. The page, its rows and the page error
         // are left alone.
         s.dashboard.reset();
         s.dashboardError.reset();
         s.dashboardStale = false;
         s.dashboardFromCache = false;
       }},
      {"a cached page is shown at once, as stale as its entry",
       shownTable(),
       [](const KeywordsState& s) { return cachedPageShown(s, {keywordPage({keywordRow("k5")}, 1), true}, 1, "c1"); },
       [](KeywordsState& s) {
         // The status says that rows are on screen while the load goes on. The stale flag is taken
         // from the cache entry, which is marked true here. The selection stays even though k1 is
         // not on the cached page; it is dropped only when the real page arrives.
         s.status = KeywordsLoadStatus::loadingWithData;
         s.page = keywordPage({keywordRow("k5")}, 1);
         s.pageNumber = 1;
         s.stale = true;
         s.error.reset();
       }},
      {"without a copy the previous rows stay while the page loads",
       shownTable(), [](const KeywordsState& s) { return pageRequested(s, 3, "c1"); },
       [](KeywordsState& s) {
         // The page number moves to 3 at once while the rows of page 2 are still held, so until
         // the load ends pageNumber and the page's own number may differ. The stale flag is not
         // touched either.
         s.status = KeywordsLoadStatus::loading;
         s.pageNumber = 3;
         s.error.reset();
       }},
      {"a page with rows: loaded, fresh, selection dropped, the dashboard kept when none came",
       shownTable(), [&](const KeywordsState& s) { return pageArrived(s, arrived, 1, {}); },
       [&](KeywordsState& s) {
         // The empty dashboard result carries neither figures nor an error. The shown dashboard
         // then keeps its figures and both flags, but the old dashboard error is cleared, unlike
         // after a failed page, where it stays.
         s.status = KeywordsLoadStatus::loaded;
         s.page = arrived;
         s.pageNumber = 1;
         s.stale = false;
         s.error.reset();
         s.dashboardError.reset();
         noSelection(s);
       }},
      {"a page without rows is empty",
       shownTable(), [](const KeywordsState& s) { return pageArrived(s, keywordPage({}, 0), 1, {}); },
       [](KeywordsState& s) {
         // The same steps as for a page with rows; only the status differs, and it follows from
         // the page that arrived. The page itself is stored, not reset, so its total of 0 can be
         // read.
         s.status = KeywordsLoadStatus::empty;
         s.page = keywordPage({}, 0);
         s.pageNumber = 1;
         s.stale = false;
         s.error.reset();
         s.dashboardError.reset();
         noSelection(s);
       }},
      {"a new dashboard older than a measurement on the page is stale",
       shownTable(), [&](const KeywordsState& s) { return pageArrived(s, measuredLater, 1, {newer, std::nullopt}); },
       [&](KeywordsState& s) {
         // The dashboard was generated one hour before the row's measurement, so it is marked
         // stale the moment it arrives. It came with the load and not from the cache, hence the
         // cleared cache flag; the table's own stale flag is separate and becomes false.
         s.status = KeywordsLoadStatus::loaded;
         s.page = measuredLater;
         s.pageNumber = 1;
         s.stale = false;
         s.error.reset();
         s.dashboardError.reset();
         s.dashboard = newer;
         s.dashboardStale = true;
         s.dashboardFromCache = false;
         noSelection(s);
       }},
      {"a failed dashboard beside a good page shows its error",
       shownTable(), [&](const KeywordsState& s) { return pageArrived(s, arrived, 1, {std::nullopt, kDashboardError}); },
       [&](KeywordsState& s) {
         // The page's success decides the status; the dashboard's failure only replaces the older
         // dashboard error. The earlier figures stay on show beside the new error.
         s.status = KeywordsLoadStatus::loaded;
         s.page = arrived;
         s.pageNumber = 1;
         s.stale = false;
         s.error.reset();
         s.dashboardError = kDashboardError;
         noSelection(s);
       }},
      {"a failure with rows shown is offline and stale; the earlier dashboard error stays",
       shownTable(), [](const KeywordsState& s) { return pageFailed(s, kPageError, {}); },
       [](KeywordsState& s) {
         // The rows on screen choose this status, not the error's code: the next two cases pass
         // the same kPageError and end in error. The rows, the page number and the selection stay.
         s.status = KeywordsLoadStatus::offline;
         s.stale = true;
         s.error = kPageError;
       }},
      {"a failure with nothing shown is an error",
       pageNone, [](const KeywordsState& s) { return pageFailed(s, kPageError, {}); },
       [](KeywordsState& s) {
         // The given state still has stale set from shownTable(), so the event has to clear it:
         // with no rows shown there is nothing that could be out of date.
         s.status = KeywordsLoadStatus::error;
         s.stale = false;
         s.error = kPageError;
       }},
      {"a failure over an empty page is an error",
       withoutRows, [](const KeywordsState& s) { return pageFailed(s, kPageError, {}); },
       [](KeywordsState& s) {
         // An empty page counts as nothing shown, so the test has to be on the rows and not on
         // whether a page is present.
         s.status = KeywordsLoadStatus::error;
         s.stale = false;
         s.error = kPageError;
       }},
      {"a failed page still shows a dashboard that arrived, and its error",
       pageNone, [&](const KeywordsState& s) { return pageFailed(s, kPageError, {newer, kDashboardError}); },
       [&](KeywordsState& s) {
         s.status = KeywordsLoadStatus::error;
         s.stale = false;
         s.error = kPageError;
         s.dashboard = newer;
         s.dashboardError = kDashboardError;
       }},
      {"rows read again keep the dashboard, its error and the selection of rows still listed",
       [] {
         // Both rows are selected and only k2 is on the new page, so the case shows one selected
         // row leaving and one staying.
         KeywordsState s = shownTable();
         s.selectedIds = {"k1", "k2"};
         s.selectionAnchor = "k1";
         return s;
       }(),
       [](const KeywordsState& s) { return rowsReread(s, keywordPage({keywordRow("k2"), keywordRow("k3")}, 119, 2), 2); },
       [](KeywordsState& s) {
         // The selection is cut down to the rows still listed: {k1, k2} against a page of k2 and
         // k3 leaves {k2}. The anchor was k1, which is gone, so it is reset instead of moving to
         // another row. The status and page number already have the right values.
         s.page = keywordPage({keywordRow("k2"), keywordRow("k3")}, 119, 2);
         s.stale = false;
         s.error.reset();
         s.selectedIds = {"k2"};
         s.selectionAnchor.reset();
       }},
      {"rows read again as none left are empty",
       shownTable(), [](const KeywordsState& s) { return rowsReread(s, keywordPage({}, 0), 1); },
       [](KeywordsState& s) {
         // The status follows the rows here too: rereading a page can turn a loaded table into an
         // empty one. The dashboard error is not listed and so stays.
         s.status = KeywordsLoadStatus::empty;
         s.page = keywordPage({}, 0);
         s.pageNumber = 1;
         s.stale = false;
         s.error.reset();
         noSelection(s);
       }},
      {"failed supporting lists keep the current ones",
       [] {
         // A tag is already known, so a failed tag list that overwrote it would be noticed.
         KeywordsState s = blankTable();
         s.tags = {{.uuid = "t1", .name = "Viejo"}};
         return s;
       }(),
       [](const KeywordsState& s) {
         // Each list stands for itself: a missing one means its read failed and keeps the old
         // value, while the other is still taken over. A failure must be passed as nothing and not
         // as an empty list, which would be a value of its own.
         return supportingDataArrived(s, std::nullopt, QList<MarketContextBo>{test::marketContext("c2")});
       },
       [](KeywordsState& s) { s.destinations = {test::marketContext("c2")}; }},
  });
}

// The market's one kept copy comes with the load's period; it covers whatever is shown but the
// figures of that very period, which another period's copy (or one of no known period) never
// replaces.
TEST(KeywordsTransitionsTest, aKeptCopyOfAnotherPeriodNeverCoversThePeriodsOwnFigures) {
  const std::optional<int> unknown;
  const auto keptOf = [](std::optional<int> days) {
    return CachedKeywordDashboardBo{dashboardOf(5, kKeywordsNoon, days), true};
  };
  // Each row sets three periods against each other. In the fourth, figures for 7 days are shown,
  // the load is for 7 and the copy is for 30, so the copy is refused. In the last, figures for 90
  // days are shown and both load and copy are for 7, so it is taken.
  const struct {
    const char* name;
    bool figuresShown;
    std::optional<int> shownDays;  // of the figures shown
    std::optional<int> loadDays;   // the period the load is for
    std::optional<int> keptDays;
    bool replaced;
  } cases[] = {
      {"nothing shown: another period's copy, marked", false, unknown, 30, 90, true},
      {"nothing shown: a copy of no known period, marked", false, unknown, 30, unknown, true},
      {"the period's own figures: its own copy", true, 7, 7, 7, true},
      {"the period's own figures: another period's copy", true, 7, 7, 30, false},
      {"the period's own figures: a copy of no known period", true, 7, 7, unknown, false},
      {"figures of no known period: another period's copy", true, unknown, 7, 30, true},
      {"another period's figures: the load period's copy", true, 90, 7, 7, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeywordsState given = blankTable();
    // The shown figures are built from 100 and the kept copy from 5, so comparing dashboards tells
    // which of them remained.
    if (c.figuresShown) given.dashboard = dashboardOf(100, kKeywordsNoon, c.shownDays);
    // No load in the table is for 90 days, so the check of periodDays below proves that the event
    // records the load's period itself, even when it refuses the copy.
    given.periodDays = 90;

    const KeywordsState got = cachedDashboardShown(given, keptOf(c.keptDays), c.loadDays);

    EXPECT_EQ(got.periodDays, c.loadDays);
    if (c.replaced) {
      EXPECT_EQ(got.dashboard, keptOf(c.keptDays).dashboard);
      EXPECT_TRUE(got.dashboardStale && got.dashboardFromCache);
      // An unknown period differs from any known one, since an empty optional never equals a
      // filled one. A copy without a period is therefore marked just like a copy for 90 days shown
      // during a load for 30.
      EXPECT_EQ(got.dashboardOfAnotherPeriod(), c.keptDays != c.loadDays);
    } else {
      EXPECT_EQ(got.dashboard, given.dashboard);
      EXPECT_FALSE(got.dashboardOfAnotherPeriod());
    }
  }
}

// The shown table is on page 2, so the return to page 1 is visible. Changes that alter which rows
// match also drop the selection; page size and ordering only rearrange the same rows and keep it.
TEST(KeywordsTransitionsTest, queryChangesGoBackToPageOneAndRefuseWhatChangesNothing) {
  const KeywordFilterBo noteEmpty{.field = "note", .operator_ = KeywordFilterOperatorBo::isEmpty};
  runCases({
      {"page size 100", shownTable(), [](const KeywordsState& s) { return pageSizeChanged(s, 100); },
       [](KeywordsState& s) {
         s.pageSize = 100;
         s.pageNumber = 1;
       }},
      {"page size 30 is not offered", shownTable(), [](const KeywordsState& s) { return pageSizeChanged(s, 30); },
       std::nullopt},
      {"the current page size", shownTable(), [](const KeywordsState& s) { return pageSizeChanged(s, 50); },
       std::nullopt},
      {"another ordering keeps the selection", shownTable(),
       [](const KeywordsState& s) { return orderingChanged(s, KeywordSortBo::rankAsc); },
       [](KeywordsState& s) {
         s.ordering = KeywordSortBo::rankAsc;
         s.pageNumber = 1;
       }},
      {"the current ordering", shownTable(),
       [](const KeywordsState& s) { return orderingChanged(s, KeywordSortBo::createdDesc); }, std::nullopt},
      {"a search is trimmed", shownTable(), [](const KeywordsState& s) { return searchChanged(s, "  gato \n"); },
       [](KeywordsState& s) {
         // Trimming comes before the comparison with the current search, so " foto " equals the
         // stored "foto" and is refused, while "  gato \n" is stored as "gato".
         s.search = "gato";
         s.pageNumber = 1;
         noSelection(s);
       }},
      {"the same search with blanks", shownTable(), [](const KeywordsState& s) { return searchChanged(s, " foto "); },
       std::nullopt},
      {"a filter is appended", shownTable(), [&](const KeywordsState& s) { return filterAdded(s, noteEmpty); },
       [&](KeywordsState& s) {
         s.filters.append(noteEmpty);
         s.pageNumber = 1;
         noSelection(s);
       }},
      {"a filter is removed by index", shownTable(), [](const KeywordsState& s) { return filterRemoved(s, 0); },
       [](KeywordsState& s) {
         // The table has one filter, so 0 is the only valid index; 1 and -1 in the next cases must
         // be refused before the list is accessed.
         s.filters.clear();
         s.pageNumber = 1;
         noSelection(s);
       }},
      {"an index past the filters", shownTable(), [](const KeywordsState& s) { return filterRemoved(s, 1); },
       std::nullopt},
      {"a negative index", shownTable(), [](const KeywordsState& s) { return filterRemoved(s, -1); }, std::nullopt},
      {"clearing keeps the search", shownTable(), [](const KeywordsState& s) { return filtersCleared(s); },
       [](KeywordsState& s) {
         s.filters.clear();
         s.includeTagIds.clear();
         s.excludeTagIds.clear();
         s.favoriteOnly = false;
         s.pageNumber = 1;
         noSelection(s);
       }},
      {"including an excluded tag moves it", shownTable(),
       [](const KeywordsState& s) { return tagFilterToggled(s, "t2", false); },
       [](KeywordsState& s) {
         // The last argument chooses the list: false includes, true excludes. A tag is in at most
         // one of the two lists, so adding it to one takes it out of the other. Here t2 goes from
         // excluded to the end of included.
         s.includeTagIds = {"t1", "t2"};
         s.excludeTagIds = {};
         s.pageNumber = 1;
         noSelection(s);
       }},
      {"including an included tag removes it", shownTable(),
       [](const KeywordsState& s) { return tagFilterToggled(s, "t1", false); },
       [](KeywordsState& s) {
         s.includeTagIds = {};
         s.pageNumber = 1;
         noSelection(s);
       }},
      {"excluding an included tag moves it", shownTable(),
       [](const KeywordsState& s) { return tagFilterToggled(s, "t1", true); },
       [](KeywordsState& s) {
         s.includeTagIds = {};
         // The moved tag is appended, and the lists are compared in order, so t1 has to come after
         // t2.
         s.excludeTagIds = {"t2", "t1"};
         s.pageNumber = 1;
         noSelection(s);
       }},
      {"excluding an excluded tag removes it", shownTable(),
       [](const KeywordsState& s) { return tagFilterToggled(s, "t2", true); },
       [](KeywordsState& s) {
         s.excludeTagIds = {};
         s.pageNumber = 1;
         noSelection(s);
       }},
      {"favourites only", blankTable(), [](const KeywordsState& s) { return favoriteOnlyChanged(s, true); },
       [](KeywordsState& s) {
         // Nothing is selected in the blank table, so this case does not show what happens to a
         // selection.
         s.favoriteOnly = true;
         s.pageNumber = 1;
       }},
      {"after adding: newest first, page 1, nothing narrowing; layout kept", shownTable(),
       [](const KeywordsState& s) {
         // The given state already has the newest-first order, so the event first switches to
         // rankAsc; otherwise a reset that forgot the ordering would pass unnoticed.
         KeywordsState ranked = s;
         ranked.ordering = KeywordSortBo::rankAsc;
         return resetAfterAdding(ranked);
       },
       [](KeywordsState& s) {
         s.ordering = KeywordSortBo::createdDesc;
         s.search.clear();
         s.filters.clear();
         s.includeTagIds.clear();
         s.excludeTagIds.clear();
         s.favoriteOnly = false;
         s.pageNumber = 1;
         noSelection(s);
       }},
  });
}

TEST(KeywordsTransitionsTest, layoutChangesClampWidthsAndKeepTheKeywordColumn) {
  using C = KeywordColumnBo;
  // Builds the expected change for one width. Inserting replaces an earlier entry, so the 90 that
  // shownTable() holds for rank becomes 64. Widths that are not finite need a refusal of their
  // own: NaN compares false with every limit, so limits alone cannot be relied on to catch it.
  const auto widened = [](C column, double width) {
    return [=](KeywordsState& s) { s.columnWidths.insert(column, width); };
  };
  runCases({
      {"keyword 100 → 160", shownTable(), [](const KeywordsState& s) { return columnResized(s, C::keyword, 100); },
       widened(C::keyword, 160)},
      {"rank 10 → 64", shownTable(), [](const KeywordsState& s) { return columnResized(s, C::rank, 10); },
       widened(C::rank, 64)},
      {"tags 500 → 420", shownTable(), [](const KeywordsState& s) { return columnResized(s, C::tags, 500); },
       widened(C::tags, 420)},
      {"trend 240 as given", shownTable(), [](const KeywordsState& s) { return columnResized(s, C::trend, 240); },
       widened(C::trend, 240)},
      {"a width that is not a number", shownTable(),
       [](const KeywordsState& s) { return columnResized(s, C::trend, std::nan("")); }, std::nullopt},
      {"an infinite width", shownTable(),
       [](const KeywordsState& s) { return columnResized(s, C::trend, std::numeric_limits<double>::infinity()); },
       std::nullopt},
      {"columns without the keyword column", shownTable(),
       [](const KeywordsState& s) { return visibleColumnsChanged(s, {C::rank, C::note}); }, std::nullopt},
      {"columns in a new order, a repeat shown once", shownTable(),
       [](const KeywordsState& s) { return visibleColumnsChanged(s, {C::note, C::keyword, C::note}); },
       [](KeywordsState& s) { s.visibleColumns = {C::note, C::keyword}; }},
      {"reset: the default columns without widths", shownTable(),
       [](const KeywordsState& s) { return columnsReset(s); },
       [](KeywordsState& s) {
         // The list is written out instead of calling defaultVisibleKeywordColumns(), so a changed
         // default has to be changed here too. The order counts. Clearing the widths removes the
         // stored entries and does not put default numbers in their place.
         s.visibleColumns = {C::keyword, C::rank,   C::change,      C::popularity,
                             C::difficulty, C::trend, C::competitors, C::tags};
         s.columnWidths.clear();
       }},
  });
}

TEST(KeywordsTransitionsTest, theStoredOrderingAndPageSizeBuildTheInitialState) {
  struct OrderingCase {
    std::optional<QString> stored;
    KeywordSortBo expected;
  };
  // A leading minus turns the order round, as "rank" and "-rank" show. Text that is not known, or
  // no stored value at all, falls back to newest first instead of failing.
  for (const auto& c : std::vector<OrderingCase>{{"-rank", KeywordSortBo::rankDesc},
                                                 {"rank", KeywordSortBo::rankAsc},
                                                 {"-favorite", KeywordSortBo::favoritesFirst},
                                                 {"bogus", KeywordSortBo::createdDesc},
                                                 {"", KeywordSortBo::createdDesc},
                                                 {std::nullopt, KeywordSortBo::createdDesc}}) {
    SCOPED_TRACE(c.stored.value_or("(none)").toStdString());
    EXPECT_EQ(initialKeywordsState(c.stored, 50).ordering, c.expected);
  }
  struct SizeCase {
    int stored;
    int expected;
  };
  // A stored size is only limited to 25 to 100: -3 becomes 25 and 500 becomes 100. 30 lies inside
  // the range and is kept, although pageSizeChanged refuses it as a new choice.
  for (const auto& c : std::vector<SizeCase>{{50, 50}, {10, 25}, {-3, 25}, {30, 30}, {100, 100}, {500, 100}}) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(initialKeywordsState(std::nullopt, c.stored).pageSize, c.expected);
  }
  const KeywordsState initial = initialKeywordsState(std::nullopt, 50);
  EXPECT_EQ(initial.status, KeywordsLoadStatus::initial);
  EXPECT_EQ(initial.pageNumber, 1);
  EXPECT_EQ(initial.visibleColumns, defaultVisibleKeywordColumns());
  EXPECT_FALSE(initial.visibleColumns.contains(KeywordColumnBo::note));
}

TEST(KeywordsTransitionsTest, onlyPagesOfThePageShownAreReachable) {
  struct ReachCase {
    const char* name;
    std::optional<PageBo<TrackedKeywordBo>> shown;
    int page;
    bool reachable;
  };
  // 120 rows at 50 a page make three pages, the third with 20 rows, so the page count must round
  // up. With a total of 0 not even page 1 can be reached, and a page size of 0 has to be caught
  // before any division by it.
  const auto of120 = keywordPage({keywordRow("k1")}, 120, 1, 50);
  for (const auto& c : std::vector<ReachCase>{{"no page shown", std::nullopt, 1, false},
                                              {"page 0", of120, 0, false},
                                              {"the first", of120, 1, true},
                                              {"the last, partly full", of120, 3, true},
                                              {"past the last", of120, 4, false},
                                              {"nothing in total", keywordPage({}, 0, 1, 50), 1, false},
                                              {"a page without a size", keywordPage({}, 10, 1, 0), 1, false}}) {
    SCOPED_TRACE(c.name);
    KeywordsState s;
    s.page = c.shown;
    EXPECT_EQ(pageReachable(s, c.page), c.reachable);
  }
}

TEST(KeywordsTransitionsTest, aDashboardIsOlderThanThePageOnlyWhenARowWasMeasuredStrictlyLater) {
  const Instant generated = kKeywordsNoon;
  // One second to either side of the generation time pins the border: an equal time does not make
  // the dashboard older.
  const auto later = generated + std::chrono::seconds(1);
  const auto earlier = generated - std::chrono::seconds(1);
  struct StaleCase {
    const char* name;
    TrackedKeywordBo row;
    bool older;
  };
  // keywordRow's time argument serves the rank cases, so the other two measurement times are set
  // by hand. The rank of these rows stays unmeasured, which means each of the two times must be
  // enough by itself.
  TrackedKeywordBo popularityLater = keywordRow("p");
  popularityLater.popularityRegisteredAt = later;
  TrackedKeywordBo difficultyLater = keywordRow("d");
  difficultyLater.difficultyRegisteredAt = later;
  for (const auto& c : std::vector<StaleCase>{{"no measurement", keywordRow("n"), false},
                                              {"rank at the same second", keywordRow("s", generated), false},
                                              {"rank earlier", keywordRow("e", earlier), false},
                                              {"rank later", keywordRow("l", later), true},
                                              {"popularity later", popularityLater, true},
                                              {"difficulty later", difficultyLater, true}}) {
    SCOPED_TRACE(c.name);
    // A row measured earlier always comes first, so a check that looked only at the first row
    // would miss the later one.
    EXPECT_EQ(dashboardOlderThanPage(dashboardOf(1, generated), keywordPage({keywordRow("x", earlier), c.row})),
              c.older);
  }
}

// ---- edits of one row ----

TEST(KeywordRowEditTest, aRowIsReplacedOnlyInThePageShownWhichKeepsItsCountNumberAndSize) {
  KeywordsState s;
  // The total of 120, page 3 and size 25 do not follow from the two rows listed, so a page rebuilt
  // from its items alone would lose them.
  s.page = keywordPage({keywordRow("k1"), keywordRow("k2")}, 120, 3, 25);
  const TrackedKeywordBo marked = keywordRow("k2").copyWith({.favorite = true});
  const KeywordsState next = rowReplaced(s, marked);
  EXPECT_EQ(next.page->items, (QList<TrackedKeywordBo>{keywordRow("k1"), marked}));
  EXPECT_EQ(next.page->count, 120);
  EXPECT_EQ(next.page->page, 3);
  EXPECT_EQ(next.page->pageSize, 25);

  EXPECT_EQ(rowReplaced(s, keywordRow("gone").copyWith({.favorite = true})), s);  // no row, no change
  // Without a page there is nothing to replace and nothing to find; both calls must cope with that
  // instead of reading an empty optional.
  EXPECT_EQ(rowReplaced(KeywordsState{}, marked), KeywordsState{});
  EXPECT_FALSE(shownRow(KeywordsState{}, "k1"));
}

TEST(KeywordRowEditTest, aNoteIsTrimmedAndANoteOfBlanksIsClearedCarryingTheVersionItWasTypedOver) {
  TrackedKeywordBo row = keywordRow("k1");
  row.note = "antes";
  row.updatedAt = kKeywordsNoon;
  // The last argument is the version the note was typed over, and it becomes the updatedAt of the
  // returned copy whatever the row holds. The row passed in is not changed, so the second edit
  // starts from "antes" again.
  const TrackedKeywordBo written = noteEdited(row, "  nueva nota \n", kKeywordsNoon);
  EXPECT_EQ(written.note, "nueva nota");
  EXPECT_EQ(written.updatedAt, kKeywordsNoon);
  // Typed over an older version than a reload brought meanwhile: the copy keeps the older one.
  const TrackedKeywordBo cleared = noteEdited(row, " \t  ", kKeywordsNoon - std::chrono::hours(1));
  // A note of blanks ends as no note at all, not as a note holding an empty text, so callers can
  // test for its presence.
  EXPECT_FALSE(cleared.note);
  EXPECT_EQ(cleared.updatedAt, kKeywordsNoon - std::chrono::hours(1));
}

// ---- the user's tags ----

UserTagBo keywordsTransitionsTag(QString uuid, QString name, int count = 0) {
  // The colour is always the same, so two of these tags are equal exactly when uuid, name and
  // count agree.
  return {.uuid = uuid, .name = name, .color = "blue", .keywordCount = count};
}

// Keeps the list's order, which is what the sorting tests compare.
QStringList namesOf(const QList<UserTagBo>& tags) {
  QStringList names;
  for (const auto& t : tags) names << t.name;
  return names;
}

TEST(KeywordTagListTest, tagsSortByUtf16CodeUnitsSoUpperCaseComesFirst) {
  KeywordsState s;
  // Each creation sorts the list again, so the order of the three calls must not show in the
  // result.
  s = tagCreated(s, keywordsTransitionsTag("t1", "beta"));
  s = tagCreated(s, keywordsTransitionsTag("t2", "Zeta"));
  s = tagCreated(s, keywordsTransitionsTag("t3", "alpha"));
  EXPECT_EQ(namesOf(s.tags), (QStringList{"Zeta", "alpha", "beta"}));
  // The order is that of the code units: Z (0x5A) comes before a (0x61), and z (0x7A) before Á
  // (0xC1) and é (0xE9). A locale-aware comparison would put "Ábaco" first and break this.
  EXPECT_EQ(namesOf(tagsSortedByName({keywordsTransitionsTag("a", "éclair"), keywordsTransitionsTag("b", "zebra"), keywordsTransitionsTag("c", "Ábaco")})),
            (QStringList{"zebra", "Ábaco", "éclair"}));  // no locale rules: accented letters after ASCII
}

TEST(KeywordTagListTest, aCreatedTagReplacesOneOfItsUuidAndAnUpdateResortsTheList) {
  KeywordsState s;
  s.tags = {keywordsTransitionsTag("t1", "alpha", 1), keywordsTransitionsTag("t2", "beta", 2)};
  // The uuid decides what counts as the same tag. t1 "alpha" is replaced by t1 "gamma" instead of
  // standing beside it, and the new name moves it behind "beta".
  const KeywordsState created = tagCreated(s, keywordsTransitionsTag("t1", "gamma", 5));
  EXPECT_EQ(created.tags, (QList<UserTagBo>{keywordsTransitionsTag("t2", "beta", 2), keywordsTransitionsTag("t1", "gamma", 5)}));
  // Starts from s again, which tagCreated left as it was; that is why "alpha" is still in the
  // list. The renamed tag moves to the front because A sorts before a.
  const KeywordsState updated = tagUpdated(s, "t2", keywordsTransitionsTag("t2", "Aa", 2));
  EXPECT_EQ(namesOf(updated.tags), (QStringList{"Aa", "alpha"}));
}

TEST(KeywordTagListTest, aDeletedTagLeavesTheListAndBothFilters) {
  KeywordsState s;
  s.tags = {keywordsTransitionsTag("t1", "alpha"), keywordsTransitionsTag("t2", "beta")};
  // t3 is not among the known tags but has to stay in the filter: deleting a tag takes out its own
  // uuid and does not tidy up others.
  s.includeTagIds = {"t1", "t3"};
  s.excludeTagIds = {"t1"};
  const KeywordsState next = tagDeleted(s, "t1");
  EXPECT_EQ(next.tags, (QList<UserTagBo>{keywordsTransitionsTag("t2", "beta")}));
  EXPECT_EQ(next.includeTagIds, (QStringList{"t3"}));
  EXPECT_TRUE(next.excludeTagIds.isEmpty());
}

// ---- the selection ----

struct KeywordSelectionCase {
  const char* name;
  QStringList selected;
  // The row a range starts from. It can name a row that is no longer on the page, which is handled
  // differently from having no anchor.
  std::optional<QString> anchor;
  QString uuid;
  // When false, the selection is emptied before the click is applied. That is why a plain click on
  // the only selected row selects it again instead of unselecting it.
  bool additive;
  // Asks for the rows between anchor and clicked row, both included. Without an anchor it falls
  // back to a plain toggle; with an anchor that is not on the page it adds no rows, not even the
  // clicked one.
  bool range;
  QStringList expected;
};

TEST(KeywordSelectionTest, toggleFollowsTheAdditiveAndRangeRules) {
  const KeywordSelectionCase cases[] = {
      {"adds to the selection", {"k1"}, "k1", "k3", true, false, {"k1", "k3"}},
      {"unselects a selected row", {"k1", "k3"}, "k3", "k1", true, false, {"k3"}},
      {"not additive selects only that row", {"k1", "k2"}, "k2", "k4", false, false, {"k4"}},
      {"not additive on a selected row starts empty and adds it", {"k4"}, "k4", "k4", false, false, {"k4"}},
      {"range from the anchor down, both ends", {"k1"}, "k2", "k4", true, true, {"k1", "k2", "k3", "k4"}},
      {"range upwards adds the rows in page order", {}, "k4", "k2", true, true, {"k2", "k3", "k4"}},
      {"range keeps earlier selected rows once", {"k3"}, "k2", "k4", true, true, {"k3", "k2", "k4"}},
      {"range with the anchor gone adds nothing", {"k1"}, "gone", "k3", true, true, {"k1"}},
      {"range with the anchor gone, not additive, empties", {"k1"}, "gone", "k3", false, true, {}},
      {"range without an anchor toggles", {}, std::nullopt, "k2", true, true, {"k2"}},
  };
  for (const auto& c : cases) {
    KeywordsState s;
    s.page = keywordPage({keywordRow("k1"), keywordRow("k2"), keywordRow("k3"), keywordRow("k4")});
    s.selectedIds = c.selected;
    s.selectionAnchor = c.anchor;
    const KeywordsState next = selectionToggled(s, c.uuid, c.additive, c.range);
    // The order is part of the check: rows already selected keep their place and new ones follow
    // in page order. With k3 selected, the range k2 to k4 gives k3, k2, k4.
    EXPECT_EQ(next.selectedIds, c.expected) << c.name;
    // The anchor moves to the clicked row in every case, even when the click unselected that row
    // or added nothing.
    EXPECT_EQ(next.selectionAnchor, c.uuid) << c.name;
  }
}

TEST(KeywordSelectionTest, selectVisibleTogglesBetweenThePageRowsAndNothing) {
  struct Case {
    const char* name;
    QStringList selected;
    QStringList expected;
  };
  // The new selection is the page's rows themselves and not a union, so "other" disappears.
  // Whether all rows are selected must not depend on order: {k2, k1} counts as all and is cleared.
  const Case cases[] = {
      {"nothing selected", {}, {"k1", "k2"}},
      {"some selected, others of another page dropped", {"k2", "other"}, {"k1", "k2"}},
      {"all selected clears", {"k2", "k1"}, {}},
  };
  for (const auto& c : cases) {
    KeywordsState s;
    s.page = keywordPage({keywordRow("k1"), keywordRow("k2")});
    s.selectedIds = c.selected;
    // Selecting the whole page is not a click on a row, so the anchor has to stay as it is, also
    // when the selection is cleared.
    s.selectionAnchor = "k2";
    const KeywordsState next = visibleRowsSelected(s);
    EXPECT_EQ(next.selectedIds, c.expected) << c.name;
    EXPECT_EQ(next.selectionAnchor, "k2") << c.name;
  }
  KeywordsState empty;
  // On an empty page both outcomes of the toggle are the same: nothing is selected.
  empty.page = keywordPage({});
  EXPECT_TRUE(visibleRowsSelected(empty).selectedIds.isEmpty());
}

TEST(KeywordReportTest, reportsJoinTheCountsWithTheFixedTexts) {
  // The numbers are put into fixed Spanish texts with no singular form, as "1 rechazadas" in the
  // migration report shows. The texts are compared literally, so any change of wording has to be
  // made here too.
  EXPECT_EQ(copyReport({.added = 3, .duplicate = 2}), "3 copiadas; 2 ya existían");
  EXPECT_EQ(migrationReport({.added = 10, .duplicate = 2, .rejected = 1}),
            "10 keywords migradas; 2 ya existían; 1 rechazadas. La app temporal se conserva.");
}

// ---- data updates ----

TEST(KeywordUpdateJobTest, aFinishedJobsMessageDependsOnItsStatusAndDetail) {
  struct Case {
    QString status;
    std::optional<QString> detail;
    std::optional<QString> expected;
  };
  // A job that is still going gives no message, even with a detail. "completed" ignores its
  // detail, while "partial" and "failed" prefer theirs and share one fallback text when there is
  // none.
  const Case cases[] = {
      {"queued", std::nullopt, std::nullopt},
      {"running", "a medias", std::nullopt},
      {"completed", "ignorado", "Actualización completada."},
      {"partial", "12 de 20 medidas", "12 de 20 medidas"},
      {"partial", std::nullopt, "Actualización finalizada parcialmente."},
      {"failed", std::nullopt, "Actualización finalizada parcialmente."},
      {"failed", "Sin cuota", "Sin cuota"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(finishedJobMessage({.uuid = "j", .status = c.status, .detail = c.detail}), c.expected)
        << c.status.toStdString();
}

TEST(KeywordUpdateJobTest, aContextSwitchEndsThePreviousJobAndPendingChecks) {
  // All four fields are set to something other than their resting value, so each reset is seen.
  // The update's status goes back to idle even from loaded, because it belongs to the job that is
  // dropped.
  KeywordsState s;
  s.updateJob = UpdateJobBo{.uuid = "j", .status = "running"};
  s.updateStatus = DashboardUpdateStatus::loaded;
  s.batchStatus = KeywordBatchStatus::loading;
  s.opportunityCheckStatus = KeywordOperationStatus::loading;
  const KeywordsState next = contextSwitched(s);
  EXPECT_FALSE(next.updateJob);
  EXPECT_EQ(next.updateStatus, DashboardUpdateStatus::idle);
  EXPECT_EQ(next.batchStatus, KeywordBatchStatus::idle);
  EXPECT_EQ(next.opportunityCheckStatus, KeywordOperationStatus::idle);

  // s still holds its old values, as contextSwitched returned a new state. Only a check in
  // progress is reset; one that ended in error or loaded keeps its status across the switch.
  s.batchStatus = KeywordBatchStatus::error;  // a finished check keeps its outcome
  s.opportunityCheckStatus = KeywordOperationStatus::loaded;
  EXPECT_EQ(contextSwitched(s).batchStatus, KeywordBatchStatus::error);
  EXPECT_EQ(contextSwitched(s).opportunityCheckStatus, KeywordOperationStatus::loaded);
}

// ---- the migration ----

MigrationContextPreviewBo previewed(QString source, std::optional<QString> destination, bool compatible) {
  return {.sourceContextUuid = source, .storefront = "us", .platform = "ios", .keywordCount = 4,
          .destinationContextUuid = destination, .compatible = compatible};
}

TEST(KeywordMigrationMappingTest, onlyCompatibleContextsWithADestinationAndKeptAreMapped) {
  // Only s1 and s4 can be mapped: s2 is compatible but has no destination, and s3 has a
  // destination but is not compatible. Either lack alone must rule a context out.
  const KeywordMigrationPreviewBo preview{
      .temporaryAppUuid = "idea-1",
      .destinationTrackedAppUuid = "app-9",
      .contexts = {previewed("s1", "d1", true), previewed("s2", std::nullopt, true), previewed("s3", "d3", false),
                   previewed("s4", "d4", true)}};
  struct Case {
    const char* name;
    // No set means that no choice was made and everything possible is kept; an empty set means
    // that nothing is kept. The two must not be mixed up.
    std::optional<QSet<QString>> kept;
    QStringList expectedSources;
  };
  const Case cases[] = {
      {"all kept", std::nullopt, {"s1", "s4"}},
      {"some kept", QSet<QString>{"s4", "s3"}, {"s4"}},
      {"none kept", QSet<QString>{}, {}},
  };
  for (const auto& c : cases) {
    QStringList sources;
    for (const auto& mapping : migrationMappings(preview, c.kept)) {
      sources << mapping.sourceContextUuid;
      // The destinations are numbered like their sources, so "s4" must lead to "d4"; this catches
      // pairs that got mixed up when contexts in between were skipped.
      EXPECT_EQ(mapping.destinationContextUuid, "d" + mapping.sourceContextUuid.mid(1)) << c.name;
      EXPECT_TRUE(mapping.keywordUuids.isEmpty()) << c.name;
    }
    // A QSet has no order of its own, so the mappings have to follow the order of the preview's
    // contexts for this list to match.
    EXPECT_EQ(sources, c.expectedSources) << c.name;
  }
}

}  // namespace
}  // namespace qv
