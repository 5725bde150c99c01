// The demo portfolio, research, catalogue and analytics services over the shipped catalogue: the
// generated answers, the keyword list's narrowing, order and paging, and every refusal.
#include "services/demo/demo_portfolio_research_service.h"
#include "services/demo/demo_portfolio_service.h"
#include "services/demo/demo_product_analytics_service.h"
#include "services/demo/demo_product_catalog_service.h"

#include "support/async_wait.h"

#include "core/utc_time.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using namespace std::chrono;

// The clock every service sees stands at 05:00 UTC on 10 March 2026, so 9 March is the last
// finished day and the expected dates below can be exact.
const Instant kDemoServicesNow = Instant(sys_days(year(2026) / 3 / 10) + hours(5));
// The last second of 9 March, one day before the clock's date. Portfolio and keyword dashboard
// answers are stamped with it instead of the clock's 05:00.
const Instant kClosedDay = Instant(sys_days(year(2026) / 3 / 9) + hours(23) + minutes(59) + seconds(59));
// Midnight at the start of that same closed day. The visibility overview dates its points and its
// generatedAt with this, not with kClosedDay, so the two constants are not interchangeable.
const Instant kDay0 = Instant(sys_days(year(2026) / 3 / 9));

// Member order matters: the clock is passed to the repository and the repository to the four
// services, and members are built in the order they are declared. All four services share the one
// repository, so expected values read from it come from the same catalogue the services answer
// from.
struct DemoServicesTest : ::testing::Test {
  VirtualClock clock{kDemoServicesNow};
  std::shared_ptr<DemoFixtureRepository> repository =
      std::make_shared<DemoFixtureRepository>(DemoFixtureRepository::resourceAssets(), clock);
  DemoPortfolioService portfolio{repository};
  DemoPortfolioResearchService research{repository};
  DemoProductAnalyticsService analytics{repository};
  DemoProductCatalogService catalog{repository};

  // The index is not checked against the catalogue's size, so callers pass small fixed indices or
  // loop over a list whose size was already compared with it.
  const DemoAppProfile& app(int index) { return repository->catalog().apps[index]; }
  // Finds the first app with the given story. It throws when there is none, so a renamed story
  // ends the test with a clear message instead of comparing figures with the wrong app.
  const DemoAppProfile& appWithStory(const QString& story) {
    for (const DemoAppProfile& each : repository->catalog().apps)
      if (each.story == story) return each;
    throw std::logic_error("no such story in the catalogue");
  }
  // The id of the first app's market in its first store, built by the repository itself. Most
  // keyword checks run on this context, so their fixed counts, such as 48 keywords, hold for this
  // app and store only.
  QString firstContext() { return repository->contextUuidFor(app(0), app(0).stores.first(), repository->catalog()); }

  // Fetches one page for firstContext() and unwraps it at once, so it suits calls that must
  // succeed. Checks on a failing list call the service directly.
  PageBo<TrackedKeywordBo> keywords(KeywordSortBo ordering, int page, int pageSize, KeywordListFilter filter = {}) {
    return test::await(research.keywords(firstContext(), ordering, QStringLiteral("owner"), page, pageSize, filter))
        .value();
  }
};

// Checks all parts of a refusal: the code, the exact message and that it is not marked retryable.
// The label is printed with each check, because callers run through many operations and the line
// number alone would not tell which one broke.
void expectFailure(const char* what, const Result<void>& result, AppErrorCode code, const QString& message) {
  // An ASSERT leaves only this helper, not the calling test. It keeps error() from being read on a
  // success while the caller still goes on to its next case.
  ASSERT_TRUE(result.isFailure()) << what;
  EXPECT_EQ(result.error().code(), code) << what;
  EXPECT_EQ(result.error().message(), message) << what;
  EXPECT_FALSE(result.error().retryable()) << what;
}

// Turns a result of any type into Result<void>, so that operations with different return types can
// share expectFailure and one table. The error is passed on whole; only a success value is lost.
template <typename T>
Result<void> dropped(Result<T> result) {
  // The error has to be wrapped again because a failed Result<T> and a Result<void> are different
  // types.
  if (result.isFailure()) return Failure{result.error()};
  return Success{};
}

// The outcome of a pending call without its value.
template <typename T>
Task<Result<void>> outcome(Task<Result<T>> call) {
  // The task is taken by value and moved into the await, so this coroutine owns it until it
  // finishes and the caller's temporary may go away earlier.
  co_return dropped(co_await std::move(call));
}

