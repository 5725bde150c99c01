// The keyword state holder over scripted research and analytics services and the real desktop
// preferences: the load sequence (cache, then network; dashboard beside it), superseded loads,
// the remembered ordering, page size and table settings per owner and context, the supporting
// lists, and nothing emitted once closed.
#include "state/keywords/keywords_cubit.h"

#include "core/json.h"
#include "state/keywords/keyword_table_settings.h"

#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "support/async_wait.h"
#include "support/fake_preference_store.h"
#include "support/qt_printers.h"

#include "keywords_builders.h"
#include "state/research/analytics_state_fakes.h"
#include "state/research/research_state_fakes.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qv {
namespace {

using C = KeywordColumnBo;
using test::dashboardOf;
using test::keywordPage;
using test::keywordRow;
using test::kKeywordsNoon;
using test::marketContext;
using test::publishedApp;
using test::rankAtMost;
using test::temporaryApp;

// Surrounding spaces and capitals check that the holder normalises its scope: preferences, queries
// and ownerScope() must all use the trimmed, lower-case form below.
const QString kScope = QStringLiteral(" Ana@Example.com ");
const QString kKeywordsCubitOwner = QStringLiteral("ana@example.com");
const AppError kOffline(AppErrorCode::offline, "Sin conexión", true);
const AppError kDashboardDown(AppErrorCode::serviceUnavailable, "Panel no disponible", true);

// Spells out the stored key independently of the holder, so a changed key format fails here. The
// suffix "keyword-ordering" belongs to the owner alone, whereas "c1.keyword-table" puts the market
// into the suffix for a document kept per market.
QString key(const QString& owner, const QString& suffix) { return "workspace." + owner + "." + suffix; }

// Tests call create() themselves, after seeding the store or scripting answers, because the holder
// reads its stored ordering and page size when it is built. Every state announced afterwards is
// copied into `emitted`, where a test can look at the steps between.
class KeywordsCubitTest : public ::testing::Test {
 protected:
  // The destructor body runs before the members are destroyed, so the holder goes while `emitted`
  // and the services still exist. A test that has already deleted it leaves a null pointer, which
  // delete accepts.
  ~KeywordsCubitTest() override { delete cubit.data(); }

  // Builds the holder now, so stored preferences set up before are read.
  void create(const QString& scope = kScope) {
    // Replaces the pointer without deleting an earlier holder, so a test that builds a second one
    // deletes the first beforehand. The connection is made after construction, hence the initial
    // state is never in `emitted`.
    cubit = new KeywordsCubit(research, analytics, preferences, scope);
    QObject::connect(cubit.data(), &CubitBase::changed, [this] { emitted.push_back(cubit->state()); });
  }
  // A failed ASSERT returns from this helper only, not from the test that called it; the test is
  // still reported as failed.
  void store(const QString& storeKey, const QString& value) {
    ASSERT_TRUE(test::await(storeRef->setString(storeKey, value)));
  }
  void storeInt(const QString& storeKey, int value) { ASSERT_TRUE(test::await(storeRef->setInt(storeKey, value))); }
  std::optional<QString> stored(const QString& storeKey) const { return storeRef->getString(storeKey); }

  // Echoes the page and page size asked for, whatever they are, with the same rows each time. A
  // count above the number of rows opens further pages: 120 in pages of 50 allows pages 1 to 3.
  void answerPages(QList<TrackedKeywordBo> rows, int count = -1) {
    research->keywordsAnswer = [=](const test::KeywordPageQuery& q) -> Result<PageBo<TrackedKeywordBo>> {
      return Success{keywordPage(rows, count, q.page, q.pageSize)};
    };
  }
  // A cached copy only for an unfiltered query, as the research service keeps them.
  void cachePages(QList<TrackedKeywordBo> rows, bool stale) {
    // A filtered query gets a success holding nothing, which means no copy is kept, as distinct
    // from a failed read. Page and ordering are not examined, so an unfiltered query always finds
    // a copy.
    research->cachedAnswer = [=](const test::KeywordPageQuery& q) -> Result<std::optional<CachedKeywordPageBo>> {
      if (!(q.filter == KeywordListFilter{})) return Success{std::optional<CachedKeywordPageBo>()};
      return Success{std::optional<CachedKeywordPageBo>(
          CachedKeywordPageBo{keywordPage(rows, -1, q.page, q.pageSize), stale})};
    };
  }
  // The start is 29 days before noon, which counted with the last day makes the 30 days of
  // kKeywordsPeriodDays. Awaiting covers the page and the dashboard but not the tags and markets,
  // which may arrive later.
  void loadFor(const MarketContextBo& context, const PortfolioItemBo& item = publishedApp()) {
    test::await(cubit->loadFor(context, kKeywordsNoon - std::chrono::hours(24 * 29), item, kKeywordsNoon));
  }
  // Runs the events already pending and returns. It gives queued continuations a chance to emit,
  // but does not wait for something that has yet to happen; pumpUntil is for that.
  static void settle() { QCoreApplication::processEvents(); }
  const KeywordsState& state() const { return cubit->state(); }
  // Collapses runs of the same status, so tests depend on the sequence and not on how many times
  // each status was emitted. Loading, loading, loaded gives two entries; loaded, loading, loaded
  // gives three.
  std::vector<KeywordsLoadStatus> statuses() const {
    std::vector<KeywordsLoadStatus> seen;
    for (const auto& s : emitted)
      if (seen.empty() || seen.back() != s.status) seen.push_back(s.status);
    return seen;
  }

