// The portfolio's add-app search over the scripted service on a virtual clock: the two phases
// answering in either order, the debounce, refused queries, paging and retries, the history,
// abandoned searches, and adding a search row or a competitor to the portfolio.
#include "state/portfolio/portfolio_cubit.h"
#include "state/portfolio/portfolio_notice.h"

#include "portfolio_cubit_fixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::overviewOf;
using test::PortfolioCubitTest;
using test::searchPage;
using test::searchRow;
using S = PortfolioSearchStatus;

// A row without a store id shows up as "?", so it still counts in a comparison and is not silently
// skipped.
QStringList portfolioSearchStoreIds(const QList<AppSearchResultBo>& rows) {
  QStringList ids;
  for (const auto& row : rows) ids << row.storeAppId.value_or(QStringLiteral("?"));
  return ids;
}

// Must match the holder's text letter for letter, since the tests compare the whole message.
const QString kInvalidQuery = QStringLiteral("Introduce una búsqueda válida de hasta 256 caracteres.");
// Shown when the chosen row or folder no longer exists, or the row has since been banned.
const QString kStaleChoice = QStringLiteral("Los resultados o la carpeta han cambiado. Revisa la selección.");

class PortfolioSearchTest : public PortfolioCubitTest {
 protected:
  // A loaded holder with the search panel open.
  void SetUp() override {
    // Runs before the panel opens. The recorded states are cleared last, so a test's checks on
    // them see just what it caused itself.
    loaded(overviewOf({"a"}, {"f-1"}));
    cubit->openSearch();
    states.clear();
  }

  // Types `text` and lets the debounce run out.
  void typed(const QString& text, const QString& storefront = QStringLiteral("us"),
             AppSearchMode mode = AppSearchMode::automatic) {
    // The clock is virtual, so advancing it runs the waiting timer inside the call. With open
    // gates both phases have answered when this helper returns, and a test can check the result
    // right away.
    cubit->searchApps(text, storefront, mode);
    clock.advance(kAppSearchDebounce);
  }

  // Both phases of the next search wait until the test lets them go.
  void holdPhases() {
    // Each phase has its own gate, which lets a test choose the order in which the answers arrive.
    service->localSearchGate.hold(true);
    service->refreshSearchGate.hold(true);
  }
  void releasePhases() {
    // Opens the local gate first, so when both phases still wait, the local answer comes first.
    service->localSearchGate.hold(false);
    service->refreshSearchGate.hold(false);
  }

  // A search whose local phase showed `shown` and whose refresh answered `answered`, in that order.
  void searchedAndRefreshed(const QStringList& shown, const QStringList& answered, int count = -1) {
    // Only the refresh is held back: the local rows appear while typing ends, and the refresh
    // merges into them when its gate opens. Without the hold, the order of the two answers would
    // not be fixed.
    service->localPageAnswer = Success{searchPage(shown, count)};
    service->refreshPageAnswer = Success{searchPage(answered, count)};
    service->refreshSearchGate.hold(true);
    typed(QStringLiteral("fotos"));
    service->refreshSearchGate.hold(false);
  }

  // Counts both phases together, so one complete search adds 2, while a page change or a retry
  // adds 1.
  int phaseCalls() const { return service->count(QStringLiteral("searchAppsPage")); }
  // The phase calls after the first `skipped` ones.
  QStringList phaseCallsAfter(int skipped) const {
    // Keeps the order of the calls, so the result can be compared with the exact requests expected
    // after a given point.
    return service->calls.filter(QStringLiteral("searchAppsPage")).mid(skipped);
  }
  static QStringList queriesOf(const QList<AppSearchHistoryEntry>& entries) {
    QStringList queries;
    for (const auto& entry : entries) queries << entry.query;
    return queries;
  }
  QStringList historyQueries() const { return queriesOf(now().searchHistory); }
  // The queries of the owner's history as the next holder will read it.
  QStringList storedQueries() const {
    // Reads through a new history service on the same store. This proves the entries were written,
    // not merely held in the state.
    return queriesOf(PreferencesAppSearchHistoryService(store).read(test::kOwner));
  }
};

// --- the two phases in either order: the heart of the merge ---

// An answer of one phase as the table writes it: store ids joined by ",", "" for no rows,
// "fail" for a failure, "throw" for a service that throws.
struct PhaseCase {
  // Used as the test's name, so it must be unique and hold no spaces or punctuation.
  const char* name;
  const char* local;
  const char* refresh;
  // Chooses which gate is released first; the other phase answers afterwards.
  bool localFirst;
  // After the first answer:
  S firstStatus;
  // After both:
  QStringList shown;
  // True when the kept rows stand in another order than the refresh gave, which is what the user
  // can then accept.
  bool orderingChanged;
  // The combined status comes first, then the status of each phase by itself. One phase can fail
  // while the combined status is still loaded.
  S status, localStatus, refreshStatus;
};
// GoogleTest calls this to print a parameter. Without it, it would print the raw bytes of the
// struct.
void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }

class PhaseOrder : public PortfolioSearchTest, public ::testing::WithParamInterface<PhaseCase> {
 protected:
  // Turns one text of the table into an answer. For "throw" the page returned is just a filler,
  // because the service is told to throw in that phase. An empty text needs its own branch:
  // splitting it would give one empty id instead of no rows.
  Result<PageBo<AppSearchResultBo>> answerOf(const QString& answer, AppSearchPhase phase) {
    if (answer == QLatin1String("fail")) return Failure{test::retryableError()};
    if (answer == QLatin1String("throw")) {
      service->throwingSearchPhase = phase;
      return Success{searchPage({})};
    }
    return Success{searchPage(answer.isEmpty() ? QStringList() : answer.split(QLatin1Char(',')))};
  }
};