// Calls each listed operation with plausible arguments and expects the same read-only refusal,
// then reads the portfolio again.
TEST_F(DemoServicesTest, everyWriteIsRefusedAsReadOnly) {
  // Carries a real app's id and name, so a refusal cannot be explained by an unknown item. The
  // fields not named keep their defaults.
  const PortfolioItemBo item{.uuid = app(0).uuid, .name = app(0).name};
  // Each entry holds a function rather than a started task, so a call is made only when the loop
  // reaches it. The lambdas capture by reference, which is fine because they are all run before
  // this test returns. The impact and migration preview calls are in the list too: they get the
  // same refusal as the calls that would change data.
  const QList<std::pair<const char*, std::function<Task<Result<void>>()>>> writes{
      {"saveLayout", [&] { return outcome(portfolio.saveLayout({}, {})); }},
      {"createFolder", [&] { return outcome(portfolio.createFolder("x")); }},
      {"renameFolder", [&] { return outcome(portfolio.renameFolder("f", "x")); }},
      {"deleteFolder", [&] { return outcome(portfolio.deleteFolder("f")); }},
      {"createTemporaryApp",
       [&] { return outcome(portfolio.createTemporaryApp({}, {}, "us")); }},
      {"updateItem", [&] { return outcome(portfolio.updateItem(item)); }},
      {"deleteItem", [&] { return outcome(portfolio.deleteItem(item, "owner")); }},
      {"deleteImpact", [&] { return outcome(portfolio.deleteImpact(item)); }},
      {"trackApp", [&] { return outcome(portfolio.trackApp({}, "ios", "1", "us")); }},
      {"createContext",
       [&] { return outcome(research.createContext("tracked", item.uuid, "fr")); }},
      {"addKeywords",
       [&] { return outcome(research.addKeywords(firstContext(), QStringList{"a"}, "o")); }},
      {"deleteKeywords", [&] { return outcome(research.deleteKeywords(QStringList{"k"}, QStringLiteral("ana@x.com"))); }},
      {"keywordDeleteImpact",
       [&] { return outcome(research.keywordDeleteImpact(QStringList{"k"})); }},
      {"updateKeywordNote",
       [&] { return outcome(research.updateKeywordNote("k", "n", kDemoServicesNow)); }},
      {"updateKeywordFavorite",
       [&] { return outcome(research.updateKeywordFavorite("k", true)); }},
      {"clearKeywordNotes", [&] { return outcome(research.clearKeywordNotes(QStringList{"k"})); }},
      {"copyKeywords",
       [&] { return outcome(research.copyKeywords(QStringList{"k"}, "c", true, true, true)); }},
      {"previewKeywordMigration",
       [&] { return outcome(research.previewKeywordMigration("t", "d")); }},
      {"migrateKeywords",
       [&] { return outcome(research.migrateKeywords("t", "d", {}, 1, 1, "o")); }},
      {"createTag", [&] { return outcome(research.createTag("n", "#fff")); }},
      {"updateTag", [&] { return outcome(research.updateTag("t", "n", "#fff")); }},
      {"deleteTag", [&] { return outcome(research.deleteTag("t")); }},
      {"updateTagRelations",
       [&] { return outcome(research.updateTagRelations("t", QStringList{"k"}, true)); }},
  };
  // One code and one message serve all entries, so a new operation needs only a line in the table.
  // The name is what identifies it in a failure.
  for (const auto& [name, write] : writes)
    expectFailure(name, test::await(write()), AppErrorCode::permission, QStringLiteral("Los datos Demo son de solo lectura."));
  // Nothing changed: the portfolio reads as before.
  EXPECT_EQ(test::await(portfolio.refresh("owner")).value().items.size(), repository->catalog().apps.size());
}

// Measurement calls are refused with a text of their own, while cache lookups succeed and report
// that they hold nothing.
TEST_F(DemoServicesTest, measurementUpdatesAreRefusedAndNothingIsCached) {
  // Not the read-only message of the portfolio and research writes. The code is permission in both
  // cases, so only the text tells the two refusals apart.
  const QString refusal = QStringLiteral("Los datos Demo no se pueden actualizar.");
  expectFailure("overviewJob", dropped(test::await(analytics.overviewJob("owner", "job"))), AppErrorCode::permission,
                refusal);
  // A real context is passed, so the refusal does not come from failing to find the market.
  expectFailure("requestUpdate",
                dropped(test::await(analytics.requestUpdate(false, firstContext(), {}, UpdateScopeBo{}))),
                AppErrorCode::permission, refusal);
  expectFailure("updateJob", dropped(test::await(analytics.updateJob("job", firstContext(), "owner"))),
                AppErrorCode::permission, refusal);
  // value() is read directly, so this lookup has to succeed with an empty optional. An error here
  // would be wrong, since a missing cached copy is an ordinary answer.
  EXPECT_EQ(test::await(analytics.cachedKeywordDashboard(firstContext(), "owner")).value(), std::nullopt);
  EXPECT_EQ(test::await(analytics.cachedUpdateJob(firstContext(), "owner")).value(), std::nullopt);
  EXPECT_EQ(test::await(research.cachedKeywords(firstContext(), KeywordSortBo::createdDesc, "owner", 1, 25)).value(),
            std::nullopt);
}

// Compares the portfolio with the catalogue app by app, then checks that the cached read gives the
// same overview.
TEST_F(DemoServicesTest, thePortfolioIsOneDemoFolderWithEveryAppAndItsCachedCopyIsNotStale) {
  const PortfolioOverviewBo overview = test::await(portfolio.refresh("owner")).value();
  // Stops the test before folders[0] is read if the list is empty.
  ASSERT_EQ(overview.folders.size(), 1);
  EXPECT_EQ(overview.folders[0].uuid, QStringLiteral("d6000000-0000-4000-8000-000000000001"));
  EXPECT_EQ(overview.folders[0].name, QStringLiteral("Demo"));
  EXPECT_EQ(overview.folders[0].appCount, repository->catalog().apps.size());
  // The stamp is the end of the closed day, not the clock's current time.
  EXPECT_EQ(overview.generatedAt, kClosedDay);
  ASSERT_EQ(overview.items.size(), repository->catalog().apps.size());
  // Items keep the catalogue's order, so position i in the answer is app i and its sortOrder is i
  // as well.
  for (int i = 0; i < overview.items.size(); ++i) {
    const PortfolioItemBo& item = overview.items[i];
    EXPECT_EQ(item.uuid, app(i).uuid);
    EXPECT_EQ(item.type, PortfolioItemType::tracked);
    EXPECT_EQ(item.folderUuid, overview.folders[0].uuid);
    EXPECT_EQ(item.sortOrder, i);
    // Each app counts as added 180 days before the closed day: from 9 March 2026 back to 10
    // September 2025, again at 23:59:59.
    EXPECT_EQ(item.createdAt, kClosedDay - days(180));
    EXPECT_EQ(item.storeAppId, app(i).storeAppId);
    EXPECT_EQ(item.officialName, app(i).name);
    // refresh() takes no storefront, so the snapshot is the one for the "us" store.
    EXPECT_EQ(item.snapshot, DemoFixtureRepository::snapshot(app(i), QStringLiteral("us")));
  }
  // Unlike the keyword and dashboard caches, this one always has something to give here: the
  // second ASSERT protects the dereferences that follow.
  const std::optional<CachedPortfolioBo> cached = test::await(portfolio.cachedOverview("owner")).value();
  ASSERT_TRUE(cached);
  EXPECT_FALSE(cached->stale);
  // Compares the whole overview, so both reads have to generate identical data, dates included.
  EXPECT_EQ(cached->overview, overview);
}