  std::shared_ptr<test::ScriptedResearchService> research = test::ScriptedResearchService::create();
  std::shared_ptr<test::ScriptedAnalyticsService> analytics = test::ScriptedAnalyticsService::create();
  // Shared with the preferences service below, which is built from it and so must stay declared
  // after it. Tests read and seed the same store directly.
  std::shared_ptr<test::FakePreferenceStore> storeRef = test::FakePreferenceStore::create();
  std::shared_ptr<SharedPreferencesDesktopPreferencesService> preferences =
      std::make_shared<SharedPreferencesDesktopPreferencesService>(storeRef);
  // Becomes null by itself when the holder is deleted, which the tests that delete it midway rely
  // on.
  QPointer<KeywordsCubit> cubit;
  std::vector<KeywordsState> emitted;
};

using S = KeywordsLoadStatus;

// --- construction ---

TEST_F(KeywordsCubitTest, theStoredOrderingAndClampedPageSizeBuildTheFirstState) {
  // Stored values are applied at construction: "-rank" is the descending rank order, and 500 is
  // brought down to 100, the upper limit.
  store(key(kKeywordsCubitOwner, "keyword-ordering"), "-rank");
  storeInt(key(kKeywordsCubitOwner, "keyword-page-size"), 500);
  create();
  EXPECT_EQ(cubit->ownerScope(), kKeywordsCubitOwner);
  EXPECT_EQ(state().ordering, KeywordSortBo::rankDesc);
  EXPECT_EQ(state().pageSize, 100);
  EXPECT_EQ(state().status, S::initial);
  delete cubit.data();

  // The second holder reads the same store with new values. An unknown ordering falls back to
  // newest first, and 10 is raised to 25, the lower limit.
  store(key(kKeywordsCubitOwner, "keyword-ordering"), "bogus");
  storeInt(key(kKeywordsCubitOwner, "keyword-page-size"), 10);
  create();
  EXPECT_EQ(state().ordering, KeywordSortBo::createdDesc);
  EXPECT_EQ(state().pageSize, 25);
}

TEST_F(KeywordsCubitTest, nothingLoadsBeforeTheFirstSelection) {
  create();
  // Without a selected market both calls must still finish, with no request sent and no state
  // announced.
  test::await(cubit->refresh());
  test::await(cubit->goToPage(1));
  EXPECT_TRUE(research->keywordQueries.isEmpty());
  EXPECT_TRUE(emitted.empty());
}

// --- the load sequence ---

TEST_F(KeywordsCubitTest, anUnfilteredLoadShowsTheCachedCopyAsStaleAsItsEntryThenTheNetworkPage) {
  // Cache and network give different rows and different keyword counts, 5 and 6, so each emission
  // reveals where its content came from.
  create();
  cachePages({keywordRow("old")}, true);
  answerPages({keywordRow("k1"), keywordRow("k2")});
  analytics->cachedAnswer = [](const QString&) {
    return Result<std::optional<CachedKeywordDashboardBo>>(
        Success{std::optional<CachedKeywordDashboardBo>(CachedKeywordDashboardBo{dashboardOf(5), true})});
  };
  analytics->dashboardAnswer = [](const QString&) { return Result<KeywordDashboardBo>(Success{dashboardOf(6)}); };

  loadFor(marketContext("c1", "es"));

  // Nothing cached can be on screen at the first loading status; the copy brings loadingWithData
  // and the network page brings loaded.
  EXPECT_EQ(statuses(), (std::vector<S>{S::loading, S::loadingWithData, S::loaded}));
  const auto withCopy = std::find_if(emitted.begin(), emitted.end(),
                                     [](const KeywordsState& s) { return s.status == S::loadingWithData; });
  // The iterator is dereferenced from here on, so a missing emission has to end the test.
  ASSERT_NE(withCopy, emitted.end());
  EXPECT_TRUE(withCopy->stale);
  EXPECT_EQ(withCopy->page->items.first().uuid, "old");
  EXPECT_EQ(withCopy->contextUuid, "c1");
  EXPECT_EQ(withCopy->dashboard, dashboardOf(5));  // the cached dashboard came first
  EXPECT_TRUE(withCopy->dashboardStale && withCopy->dashboardFromCache);

  EXPECT_EQ(state().status, S::loaded);
  EXPECT_FALSE(state().stale);
  EXPECT_EQ(state().page->items.size(), 2);
  // The scripted answer names no period, yet the dashboard shown carries 30 days: they are worked
  // out from the range asked for, as 29 days back plus the last day.
  EXPECT_EQ(state().dashboard, dashboardOf(6, kKeywordsNoon, test::kKeywordsPeriodDays));
  EXPECT_FALSE(state().dashboardFromCache);
  // The market's stored update job is read first.
  EXPECT_EQ(analytics->calls, (QStringList{"stored c1 ana@example.com", "cached c1 ana@example.com",
                                           "dashboard c1 ana@example.com 123 es"}));
  // One start and one end in the list mean the selected range was passed on unchanged, and only
  // once.
  EXPECT_EQ(analytics->ranges, (QList<std::optional<Instant>>{kKeywordsNoon - std::chrono::hours(24 * 29), kKeywordsNoon}));
  // A cached copy does not spare the network request, nor does it cause a second one. The
  // remaining checks show what a holder without stored preferences asks for: page 1, 50 rows,
  // newest first.
  ASSERT_EQ(research->keywordQueries.size(), 1);
  const auto& query = research->keywordQueries.first();
  EXPECT_EQ(query.contextUuid, "c1");
  EXPECT_EQ(query.ownerKey, kKeywordsCubitOwner);
  EXPECT_EQ(query.page, 1);
  EXPECT_EQ(query.pageSize, 50);
  EXPECT_EQ(query.ordering, KeywordSortBo::createdDesc);
}

TEST_F(KeywordsCubitTest, aSearchOrAFilterAsksWithItsQueryAndShowsNoCachedCopy) {
  create();
  // The copy is on offer for unfiltered queries only, and the first load below is the one query
  // here that may show it.
  cachePages({keywordRow("old")}, false);
  answerPages({keywordRow("k1")});
  loadFor(marketContext("c1"));

  struct Step {
    const char* name;
    std::function<Task<void>(KeywordsCubit&)> change;
    std::function<void(const KeywordListFilter&)> check;
  };
  // The steps build on one another in the same holder, so from the search onwards the query is
  // never unfiltered and no step can meet the cached copy. Each check looks only at the member its
  // step changed. The search text is trimmed, and `true` in setTagFilter puts the tag among the
  // excluded ones.
  const std::vector<Step> steps{
      {"search", [](KeywordsCubit& c) { return c.changeSearch("  foto "); },
       [](const KeywordListFilter& f) { EXPECT_EQ(f.search, "foto"); }},
      {"filter", [](KeywordsCubit& c) { return c.addFilter(rankAtMost(10)); },
       [](const KeywordListFilter& f) { EXPECT_EQ(f.filters, QList<KeywordFilterBo>{rankAtMost(10)}); }},
      {"tag", [](KeywordsCubit& c) { return c.setTagFilter("t1", true); },
       [](const KeywordListFilter& f) { EXPECT_EQ(f.excludeTags, QStringList{"t1"}); }},
      {"favourites", [](KeywordsCubit& c) { return c.setFavoriteOnly(true); },
       [](const KeywordListFilter& f) { EXPECT_EQ(f.favorite, std::optional<bool>(true)); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    emitted.clear();
    test::await(step.change(*cubit));
    step.check(research->keywordQueries.last().filter);
    // The cache is asked with the same filter as the network, so a copy of another query could not
    // be taken for this one's.
    step.check(research->cachedQueries.last().filter);
    EXPECT_EQ(research->keywordQueries.last().page, 1);
    // The new query first, then its load; the previous rows stay meanwhile.
    EXPECT_EQ(statuses(), (std::vector<S>{S::loaded, S::loading, S::loaded}));
    // Relies on every emission still having a page: the earlier rows stay until the filtered ones
    // arrive.
    for (const auto& s : emitted) EXPECT_NE(s.page->items.first().uuid, "old");
  }
  // Favourites off leaves the flag out of the query.
  test::await(cubit->setFavoriteOnly(false));
  // The flag must be absent, not false, since false would still be a condition on the favourites.
  EXPECT_EQ(research->keywordQueries.last().filter.favorite, std::nullopt);
}

TEST_F(KeywordsCubitTest, theNetworkOutcomeDecidesTheFinalStatus) {
  struct Case {
    const char* name;
    bool cached;
    std::optional<QList<TrackedKeywordBo>> answer;  // none: the request fails
    S status;
    bool stale;
    bool error;
    int rows;  // -1: no page
  };
  // The same failure gives two outcomes: offline when a cached copy is on screen, error when there
  // is nothing to show. The copy is handed over as not stale, so the stale mark in the first case
  // comes from the failed request.
  const std::vector<Case> cases{
      {"failure over a cached copy", true, std::nullopt, S::offline, true, true, 1},
      {"failure with nothing shown", false, std::nullopt, S::error, false, true, -1},
      {"a page without items", false, QList<TrackedKeywordBo>{}, S::empty, false, false, 0},
      {"a page over a cached copy", true, QList<TrackedKeywordBo>{keywordRow("a"), keywordRow("b")}, S::loaded, false,
       false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own service, so a cached answer scripted for one cannot reach the next.
    // It has to be in place before create(), which passes it to the holder.
    research = test::ScriptedResearchService::create();
    create();
    if (c.cached) cachePages({keywordRow("old")}, false);
    if (c.answer) answerPages(*c.answer);
    else research->keywordsAnswer = [](const test::KeywordPageQuery&) {
      return Result<PageBo<TrackedKeywordBo>>(Failure{kOffline});
    };
    // A temporary app asks for no dashboard, which leaves the page request alone to decide the
    // status.
    loadFor(marketContext("c1"), temporaryApp());
    EXPECT_EQ(state().status, c.status);
    EXPECT_EQ(state().stale, c.stale);
    EXPECT_EQ(state().error.has_value(), c.error);
    if (c.error) {
      EXPECT_EQ(state().error->message(), kOffline.message());
    }
    // Minus one separates having no page at all from a page that arrived with no rows.
    EXPECT_EQ(state().page ? static_cast<int>(state().page->items.size()) : -1, c.rows);
    delete cubit.data();
  }
}

TEST_F(KeywordsCubitTest, aLaterSelectionWinsOverAnEarlierPageThatAnswersLast) {
  create();
  // Names the row after the market asked for, so any page shown tells which request it answers.
  research->keywordsAnswer = [](const test::KeywordPageQuery& q) -> Result<PageBo<TrackedKeywordBo>> {
    return Success{keywordPage({keywordRow("row-of-" + q.contextUuid)})};
  };
  const auto gateA = research->holdKeywordsOf("A");
  auto first = cubit->loadFor(marketContext("A"), std::nullopt, temporaryApp(), std::nullopt);
  // Waits until the request for A is really held at its gate. Selecting B earlier could overtake A
  // before it asked anything, and no late answer would be tested.
  ASSERT_TRUE(test::pumpUntil([&] { return gateA->waiting() == 1; }));
  loadFor(marketContext("B"), temporaryApp());
  EXPECT_EQ(state().contextUuid, "B");
  gateA->hold(false);
  // Only once the first load has ended has its late answer been dealt with, so the checks below
  // must come after this.
  test::await(std::move(first));

  EXPECT_EQ(state().contextUuid, "B");
  EXPECT_EQ(state().page->items.first().uuid, "row-of-B");
  // Looks at every emission, because a row of A shown for a moment and then replaced would not be
  // visible in the final state.
  for (const auto& s : emitted) {
    if (s.page) {
      EXPECT_EQ(s.page->items.first().uuid, "row-of-B");
    }
  }
}

TEST_F(KeywordsCubitTest, aDashboardRequestThatFailsLeavesThePageAndTheCachedDashboard) {
  create();
  answerPages({keywordRow("k1")});
  analytics->cachedAnswer = [](const QString&) {
    return Result<std::optional<CachedKeywordDashboardBo>>(
        Success{std::optional<CachedKeywordDashboardBo>(CachedKeywordDashboardBo{dashboardOf(5), false})});
  };
  // The request fails after the cached dashboard was shown. The page keeps its own status: the
  // failure is reported in dashboardError, leaving status loaded and the copy marked as coming
  // from the cache.
  analytics->dashboardAnswer = [](const QString&) { return Result<KeywordDashboardBo>(Failure{kDashboardDown}); };
  loadFor(marketContext("c1"));
  EXPECT_EQ(state().status, S::loaded);
  EXPECT_EQ(state().dashboard, dashboardOf(5));
  EXPECT_TRUE(state().dashboardFromCache);
  ASSERT_TRUE(state().dashboardError);
  EXPECT_EQ(state().dashboardError->message(), kDashboardDown.message());
}

TEST_F(KeywordsCubitTest, anAppWithoutDashboardClearsTheOneShownAndADashboardOlderThanARowIsStale) {
  create();
  // The row's rank was registered five minutes after noon, while the dashboard was generated at
  // noon. The figures cannot include that rank, so they count as stale although they have just
  // arrived.
  answerPages({keywordRow("k1", kKeywordsNoon + std::chrono::minutes(5))});
  analytics->dashboardAnswer = [](const QString&) { return Result<KeywordDashboardBo>(Success{dashboardOf(6)}); };
  loadFor(marketContext("c1"));
  ASSERT_TRUE(state().dashboard);
  EXPECT_TRUE(state().dashboardStale);

  // Leaves an error beside the dashboard, so that the first case below has both to clear.
  analytics->dashboardAnswer = [](const QString&) { return Result<KeywordDashboardBo>(Failure{kDashboardDown}); };
  test::await(cubit->refresh());
  ASSERT_TRUE(state().dashboardError);

  struct Case {
    const char* name;
    PortfolioItemBo item;
  };
  // Both items reach the same result by different ways: one is of the temporary type, the other is
  // tracked but has an empty store app id. The market stays "c1", so the clearing follows from the
  // item and not from a change of market.
  for (const Case& c : std::vector<Case>{{"a temporary app", temporaryApp()},
                                         {"an app without store app id", publishedApp("app-2", "")}}) {
    SCOPED_TRACE(c.name);
    analytics->calls.clear();
    loadFor(marketContext("c1"), c.item);
    // Not even the stored update job or the cached dashboard is read for such an app.
    EXPECT_TRUE(analytics->calls.isEmpty());
    EXPECT_FALSE(state().dashboard);
    EXPECT_FALSE(state().dashboardError);
    EXPECT_FALSE(state().dashboardStale);
    EXPECT_EQ(state().status, S::loaded);
    // Restore a dashboard for the next case.
    analytics->dashboardAnswer = [](const QString&) { return Result<KeywordDashboardBo>(Success{dashboardOf(6)}); };
    loadFor(marketContext("c1"));
    ASSERT_TRUE(state().dashboard);
  }
}

TEST_F(KeywordsCubitTest, refreshReloadsThePageShownWithoutClearingIt) {
  create();
  // 120 rows in pages of 50 make three pages, the last with 20 rows. One scripted row is enough,
  // since the holder goes by the count.
  answerPages({keywordRow("k1")}, 120);
  loadFor(marketContext("c1"), temporaryApp());
  test::await(cubit->goToPage(3));
  EXPECT_EQ(research->keywordQueries.last().page, 3);
  test::await(cubit->goToPage(4));  // past the last of 120 rows in 50s
  EXPECT_EQ(research->keywordQueries.last().page, 3);

  emitted.clear();
  test::await(cubit->refresh());
  EXPECT_EQ(research->keywordQueries.last().page, 3);
  // A refresh must keep the rows on screen while it loads, so no emission may be without a page.
  for (const auto& s : emitted) EXPECT_TRUE(s.page.has_value());
  EXPECT_EQ(state().pageNumber, 3);
}

// The server's answer for a page past the end of its list.
AppError keywordsPageGoneError() {
  // The detail code invalid_page is what sets this apart from any other notFound answer. Only with
  // it does a refresh look for the last page that still exists.
  return AppError(AppErrorFields{
      .code = AppErrorCode::notFound,
      .message = QStringLiteral("Página no válida."),
      .details = {{.code = QStringLiteral("invalid_page"), .message = QStringLiteral("Página no válida."), .field = QStringLiteral("page")}}});
}

struct PageGoneCase {
  const char* name;
  int shownPage;       // of a list of 130 rows in pages of 50
  QList<int> counts;   // rows on the server at each page request after the deletion
  AppError refusal;    // the answer for a page past the end
  QList<int> asked;    // the pages the refresh asks for
  int landed;          // the page shown afterwards
  int count;           // the count it shows
  bool refused;        // the error stays, over the rows shown
};

TEST_F(KeywordsCubitTest, aRefreshWhosePageWentShowsTheLastPageThatStillExists) {
  // With 90 rows left, page 3 would start at row 100 and is refused; page 1 answers with the
  // count, 90 rows make two pages, and page 2 is asked for. With 49 rows page 1 is itself the
  // last, so there is no third request. In the fourth case page 2 is refused as well, and the page
  // 1 already received is shown with its count of 90. A plain notFound starts no search and keeps
  // the 130 rows' page.
  const PageGoneCase cases[] = {
      {"twelve of the last page's rows deleted", 3, {120}, keywordsPageGoneError(), {3}, 3, 120, false},
      {"the whole last page deleted", 3, {90}, keywordsPageGoneError(), {3, 1, 2}, 2, 90, false},
      {"all but one page deleted", 2, {49}, keywordsPageGoneError(), {2, 1}, 1, 49, false},
      {"deletions going on while the last page is asked for", 3, {90, 90, 40}, keywordsPageGoneError(), {3, 1, 2},
       1, 90, false},
      {"a page missing for another reason", 3, {90}, AppError(AppErrorCode::notFound, QStringLiteral("No existe."), false),
       {3}, 3, 130, true},
  };
  for (const PageGoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    // On the first pass the pointer is null and this does nothing; afterwards it removes the
    // holder of the previous case.
    delete cubit.data();
    create();
    answerPages({keywordRow("k1")}, 130);
    loadFor(marketContext("c1"), temporaryApp());
    test::await(cubit->goToPage(c.shownPage));
    ASSERT_EQ(state().pageNumber, c.shownPage);

    // The counter is shared because the answer lambda captures by copy and cannot change its own
    // captures; through the pointer each request still advances the same number.
    auto requests = std::make_shared<int>(0);
    const QList<int> counts = c.counts;
    const AppError refusal = c.refusal;
    research->keywordsAnswer = [=](const test::KeywordPageQuery& q) -> Result<PageBo<TrackedKeywordBo>> {
      // Request number n uses the nth count, and the last count serves all further requests: {90}
      // answers three requests alike, {90, 90, 40} drops to 40 at the third.
      const int count = counts.value(std::min<int>((*requests)++, counts.size() - 1));
      // Compares the index of the page's first row with the count: page 3 starts at 100, refused
      // for 90 rows and answered for 120. Page 1 is never refused, even for an empty list.
      if (q.page > 1 && (q.page - 1) * q.pageSize >= count) return Failure{refusal};
      return Success{keywordPage({keywordRow(QStringLiteral("p%1").arg(q.page))}, count, q.page, q.pageSize)};
    };
    // Marks where the refresh begins, so the queries of the first load and of goToPage stay out of
    // the list compared.
    const qsizetype before = research->keywordQueries.size();
    test::await(cubit->refresh());

    QList<int> asked;
    for (const test::KeywordPageQuery& query : research->keywordQueries.mid(before)) asked << query.page;
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(state().pageNumber, c.landed);
    ASSERT_TRUE(state().page);
    EXPECT_EQ(state().page->count, c.count);
    // Rows are still on screen when the refusal stands, hence offline and not error. The checks
    // after this block are for refreshes that landed on a page.
    if (c.refused) {
      ASSERT_TRUE(state().error);
      EXPECT_EQ(state().status, KeywordsLoadStatus::offline);
      continue;
    }
    EXPECT_FALSE(state().error) << "nothing to report";
    EXPECT_EQ(state().status, KeywordsLoadStatus::loaded);
    EXPECT_EQ(state().page->page, c.landed);
    // The uuid carries the page number asked for, which proves that the rows belong to the page
    // landed on and not just the number shown.
    EXPECT_EQ(state().page->items.first().uuid, QStringLiteral("p%1").arg(c.landed));
  }
}

TEST_F(KeywordsCubitTest, nothingIsEmittedOnceClosedWhateverArrivesLater) {
  create();
  answerPages({keywordRow("k1")});
  // Holds the request so that closing happens with a load in flight, the moment at which a late
  // answer could still emit.
  research->keywordsGate.hold(true);
  auto loading = cubit->loadFor(marketContext("c1"), std::nullopt, temporaryApp(), std::nullopt);
  ASSERT_TRUE(test::pumpUntil([&] { return research->keywordsGate.waiting() == 1; }));
  // Taken after the load has announced itself, so only emissions following close() would raise the
  // number.
  const std::size_t before = emitted.size();
  cubit->close();
  research->keywordsGate.hold(false);
  test::await(std::move(loading));
  // Gives anything queued by the finished load the chance to emit before the count is compared.
  settle();
  EXPECT_EQ(emitted.size(), before);
  // A call made after closing must also come to an end quietly instead of hanging or announcing a
  // state.
  test::await(cubit->changeSearch("foto"));
  EXPECT_EQ(emitted.size(), before);
}

TEST_F(KeywordsCubitTest, aLoadWhoseHolderIsDeletedMidwayEndsQuietly) {
  create();
  answerPages({keywordRow("k1")});
  research->keywordsGate.hold(true);
  auto loading = cubit->loadFor(marketContext("c1"), std::nullopt, temporaryApp(), std::nullopt);
  ASSERT_TRUE(test::pumpUntil([&] { return research->keywordsGate.waiting() == 1; }));
  // The load is suspended at the gate while its holder disappears. When it resumes it must notice
  // this before using any member of the holder; the test keeps the task and awaits it to the end.
  delete cubit.data();
  research->keywordsGate.hold(false);
  test::await(std::move(loading));
  EXPECT_FALSE(cubit);
}

// --- supporting lists ---

TEST_F(KeywordsCubitTest, tagsAndMarketsOfTheItemArriveAloneAndOnlyForTheItemStillSelected) {
  create();
  answerPages({keywordRow("k1")});
  // The tags are the same for every item, whereas the markets are scripted per item: idea-1 has c1
  // and c2, idea-2 only c9, so the list shown tells whose answer was used.
  research->tagsAnswer = Success{QList<UserTagBo>{{.uuid = "t1", .name = "Marca"}}};
  research->contextsAnswers.insert("idea-1", Success{QList<MarketContextBo>{marketContext("c1"), marketContext("c2")}});
  research->contextsAnswers.insert("idea-2", Success{QList<MarketContextBo>{marketContext("c9")}});

  research->contextsGate.hold(true);
  loadFor(marketContext("c1"), temporaryApp("idea-1"));
  EXPECT_TRUE(state().destinations.isEmpty());  // the page does not wait for them
  // Another item is selected before the first item's markets answer: those are dropped.
  research->holdContextsOf("idea-2")->hold(false);
  // From here idea-1 is no longer selected although its markets are still held back. Opening the
  // gate below delivers them late, and they must not take the place of c9.
  loadFor(marketContext("c9"), temporaryApp("idea-2"));
  research->contextsGate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return !state().destinations.isEmpty(); }));
  // The wait ends as soon as some list is shown. Running the pending events as well lets a late
  // answer for idea-1 do its damage, if it could, before the comparison.
  settle();
  EXPECT_EQ(state().destinations, QList<MarketContextBo>{marketContext("c9")});
  EXPECT_EQ(state().tags, (QList<UserTagBo>{{.uuid = "t1", .name = "Marca"}}));
  EXPECT_TRUE(research->calls.contains("contexts temporary idea-1"));

  // Failures keep the lists shown.
  research->tagsAnswer = Failure{kOffline};
  research->contextsAnswers.insert("idea-2", Failure{kOffline});
  // A failure changes nothing in the state that could be waited for, so the rise in tag requests
  // serves as the sign that the second round was sent.
  const int before = research->tagCalls;
  loadFor(marketContext("c9"), temporaryApp("idea-2"));
  ASSERT_TRUE(test::pumpUntil([&] { return research->tagCalls > before; }));
  settle();
  EXPECT_EQ(state().destinations, QList<MarketContextBo>{marketContext("c9")});
  EXPECT_EQ(state().tags.size(), 1);
}

// --- remembered query and layout ---

TEST_F(KeywordsCubitTest, anotherOrderingIsRememberedAndAddingKeywordsShowsTheNewestWithoutForgettingIt) {
  create();
  cachePages({keywordRow("old")}, false);
  answerPages({keywordRow("k1")});
  loadFor(marketContext("c1"), temporaryApp());
  // Search, rank filter, included tag and, further down, favourites are all switched on, so that
  // the reset after adding has something to clear in each of them.
  test::await(cubit->changeSearch("foto"));
  test::await(cubit->addFilter(rankAtMost(10)));
  test::await(cubit->setTagFilter("t1", false));

  emitted.clear();
  test::await(cubit->changeOrdering(KeywordSortBo::rankAsc));
  // Ascending rank is stored as "rank"; the descending one would have a leading minus sign.
  EXPECT_EQ(stored(key(kKeywordsCubitOwner, "keyword-ordering")), "rank");
  ASSERT_FALSE(emitted.empty());
  EXPECT_EQ(emitted.front().ordering, KeywordSortBo::rankAsc);
  // Unlike a filter change, a new ordering takes the old rows away while loading, so somewhere
  // among the emissions there must be a loading state without a page.
  const bool cleared = std::any_of(emitted.begin(), emitted.end(), [](const KeywordsState& s) {
    return s.status == S::loading && !s.page;
  });
  EXPECT_TRUE(cleared);
  EXPECT_EQ(research->keywordQueries.last().ordering, KeywordSortBo::rankAsc);
  EXPECT_EQ(research->keywordQueries.last().page, 1);

  test::await(cubit->setFavoriteOnly(true));
  // New keywords could be hidden by a filter or land on a later page, so this returns to page 1,
  // unfiltered and newest first. The ordering changes for the table shown only: the stored one is
  // still "rank" below.
  test::await(cubit->refreshAfterAdding());
  EXPECT_EQ(state().ordering, KeywordSortBo::createdDesc);
  EXPECT_EQ(state().pageNumber, 1);
  EXPECT_TRUE(state().search.isEmpty());
  EXPECT_TRUE(state().filters.isEmpty());
  EXPECT_TRUE(state().includeTagIds.isEmpty() && state().excludeTagIds.isEmpty());
  EXPECT_FALSE(state().favoriteOnly);
  EXPECT_EQ(research->keywordQueries.last().ordering, KeywordSortBo::createdDesc);
  EXPECT_EQ(research->keywordQueries.last().filter, KeywordListFilter{});
  // The query is unfiltered again, so the cached copy may be shown on the way; the network's row
  // has to be the one that stays.
  EXPECT_EQ(state().page->items.first().uuid, "k1");
  EXPECT_EQ(stored(key(kKeywordsCubitOwner, "keyword-ordering")), "rank");
  // The reset is remembered for the context.
  const auto document = decodeKeywordTableSettings(stored(key(kKeywordsCubitOwner, "c1.keyword-table")).value_or(""));
  ASSERT_TRUE(document);
  EXPECT_TRUE(document->filters.isEmpty());
  EXPECT_TRUE(document->includeTagIds.isEmpty());
  EXPECT_FALSE(document->favoriteOnly);
}

TEST_F(KeywordsCubitTest, pageSizesOutsideTheOffersOrUnchangedDoNothingAndANewOneIsRemembered) {
  create();
  answerPages({keywordRow("k1")});
  loadFor(marketContext("c1"), temporaryApp());
  const auto queries = research->keywordQueries.size();
  // Counts attempted writes, so that a needless write of an unchanged value would be noticed too.
  const int writes = storeRef->writeAttempts();
  emitted.clear();
  // 30 lies within the limits but is not one of the sizes offered, and 50 is the size already in
  // use. Neither may emit, query or write.
  test::await(cubit->changePageSize(30));
  test::await(cubit->changePageSize(50));
  EXPECT_TRUE(emitted.empty());
  EXPECT_EQ(research->keywordQueries.size(), queries);
  EXPECT_EQ(storeRef->writeAttempts(), writes);

  test::await(cubit->changePageSize(100));
  EXPECT_EQ(storeRef->getInt(key(kKeywordsCubitOwner, "keyword-page-size")), 100);
  EXPECT_EQ(research->keywordQueries.last().pageSize, 100);
  // A new size moves every page boundary, so the load starts again from page 1.
  EXPECT_EQ(research->keywordQueries.last().page, 1);
}

TEST_F(KeywordsCubitTest, resizedColumnsAreClampedAndTheDocumentIsWrittenInItsOrder) {
  create();
  answerPages({keywordRow("k1")});
  loadFor(marketContext("c1"), temporaryApp());
  const auto queries = research->keywordQueries.size();

  test::await(cubit->resizeColumn(C::trend, 240));
  const QString text = stored(key(kKeywordsCubitOwner, "c1.keyword-table")).value_or("");
  EXPECT_TRUE(text.contains(R"("widths":{"trend":240.0})")) << text.toStdString();
  // Walks the parsed members in the order of the text. They are compared as a list because that
  // order is part of the stored format.
  const Json document = parseJson(text.toUtf8());
  std::vector<std::string> keys;
  for (const auto& [name, value] : document.items()) keys.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "columns", "widths", "filters", "include_tags", "exclude_tags",
                                            "favorite_only"}));
  EXPECT_EQ(document["version"], 1);

  struct Case {
    KeywordColumnBo column;
    double width;
    double stored;
  };
  // The keyword column has a higher minimum when resized, 160, than the others with 64; the
  // maximum of 420 is tried on tags. Reading a stored document uses 64 for every column, so the
  // two paths differ for keyword.
  for (const Case& c : std::vector<Case>{{C::keyword, 100, 160}, {C::rank, 10, 64}, {C::tags, 500, 420}}) {
    SCOPED_TRACE(valueName(c.column).toStdString());
    test::await(cubit->resizeColumn(c.column, c.width));
    EXPECT_EQ(state().columnWidths.value(c.column), c.stored);
    const auto restored = decodeKeywordTableSettings(stored(key(kKeywordsCubitOwner, "c1.keyword-table")).value_or(""));
    ASSERT_TRUE(restored);
    // The document must hold the width after clamping, not the one asked for.
    EXPECT_EQ(restored->columnWidths.value(c.column), c.stored);
  }
  test::await(cubit->setVisibleColumns({C::rank}));  // refused: no keyword column
  EXPECT_EQ(state().visibleColumns, defaultVisibleKeywordColumns());
  // Moves away from the default columns first, so the reset has both columns and the widths from
  // above to undo.
  test::await(cubit->setVisibleColumns({C::keyword, C::note}));
  test::await(cubit->resetColumns());
  EXPECT_EQ(state().visibleColumns, defaultVisibleKeywordColumns());
  EXPECT_TRUE(state().columnWidths.isEmpty());
  EXPECT_EQ(research->keywordQueries.size(), queries);  // the layout never reloads
}