// Checks the state twice, after the first answer and after both. The two phases differ in rank, so
// the same pair of answers can give different rows depending on which arrives first.
TEST_P(PhaseOrder, showsTheSameRowsWhicheverPhaseArrivesFirst) {
  const PhaseCase& c = GetParam();
  service->localPageAnswer = answerOf(QString::fromLatin1(c.local), AppSearchPhase::local);
  service->refreshPageAnswer = answerOf(QString::fromLatin1(c.refresh), AppSearchPhase::refresh);
  holdPhases();
  typed(QStringLiteral("fotos"));
  // Both requests must be waiting at once, which shows that the phases run side by side and
  // neither waits for the other.
  ASSERT_EQ(service->localSearchGate.waiting() + service->refreshSearchGate.waiting(), 2u);
  EXPECT_EQ(now().searchStatus, S::loading);

  (c.localFirst ? service->localSearchGate : service->refreshSearchGate).releaseNext();
  // With one phase still open, rows are shown at once, but an empty or failed local answer keeps
  // the search loading, because the refresh may still bring rows.
  EXPECT_EQ(now().searchStatus, c.firstStatus);
  releasePhases();

  EXPECT_EQ(portfolioSearchStoreIds(now().searchResults), c.shown);
  EXPECT_EQ(now().searchOrderingChanged, c.orderingChanged);
  EXPECT_EQ(now().searchStatus, c.status);
  EXPECT_EQ(now().localSearchStatus, c.localStatus);
  EXPECT_EQ(now().refreshSearchStatus, c.refreshStatus);
  // The refresh makes the results authoritative even when it finds nothing. A local answer alone
  // does not.
  EXPECT_EQ(now().searchAuthoritative, c.refreshStatus == S::loaded || c.refreshStatus == S::empty);
  // Each phase keeps its own error, so a failure stays visible even when the other phase delivered
  // rows.
  EXPECT_EQ(now().localSearchError.has_value(), c.localStatus == S::error);
  EXPECT_EQ(now().refreshSearchError.has_value(), c.refreshStatus == S::error);
}