// Names and developers match on part of the text in any case, while a store id has to be given in
// full.
TEST_F(DemoServicesTest, appSearchMatchesNameOrDeveloperInAnyCaseAndTheStoreIdExactly) {
  // Returns the titles in the order the service gives them, so comparing with a one-entry list
  // proves both that the app was found and that no other was.
  const auto titles = [this](const QString& query) {
    QStringList found;
    for (const AppSearchResultBo& each :
         test::await(portfolio.searchApps(AppSearchMode::automatic, "ios", query, "es")).value())
      found.append(each.title);
    return found;
  };
  // An empty query does not filter at all and lists the whole catalogue.
  EXPECT_EQ(titles(QString()).size(), repository->catalog().apps.size());
  // The query is the first five letters of a name in capitals, with blanks on both sides. It has
  // to be trimmed and compared without regard to case to find the app.
  EXPECT_EQ(titles(QStringLiteral("  ") + app(1).name.left(5).toUpper() + QStringLiteral(" ")), QStringList{app(1).name});
  // The match is on the developer, but the row returned is still titled with the app's name.
  EXPECT_EQ(titles(app(2).developer.toLower()), QStringList{app(2).name});
  EXPECT_EQ(titles(app(0).storeAppId), QStringList{app(0).name});
  // The first six characters of a valid store id find nothing, which separates the exact id match
  // from the partial text match above.
  EXPECT_TRUE(titles(app(0).storeAppId.left(6)).isEmpty());

  const AppSearchResultBo row =
      test::await(portfolio.searchApps(AppSearchMode::automatic, "ios", app(0).storeAppId, "es")).value().first();
  // The storefront is the one asked for in the search, "es" here, not a fixed one.
  EXPECT_EQ(row.storefront, QStringLiteral("es"));
  EXPECT_EQ(row.artworkUrl, QStringLiteral("assets/images/demo_focus_flow.png"));
  EXPECT_EQ(row.averageUserRating, 4.83);

  // With 50 results to a page the whole catalogue fits on page 1, so page 2 is empty but still
  // reports the full count and its own number.
  const PageBo<AppSearchResultBo> second =
      test::await(portfolio.searchAppsPage({}, AppSearchMode::automatic, 2, AppSearchPhase::refresh, "", "s", "us")).value();
  EXPECT_EQ(second.count, repository->catalog().apps.size());
  EXPECT_EQ(second.page, 2);
  EXPECT_EQ(second.pageSize, 50);
  EXPECT_TRUE(second.items.isEmpty());
}

// Markets are listed in the order of the app's stores. A market can be selected, but an id that
// belongs to none is an error.
TEST_F(DemoServicesTest, contextsFollowTheAppsStoresAndOnlyTheFirstWasLastSelected) {
  const QList<MarketContextBo> contexts = test::await(research.contexts("tracked", app(0).uuid)).value();
  ASSERT_EQ(contexts.size(), app(0).stores.size());
  EXPECT_EQ(contexts[0].uuid, QStringLiteral("d2000001-0001-4000-8000-000000000000"));
  for (int j = 0; j < contexts.size(); ++j) {
    EXPECT_EQ(contexts[j].storefront, app(0).stores[j]);
    EXPECT_EQ(contexts[j].sortOrder, j);
    EXPECT_EQ(contexts[j].ownerUuid, app(0).uuid);
    // Only the first market carries a last selected time; the others have none at all, not an
    // older one.
    EXPECT_EQ(contexts[j].lastSelected, j == 0 ? std::optional(kClosedDay) : std::nullopt);
    EXPECT_TRUE(contexts[j].enabled);
    EXPECT_EQ(contexts[j].platform, QStringLiteral("ios"));
  }
  // Selecting the second market returns it with the closed day as its selection time, although the
  // list above showed none for it. Its owner and its place in the order stay the same.
  const MarketContextBo selected = test::await(research.selectContext(contexts[1].uuid)).value();
  EXPECT_EQ(selected.ownerUuid, app(0).uuid);
  EXPECT_EQ(selected.sortOrder, 1);
  EXPECT_EQ(selected.lastSelected, kClosedDay);

  // This id has the same shape as a valid one but belongs to no market, so the check covers the
  // lookup and not merely the parsing of the id.
  expectFailure("selectContext", dropped(test::await(research.selectContext("d2000009-0001-4000-8000-000000000000"))),
                AppErrorCode::notFound, QStringLiteral("No existe ese mercado Demo."));
  // Ids the demo never hands out fail rather than answer someone else's data.
  EXPECT_TRUE(test::await(research.contexts("tracked", "nobody")).isFailure());
  // An unknown context fails instead of giving an empty page, which a caller could mistake for an
  // app without keywords.
  EXPECT_TRUE(test::await(research.keywords("nowhere", KeywordSortBo::createdDesc, "o", 1, 25)).isFailure());
  // tags() takes no app or context, and its answer is the tag list of the first app.
  EXPECT_EQ(test::await(research.tags()).value(), DemoFixtureRepository::tags(app(0)));
}

// Asks for pages inside and outside the range and checks that the total does not depend on the
// page.
TEST_F(DemoServicesTest, keywordPagesCutTheListAndAlwaysCountItAll) {
  // Fixed figures for the newest keyword. A change in how keywords are generated shows up here
  // first, before the counts that depend on it.
  EXPECT_EQ(keywords(KeywordSortBo::createdDesc, 1, 25).items.first().popularity, 61);
  EXPECT_EQ(keywords(KeywordSortBo::createdDesc, 1, 25).items.first().difficulty, 23.0);
  // 48 keywords in pages of 25 give 25, then 23, then nothing. Page 0 and page -4 are served the
  // items of page 1, and a page past the end is empty rather than an error.
  const struct {
    int page;
    int items;
  } pages[] = {{1, 25}, {2, 23}, {3, 0}, {0, 25}, {-4, 25}, {99, 0}};
  for (const auto& each : pages) {
    const PageBo<TrackedKeywordBo> page = keywords(KeywordSortBo::createdDesc, each.page, 25);
    // The count is that of the whole list, even on an empty page.
    EXPECT_EQ(page.count, 48) << each.page;
    // The requested number comes back unchanged, so page -4 holds the first 25 items but still
    // says -4.
    EXPECT_EQ(page.page, each.page);
    EXPECT_EQ(page.pageSize, 25);
    EXPECT_EQ(page.items.size(), each.items) << each.page;
  }
}