TEST_F(KeywordsCubitTest, aNewContextRestoresItsOwnDocumentOrKeepsTheCurrentSettings) {
  // A stored keyword width of 10 comes back as 64, since restoring applies the general minimum and
  // not the 160 of resizeColumn. The filter and the tag must also be in the very first query for
  // this market.
  store(key(kKeywordsCubitOwner, "c-narrow.keyword-table"),
        R"({"columns":["keyword","rank","note"],"widths":{"keyword":10,"rank":10},)"
        R"("filters":[{"field":"rank","operator":"lte","value":5}],"include_tags":["t7"]})");
  store(key(kKeywordsCubitOwner, "c-broken.keyword-table"), "not json");
  create();
  answerPages({keywordRow("k1")});

  loadFor(marketContext("c-narrow"), temporaryApp());
  EXPECT_EQ(state().visibleColumns, (QList<C>{C::keyword, C::rank, C::note}));
  EXPECT_EQ(state().columnWidths, (QMap<C, double>{{C::keyword, 64.0}, {C::rank, 64.0}}));
  EXPECT_EQ(research->keywordQueries.last().filter.filters, QList<KeywordFilterBo>{rankAtMost(5)});
  EXPECT_EQ(research->keywordQueries.last().filter.includeTags, QStringList{"t7"});

  struct Case {
    const char* name;
    const char* context;
  };
  // Both markets follow c-narrow in the same holder. With nothing usable stored for them, they
  // take over its columns and filter instead of returning to the defaults.
  for (const Case& c : std::vector<Case>{{"no document", "c-none"}, {"a document that is not JSON", "c-broken"}}) {
    SCOPED_TRACE(c.name);
    emitted.clear();
    loadFor(marketContext(c.context), temporaryApp());
    // The first emission is the new context's load: nothing was restored before it.
    ASSERT_FALSE(emitted.empty());
    EXPECT_EQ(emitted.front().contextUuid, c.context);
    EXPECT_EQ(emitted.front().status, S::loading);
    EXPECT_EQ(state().visibleColumns, (QList<C>{C::keyword, C::rank, C::note}));
    EXPECT_EQ(research->keywordQueries.last().contextUuid, c.context);
    EXPECT_EQ(research->keywordQueries.last().filter.filters, QList<KeywordFilterBo>{rankAtMost(5)});
  }
  // The unusable document is replaced at the next change.
  test::await(cubit->setFavoriteOnly(true));
  // A change writes the full document, so text that could not be read is overwritten and can be
  // restored the next time.
  const auto replaced = decodeKeywordTableSettings(stored(key(kKeywordsCubitOwner, "c-broken.keyword-table")).value_or(""));
  ASSERT_TRUE(replaced);
  EXPECT_TRUE(replaced->favoriteOnly);

  // Only the period changes: same context, nothing restored or cleared.
  emitted.clear();
  // Market and item are those already shown and only the start of the range moves. Restoring or
  // clearing here would lose rows that are still right, so every emission keeps its page and the
  // favourites flag stays on.
  test::await(cubit->loadFor(marketContext("c-broken"), kKeywordsNoon, temporaryApp(), kKeywordsNoon));
  for (const auto& s : emitted) EXPECT_TRUE(s.page.has_value());
  EXPECT_TRUE(state().favoriteOnly);
}