// With A, B, C shown, an answer of C, D, A leaves A and C in their places and puts D last: A, C, D
// differs from the answer, so the change of order is flagged. If the refresh comes first, its C,
// D, A stands and the later local rows change nothing. An empty refresh removes local rows, while
// a failed one leaves them. The combined status is an error only when both phases failed.
INSTANTIATE_TEST_SUITE_P(
    Table, PhaseOrder,
    ::testing::Values(
        // Rows already shown keep their place; the store's new row follows; B is gone.
        PhaseCase{"localThenReordered", "A,B,C", "C,D,A", true, S::loaded, {"A", "C", "D"}, true, S::loaded, S::loaded, S::loaded},
        PhaseCase{"reorderedThenLocal", "A,B,C", "C,D,A", false, S::loaded, {"C", "D", "A"}, false, S::loaded, S::loaded, S::loaded},
        PhaseCase{"localThenSameOrder", "A,B", "A,B,C", true, S::loaded, {"A", "B", "C"}, false, S::loaded, S::loaded, S::loaded},
        PhaseCase{"localThenNothing", "A,B", "", true, S::loaded, {}, false, S::empty, S::loaded, S::empty},
        PhaseCase{"nothingThenRefreshed", "", "A", true, S::loading, {"A"}, false, S::loaded, S::empty, S::loaded},
        PhaseCase{"refreshedNothingThenLocal", "A", "", false, S::empty, {}, false, S::empty, S::loaded, S::empty},
        PhaseCase{"localFailsThenRefreshed", "fail", "A,B", true, S::loading, {"A", "B"}, false, S::loaded, S::error, S::loaded},
        PhaseCase{"refreshedThenLocalFails", "fail", "A,B", false, S::loaded, {"A", "B"}, false, S::loaded, S::error, S::loaded},
        PhaseCase{"localThenRefreshFails", "A,B", "fail", true, S::loaded, {"A", "B"}, false, S::loaded, S::loaded, S::error},
        PhaseCase{"refreshFailsThenLocal", "A,B", "fail", false, S::loading, {"A", "B"}, false, S::loaded, S::loaded, S::error},
        PhaseCase{"bothFail", "fail", "fail", true, S::loading, {}, false, S::error, S::error, S::error},
        PhaseCase{"localFailsRefreshEmpty", "fail", "", true, S::loading, {}, false, S::empty, S::error, S::empty},
        PhaseCase{"localThrows", "throw", "A", true, S::loading, {"A"}, false, S::loaded, S::error, S::loaded},
        PhaseCase{"refreshThrows", "A", "throw", false, S::loading, {"A"}, false, S::loaded, S::loaded, S::error}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortfolioSearchTest, theBackendsOrderIsShownOnceTheUserAcceptsIt) {
  // Leaves A, C, D on screen and the answer C, D, A in reserve, the state in which there is an
  // order to accept.
  searchedAndRefreshed({"A", "B", "C"}, {"C", "D", "A"});
  ASSERT_EQ(portfolioSearchStoreIds(now().searchResults), (QStringList{"A", "C", "D"}));
  ASSERT_TRUE(now().searchOrderingChanged);

  cubit->applySearchOrdering();
  // D moves from the end to its place in the answer, so this is the full order of the refresh and
  // not just a new arrangement of the old rows.
  EXPECT_EQ(portfolioSearchStoreIds(now().searchResults), (QStringList{"C", "D", "A"}));
  EXPECT_FALSE(now().searchOrderingChanged);

  // Nothing to accept any more; nothing either once the panel was closed.
  std::size_t before = states.size();
  // With no change flagged, the call must not even emit an equal state.
  cubit->applySearchOrdering();
  EXPECT_EQ(states.size(), before);
  searchedAndRefreshed({"A", "B"}, {"B", "A"});
  // Clears the open flag alone. closeSearch would also remove the rows, and the test could no
  // longer tell which of the two stopped the new order.
  cubit->emitChanges({.searchOpen = false});
  before = states.size();
  cubit->applySearchOrdering();
  EXPECT_EQ(states.size(), before);
  EXPECT_EQ(portfolioSearchStoreIds(now().searchResults), (QStringList{"A", "B"}));
}

TEST_F(PortfolioSearchTest, aRefreshAnswerKeepsTheRefreshedContentOfRowsKeptInPlace) {
  service->localPageAnswer = Success{searchPage({"A", "B"})};
  PageBo<AppSearchResultBo> refreshed = searchPage({"B", "A"});
  // Index 1 of the answer is row A, which the local phase showed first. The new title must
  // therefore appear at index 0 of the results: position from the local rows, content from the
  // refresh.
  refreshed.items[1].title = QStringLiteral("Nuevo título");
  service->refreshPageAnswer = Success{refreshed};
  service->refreshSearchGate.hold(true);
  typed(QStringLiteral("fotos"));
  service->refreshSearchGate.hold(false);

  ASSERT_EQ(portfolioSearchStoreIds(now().searchResults), (QStringList{"A", "B"}));
  EXPECT_EQ(now().searchResults[0].title, QStringLiteral("Nuevo título"));
}

// --- debounce, session ids and refused input ---

TEST_F(PortfolioSearchTest, textsTypedWithin350msStartOneSearchForTheLastText) {
  service->localPageAnswer = Success{searchPage({"A"})};
  service->refreshPageAnswer = Success{searchPage({"A"})};

  // Each text restarts the wait of 350 ms. The texts come at 0, 300 and 649 ms, so the one search
  // starts at 649 + 350 = 999 ms. The two advances after the last text, 349 and 1 ms, check both
  // sides of that moment.
  cubit->searchApps(QStringLiteral("f"), QStringLiteral("es"));
  clock.advance(300ms);
  cubit->searchApps(QStringLiteral("fo"), QStringLiteral("es"));
  clock.advance(349ms);
  cubit->searchApps(QStringLiteral(" fot "), QStringLiteral("es"));
  EXPECT_EQ(phaseCalls(), 0);
  // The query is shown trimmed at once, before the wait ends.
  EXPECT_EQ(now().searchQuery, QStringLiteral("fot"));
  EXPECT_EQ(now().searchStorefront, QStringLiteral("es"));
  // Both phases count as loading from the first key press, although no request has been sent yet.
  EXPECT_EQ(now().localSearchStatus, S::loading);
  EXPECT_EQ(now().refreshSearchStatus, S::loading);
  clock.advance(349ms);
  EXPECT_EQ(phaseCalls(), 0);
  clock.advance(1ms);

  EXPECT_EQ(service->calls.filter(QStringLiteral("searchAppsPage")),
            (QStringList{"searchAppsPage local auto 1 fot es", "searchAppsPage refresh auto 1 fot es"}));
  // Only the text that was actually searched is recorded; "f" and "fo" leave no entry.
  EXPECT_EQ(historyQueries(), QStringList{"fot"});
  EXPECT_EQ(storedQueries(), historyQueries());
  EXPECT_EQ(now().searchStatus, S::loaded);
  // The timers of the two replaced texts must be gone as well.
  EXPECT_EQ(clock.pendingTimers(), 0u);

  // Both phases of one search share a session id: 32 lower-case hexadecimal digits, new for the
  // next search.
  typed(QStringLiteral("fotos"), QStringLiteral("es"));
  const QStringList ids = service->searchSessionIds;
  // Two searches with two phases each. Indexes 0 and 1 belong to the first, 2 and 3 to the second.
  ASSERT_EQ(ids.size(), 4);
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
  for (const auto& id : ids) EXPECT_TRUE(hex.match(id).hasMatch()) << id.toStdString();
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_EQ(ids[2], ids[3]);
  EXPECT_NE(ids[0], ids[2]);
}

struct RefusedCase {
  const char* name;
  QString text;
  // Part of the case because the same text can be valid in one mode and refused in another.
  AppSearchMode mode;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedQuery : public PortfolioSearchTest, public ::testing::WithParamInterface<RefusedCase> {};

// A refused text must also stop the valid search typed before it, whose wait has not yet ended.
TEST_P(RefusedQuery, showsTheValidationMessageSendsNothingAndCannotBeRetried) {
  const RefusedCase& c = GetParam();
  service->localPageAnswer = Success{searchPage({"A"})};
  service->refreshPageAnswer = Success{searchPage({"A"})};
  cubit->searchApps(QStringLiteral("fotos"), QStringLiteral("us"));  // still waiting for quiet

  cubit->searchApps(c.text, QStringLiteral("us"), c.mode);
  // Well past the 350 ms wait, so a timer left over from "fotos" would have sent its requests by
  // now.
  clock.advance(1s);

  EXPECT_EQ(phaseCalls(), 0);
  // The refused text stays in the field; the user can correct it.
  EXPECT_EQ(now().searchQuery, c.text.trimmed());
  ASSERT_TRUE(now().localSearchError);
  EXPECT_EQ(now().localSearchError->code(), AppErrorCode::validation);
  EXPECT_EQ(now().localSearchError->message(), kInvalidQuery);
  EXPECT_FALSE(now().localSearchError->retryable());
  // Both phases show the error status, but the message is kept once, with the local phase.
  EXPECT_FALSE(now().refreshSearchError);
  EXPECT_EQ(now().searchStatus, S::error);
  EXPECT_EQ(now().localSearchStatus, S::error);
  EXPECT_EQ(now().refreshSearchStatus, S::error);
  EXPECT_TRUE(now().searchResults.isEmpty());
  // Neither the refused text nor the replaced "fotos" may enter the history.
  EXPECT_TRUE(now().searchHistory.isEmpty());

  const std::size_t before = states.size();
  // Repeating a refused query would be refused again, so the retry does nothing at all.
  test::await(cubit->retrySearchRefresh());
  EXPECT_EQ(states.size(), before);
  EXPECT_EQ(phaseCalls(), 0);
}

// 257 characters are one over the limit. The id case is too short, and the link looks like an app
// page but points to a foreign host.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedQuery,
    ::testing::Values(RefusedCase{"over256Characters", QString(257, QLatin1Char('x')), AppSearchMode::automatic},
                      RefusedCase{"shortIdInIdMode", QStringLiteral("1234"), AppSearchMode::id},
                      RefusedCase{"foreignLinkInUrlMode", QStringLiteral("https://example.com/app/id123456"),
                                  AppSearchMode::url}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortfolioSearchTest, exactly256CharactersAreSearched) {
  service->localPageAnswer = Success{searchPage({})};
  service->refreshPageAnswer = Success{searchPage({})};
  // The limit is inclusive: 256 characters still start both phases.
  typed(QString(256, QLatin1Char('x')));
  EXPECT_EQ(phaseCalls(), 2);
  EXPECT_FALSE(now().localSearchError);
}

TEST_F(PortfolioSearchTest, clearingTheQueryResetsThePanelWithoutARequestOrHistory) {
  service->localPageAnswer = Success{searchPage({"A"})};
  service->refreshPageAnswer = Success{searchPage({"A"})};
  typed(QStringLiteral("fotos"), QStringLiteral("es"), AppSearchMode::keyword);
  // Leaves a second text waiting for its search, so clearing has to cancel a pending timer as well
  // as empty the rows.
  cubit->searchApps(QStringLiteral("fo"), QStringLiteral("es"), AppSearchMode::keyword);
  const int sent = phaseCalls();

  typed(QStringLiteral("   "), QStringLiteral("mx"), AppSearchMode::developer);

  EXPECT_EQ(phaseCalls(), sent);
  // The waiting "fo" was cancelled before it ran, so the history holds just the first search.
  EXPECT_EQ(historyQueries(), QStringList{"fotos"});
  EXPECT_EQ(now().searchQuery, QString());
  EXPECT_TRUE(now().searchResults.isEmpty());
  EXPECT_EQ(now().searchStatus, S::idle);
  EXPECT_EQ(now().localSearchStatus, S::idle);
  EXPECT_EQ(now().refreshSearchStatus, S::idle);
  EXPECT_FALSE(now().searchAuthoritative);
  EXPECT_EQ(now().searchCount, 0);
  // The panel keeps showing the mode and storefront of the last search.
  EXPECT_EQ(now().searchMode, AppSearchMode::keyword);
  // The storefront and mode passed along with a blank text are ignored: es and keyword stay, not
  // mx and developer.
  EXPECT_EQ(now().searchStorefront, QStringLiteral("es"));
  EXPECT_TRUE(now().searchOpen);
}

// --- paging and retrying ---

TEST_F(PortfolioSearchTest, pagesInsideTheResultsLoadWithOnePhaseAndOthersDoNothing) {
  // A full first page. With 50 rows to a page, 120 results fill three pages of 50, 50 and 20 rows.
  QStringList fifty;
  for (int i = 0; i < 50; ++i) fifty << QString::number(1000 + i);
  searchedAndRefreshed(fifty, fifty, 120);
  ASSERT_EQ(now().searchCount, 120);
  ASSERT_TRUE(now().searchAuthoritative);
  const int sent = phaseCalls();

  // 0 and -1 lie below the first page, 1 is already shown, and 4 and 5 lie beyond the third and
  // last page.
  for (int page : {0, -1, 1, 4, 5}) test::await(cubit->changeSearchPage(page));
  EXPECT_EQ(phaseCalls(), sent);

  service->refreshPageAnswer = Success{searchPage({"X", "Y"}, 120, 3)};
  service->refreshSearchGate.hold(true);
  auto paging = cubit->changeSearchPage(3);
  // Since the refresh has answered, it alone supplies further pages. Its status returns to loading
  // while the local one keeps its loaded value.
  EXPECT_EQ(now().searchStatus, S::loading);
  EXPECT_EQ(now().refreshSearchStatus, S::loading);
  EXPECT_EQ(now().localSearchStatus, S::loaded);
  // A second page change waits until this one is answered.
  test::await(cubit->changeSearchPage(2));
  service->refreshSearchGate.hold(false);
  test::await(std::move(paging));

  // One call for the page change: neither the local phase nor the second page change sent
  // anything.
  EXPECT_EQ(phaseCallsAfter(sent), QStringList{"searchAppsPage refresh auto 3 fotos us"});
  EXPECT_EQ(now().searchPage, 3);
  EXPECT_EQ(portfolioSearchStoreIds(now().searchResults), (QStringList{"X", "Y"}));  // another page: nothing kept in place
  EXPECT_FALSE(now().searchOrderingChanged);
  EXPECT_EQ(now().searchStatus, S::loaded);
}

TEST_F(PortfolioSearchTest, beforeTheStoreAnswersPagesComeFromTheLocalPhase) {
  QStringList fifty;
  for (int i = 0; i < 50; ++i) fifty << QString::number(1000 + i);
  // 60 results give a second page, so the page change below is within range.
  service->localPageAnswer = Success{searchPage(fifty, 60)};
  service->refreshPageAnswer = Failure{AppError::genericFailure()};
  typed(QStringLiteral("fotos"));
  // The failed refresh leaves the results non-authoritative, which is what sends the page request
  // to the local phase.
  ASSERT_FALSE(now().searchAuthoritative);
  const int sent = phaseCalls();

  service->localPageAnswer = Success{searchPage({"Z"}, 60, 2)};
  test::await(cubit->changeSearchPage(2));

  EXPECT_EQ(phaseCallsAfter(sent), QStringList{"searchAppsPage local auto 2 fotos us"});
  EXPECT_EQ(portfolioSearchStoreIds(now().searchResults), QStringList{"Z"});
  EXPECT_FALSE(now().refreshSearchError);  // cleared by the page change
}

TEST_F(PortfolioSearchTest, aServerAskingToWaitBlocksRetriesAndPagesUntilThenAndKeepsTheLocalRows) {
  // 120 results make page 2 valid, so the wait the server asked for is the one thing that can
  // block it below.
  service->localPageAnswer = Success{searchPage({"A", "B"}, 120)};
  service->refreshPageAnswer = Failure{test::retryableError(30s)};
  typed(QStringLiteral("fotos"));
  ASSERT_EQ(now().refreshSearchStatus, S::error);
  // The moment is worked out from the holder's clock plus the 30 seconds the answer asked for.
  EXPECT_EQ(now().searchRetryAtUtc, clock.now() + 30s);
  EXPECT_EQ(portfolioSearchStoreIds(now().searchResults), (QStringList{"A", "B"}));
  const int sent = phaseCalls();

  // One second short of the wait; both calls must be dropped without a request.
  clock.advance(29s);
  test::await(cubit->retrySearchRefresh());
  test::await(cubit->changeSearchPage(2));
  EXPECT_EQ(phaseCalls(), sent);

  // Completes the 30 seconds exactly, and from that moment on a retry is allowed.
  clock.advance(1s);
  service->refreshPageAnswer = Success{searchPage({"C", "B", "A"}, 121)};
  service->refreshSearchGate.hold(true);
  auto retrying = cubit->retrySearchRefresh();
  EXPECT_EQ(now().refreshSearchStatus, S::loading);
  // Starting the retry clears both the error and the waiting time, so neither stays on screen
  // while it loads.
  EXPECT_FALSE(now().refreshSearchError || now().searchRetryAtUtc);
  service->refreshSearchGate.hold(false);
  test::await(std::move(retrying));

  EXPECT_EQ(phaseCallsAfter(sent), QStringList{"searchAppsPage refresh auto 1 fotos us"});
  EXPECT_EQ(portfolioSearchStoreIds(now().searchResults), (QStringList{"A", "B", "C"}));  // the same page: kept in place
  // A, B and C are kept in place and differ from the answered C, B, A, so a retry flags the order
  // just like a first refresh.
  EXPECT_TRUE(now().searchOrderingChanged);
  EXPECT_TRUE(now().searchAuthoritative);
  // The total follows the refresh, 121, and no longer the 120 of the local phase.
  EXPECT_EQ(now().searchCount, 121);
  // The retry belongs to the search it retries: same session id.
  EXPECT_EQ(service->searchSessionIds.last(), service->searchSessionIds.first());
}

TEST_F(PortfolioSearchTest, aRetryWithoutAQueryOrWhileAPhaseLoadsDoesNothing) {
  // Nothing has been searched yet, so there is nothing to repeat.
  test::await(cubit->retrySearchRefresh());
  EXPECT_EQ(phaseCalls(), 0);

  service->localPageAnswer = Success{searchPage({"A"})};
  service->refreshPageAnswer = Failure{AppError::genericFailure()};
  // The refresh has failed, but the local phase is still waiting. One loading phase is enough to
  // block the retry.
  service->localSearchGate.hold(true);
  typed(QStringLiteral("fotos"));
  ASSERT_EQ(now().refreshSearchStatus, S::error);
  test::await(cubit->retrySearchRefresh());
  EXPECT_EQ(phaseCalls(), 2);
  // Lets the waiting phase finish before the test ends.
  service->localSearchGate.hold(false);
}

// --- history ---

TEST_F(PortfolioSearchTest, repeatingASearchInOtherLetterCaseLeavesOneEntryNowFirst) {
  service->localPageAnswer = Success{searchPage({})};
  service->refreshPageAnswer = Success{searchPage({})};
  // The two inner spaces matter: the last search has one space and other letter case, yet must
  // still count as the same query.
  typed(QStringLiteral("Fotos  Editor"), QStringLiteral("es"));
  typed(QStringLiteral("juegos"), QStringLiteral("es"));
  typed(QStringLiteral("fotos editor"), QStringLiteral("mx"));                          // other storefront
  typed(QStringLiteral("fotos editor"), QStringLiteral("es"), AppSearchMode::keyword);  // other mode
  // Sets the last search apart in time, so its entry must carry the new moment and not the one of
  // the first search.
  clock.advance(5s);
  typed(QStringLiteral("  FOTOS editor "), QStringLiteral("es"));

  // Five searches leave four entries, the newest first. Text, storefront and mode together
  // identify an entry, and letter case and extra spaces do not count. The repeated one moves to
  // the front and takes on its latest spelling.
  EXPECT_EQ(historyQueries(), (QStringList{"FOTOS editor", "fotos editor", "fotos editor", "juegos"}));
  EXPECT_EQ(now().searchHistory[0].storefront, QStringLiteral("es"));
  EXPECT_EQ(now().searchHistory[0].mode, AppSearchMode::automatic);
  // The entry is stamped when the wait ends, which is also where the helper leaves the clock.
  EXPECT_EQ(now().searchHistory[0].at, clock.now());
  EXPECT_EQ(storedQueries(), historyQueries());
}

TEST_F(PortfolioSearchTest, theHistoryKeepsTheNormalisedQueryAndItsModeWhileThePhasesGetTheTypedOnes) {
  service->localPageAnswer = Success{searchPage({})};
  service->refreshPageAnswer = Success{searchPage({})};
  // A store link typed in automatic mode is recognised by the id it contains.
  typed(QStringLiteral("https://apps.apple.com/es/app/fotos/id123456789"), QStringLiteral("es"));

  ASSERT_EQ(now().searchHistory.size(), 1);
  EXPECT_EQ(now().searchHistory[0].query, QStringLiteral("123456789"));
  EXPECT_EQ(now().searchHistory[0].mode, AppSearchMode::id);
  // The history gets the bare id and the id mode, while the request still carries the link and the
  // automatic mode as typed.
  EXPECT_EQ(service->calls.filter(QStringLiteral("searchAppsPage local")),
            QStringList{"searchAppsPage local auto 1 https://apps.apple.com/es/app/fotos/id123456789 es"});
}

TEST_F(PortfolioSearchTest, aNewEntryBeyondFiftyDropsTheOldest) {
  QList<AppSearchHistoryEntry> full;
  // q0 gets the latest time and q49 the earliest, one second apart, so the list is stored newest
  // first.
  for (int i = 0; i < 50; ++i)
    full << AppSearchHistoryEntry{.query = QStringLiteral("q%1").arg(i), .storefront = QStringLiteral("us"),
                                  .at = Instant(std::chrono::seconds(1'600'000'000 - i))};
  test::await(PreferencesAppSearchHistoryService(store).save(test::kOwner, full));
  // Builds a new holder after the history was saved, since the holder of SetUp was made before the
  // entries existed.
  make();
  cubit->openSearch();
  ASSERT_EQ(now().searchHistory.size(), 50);
  service->localPageAnswer = Success{searchPage({})};
  service->refreshPageAnswer = Success{searchPage({})};

  typed(QStringLiteral("nueva"));

  ASSERT_EQ(now().searchHistory.size(), 50);
  EXPECT_EQ(now().searchHistory.first().query, QStringLiteral("nueva"));
  // One entry came in at the front, so q49 fell out and q48 is now the oldest.
  EXPECT_EQ(now().searchHistory.last().query, QStringLiteral("q48"));
  EXPECT_EQ(storedQueries(), historyQueries());
}

TEST_F(PortfolioSearchTest, removingHistoryTakesOneEntryOrAllAndIgnoresIndexesOutsideTheList) {
  service->localPageAnswer = Success{searchPage({})};
  service->refreshPageAnswer = Success{searchPage({})};
  for (const char* query : {"uno", "dos", "tres"}) typed(QString::fromLatin1(query));
  ASSERT_EQ(historyQueries(), (QStringList{"tres", "dos", "uno"}));

  // Indexes follow the shown list, newest first, so index 1 is "dos".
  cubit->removeSearchHistory(1);
  EXPECT_EQ(historyQueries(), (QStringList{"tres", "uno"}));
  EXPECT_EQ(storedQueries(), historyQueries());

  const std::size_t before = states.size();
  // Two entries are left, which makes 2 the first index beyond the end.
  cubit->removeSearchHistory(2);
  cubit->removeSearchHistory(-1);
  EXPECT_EQ(states.size(), before);

  // Without an index the whole history goes, from the state and from the store.
  cubit->removeSearchHistory();
  EXPECT_TRUE(now().searchHistory.isEmpty());
  EXPECT_TRUE(storedQueries().isEmpty());
}

// --- abandoned searches ---

struct AbandonCase {
  const char* name;
  // Takes the holder as a parameter because the table is built before any test object exists.
  std::function<void(PortfolioCubit&)> abandon;
};
void PrintTo(const AbandonCase& c, std::ostream* os) { *os << c.name; }

class AbandonedSearch : public PortfolioSearchTest, public ::testing::WithParamInterface<AbandonCase> {};

// Abandoning has to do two things: cancel the requests, and ignore their answers should they
// arrive all the same. The service still answers here once its gates open, so the second part is
// tested as well.
TEST_P(AbandonedSearch, abortsBothRequestsAndDropsTheirLateAnswers) {
  service->localPageAnswer = Success{searchPage({"A"})};
  service->refreshPageAnswer = Success{searchPage({"A"})};
  holdPhases();
  typed(QStringLiteral("fotos"));
  // One cancellation for each phase.
  ASSERT_EQ(service->searchCancellations.size(), 2u);

  GetParam().abandon(*cubit);
  for (const auto& cancellation : service->searchCancellations) EXPECT_TRUE(cancellation.isCancelled());
  // Taken after the call, because leaving the search may emit a state of its own. What matters is
  // that nothing follows it.
  const PortfolioState settled = now();
  const std::size_t before = states.size();
  releasePhases();

  EXPECT_EQ(states.size(), before);
  EXPECT_EQ(now(), settled);
  EXPECT_TRUE(now().searchResults.isEmpty());
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// Five ways to leave a running search. Opening the panel again and filling it from the history
// count too, as both start from a clean panel.
INSTANTIATE_TEST_SUITE_P(
    Table, AbandonedSearch,
    ::testing::Values(
        AbandonCase{"closeSearch", [](PortfolioCubit& c) { c.closeSearch(); }},
        AbandonCase{"close", [](PortfolioCubit& c) { c.close(); }},
        AbandonCase{"openSearch", [](PortfolioCubit& c) { c.openSearch(); }},
        AbandonCase{"prepareHistoricalSearch",
                    [](PortfolioCubit& c) {
                      // Another query, mode and storefront than the running search, so a late
                      // answer would bring rows that do not fit the panel.
                      c.prepareHistoricalSearch({.query = QStringLiteral("juegos"), .mode = AppSearchMode::keyword,
                                                 .storefront = QStringLiteral("jp"), .at = Instant{}});
                    }},
        AbandonCase{"clearedQuery", [](PortfolioCubit& c) { c.searchApps(QString(), QStringLiteral("us")); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortfolioSearchTest, aNewerSearchAbandonsTheRunningOneAndOnlyItsOwnAnswersApply) {
  service->localPageAnswer = Success{searchPage({"OLD"})};
  service->refreshPageAnswer = Success{searchPage({"OLD"})};
  holdPhases();
  typed(QStringLiteral("fotos"));
  // Other rows for the second search, so the shown id tells whose answer was applied.
  service->localPageAnswer = Success{searchPage({"NEW"})};
  service->refreshPageAnswer = Success{searchPage({"NEW"})};
  typed(QStringLiteral("juegos"));
  // Two for each search: indexes 0 and 1 belong to the abandoned one, 2 and 3 to the running one.
  ASSERT_EQ(service->searchCancellations.size(), 4u);
  EXPECT_TRUE(service->searchCancellations[0].isCancelled());
  EXPECT_FALSE(service->searchCancellations[2].isCancelled());

  releasePhases();
  EXPECT_EQ(portfolioSearchStoreIds(now().searchResults), QStringList{"NEW"});
  EXPECT_EQ(now().searchQuery, QStringLiteral("juegos"));
}

TEST_F(PortfolioSearchTest, aPreparedHistoricalSearchFillsThePanelWithoutRunning) {
  searchedAndRefreshed({"A"}, {"A"});
  const int sent = phaseCalls();

  cubit->prepareHistoricalSearch(
      {.query = QStringLiteral("juegos"), .mode = AppSearchMode::developer, .storefront = QStringLiteral("jp"), .at = clock.now()});
  // Longer than the wait after typing, so a search started by filling the panel would show up in
  // the count.
  clock.advance(1s);

  EXPECT_EQ(phaseCalls(), sent);
  EXPECT_EQ(now().searchQuery, QStringLiteral("juegos"));
  EXPECT_EQ(now().searchMode, AppSearchMode::developer);
  EXPECT_EQ(now().searchStorefront, QStringLiteral("jp"));
  // The rows of the earlier search must go, because they do not belong to the query now in the
  // field.
  EXPECT_TRUE(now().searchResults.isEmpty());
  EXPECT_EQ(now().searchStatus, S::idle);
  EXPECT_EQ(now().refreshSearchStatus, S::idle);
  EXPECT_FALSE(now().searchAuthoritative);
  EXPECT_TRUE(now().searchOpen);
}

TEST_F(PortfolioSearchTest, openingAndClosingResetThePanel) {
  cubit->emitChanges({.error = AppError::genericFailure()});
  searchedAndRefreshed({"A"}, {"B"});
  // Set again right before closing, so the check below concerns closing alone and not the search
  // before it.
  cubit->emitChanges({.error = AppError::genericFailure()});

  cubit->closeSearch();
  EXPECT_FALSE(now().searchOpen);
  EXPECT_TRUE(now().searchResults.isEmpty());
  EXPECT_EQ(now().searchQuery, QString());
  EXPECT_TRUE(now().error);  // only opening clears the error

  cubit->openSearch();
  EXPECT_TRUE(now().searchOpen);
  EXPECT_FALSE(now().error);
  EXPECT_EQ(now().searchStatus, S::idle);
}

// --- adding a search row ---

class AddTrackedApp : public PortfolioSearchTest {
 protected:
  // Builds the entry the backend answers with: placed in folder f-1 and carrying the store id of
  // the chosen row.
  PortfolioItemBo added(const QString& uuid, const QString& storeAppId) {
    PortfolioItemBo item = test::portfolioItem(uuid, QStringLiteral("f-1"));
    item.storeAppId = storeAppId;
    return item;
  }
  // Awaits the whole addition, so it suits cases that end without being held at a gate.
  std::optional<PortfolioItemBo> add(AppSearchResultBo row, AddTrackedAppOptions options = {}) {
    return test::await(cubit->addTrackedApp(std::move(row), std::move(options)));
  }
};

TEST_F(AddTrackedApp, aBannedRowOrOneWithoutStoreIdReturnsNoneWithoutARequest) {
  AppSearchResultBo banned = searchRow(QStringLiteral("111"));
  banned.isBanned = true;
  AppSearchResultBo unknown = searchRow(QStringLiteral("222"));
  unknown.storeAppId.reset();
  // The row is known by its app uuid, yet that does not replace the missing store id.
  unknown.appUuid = QStringLiteral("app-222");

  EXPECT_FALSE(add(banned));
  EXPECT_FALSE(add(unknown, {.keepSearchOpen = true}));
  EXPECT_EQ(service->count(QStringLiteral("trackApp")), 0);
  // Such rows are turned away before anything starts, so not even an error is shown.
  EXPECT_TRUE(states.empty());
}

// Goes through three outdated choices: a deleted folder, a row that is no longer listed, and a row
// banned since it was shown.
TEST_F(AddTrackedApp, aChoiceThatNoLongerHoldsFailsWithAConflictAndNoRequest) {
  searchedAndRefreshed({"111", "222"}, {"111", "222"});
  // The folder was deleted meanwhile.
  service->refreshAnswer = Success{overviewOf({"a"})};
  test::await(cubit->refresh());

  EXPECT_FALSE(add(searchRow(QStringLiteral("111")), {.folderUuid = QStringLiteral("f-1"), .keepSearchOpen = true}));
  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::error);
  ASSERT_TRUE(now().error);
  EXPECT_EQ(now().error->code(), AppErrorCode::conflict);
  EXPECT_EQ(now().error->message(), kStaleChoice);
  EXPECT_FALSE(now().error->retryable());

  // A row no longer among the results, or banned there now.
  EXPECT_FALSE(add(searchRow(QStringLiteral("333")), {.keepSearchOpen = true}));
  searchedAndRefreshed({"111"}, {"111"});
  PageBo<AppSearchResultBo> bannedNow = searchPage({"111"});
  bannedNow.items[0].isBanned = true;
  service->refreshPageAnswer = Success{bannedNow};
  // The retry repeats the same search, now with the row marked as banned.
  test::await(cubit->retrySearchRefresh());
  // Removes the earlier conflict, so the one checked below must come from this last attempt.
  cubit->clearFeedback();
  // The row passed in is not marked as banned. The decision rests on the row with the same id
  // among the current results.
  EXPECT_FALSE(add(searchRow(QStringLiteral("111")), {.keepSearchOpen = true}));
  EXPECT_EQ(now().error->code(), AppErrorCode::conflict);

  EXPECT_EQ(service->count(QStringLiteral("trackApp")), 0);
}

TEST_F(AddTrackedApp, successAddsTheEntrySetsTheNoticeAndRefreshes) {
  struct Case {
    bool keepSearchOpen;
    bool openAfter;
  };
  // Both rounds do the same and differ only in whether the panel is to stay open.
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.keepSearchOpen);
    // The first round leaves t-555 in the overview, so the second has to start from the original
    // one.
    cubit->emitChanges({.overview = overviewOf({"a"}, {"f-1"})});
    // The first round closes the panel, and the search needs it open.
    cubit->openSearch();
    searchedAndRefreshed({"555"}, {"555"});
    cubit->emitChanges({.notice = QString(portfolio_notice::kFolderCreated)});
    service->itemAnswer = Success{added(QStringLiteral("t-555"), QStringLiteral("555"))};
    service->refreshAnswer = Success{overviewOf({"a", "t-555"}, {"f-1"})};
    // Two gates split the addition into three stages that can be checked: request sent, entry
    // shown, refresh finished.
    service->writeGate.hold(true);
    service->refreshGate.hold(true);
    const int refreshes = service->count(QStringLiteral("refresh "));

    auto adding = cubit->addTrackedApp(searchRow(QStringLiteral("555"), QStringLiteral("us")),
                                       {.folderUuid = QStringLiteral("f-1"), .keepSearchOpen = c.keepSearchOpen});
    EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::loading);
    EXPECT_FALSE(now().notice);  // cleared when adding starts
    // Nothing is shown in advance here: the entry's uuid is not known before the backend answers.
    EXPECT_EQ(test::itemUuids(now().overview), QStringList{"a"});
    service->writeGate.hold(false);

    // The answered entry is shown before the refresh that follows it ends.
    EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::loaded);
    EXPECT_EQ(test::itemUuids(now().overview), (QStringList{"a", "t-555"}));
    EXPECT_EQ(now().notice, QString(portfolio_notice::kAppAdded));
    EXPECT_EQ(now().searchOpen, c.openAfter);
    EXPECT_TRUE(now().refreshing);
    service->refreshGate.hold(false);
    // The caller gets the entry after the refresh has ended too, not as soon as it is shown.
    const auto entry = test::await(std::move(adding));

    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->uuid, QStringLiteral("t-555"));
    // The recorded request holds folder, platform, store id and storefront, in that order.
    EXPECT_EQ(service->calls.filter(QStringLiteral("trackApp")).last(), QStringLiteral("trackApp f-1 ios 555 us"));
    EXPECT_EQ(service->count(QStringLiteral("refresh ")), refreshes + 1);
    EXPECT_FALSE(now().refreshing);
  }
}

TEST_F(AddTrackedApp, anAnsweredEntryReplacesOneWithTheSameUuid) {
  service->itemAnswer = Success{added(QStringLiteral("a"), QStringLiteral("555"))};
  service->refreshGate.hold(true);
  // No search has run, so the row is in no result list; with the default options it is added all
  // the same.
  auto adding = cubit->addTrackedApp(searchRow(QStringLiteral("555")));
  // The overview already had an entry "a". It is replaced, so the list still has one entry, now
  // with the answered store id.
  EXPECT_EQ(test::itemUuids(now().overview), QStringList{"a"});
  EXPECT_EQ(now().overview.items[0].storeAppId, QStringLiteral("555"));
  service->refreshGate.hold(false);
  test::await(std::move(adding));
}

TEST_F(AddTrackedApp, aFailedAddSetsTheErrorAndLeavesTheSearchPanelAsItWas) {
  searchedAndRefreshed({"555"}, {"555"});
  const AppError failure(AppErrorCode::permission, QStringLiteral("Has alcanzado el límite de apps."));
  service->itemAnswer = Failure{failure};
  // The count before the attempt: a failed addition must not trigger a refresh.
  const int refreshes = service->count(QStringLiteral("refresh "));

  EXPECT_FALSE(add(searchRow(QStringLiteral("555"))));

  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::error);
  // The backend's reason reaches the user unchanged.
  EXPECT_EQ(now().error, failure);
  EXPECT_TRUE(now().searchOpen);
  // Query and rows survive the failure, so another attempt needs no new search.
  EXPECT_EQ(portfolioSearchStoreIds(now().searchResults), QStringList{"555"});
  EXPECT_EQ(service->count(QStringLiteral("refresh ")), refreshes);
}

TEST_F(AddTrackedApp, anAddWhileAnotherEditRunsIsDropped) {
  service->itemAnswer = Success{added(QStringLiteral("t-1"), QStringLiteral("1"))};
  service->writeGate.hold(true);
  auto first = cubit->addTrackedApp(searchRow(QStringLiteral("1")));
  // Returns without an entry while the first addition still waits at the gate; it is dropped, not
  // queued.
  EXPECT_FALSE(add(searchRow(QStringLiteral("2"))));
  EXPECT_EQ(service->count(QStringLiteral("trackApp")), 1);
  service->writeGate.hold(false);
  // The dropped call must not disturb the running one, which still delivers its entry.
  EXPECT_TRUE(test::await(std::move(first)));
}

// --- tracking a competitor ---

class TrackCompetitor : public AddTrackedApp {
 protected:
  // Replaces the setup of the base class and leaves the panel closed. It loads a tracked entry
  // with both an app uuid and a store id, and a temporary entry whose app uuid a later test uses
  // again.
  void SetUp() override {
    PortfolioOverviewBo overview = overviewOf({"t-1"}, {"f-1"});
    overview.items[0].appUuid = QStringLiteral("app-1");
    overview.items[0].storeAppId = QStringLiteral("111");
    PortfolioItemBo temporary = test::portfolioItem(QStringLiteral("p-1"));
    temporary.type = PortfolioItemType::temporary;
    temporary.appUuid = QStringLiteral("app-9");
    overview.items << temporary;
    loaded(overview);
  }
  std::optional<PortfolioItemBo> track(const CompetitorInsightBo& competitor) {
    // Folder and storefront are fixed, so the expected requests below always name f-1 and es.
    return test::await(cubit->trackCompetitor(competitor, QStringLiteral("f-1"), QStringLiteral("es")));
  }
};

// Either identifier is enough. The first competitor matches by its app uuid and has no store id;
// the second has another app uuid and matches by its store id.
TEST_F(TrackCompetitor, anAppAlreadyTrackedComesBackWithoutARequest) {
  for (const CompetitorInsightBo& competitor :
       {CompetitorInsightBo{.appUuid = QStringLiteral("app-1"), .name = QStringLiteral("Uno")},
        CompetitorInsightBo{.appUuid = QStringLiteral("app-other"), .storeAppId = QStringLiteral("111")}}) {
    const auto entry = track(competitor);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->uuid, QStringLiteral("t-1"));
  }
  EXPECT_EQ(service->count(QStringLiteral("trackApp")), 0);
  // The existing entry is handed back as it is, without a notice or a loading state.
  EXPECT_TRUE(states.empty());
}

TEST_F(TrackCompetitor, aNewCompetitorIsAddedAsATrackedAppOfTheGivenStorefront) {
  service->itemAnswer = Success{added(QStringLiteral("t-2"), QStringLiteral("222"))};
  // Temporary entries do not count as tracking an app.
  const auto entry = track({.appUuid = QStringLiteral("app-9"),
                            .storeAppId = QStringLiteral("222"),
                            .name = QStringLiteral("Dos"),
                            .artworkUrl = QUrl(QStringLiteral("https://cdn.example.com/dos.png")),
                            .overlapCount = 12,
                            .averageRating = 4.5});

  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->uuid, QStringLiteral("t-2"));
  // The temporary entry with the same app uuid did not stop the request, and the storefront is the
  // one given by the caller.
  EXPECT_EQ(service->calls.filter(QStringLiteral("trackApp")), QStringList{"trackApp f-1 ios 222 es"});
  EXPECT_EQ(now().notice, QString(portfolio_notice::kAppAdded));
  EXPECT_FALSE(now().searchOpen);

  // Without a store app id there is nothing to track.
  EXPECT_FALSE(track({.appUuid = QStringLiteral("app-3"), .name = QStringLiteral("Tres")}));
  // Still the one request from above.
  EXPECT_EQ(service->count(QStringLiteral("trackApp")), 1);
}