// Checks that the list is sorted as a whole before it is cut into pages.
TEST_F(DemoServicesTest, orderingsSortTheWholeListBeforePaging) {
  // A page size of 100 is more than the 48 keywords, so one page holds the whole sorted list.
  const QList<TrackedKeywordBo> favourites = keywords(KeywordSortBo::favoritesFirst, 1, 100).items;
  ASSERT_EQ(favourites.size(), 48);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(favourites[i].isFavorite) << i;  // indices 0, 11, 22, 33, 44
  // Exactly five favourites exist, so the sixth row is the first one that is not.
  EXPECT_FALSE(favourites[5].isFavorite);

  const QList<TrackedKeywordBo> byRank = keywords(KeywordSortBo::rankAsc, 1, 100).items;
  // Eight keywords share rank 1. Their order among themselves is not checked.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(byRank[i].rank, 1) << i;
  EXPECT_GT(*byRank[8].rank, 1);
  // With one item to a page, the worst rank of the whole list, 20, has to come out. Cutting before
  // sorting would give the rank of whichever keyword happened to be first.
  EXPECT_EQ(keywords(KeywordSortBo::rankDesc, 1, 1).items.first().rank, 20);

  const struct {
    KeywordSortBo ordering;
    // Reads the value a row is sorted by. The optional fields are dereferenced unchecked, so these
    // cases rely on generated keywords having a popularity, a difficulty and a rank change. For
    // the trend it is the first entry minus the last: going from 9 to 4 gives 5, and a larger drop
    // sorts earlier.
    std::function<double(const TrackedKeywordBo&)> value;
    bool descending;
  } cases[] = {
      {KeywordSortBo::popularityAsc, [](const TrackedKeywordBo& k) { return *k.popularity; }, false},
      {KeywordSortBo::popularityDesc, [](const TrackedKeywordBo& k) { return *k.popularity; }, true},
      {KeywordSortBo::difficultyDesc, [](const TrackedKeywordBo& k) { return *k.difficulty; }, true},
      {KeywordSortBo::changeAsc, [](const TrackedKeywordBo& k) { return *k.rankChange; }, false},
      {KeywordSortBo::trendDesc, [](const TrackedKeywordBo& k) { return k.trend.first() - k.trend.last(); }, true},
  };
  for (const auto& c : cases) {
    const QList<TrackedKeywordBo> sorted = keywords(c.ordering, 1, 100).items;
    // Compares each row with the one before it. Equal neighbours are allowed, because many
    // keywords share a value.
    for (int i = 1; i < sorted.size(); ++i) {
      if (c.descending)
        EXPECT_GE(c.value(sorted[i - 1]), c.value(sorted[i])) << valueName(c.ordering).toStdString() << i;
      else
        EXPECT_LE(c.value(sorted[i - 1]), c.value(sorted[i])) << valueName(c.ordering).toStdString() << i;
    }
  }
  const QList<TrackedKeywordBo> byText = keywords(KeywordSortBo::keywordDesc, 1, 100).items;
  // Only the two ends are compared here, so this shows the direction of the sort and not the order
  // of each pair.
  EXPECT_GE(byText.first().keyword, byText.last().keyword);
}

// Calls sort() on handmade rows, as it needs no repository. A missing rank is ordered as if it
// were larger than any number.
TEST(DemoKeywordOrdering, missingValuesComeLastAscendingAndFirstDescending) {
  // Row 0 is given no rank, and it starts in front so that an ascending sort has to move it.
  QList<TrackedKeywordBo> list(3);
  list[0].keyword = QStringLiteral("none");
  list[1].keyword = QStringLiteral("five");
  list[1].rank = 5;
  list[2].keyword = QStringLiteral("two");
  list[2].rank = 2;
  DemoPortfolioResearchService::sort(list, KeywordSortBo::rankAsc);
  // Joining the three keywords checks the whole order in one comparison: rank 2, rank 5, then no
  // rank.
  EXPECT_EQ(list[0].keyword + list[1].keyword + list[2].keyword, QStringLiteral("twofivenone"));
  // Sorts the list left by the first call, and the result is its exact reverse, with the missing
  // rank in front.
  DemoPortfolioResearchService::sort(list, KeywordSortBo::rankDesc);
  EXPECT_EQ(list[0].keyword + list[1].keyword + list[2].keyword, QStringLiteral("nonefivetwo"));
}