TEST_F(KeywordsCubitTest, theDemoWorkspaceKeepsItsPreferencesUnderItsOwnScope) {
  const QString demo = QStringLiteral("ana@example.com#demo");
  // The two scopes hold different orderings, so reading the wrong one would show at once. The
  // account part of the scope is lower-cased and the "#demo" suffix is kept.
  store(key(kKeywordsCubitOwner, "keyword-ordering"), "-rank");
  store(key(demo, "keyword-ordering"), "keyword");
  create(QStringLiteral("Ana@Example.com#demo"));
  EXPECT_EQ(state().ordering, KeywordSortBo::keywordAsc);
  answerPages({keywordRow("k1")});
  loadFor(marketContext("c1"), temporaryApp());
  EXPECT_EQ(research->keywordQueries.last().ownerKey, demo);

  test::await(cubit->changeOrdering(KeywordSortBo::trendDesc));
  test::await(cubit->changePageSize(25));
  test::await(cubit->resizeColumn(C::trend, 200));
  EXPECT_EQ(stored(key(demo, "keyword-ordering")), "-trend");
  EXPECT_EQ(storeRef->getInt(key(demo, "keyword-page-size")), 25);
  EXPECT_TRUE(stored(key(demo, "c1.keyword-table")).has_value());
  // The changes above went to the demo scope; the ordinary scope keeps its old ordering and gains
  // neither a page size nor a table document.
  EXPECT_EQ(stored(key(kKeywordsCubitOwner, "keyword-ordering")), "-rank");
  EXPECT_FALSE(storeRef->containsKey(key(kKeywordsCubitOwner, "keyword-page-size")));
  EXPECT_FALSE(storeRef->containsKey(key(kKeywordsCubitOwner, "c1.keyword-table")));
}