TEST_F(TrackCompetitor, nothingIsTrackedWhileTheOverviewRefreshesOrAnotherEditRuns) {
  // Has its own gate, so the overview can be kept refreshing without blocking the edits.
  service->refreshGate.hold(true);
  auto refreshing = cubit->refresh();
  ASSERT_TRUE(now().refreshing);
  // An entry found now might be gone after the refresh, so even the lookup is refused.
  EXPECT_FALSE(track({.appUuid = QStringLiteral("app-1")}));  // even one already tracked
  EXPECT_FALSE(track({.appUuid = QStringLiteral("app-2"), .storeAppId = QStringLiteral("222")}));
  service->refreshGate.hold(false);
  test::await(std::move(refreshing));

  service->writeGate.hold(true);
  service->itemAnswer = Success{added(QStringLiteral("t-5"), QStringLiteral("5"))};
  auto adding = cubit->addTrackedApp(searchRow(QStringLiteral("5")));
  // Same result while an edit runs, again for an app that is already in the overview.
  EXPECT_FALSE(track({.appUuid = QStringLiteral("app-1")}));
  service->writeGate.hold(false);
  test::await(std::move(adding));
  // The one request belongs to the addition itself; none of the refused calls sent any.
  EXPECT_EQ(service->count(QStringLiteral("trackApp")), 1);
}

}  // namespace
}  // namespace qv