// Applies one filter at a time to the 48 keywords and checks how many remain.
TEST_F(DemoServicesTest, filtersNarrowTheList) {
  const QList<TrackedKeywordBo> all = keywords(KeywordSortBo::createdDesc, 1, 100).items;
  // Works out the expected number from the unfiltered list, so those cases test the filter and not
  // one particular set of generated figures. The cases with a plain number pin the figures as
  // well.
  const auto countWhere = [&all](const std::function<bool(const TrackedKeywordBo&)>& holds) {
    return static_cast<int>(std::count_if(all.cbegin(), all.cend(), holds));
  };
  // 16 of the 48 keywords carry this tag, so excluding it leaves 32.
  const QString tagOne = QStringLiteral("d5000000-0000-4000-8000-000000000001");
  // Rules these cases hold: a number given as text, "10", is compared as a number, and text that
  // is no number, "ten", matches nothing. "position" filters on the rank. Text matches ignore
  // case, and the search text is trimmed too. A field no row has, "volume", counts as null in all
  // 48 rows. Opposite cases add up to 48: 1 and 47, 3 and 45, 5 and 43. Including and excluding
  // the same tag leaves nothing.
  const struct {
    const char* name;
    KeywordListFilter filter;
    int expected;
  } cases[] = {
      {"rank gt 10", {.filters = {{"rank", KeywordFilterOperatorBo::gt, Json("10")}}},
       countWhere([](const TrackedKeywordBo& k) { return *k.rank > 10; })},
      {"rank gt not a number", {.filters = {{"rank", KeywordFilterOperatorBo::gt, Json("ten")}}}, 0},
      {"rank eq 3", {.filters = {{"position", KeywordFilterOperatorBo::eq, Json("3")}}},
       countWhere([](const TrackedKeywordBo& k) { return k.rank == 3; })},
      {"popularity lte 40", {.filters = {{"popularity", KeywordFilterOperatorBo::lte, Json(40)}}},
       countWhere([](const TrackedKeywordBo& k) { return *k.popularity <= 40; })},
      {"keyword eq", {.filters = {{"keyword", KeywordFilterOperatorBo::eq, Json(all[5].keyword.toStdString())}}}, 1},
      {"keyword neq", {.filters = {{"keyword", KeywordFilterOperatorBo::neq, Json(all[5].keyword.toStdString())}}}, 47},
      {"note contains demo", {.filters = {{"note", KeywordFilterOperatorBo::contains, Json("DEMO")}}}, 3},
      {"note isEmpty", {.filters = {{"note", KeywordFilterOperatorBo::isEmpty, Json()}}}, 45},
      {"note isNotNull", {.filters = {{"note", KeywordFilterOperatorBo::isNotNull, Json()}}}, 3},
      {"difficulty contains .0", {.filters = {{"difficulty", KeywordFilterOperatorBo::contains, Json(".0")}}}, 48},
      {"unknown field isNull", {.filters = {{"volume", KeywordFilterOperatorBo::isNull, Json()}}}, 48},
      {"change notContains -", {.filters = {{"change", KeywordFilterOperatorBo::notContains, Json("-")}}}, 48},
      {"search", {.search = QStringLiteral("  ") + all[0].keyword.toUpper()},
       countWhere([&all](const TrackedKeywordBo& k) { return k.keyword.contains(all[0].keyword); })},
      {"favourites", {.favorite = true}, 5},
      {"not favourites", {.favorite = false}, 43},
      {"include tag", {.includeTags = {tagOne}}, 16},
      {"exclude tag", {.excludeTags = {tagOne}}, 32},
      {"include and exclude one tag", {.includeTags = {tagOne}, .excludeTags = {tagOne}}, 0},
      {"favourites with tag one", {.includeTags = {tagOne}, .favorite = true},
       countWhere([](const TrackedKeywordBo& k) { return k.isFavorite && k.tags.first().uuid.endsWith(QLatin1Char('1')); })},
  };
  for (const auto& c : cases) {
    const PageBo<TrackedKeywordBo> page = keywords(KeywordSortBo::createdDesc, 1, 100, c.filter);
    // The count of a filtered list is the number of matches, not the 48 there were before. As the
    // page holds 100, the items must come to the same number.
    EXPECT_EQ(page.count, c.expected) << c.name;
    EXPECT_EQ(page.items.size(), c.expected) << c.name;
  }
}

// The filter dialog names fields as the server does; the demo list keeps the rows the server's
// rules keep for them (numbers compared as numbers, dates as instants, text as text).
TEST_F(DemoServicesTest, filtersOnTheDialogsFieldNamesKeepTheRowsTheServerWould) {
  const QList<TrackedKeywordBo> all = keywords(KeywordSortBo::createdDesc, 1, 100).items;
  // all.first() is read just below, which needs at least one row.
  ASSERT_FALSE(all.isEmpty());
  const auto countWhere = [&all](const std::function<bool(const TrackedKeywordBo&)>& holds) {
    return static_cast<int>(std::count_if(all.cbegin(), all.cend(), holds));
  };
  // The created_at cases are also worked out from updatedAt, so they hold only while the demo
  // treats both fields as the same instant.
  const Instant added = all.first().updatedAt;
  // The first ten characters of the timestamp are its date, the part a user would type into a date
  // filter.
  const std::string day = utcTimestampText(added).left(10).toStdString();
  // Rows without a value are left out of both gt and lte, so those two need not add up to the
  // whole list; isNull is the case that finds them. Numbers may arrive as text or as JSON numbers.
  // A date that cannot be read, "ayer", matches nothing instead of failing the request.
  const struct {
    const char* name;
    KeywordFilterBo filter;
    int expected;
  } cases[] = {
      {"rank_change gt 0", {"rank_change", KeywordFilterOperatorBo::gt, Json("0")},
       countWhere([](const TrackedKeywordBo& k) { return k.rankChange && *k.rankChange > 0; })},
      {"rank_change lte 0", {"rank_change", KeywordFilterOperatorBo::lte, Json(0)},
       countWhere([](const TrackedKeywordBo& k) { return k.rankChange && *k.rankChange <= 0; })},
      {"difficulty_confidence gte 0.5", {"difficulty_confidence", KeywordFilterOperatorBo::gte, Json("0.5")},
       countWhere([](const TrackedKeywordBo& k) { return k.difficultyConfidence && *k.difficultyConfidence >= 0.5; })},
      {"difficulty_confidence isNull", {"difficulty_confidence", KeywordFilterOperatorBo::isNull, Json()},
       countWhere([](const TrackedKeywordBo& k) { return !k.difficultyConfidence; })},
      {"state eq active", {"state", KeywordFilterOperatorBo::eq, Json("active")},
       countWhere([](const TrackedKeywordBo& k) { return k.state == QStringLiteral("active"); })},
      {"state contains ACT", {"state", KeywordFilterOperatorBo::contains, Json("ACT")},
       countWhere([](const TrackedKeywordBo& k) { return k.state.contains(QStringLiteral("act")); })},
      {"created_at gte its day", {"created_at", KeywordFilterOperatorBo::gte, Json(day)},
       countWhere([&day](const TrackedKeywordBo& k) { return utcTimestampText(k.updatedAt).toStdString() >= day; })},
      {"created_at lt its day", {"created_at", KeywordFilterOperatorBo::lt, Json(day)},
       countWhere([&day](const TrackedKeywordBo& k) {
         // Both sides are cut down to dates, so a row from that same day counts as equal and not
         // as earlier.
         return utcTimestampText(k.updatedAt).left(10).toStdString() < day;
       })},
      {"updated_at eq the instant", {"updated_at", KeywordFilterOperatorBo::eq, Json(utcTimestampText(added).toStdString())},
       countWhere([added](const TrackedKeywordBo& k) { return k.updatedAt == added; })},
      {"updated_at gt not a date", {"updated_at", KeywordFilterOperatorBo::gt, Json("ayer")}, 0},
      {"updated_at isNotNull", {"updated_at", KeywordFilterOperatorBo::isNotNull, Json()}, static_cast<int>(all.size())},
  };
  for (const auto& c : cases) {
    // Each case is a single condition, wrapped here in the list that a full filter expects.
    const PageBo<TrackedKeywordBo> page = keywords(KeywordSortBo::createdDesc, 1, 100, {.filters = {c.filter}});
    EXPECT_EQ(page.count, c.expected) << c.name;
  }
  // The change filter the issue saw empty the table keeps the rising keywords.
  EXPECT_GT(countWhere([](const TrackedKeywordBo& k) { return k.rankChange && *k.rankChange > 0; }), 0);
}