TEST_F(KeywordsCubitTest, aRefusedPreferenceWriteLeavesTheTableWorking) {
  create();
  answerPages({keywordRow("k1")});
  loadFor(marketContext("c1"), temporaryApp());
  // A store can refuse a write by returning false or by throwing. In both cases the change has to
  // hold in memory and the page has to load, while nothing reaches the store.
  for (const auto failure : {test::FakePreferenceStore::WriteFailure::rejected,
                             test::FakePreferenceStore::WriteFailure::thrown}) {
    storeRef->failWrites(failure);
    test::await(cubit->addFilter(rankAtMost(3)));
    test::await(cubit->changeOrdering(KeywordSortBo::rankAsc));
    EXPECT_EQ(state().status, S::loaded);
    EXPECT_EQ(state().ordering, KeywordSortBo::rankAsc);
    EXPECT_FALSE(stored(key(kKeywordsCubitOwner, "keyword-ordering")).has_value());
    // Goes back to the starting ordering, so the next kind of failure again meets a real change to
    // rankAsc.
    test::await(cubit->changeOrdering(KeywordSortBo::createdDesc));
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// --- the period of the figures and forgetting the market ---

// Figures made for another period than the one selected are marked as such while they stand: at
// once when the period changes, and still after its dashboard failed; the period's own figures
// clear the mark. The same preset chosen again later is the same period.
TEST_F(KeywordsCubitTest, figuresOfAnotherPeriodAreMarkedUntilThatPeriodsOwnArrive) {
  create();
  answerPages({keywordRow("k1")});
  // The count is the number of days the figures stand for, which lets the checks below tell 30-day
  // from 7-day figures.
  analytics->dashboardAnswer = [](const QString&) { return Result<KeywordDashboardBo>(Success{dashboardOf(30)}); };
  loadFor(marketContext("c1"));
  ASSERT_EQ(state().dashboard, dashboardOf(30, kKeywordsNoon, 30));
  EXPECT_FALSE(state().dashboardOfAnotherPeriod());

  // The range counts its last day, so 7 days start 6 days before the end. `later` moves both ends
  // together and leaves the length as it is.
  const auto selectDays = [this](int days, std::chrono::hours later = std::chrono::hours(0)) {
    const Instant to = kKeywordsNoon + later;
    return cubit->loadFor(marketContext("c1"), to - std::chrono::hours(24 * (days - 1)), publishedApp(), to);
  };
  analytics->dashboardAnswer = [](const QString&) { return Result<KeywordDashboardBo>(Failure{kDashboardDown}); };
  analytics->dashboardGate.hold(true);
  // Awaiting would never finish while the gate is closed, so the load is left running. The check
  // that follows runs without turning the event loop, which means the mark has to be set before
  // the request is answered.
  detach(selectDays(7));
  EXPECT_TRUE(state().dashboardOfAnotherPeriod()) << "marked while the 7-day figures are asked for";
  analytics->dashboardGate.hold(false);
  settle();
  EXPECT_EQ(state().dashboard, dashboardOf(30, kKeywordsNoon, 30));
  EXPECT_EQ(state().dashboardError, kDashboardDown);
  EXPECT_TRUE(state().dashboardOfAnotherPeriod()) << "the 30-day figures stay marked after the failure";

  analytics->dashboardAnswer = [](const QString&) { return Result<KeywordDashboardBo>(Success{dashboardOf(7)}); };
  // Asks for the dashboard alone, with the 7-day period still selected from the failed load.
  test::await(cubit->refreshDashboard());
  EXPECT_EQ(state().dashboard, dashboardOf(7, kKeywordsNoon, 7));
  EXPECT_FALSE(state().dashboardOfAnotherPeriod());

  // Seven days again, an hour later: the same period, whatever its dashboard does.
  analytics->dashboardAnswer = [](const QString&) { return Result<KeywordDashboardBo>(Failure{kDashboardDown}); };
  // The start and end instants differ from before but the length is the same. The failed request
  // leaves the 7-day figures on screen, and they must not be marked as another period's.
  test::await(selectDays(7, std::chrono::hours(1)));
  EXPECT_FALSE(state().dashboardOfAnotherPeriod());
}

// The three roads to "7 días" — quick changes 90 → 30 → 7 with the requests in flight together,
// another app, another market of the same app — each with the 7-day figures answered or refused.
// As the service does, one copy is kept per market, of whichever period answered last (a late
// answer for a period left meanwhile too), and read back with its days, or with none when kept
// before copies recorded their period. Whatever each step emits, figures shown unmarked are the
// selected period's own; figures of `days` days carry them as their keyword count.
enum class PeriodRoad { quickChanges, anotherApp, anotherMarket };
struct PeriodRoadCase {
  const char* name;
  PeriodRoad road;
  bool sevenDaysAnswered;
};
// GoogleTest uses this to show the case by name in its messages instead of as raw bytes.
void PrintTo(const PeriodRoadCase& c, std::ostream* os) { *os << c.name; }

class PeriodRoadTest : public KeywordsCubitTest, public ::testing::WithParamInterface<PeriodRoadCase> {
 protected:
  // Checks are attached to every emission from the start, so a wrong figure shown only between two
  // steps fails as well. The lambdas reach the service's kept copies through `this`.
  void SetUp() override {
    create();
    QObject::connect(cubit.data(), &CubitBase::changed, [this] { checkShown(cubit->state()); });
    answerPages({keywordRow("k1")});
    analytics->periodAnswer = [this](const QString& context, std::optional<int> days) -> Result<KeywordDashboardBo> {
      // Refused before anything is kept, so a refused 7-day request leaves the market's earlier
      // copy in place.
      if (days == 7 && !GetParam().sevenDaysAnswered) return Failure{kDashboardDown};
      const KeywordDashboardBo figures = dashboardOf(days.value_or(0), kKeywordsNoon, days);
      kept.insert(context, figures);
      return Success{figures};
    };
    analytics->cachedAnswer = [this](const QString& context) -> Result<std::optional<CachedKeywordDashboardBo>> {
      // Returns whichever period was kept last without comparing it with the one selected; telling
      // them apart is the holder's task.
      if (!kept.contains(context)) return Success{std::optional<CachedKeywordDashboardBo>()};
      return Success{std::optional<CachedKeywordDashboardBo>(CachedKeywordDashboardBo{kept.value(context), false})};
    };
  }

  Task<void> select(const QString& context, int days, const PortfolioItemBo& item = publishedApp()) {
    // Set before the load starts, because loadFor may emit straight away and checkShown compares
    // each emission with this value.
    selected = days;
    return cubit->loadFor(marketContext(context), kKeywordsNoon - std::chrono::hours(24 * (days - 1)), item,
                          kKeywordsNoon);
  }

  // Figures of another period are allowed as long as they are marked. Unmarked ones must have the
  // selected number of days as their keyword count. States without figures are passed over and not
  // counted.
  void checkShown(const KeywordsState& s) {
    if (!s.dashboard) return;
    ++shownWithFigures;
    EXPECT_EQ(s.periodDays, selected) << "marked against the period selected";
    if (!s.dashboardOfAnotherPeriod())
      EXPECT_EQ(s.dashboard->keywordCount, selected) << "another period's figures shown unmarked";
  }

  int selected = 0;
  // Guards against a test that passes because no emission ever had figures to check.
  int shownWithFigures = 0;
  QHash<QString, KeywordDashboardBo> kept;  // the service's copy per market
};

TEST_P(PeriodRoadTest, figuresShownUnderThePeriodSelectedAreThatPeriodsOwnOrMarked) {
  const PeriodRoadCase& c = GetParam();
  // Filled in by each road with the count expected on screen after a refusal, and read only in
  // that case.
  std::optional<std::int64_t> leftMarked;  // the figures a refused 7-day request leaves on screen
  switch (c.road) {
    case PeriodRoad::quickChanges: {
      test::await(select("c1", 90));
      analytics->dashboardGate.hold(true);
      detach(select("c1", 30));
      detach(select("c1", 7));
      // Both requests must be waiting at once. Were the 30-day one given up when 7 days is chosen,
      // its late answer would not be tested.
      ASSERT_EQ(analytics->dashboardGate.waiting(), 2u);
      analytics->dashboardGate.hold(false);  // 30 days answers first, for a period left already
      // The late 30-day answer is kept by the service but not shown, since its period has been
      // left. After a refusal the 90-day figures are therefore still on screen.
      leftMarked = 90;
      break;
    }
    case PeriodRoad::anotherApp:
      test::await(select("a1", 7));
      // Seeds a 30-day copy for the second app's market. It is shown first, marked, and remains
      // there if the 7-day request is refused.
      kept.insert("b1", dashboardOf(30, kKeywordsNoon, 30));
      test::await(select("b1", 7, publishedApp("app-2", "456")));
      leftMarked = 30;
      break;
    case PeriodRoad::anotherMarket:
      test::await(select("a1", 7));
      // A copy without a recorded period cannot be taken for the selected one, so it has to be
      // marked as well. The count of 55 fits no period used here.
      kept.insert("a2", dashboardOf(55, kKeywordsNoon, std::nullopt));
      test::await(select("a2", 7));
      leftMarked = 55;
      break;
  }
  settle();
  ASSERT_EQ(state().periodDays, 7);
  ASSERT_TRUE(state().dashboard);
  if (c.sevenDaysAnswered) {
    EXPECT_EQ(state().dashboard->keywordCount, 7);
    EXPECT_FALSE(state().dashboardOfAnotherPeriod());
    EXPECT_FALSE(state().dashboardError);
  } else {
    EXPECT_EQ(state().dashboard->keywordCount, *leftMarked);
    EXPECT_TRUE(state().dashboardOfAnotherPeriod()) << "the figures left stay marked";
    EXPECT_EQ(state().dashboardError, kDashboardDown);
  }

  // A reload shows the market's kept copy first, whichever period that is.
  test::await(cubit->refresh());
  // After answers, the kept copy is the 7-day one and nothing is marked. After refusals it is
  // older: on the quick-changes road it is now the late 30-day copy instead of the 90-day one, and
  // it too must be marked.
  EXPECT_EQ(state().dashboardOfAnotherPeriod(), !c.sevenDaysAnswered);
  EXPECT_GT(shownWithFigures, 0);
}

// Each road runs with the 7-day figures answered and refused. The case names become part of the
// test names, so they may contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Roads, PeriodRoadTest,
    ::testing::Values(PeriodRoadCase{"quickChangesAnswered", PeriodRoad::quickChanges, true},
                      PeriodRoadCase{"quickChangesRefused", PeriodRoad::quickChanges, false},
                      PeriodRoadCase{"anotherAppAnswered", PeriodRoad::anotherApp, true},
                      PeriodRoadCase{"anotherAppRefused", PeriodRoad::anotherApp, false},
                      PeriodRoadCase{"anotherMarketAnswered", PeriodRoad::anotherMarket, true},
                      PeriodRoadCase{"anotherMarketRefused", PeriodRoad::anotherMarket, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The app shown has no market loaded: the market shown before is forgotten with its rows,
// figures, selection and job, answers still due for it are dropped, and writes that would go to
// it send nothing; the query and the tags stay.
TEST_F(KeywordsCubitTest, aForgottenMarketLeavesNothingShownDropsItsLateAnswersAndTakesNoWrite) {
  create();
  answerPages({keywordRow("k1"), keywordRow("k2")});
  research->tagsAnswer = Success{QList<UserTagBo>{UserTagBo{.uuid = "t1", .name = "Marca"}}};
  loadFor(marketContext("c1"));
  settle();
  cubit->toggleSelection("k1");
  // A choice other than the default, so that the check after the reset can tell a kept ordering
  // from one set back to newest first.
  test::await(cubit->changeOrdering(KeywordSortBo::keywordAsc));
  ASSERT_TRUE(state().page);
  ASSERT_FALSE(state().tags.isEmpty());

  research->keywordsGate.hold(true);
  detach(cubit->refresh());
  // Forgets the market while the refresh is still out. The answer released next belongs to a
  // market no longer shown and must not bring its rows back.
  cubit->reset();
  research->keywordsGate.hold(false);
  settle();

  EXPECT_EQ(state().status, S::initial);
  EXPECT_FALSE(state().page);
  EXPECT_FALSE(state().dashboard);
  EXPECT_FALSE(state().contextUuid);
  EXPECT_TRUE(state().selectedIds.isEmpty());
  EXPECT_TRUE(state().destinations.isEmpty());
  // Ordering and tags do not belong to a market, so they outlive the reset, unlike rows, figures,
  // selection and destinations.
  EXPECT_EQ(state().ordering, KeywordSortBo::keywordAsc);
  EXPECT_FALSE(state().tags.isEmpty());

  analytics->calls.clear();
  research->writes.clear();
  test::await(cubit->requestDataUpdate(UpdateScopeBo::context, false));
  // Names the forgotten market explicitly and still has to report false: what counts is the market
  // shown, not the one passed in.
  EXPECT_FALSE(test::await(cubit->trackOpportunity("c1", "clima pro")));
  test::await(cubit->refresh());
  // Picks out the calls whose text contains "update"; the writes list of the research service must
  // be empty too.
  EXPECT_TRUE(analytics->calls.filter("update").isEmpty());
  EXPECT_TRUE(research->writes.isEmpty());
  EXPECT_EQ(state().status, S::initial);

  // The next market starts afresh.
  loadFor(marketContext("c2"));
  EXPECT_EQ(state().contextUuid, "c2");
  EXPECT_EQ(state().status, S::loaded);
}

}  // namespace
}  // namespace qv