// Page 1 is the default and holds up to 100 stores. The whole list fits there, so page 2 is empty
// with the same count.
TEST_F(DemoServicesTest, storefrontsAreTheCataloguesStoresInPagesOf100) {
  const PageBo<CatalogStorefrontBo> first = test::await(catalog.storefronts()).value();
  EXPECT_EQ(first.count, repository->catalog().stores.size());
  EXPECT_EQ(first.pageSize, 100);
  ASSERT_EQ(first.items.size(), repository->catalog().stores.size());
  EXPECT_EQ(first.items.first().code, QStringLiteral("us"));
  EXPECT_EQ(first.items.first().displayName, repository->catalog().stores.first().name);
  const PageBo<CatalogStorefrontBo> second = test::await(catalog.storefronts(2)).value();
  EXPECT_EQ(second.count, first.count);
  EXPECT_TRUE(second.items.isEmpty());
}

// Checks chosen days of the 30-day series for three stories, along with the metadata change that
// goes with each.
TEST_F(DemoServicesTest, theVisibilityOverviewFollowsTheStory) {
  // Point 0 is the oldest day and point 29 the closed day. In each row the four position groups
  // add up to the keyword count: 25 + 18 + 35 + 122 = 200 for the last "excellent" day. A changed
  // figure has to keep that sum.
  const struct {
    const char* story;
    int point;
    double value;
    std::int64_t keywordCount, top1, top2To3, top4To10, beyond10;
    int changes;
  } cases[] = {
      {"excellent", 29, 13753, 200, 25, 18, 35, 122, 2},
      {"excellent", 0, 8100, 142, 18, 16, 15, 93, 2},
      {"opportunity", 29, 5457, 145, 5, 8, 27, 105, 1},
      {"decline", 0, 6700, 188, 12, 12, 24, 140, 2},
      {"decline", 29, 3445, 159, 5, 10, 4, 140, 2},
  };
  for (const auto& c : cases) {
    const DemoAppProfile& profile = appWithStory(QString::fromLatin1(c.story));
    const AppVisibilityOverviewBo overview = test::await(analytics.appVisibilityOverview(profile.storeAppId, "us")).value();
    // The points are read by index up to 29, so a shorter list must stop the test here.
    ASSERT_EQ(overview.points.size(), 30);
    const AppVisibilityPointBo& point = overview.points[c.point];
    EXPECT_EQ(point.value, c.value) << c.story << c.point;
    EXPECT_EQ(point.keywordCount, c.keywordCount) << c.story << c.point;
    EXPECT_EQ(point.position1Count, c.top1) << c.story << c.point;
    EXPECT_EQ(point.positions2To3Count, c.top2To3) << c.story << c.point;
    EXPECT_EQ(point.positions4To10Count, c.top4To10) << c.story << c.point;
    EXPECT_EQ(point.beyond10Count, c.beyond10) << c.story << c.point;
    // Point 29 falls on 9 March and point 0 on 8 February, 29 days earlier.
    EXPECT_EQ(point.registeredAt, kDay0 - days(29 - c.point));
    ASSERT_EQ(overview.metadataChanges.size(), 1);
    // The one change is dated 18 days before the closed day, 19 February, which is the day of
    // point 11.
    EXPECT_EQ(overview.metadataChanges[0].registeredAt, kDay0 - days(18));
    EXPECT_EQ(overview.metadataChanges[0].changes.size(), c.changes) << c.story;
    // The first change listed is the version. Wrapping "decline" in std::string makes this compare
    // the text, where two plain literals would be compared by address.
    EXPECT_EQ(overview.metadataChanges[0].changes[0].before,
              c.story == std::string("decline") ? QStringLiteral("5.0.0") : QStringLiteral("8.3.1"));
    EXPECT_EQ(overview.metadataChanges[0].changes[0].after, profile.version);
    EXPECT_EQ(overview.generatedAt, kDay0);
    EXPECT_EQ(overview.storeAppId, profile.storeAppId);
  }
}

// The opportunities are built from the first three generated keywords, with fixed scores and
// positions on top.
TEST_F(DemoServicesTest, opportunitiesAreTheFirstThreeKeywordsEveryDay) {
  const AppVisibilityOverviewBo overview = test::await(analytics.appVisibilityOverview(app(0).storeAppId, "es")).value();
  // Generates the keywords again for the same app and store, so names, ids and popularity have to
  // agree with what the keyword list shows.
  const QList<TrackedKeywordBo> generated = repository->keywords(app(0), "es", repository->catalog());
  EXPECT_EQ(overview.opportunityCount, 3);
  ASSERT_EQ(overview.opportunityDays.size(), 30);
  EXPECT_EQ(overview.opportunityDays.last().day, kDay0);
  // The list at the top level repeats the last day's items.
  EXPECT_EQ(overview.opportunities, overview.opportunityDays.last().items);
  // Expected values in list order, highest score first. The "recovery" row went from 3 to 12 and
  // aims for 3 again; the "competitive_gap" row has current position 0 with a previous position of
  // 7.
  const struct {
    double score;
    std::int64_t current, previous, target;
    const char* category;
  } expected[] = {{78, 7, 7, 3, "quick_win"}, {69, 12, 3, 3, "recovery"}, {60, 0, 7, 10, "competitive_gap"}};
  for (int a = 0; a < 3; ++a) {
    const KeywordOpportunityBo& item = overview.opportunities[a];
    EXPECT_EQ(item.keyword, generated[a].keyword);
    EXPECT_EQ(item.keywordUuid, generated[a].keywordUuid);
    EXPECT_EQ(item.popularity, *generated[a].popularity);
    EXPECT_EQ(item.score, expected[a].score);
    EXPECT_EQ(item.currentPosition, expected[a].current);
    EXPECT_EQ(item.previousPosition, expected[a].previous);
    EXPECT_EQ(item.targetPosition, expected[a].target);
    EXPECT_EQ(item.category, QString::fromLatin1(expected[a].category));
    EXPECT_EQ(item.scannedAt, kDay0);
    EXPECT_EQ(item.potentialVisibility, std::nullopt);
  }
}

// The job is finished in the first answer, so a caller that would normally poll gets the overview
// at once.
TEST_F(DemoServicesTest, requestOverviewAnswersAReadyJobAndPassesFailuresOn) {
  const AppOverviewJobBo job = test::await(analytics.requestOverview("owner", app(0).storeAppId, "us")).value();
  // There is no job to ask about later, hence the empty id and the poll delay of 0 below. The
  // estimate still says 180 seconds although the job is ready.
  EXPECT_EQ(job.uuid, QString());
  EXPECT_EQ(job.status, QStringLiteral("ready"));
  EXPECT_EQ(job.storeAppId, app(0).storeAppId);
  EXPECT_EQ(job.storefront, QStringLiteral("us"));
  EXPECT_EQ(job.estimatedRemainingSeconds, 180);
  EXPECT_FALSE(job.estimateBasedOnHistory);
  EXPECT_EQ(job.pollAfterSeconds, 0);
  ASSERT_TRUE(job.overview);
  // The same figure as the last "excellent" point in the overview, so the job carries the regular
  // data.
  EXPECT_EQ(job.overview->points.last().value, 13753);
  // No app has the store id "0". The overview's failure has to come through instead of a ready job
  // without an overview.
  EXPECT_TRUE(test::await(analytics.requestOverview("owner", "0", "us")).isFailure());
}

// Compares the dashboard with the counts for each story, then repeats the popularity sum for
// another storefront.
TEST_F(DemoServicesTest, theKeywordDashboardCountsTheGeneratedKeywordsByStory) {
  // top10 includes top3, so top10 and the two lower bands add up to the keyword count: 35 + 13 + 0
  // = 48, and 7 + 47 = 54. The estimate of 36234 is 2.7 times 13420, the same product the
  // sparkline check starts from.
  const struct {
    const char* story;
    std::int64_t keywords, top3, top10, ranked11To50, ranked51To100, popularitySum, estimate;
    double deltaTop3, deltaTop10, deltaVisibility, deltaDownloads;
  } cases[] = {
      {"excellent", 48, 28, 35, 13, 0, 2718, 36234, 12, 16, 18, 15},
      {"opportunity", 54, 0, 7, 47, 0, 3027, 15984, 12, 16, 18, 15},
      {"decline", 48, 0, 0, 28, 20, 2718, 8586, -18, -24, -21, -19},
  };
  for (const auto& c : cases) {
    const DemoAppProfile& profile = appWithStory(QString::fromLatin1(c.story));
    // The context id is made up and the call still succeeds: the store id and the storefront
    // decide the answer.
    const KeywordDashboardBo dashboard = test::await(analytics.keywordDashboard(
        "any-context", std::nullopt, "owner", profile.storeAppId, "us", std::nullopt)).value();
    EXPECT_EQ(dashboard.keywordCount, c.keywords) << c.story;
    EXPECT_EQ(dashboard.top3Count, c.top3) << c.story;
    EXPECT_EQ(dashboard.top10Count, c.top10) << c.story;
    EXPECT_EQ(dashboard.estimatedDownloads, c.estimate) << c.story;
    EXPECT_EQ(dashboard.generatedAt, kClosedDay);
    // Positions 4 to 10 are top10 without top3, 35 - 28 = 7 for "excellent", so no keyword is
    // counted in two bands.
    EXPECT_EQ(dashboard.distribution, (RankingDistributionBo{.positions1To3 = c.top3,
                                                             .positions4To10 = c.top10 - c.top3,
                                                             .positions11To50 = c.ranked11To50,
                                                             .positions51To100 = c.ranked51To100}))
        << c.story;
    // The popularity change is 4 for all three stories, even where the other changes are negative.
    EXPECT_EQ(dashboard.deltas, (DashboardDeltasBo{.top3 = c.deltaTop3,
                                                   .top10 = c.deltaTop10,
                                                   .popularity = 4,
                                                   .visibility = c.deltaVisibility,
                                                   .estimatedDownloads = c.deltaDownloads}))
        << c.story;
    ASSERT_FALSE(dashboard.volumeHistory.isEmpty());
    // The volume history is flat: each day shows the same popularity sum over all the keywords.
    for (const VolumePointBo& point : dashboard.volumeHistory) {
      EXPECT_EQ(point.value, c.popularitySum) << c.story;
      EXPECT_EQ(point.measuredKeywords, c.keywords) << c.story;
    }
  }
  // The storefront's own keywords are counted: "es" words carry other popularities.
  const KeywordDashboardBo spanish = test::await(analytics.keywordDashboard(
      "any-context", std::nullopt, "owner", app(0).storeAppId, "es", std::nullopt)).value();
  // Added up from the repository's "es" keywords, so the expected sum follows the catalogue.
  std::int64_t spanishSum = 0;
  for (const TrackedKeywordBo& keyword : repository->keywords(app(0), "es", repository->catalog()))
    spanishSum += *keyword.popularity;
  EXPECT_EQ(spanish.volumeHistory.first().value, spanishSum);
  // 2718 is the "us" sum for "excellent". If both were equal, the check above could not tell which
  // storefront's keywords were used.
  EXPECT_NE(spanishSum, 2718);
}

// Checks how the first and last day are settled when dates are missing, too late, too far back or
// reversed.
TEST_F(DemoServicesTest, theKeywordDashboardsRangeEndsAtTheLastClosedDayAtTheLatest) {
  // Both ends count, so from 10 to 5 days before the closed day is 6 days. A range ending 2 days
  // too late keeps its 31 days and moves back by 2. With no start the range is 90 days long, a
  // start 400 days back is cut to 180, and a start after the end leaves only the end day.
  const struct {
    const char* name;
    std::optional<Instant> from, to;
    int days;
    Instant last;
  } cases[] = {
      {"no dates: 90 days", std::nullopt, std::nullopt, 90, kClosedDay},
      {"a range past the closed day slides back", kClosedDay + days(2) - days(30), kClosedDay + days(2), 31, kClosedDay},
      {"a range before it stays", kClosedDay - days(10), kClosedDay - days(5), 6, kClosedDay - days(5)},
      {"an end alone before it", std::nullopt, kClosedDay - days(3), 90, kClosedDay - days(3)},
      {"an end alone after it", std::nullopt, kClosedDay + days(3), 90, kClosedDay},
      {"a start alone, far back: 180 days", kClosedDay - days(400), std::nullopt, 180, kClosedDay},
      {"a start after the end: one day", kClosedDay - days(2), kClosedDay - days(4), 1, kClosedDay - days(4)},
  };
  for (const auto& c : cases) {
    // The start is the second argument and the end is the last one, so the two are easy to swap.
    const KeywordDashboardBo dashboard =
        test::await(analytics.keywordDashboard("c", c.from, "owner", app(0).storeAppId, "us", c.to)).value();
    ASSERT_EQ(dashboard.volumeHistory.size(), c.days) << c.name;
    EXPECT_EQ(dashboard.volumeHistory.last().day, c.last) << c.name;
    // The last day is included, hence the minus one: 90 days ending on 9 March 2026 begin on 10
    // December 2025.
    EXPECT_EQ(dashboard.volumeHistory.first().day, c.last - days(c.days - 1)) << c.name;
  }
}

// Checks the 14 values of each sparkline against their formulas, for a falling and a rising app.
TEST_F(DemoServicesTest, dashboardSparklinesFallForADecliningAppAndPopularityAlwaysRises) {
  const DashboardSparklinesBo declining = test::await(analytics.keywordDashboard(
      "c", std::nullopt, "owner", appWithStory("decline").storeAppId, "us", std::nullopt)).value().sparklines;
  const DashboardSparklinesBo rising = test::await(analytics.keywordDashboard(
      "c", std::nullopt, "owner", appWithStory("excellent").storeAppId, "us", std::nullopt)).value().sparklines;
  for (const DashboardSparklinesBo* lines : {&declining, &rising}) {
    for (const QList<double>* line : {&lines->top3, &lines->top10, &lines->popularity, &lines->visibility,
                                      &lines->estimatedDownloads})
      EXPECT_EQ(line->size(), 14);
  }
  // The falling lines are straight: top3 goes from 24 to 11 and visibility from 3180 to 1945. The
  // rising ones add a small ripple that repeats every three steps and never makes them drop:
  // popularity is 4920 at both i = 2 and i = 3.
  for (int i = 0; i < 14; ++i) {
    EXPECT_DOUBLE_EQ(declining.top3[i], 24 - i);
    EXPECT_DOUBLE_EQ(declining.top10[i], 62 - 2 * i);
    EXPECT_DOUBLE_EQ(declining.visibility[i], 3180 - 95 * i);
    EXPECT_DOUBLE_EQ(declining.estimatedDownloads[i], 8586 - 240 * i);
    // Popularity takes the rising formula for every story.
    EXPECT_DOUBLE_EQ(declining.popularity[i], 4800 + 40 * i + 20 * (i % 3));
    // Exact equality is right here, as both lines come from the same formula whatever the story.
    EXPECT_EQ(rising.popularity[i], declining.popularity[i]);
    EXPECT_DOUBLE_EQ(rising.top3[i], 24 + i + 0.5 * (i % 3));
    // 2.7 has no exact binary form, so the comparison allows for rounding in the last digits.
    EXPECT_DOUBLE_EQ(rising.estimatedDownloads[i], 2.7 * 13420 + 240 * i + 120 * (i % 3));
  }
  EXPECT_TRUE(test::await(analytics.keywordDashboard("c", std::nullopt, "owner", "0", "us", std::nullopt)).isFailure());
}

// Runs the services on a catalogue that cannot be read: reads must report a failure, and a write
// must still give its usual refusal.
TEST(DemoServicesFailedCatalogue, everyReadFailsWithTheLoadErrorAndWritesStayRefused) {
  // Declared before the repository because the loader captures it by reference and must not
  // outlive it.
  int reads = 0;
  VirtualClock clock(kDemoServicesNow);
  // This loader finds no file at all and counts how often it is asked, in place of the shipped
  // assets.
  auto repository = std::make_shared<DemoFixtureRepository>(
      [&reads](const QString&) -> std::optional<QByteArray> {
        ++reads;
        return std::nullopt;
      },
      clock);
  DemoPortfolioService portfolio(repository);
  DemoPortfolioResearchService research(repository);
  DemoProductCatalogService catalog(repository);
  DemoProductAnalyticsService analytics(repository);
  EXPECT_TRUE(test::await(portfolio.refresh("o")).isFailure());
  EXPECT_TRUE(test::await(portfolio.cachedOverview("o")).isFailure());
  EXPECT_TRUE(test::await(research.tags()).isFailure());
  EXPECT_TRUE(test::await(catalog.storefronts()).isFailure());
  EXPECT_TRUE(test::await(analytics.requestOverview("o", "1", "us")).isFailure());
  EXPECT_TRUE(test::await(analytics.keywordDashboard("c", std::nullopt, "o", "1", "us", std::nullopt)).isFailure());
  // Six failing calls across four services asked for the file once, so the failed load is
  // remembered in the shared repository and not tried again.
  EXPECT_EQ(reads, 1);
  // The refusal keeps its own message instead of the load error, so it does not depend on the
  // catalogue being there.
  EXPECT_EQ(test::await(portfolio.createFolder("x")).error().message(), QStringLiteral("Los datos Demo son de solo lectura."));
}

}  // namespace
}  // namespace qv
