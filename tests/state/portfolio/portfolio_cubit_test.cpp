// The portfolio state holder over scripted services on a virtual clock: the first load against
// an overtaking refresh, the shared refresh, retries, the selection rules, folders, onboarding,
// connectivity reactions, closing, and the two edit conventions.
#include "state/portfolio/portfolio_cubit.h"
#include "state/portfolio/portfolio_notice.h"

#include "services/portfolio/preferences_app_search_history_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"

#include "portfolio_cubit_fixture.h"
#include "support/async_wait.h"
#include "support/fake_preference_store.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::itemUuids;
using test::kLastItemKey;
using test::kOwner;
using test::overviewOf;
using test::PortfolioCubitTest;
using test::TestablePortfolioCubit;

// --- construction ---

TEST_F(PortfolioCubitTest, startsFromTheStoredOnboardingFlagAndTheOwnersSearchHistoryWithoutTouchingTheNetwork) {
  // The seeded store must be in place before `make()`, which hands the fixture's current `store`
  // to the preference services it builds. Replacing the pointer afterwards would leave the holder
  // reading the old, empty store.
  store = test::FakePreferenceStore::create({{"portfolio.onboarding.seen", true}});
  const AppSearchHistoryEntry entry{.query = QStringLiteral("fotos"), .storefront = QStringLiteral("es"),
                                    .at = Instant(std::chrono::seconds(1'700'000'000))};
  test::await(PreferencesAppSearchHistoryService(store).save(kOwner, {entry}));

  make(false, QStringLiteral("  Ana@Example.com "));

  EXPECT_EQ(cubit->ownerKey(), kOwner);
  EXPECT_TRUE(now().onboardingSeen);
  EXPECT_EQ(now().searchHistory, QList<AppSearchHistoryEntry>{entry});
  EXPECT_EQ(now().loadStatus, PortfolioLoadStatus::initial);
  EXPECT_EQ(now().searchStorefront, QStringLiteral("us"));
  EXPECT_EQ(now().searchPageSize, 50);
  EXPECT_TRUE(service->calls.isEmpty());
  EXPECT_EQ(clock.pendingTimers(), 0u);  // no connectivity service: no probe timer
}

// --- first load ---

struct CachedCase {
  const char* name;
  Result<std::optional<CachedPortfolioBo>> cached;
  // Whether the load shows the cached overview before the refresh answers. When false, `stale` is
  // not looked at.
  bool showsCache;
  bool stale;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of a dump of the struct's bytes.
void PrintTo(const CachedCase& c, std::ostream* os) { *os << c.name; }

class FirstLoad : public PortfolioCubitTest, public ::testing::WithParamInterface<CachedCase> {};

TEST_P(FirstLoad, showsTheCachedCopyWhileTheRefreshRunsThenTheBackendsOverview) {
  const CachedCase& c = GetParam();
  service->cachedAnswer = c.cached;
  service->refreshAnswer = Success{overviewOf({"b-1", "b-2"})};
  make();

  test::await(cubit->load());

  EXPECT_EQ(service->calls, (QStringList{"cached ana@example.com", "refresh ana@example.com"}));
  // The whole sequence is compared, so an additional, missing or reordered emission fails the test
  // even when the final state is right.
  std::vector<std::tuple<PortfolioLoadStatus, bool, bool>> seen;  // status, refreshing, stale
  for (const auto& state : states) seen.emplace_back(state.loadStatus, state.refreshing, state.stale);
  using S = PortfolioLoadStatus;
  // With a cached copy there are four emissions. The second and third agree in the three compared
  // fields, but both are announced and both count. For the "expired" case they read loaded,
  // refreshing, stale, and the backend's answer then clears the last two. Without a copy the
  // status stays at loading until that answer arrives.
  if (c.showsCache) {
    EXPECT_EQ(seen, (decltype(seen){{S::loading, false, false},
                                    {S::loaded, true, c.stale},
                                    {S::loaded, true, c.stale},
                                    {S::loaded, false, false}}));
    EXPECT_EQ(itemUuids(states[1].overview), (QStringList{"c-1"}));
    EXPECT_EQ(states[1].selectedItemUuid, QStringLiteral("c-1"));
  } else {
    EXPECT_EQ(seen, (decltype(seen){{S::loading, false, false}, {S::loading, false, false}, {S::loaded, false, false}}));
  }
  EXPECT_EQ(itemUuids(now().overview), (QStringList{"b-1", "b-2"}));
  // The cached selection is gone from the backend's overview: the first entry now.
  EXPECT_EQ(now().selectedItemUuid, QStringLiteral("b-1"));

  // Only the first load loads.
  test::await(cubit->load());
  // The two calls are the one cache read and the one refresh of the first load, so the second
  // `load()` reached the service for neither.
  EXPECT_EQ(service->calls.size(), 2);
}

// A cache that cannot be read counts the same as an empty one: the load goes on to the refresh and
// shows no error for it. The last argument turns each case name into part of the test name, so
// names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Caches, FirstLoad,
    ::testing::Values(
        CachedCase{"fresh", Success{std::optional(CachedPortfolioBo{overviewOf({"c-1"}), false})}, true, false},
        CachedCase{"expired", Success{std::optional(CachedPortfolioBo{overviewOf({"c-1"}), true})}, true, true},
        CachedCase{"empty", Success{std::optional<CachedPortfolioBo>()}, false, false},
        CachedCase{"unreadable", Failure{AppError::genericFailure()}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Holds back the cached answer so that a refresh can get ahead of a load already under way. Each
// test opens `cachedGate` at the moment the late copy should arrive. The scripted copy is not
// expired, so any staleness seen in these tests comes from the holder and not from the cache.
class OvertakenLoad : public PortfolioCubitTest {
 protected:
  OvertakenLoad() {
    service->cachedAnswer = Success{std::optional(CachedPortfolioBo{overviewOf({"cached"}), false})};
    service->cachedGate.hold(true);
  }
};

// The load is started first and stops at the closed gate, then the refresh runs to its end. When
// the gate opens, the load finds data that is newer than its copy and has to finish without
// emitting anything.
TEST_F(OvertakenLoad, aCachedCopyArrivingAfterARefreshLoadedAppliesNothingAndStartsNoSecondRefresh) {
  service->refreshAnswer = Success{overviewOf({"fresh"})};
  make();
  auto loading = cubit->load();
  test::await(cubit->refresh());
  ASSERT_EQ(itemUuids(now().overview), QStringList{"fresh"});
  states.clear();

  service->cachedGate.hold(false);
  test::await(std::move(loading));

  EXPECT_TRUE(states.empty());
  EXPECT_EQ(itemUuids(now().overview), QStringList{"fresh"});
  EXPECT_EQ(service->count("refresh"), 1);
}

// Here the overtaking refresh brought no data, so the late copy is better than the error and
// replaces it. It is marked stale although the cache reported it as not expired, because the
// attempt to confirm it has already failed. The load counts that attempt as its own, so the
// request count stays at 1.
TEST_F(OvertakenLoad, aCachedCopyArrivingAfterARefreshFailedIsShownStaleWithoutAnotherRefresh) {
  service->refreshAnswer = Failure{AppError::genericFailure()};
  make();
  auto loading = cubit->load();
  test::await(cubit->refresh());
  ASSERT_EQ(now().loadStatus, PortfolioLoadStatus::error);

  service->cachedGate.hold(false);
  test::await(std::move(loading));

  EXPECT_EQ(now().loadStatus, PortfolioLoadStatus::loaded);
  EXPECT_EQ(itemUuids(now().overview), QStringList{"cached"});
  EXPECT_TRUE(now().stale);
  EXPECT_FALSE(now().refreshing);
  EXPECT_EQ(now().selectedItemUuid, QStringLiteral("cached"));
  EXPECT_EQ(service->count("refresh"), 1);
}

// Both gates are closed, and the cached one opens first. The load then has its copy while the
// refresh is still undecided, and must hold the copy back until the outcome is known.
TEST_F(OvertakenLoad, aCachedCopyArrivingWhileTheOvertakingRefreshRunsWaitsForItAndLosesToIt) {
  service->refreshAnswer = Success{overviewOf({"fresh"})};
  service->refreshGate.hold(true);
  make();
  auto loading = cubit->load();
  auto refreshing = cubit->refresh();
  service->cachedGate.hold(false);
  // Gives the released cached answer the chance to reach the waiting load. Without this the next
  // check would pass even if the holder showed the copy too early.
  QCoreApplication::processEvents();
  EXPECT_NE(itemUuids(now().overview), QStringList{"cached"});

  service->refreshGate.hold(false);
  test::await(std::move(loading));
  test::await(std::move(refreshing));

  EXPECT_EQ(itemUuids(now().overview), QStringList{"fresh"});
  EXPECT_FALSE(now().stale);
  EXPECT_EQ(service->count("refresh"), 1);
}

// --- refresh ---

TEST_F(PortfolioCubitTest, refreshCallsWhileOneRunsShareItsOneRequestAndOutcome) {
  service->refreshAnswer = Success{overviewOf({"a"})};
  // The closed gate keeps the first request running while the other two calls come in. With an
  // open gate the calls could finish one after another and each make its own request.
  service->refreshGate.hold(true);
  make();
  auto first = cubit->refresh();
  auto second = cubit->refresh();
  auto third = cubit->refresh();
  // Checked before any event is processed: the first call has already reached the service, and the
  // other two have joined it.
  EXPECT_EQ(service->count("refresh"), 1);

  service->refreshGate.hold(false);
  test::await(std::move(first));
  test::await(std::move(second));
  test::await(std::move(third));

  EXPECT_EQ(service->count("refresh"), 1);
  EXPECT_EQ(itemUuids(now().overview), QStringList{"a"});
  // Once it ended, the next call asks again.
  test::await(cubit->refresh());
  EXPECT_EQ(service->count("refresh"), 2);
}

TEST_F(PortfolioCubitTest, aRefreshOverShownDataFailingKeepsItStaleWithTheErrorAndSucceedingClearsBoth) {
  loaded(overviewOf({"a"}));
  const AppError failure = AppError::genericFailure();
  service->refreshAnswer = Failure{failure};
  service->refreshGate.hold(true);
  auto running = cubit->refresh();
  // A refresh over shown data raises `refreshing` and leaves `loadStatus` at loaded, so the
  // overview stays visible while the request runs.
  EXPECT_TRUE(now().refreshing);
  EXPECT_EQ(now().loadStatus, PortfolioLoadStatus::loaded);

  service->refreshGate.hold(false);
  test::await(std::move(running));
  EXPECT_EQ(now().loadStatus, PortfolioLoadStatus::loaded);
  EXPECT_TRUE(now().stale);
  EXPECT_FALSE(now().refreshing);
  EXPECT_EQ(now().error, failure);
  EXPECT_EQ(itemUuids(now().overview), QStringList{"a"});
  EXPECT_EQ(clock.pendingTimers(), 0u);  // not retryable

  service->refreshAnswer = Success{overviewOf({"a", "b"})};
  test::await(cubit->refresh());
  EXPECT_FALSE(now().stale);
  EXPECT_FALSE(now().error);
  EXPECT_EQ(itemUuids(now().overview), (QStringList{"a", "b"}));
}

// The counterpart of a failure over shown data: with no overview to keep, the status becomes error
// and `stale` stays false, since staleness describes data that is on screen.
TEST_F(PortfolioCubitTest, aFailedFirstLoadWithNothingCachedShowsTheError) {
  service->refreshAnswer = Failure{test::retryableError()};
  make();
  test::await(cubit->load());
  EXPECT_EQ(now().loadStatus, PortfolioLoadStatus::error);
  EXPECT_FALSE(now().stale);
  EXPECT_FALSE(now().refreshing);
  ASSERT_TRUE(now().error);
  EXPECT_EQ(now().error->code(), AppErrorCode::serviceUnavailable);
}

// --- retries ---

class RetryTest : public PortfolioCubitTest {
 protected:
  // Advances to just before `delay` and then onto it: the retry is made exactly then.
  void expectRetryAfter(Duration delay) {
    // Counts relative to the requests made so far, so calls can be chained to follow a series of
    // delays. A failed ASSERT leaves only this helper, and the calling test carries on.
    const int before = service->count("refresh");
    // For a delay of 5 s this moves the clock by 4.999999 s, where nothing may happen yet, and the
    // last microsecond has to trigger the request.
    clock.advance(delay - 1us);
    ASSERT_EQ(service->count("refresh"), before) << "retried too early";
    clock.advance(1us);
    // Lets the answer of the retry be handled at the same virtual moment, so that the next delay
    // is counted from here when the helper is called again.
    QCoreApplication::processEvents();
    ASSERT_EQ(service->count("refresh"), before + 1) << "not retried after the delay";
  }
};

// The delays double from 5 s up to 40 s and then stop at 60 s instead of 80 s. Each retry fails
// again and so sets up the next one, until the fifth failure leaves no timer behind.
TEST_F(RetryTest, aRetryableFailureIsRetriedAfter5_10_20_40And60SecondsThenNoTimerIsLeft) {
  service->refreshAnswer = Failure{test::retryableError()};
  make();
  test::await(cubit->load());
  for (auto delay : {5s, 10s, 20s, 40s, 60s}) expectRetryAfter(delay);
  EXPECT_EQ(clock.pendingTimers(), 0u);
  clock.advance(std::chrono::hours(1));
  // Six requests: the first load and its five retries. The hour that just passed added none.
  EXPECT_EQ(service->count("refresh"), 6);

  // A manual refresh still runs; a success resets the count, so the next failure waits 5 s again.
  service->refreshAnswer = Success{overviewOf({"a"})};
  test::await(cubit->refresh());
  service->refreshAnswer = Failure{test::retryableError()};
  test::await(cubit->refresh());
  expectRetryAfter(5s);
  expectRetryAfter(10s);
}

// The server's 12 s is expected twice in a row. The holder's own series would have given 5 s and
// then 10 s, so the second check shows that the server's value replaces the series on every such
// failure instead of just its first step.
TEST_F(RetryTest, theServersRetryAfterDecidesTheDelay) {
  service->refreshAnswer = Failure{test::retryableError(12s)};
  make();
  test::await(cubit->load());
  expectRetryAfter(12s);
  expectRetryAfter(12s);
}

TEST_F(RetryTest, aRefreshStartedMeanwhileReplacesThePendingRetry) {
  service->refreshAnswer = Failure{test::retryableError()};
  make();
  test::await(cubit->load());
  ASSERT_EQ(clock.pendingTimers(), 1u);
  service->refreshAnswer = Success{overviewOf({"a"})};
  // The retry is due at 5 s, so at 2 s it is still pending when the manual refresh starts. The
  // total of 2 after another minute is the load plus the manual refresh; a leftover retry would
  // make it 3.
  clock.advance(2s);
  test::await(cubit->refresh());
  EXPECT_EQ(clock.pendingTimers(), 0u);
  clock.advance(1min);
  EXPECT_EQ(service->count("refresh"), 2);
}

// --- selection ---

struct SelectionCase {
  const char* name;
  std::optional<QString> current;  // selected before the refresh
  std::optional<QString> stored;   // the owner's remembered entry
  QStringList refreshed;           // the entries the refresh answers
  // Whether the search is open during the refresh. It matters when nothing is selected, because
  // the refresh must then not pick an entry by itself.
  bool searchOpen;
  std::optional<QString> expected;
};
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class Selection : public PortfolioCubitTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(Selection, aRefreshKeepsTheCurrentEntryElseTheRememberedOneElseTheFirst) {
  const SelectionCase& c = GetParam();
  // Must come before `loaded()`, which builds the holder over the current `store`. A case without
  // a remembered entry keeps the fixture's empty store.
  if (c.stored) store = test::FakePreferenceStore::create({{kLastItemKey, c.stored->toStdString()}});
  loaded(overviewOf({"a", "b", "c"}));
  // Set directly: selecting would also replace the remembered entry.
  if (c.current) cubit->emitChanges({.selectedItemUuid = c.current});
  else cubit->emitChanges({.clearSelectedItem = true});
  if (c.searchOpen) cubit->emitChanges({.searchOpen = true});

  service->refreshAnswer = Success{overviewOf(c.refreshed)};
  test::await(cubit->refresh());

  EXPECT_EQ(now().selectedItemUuid, c.expected);
}

// The entries are ordered so that each rule gives a different result. In "current_still_there" the
// answer is b, c with b remembered, yet c wins because it was selected. In
// "current_gone_remembered_there" the answer is c, b, so taking b shows that the remembered entry
// goes before the first one. An open search blocks the choice only when nothing was selected: with
// "a" selected and gone, c is still chosen.
INSTANTIATE_TEST_SUITE_P(
    Rules, Selection,
    ::testing::Values(
        SelectionCase{"current_still_there", "c", "b", {"b", "c"}, false, "c"},
        SelectionCase{"current_gone_remembered_there", "a", "b", {"c", "b"}, false, "b"},
        SelectionCase{"current_and_remembered_gone", "a", "z", {"c", "b"}, false, "c"},
        SelectionCase{"nothing_selected", std::nullopt, std::nullopt, {"c", "b"}, false, "c"},
        // Nothing to choose from: the field keeps its value, which selects nothing.
        SelectionCase{"empty_overview", "a", std::nullopt, {}, false, "a"},
        SelectionCase{"search_open_nothing_selected", std::nullopt, "b", {"c", "b"}, true, std::nullopt},
        SelectionCase{"search_open_with_a_selection", "a", std::nullopt, {"c", "b"}, true, "c"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortfolioCubitTest, theRememberedEntryIsUsedAtTheFirstLoadAndAGoneOneIsIgnored) {
  store = test::FakePreferenceStore::create({{kLastItemKey, "b"}});
  loaded(overviewOf({"a", "b"}));
  EXPECT_EQ(now().selectedItemUuid, QStringLiteral("b"));
  ASSERT_TRUE(now().selectedItem());
  EXPECT_EQ(now().selectedItem()->uuid, QStringLiteral("b"));

  // `loaded()` builds a new holder in place of the first one, so this store has to be swapped in
  // before the call. The entry "gone" is not in the overview, and the selection falls back to the
  // first one.
  store = test::FakePreferenceStore::create({{kLastItemKey, "gone"}});
  loaded(overviewOf({"a", "b"}));
  EXPECT_EQ(now().selectedItemUuid, QStringLiteral("a"));
}

TEST_F(PortfolioCubitTest, selectingAnEntryShowsAndRemembersItAndAnUnknownUuidDoesNothing) {
  loaded(overviewOf({"a", "b"}));

  cubit->selectItem(QStringLiteral("b"));
  // Runs queued work before the store is read, so the check does not rely on the preference being
  // written within `selectItem()` itself.
  QCoreApplication::processEvents();
  EXPECT_EQ(now().selectedItemUuid, QStringLiteral("b"));
  EXPECT_EQ(storedLastItem(), QStringLiteral("b"));
  EXPECT_EQ(states.size(), 1u);

  cubit->selectItem(QStringLiteral("zzz"));
  QCoreApplication::processEvents();
  EXPECT_EQ(now().selectedItemUuid, QStringLiteral("b"));
  EXPECT_EQ(storedLastItem(), QStringLiteral("b"));
  EXPECT_EQ(states.size(), 1u);

  // The same entry again is announced again: states are told apart by identity, not by value.
  cubit->selectItem(QStringLiteral("b"));
  EXPECT_EQ(states.size(), 2u);
}

// --- folders, onboarding, feedback ---

TEST_F(PortfolioCubitTest, foldersToggleAndEverySuccessfulRefreshOpensThemAllAgain) {
  service->refreshAnswer = Success{overviewOf({"a"}, {"f-1", "f-2"})};
  make();
  test::await(cubit->load());
  EXPECT_EQ(now().expandedFolderUuids, (QSet<QString>{"f-1", "f-2"}));

  // After a load every folder is open, so the first toggle closes "f-1" and the second opens it
  // again.
  cubit->toggleFolder(QStringLiteral("f-1"));
  EXPECT_EQ(now().expandedFolderUuids, (QSet<QString>{"f-2"}));
  cubit->toggleFolder(QStringLiteral("f-1"));
  EXPECT_EQ(now().expandedFolderUuids, (QSet<QString>{"f-1", "f-2"}));
  cubit->toggleFolder(QStringLiteral("f-1"));
  cubit->toggleFolder(QStringLiteral("f-2"));
  EXPECT_TRUE(now().expandedFolderUuids.isEmpty());

  // A failed refresh leaves the user's choice; a successful one opens every folder again.
  service->refreshAnswer = Failure{AppError::genericFailure()};
  test::await(cubit->refresh());
  EXPECT_TRUE(now().expandedFolderUuids.isEmpty());
  service->refreshAnswer = Success{overviewOf({"a"}, {"f-1", "f-2", "f-3"})};
  test::await(cubit->refresh());
  // "f-1" and "f-2" were closed by hand and "f-3" is new. All three are open, so the set is
  // rebuilt from the answer and not merged with the user's choice.
  EXPECT_EQ(now().expandedFolderUuids, (QSet<QString>{"f-1", "f-2", "f-3"}));
}

TEST_F(PortfolioCubitTest, theOnboardingHintIsMarkedSeenOnceAndForEveryone) {
  make();
  test::await(cubit->markOnboardingSeen());
  EXPECT_TRUE(now().onboardingSeen);
  // The key carries no owner, unlike the key of the remembered entry, which contains the owner's
  // address. That is what makes the flag hold for everyone who uses this store.
  EXPECT_EQ(store->getBool(QStringLiteral("portfolio.onboarding.seen")), true);
  EXPECT_EQ(states.size(), 1u);

  test::await(cubit->markOnboardingSeen());
  EXPECT_EQ(states.size(), 1u);
  // The second call neither emits nor writes: the single write attempt belongs to the first.
  EXPECT_EQ(store->writeAttempts(), 1);
}

TEST_F(PortfolioCubitTest, clearingFeedbackDropsTheErrorAndTheNotice) {
  make();
  cubit->emitChanges({.error = AppError::genericFailure(), .notice = QString(portfolio_notice::kFolderCreated)});
  cubit->clearFeedback();
  EXPECT_FALSE(now().error);
  EXPECT_FALSE(now().notice);
  // One state from setting the feedback and one from clearing it: error and notice go together in
  // a single emission.
  EXPECT_EQ(states.size(), 2u);
}

// --- connectivity ---

TEST_F(PortfolioCubitTest, withConnectivityTheHolderProbesAtOnceAndEvery15Seconds) {
  make(true);
  EXPECT_EQ(connectivity->probes, 1);
  clock.advance(14s);
  EXPECT_EQ(connectivity->probes, 1);
  clock.advance(1s);
  EXPECT_EQ(connectivity->probes, 2);
  clock.advance(30s);
  EXPECT_EQ(connectivity->probes, 4);
}

TEST_F(PortfolioCubitTest, goingOfflineMarksOnlyShownDataStaleAndComingBackOnlineRefreshesIt) {
  // The closed gate keeps the first load unfinished, so the offline announcement arrives when
  // there is no shown data that could become stale.
  service->refreshGate.hold(true);
  service->refreshAnswer = Success{overviewOf({"a"})};
  make(true);
  auto loading = cubit->load();

  // Before the first load finishes, nothing changes.
  states.clear();
  connectivity->announce(ConnectivityStatusBo::offline);
  EXPECT_TRUE(states.empty());
  service->refreshGate.hold(false);
  test::await(std::move(loading));

  service->refreshGate.hold(true);
  auto running = cubit->refresh();
  ASSERT_TRUE(now().refreshing);
  // Going offline ends the `refreshing` display at once, although the request itself is still
  // running. When that request then succeeds, its fresh overview clears the stale mark again.
  connectivity->announce(ConnectivityStatusBo::offline);
  EXPECT_TRUE(now().stale);
  EXPECT_FALSE(now().refreshing);
  service->refreshGate.hold(false);
  test::await(std::move(running));
  ASSERT_FALSE(now().stale);

  // Online with nothing stale and no error, or unknown: nothing.
  connectivity->announce(ConnectivityStatusBo::online);
  connectivity->announce(ConnectivityStatusBo::unknown);
  // The two requests are the first load and the refresh above. The online announcement added none
  // because nothing was stale.
  EXPECT_EQ(service->count("refresh"), 2);

  connectivity->announce(ConnectivityStatusBo::offline);
  ASSERT_TRUE(now().stale);
  connectivity->announce(ConnectivityStatusBo::online);
  QCoreApplication::processEvents();
  EXPECT_EQ(service->count("refresh"), 3);
  EXPECT_FALSE(now().stale);
}

TEST_F(PortfolioCubitTest, comingBackOnlineRetriesAFailedFirstLoadOnlyForARetryableError) {
  service->refreshAnswer = Failure{AppError::genericFailure()};
  make(true);
  test::await(cubit->load());
  connectivity->announce(ConnectivityStatusBo::online);
  EXPECT_EQ(service->count("refresh"), 1);

  service->refreshAnswer = Failure{test::retryableError()};
  test::await(cubit->refresh());
  service->refreshAnswer = Success{overviewOf({"a"})};
  // The clock is not moved in this test, so the retry timer cannot fire. The third request can
  // only come from the change to online.
  connectivity->announce(ConnectivityStatusBo::offline);
  connectivity->announce(ConnectivityStatusBo::online);
  QCoreApplication::processEvents();
  EXPECT_EQ(service->count("refresh"), 3);
  EXPECT_EQ(now().loadStatus, PortfolioLoadStatus::loaded);
}

// --- closing ---

TEST_F(PortfolioCubitTest, afterCloseNothingIsEmittedNoTimerIsLeftAndTheStatusIsNoLongerHeard) {
  service->refreshAnswer = Failure{test::retryableError()};
  make(true);
  test::await(cubit->load());
  ASSERT_EQ(clock.pendingTimers(), 2u);  // the probe and the retry
  service->refreshAnswer = Success{overviewOf({"a"})};
  service->refreshGate.hold(true);
  // Started before `close()`, so one request is still open when the holder closes. Its caller must
  // still get to the end of its wait, but the answer may not produce a state.
  auto running = cubit->refresh();
  states.clear();

  cubit->close();
  EXPECT_EQ(clock.pendingTimers(), 0u);
  EXPECT_FALSE(connectivity->heard());

  service->refreshGate.hold(false);
  test::await(std::move(running));
  test::await(cubit->refresh());
  test::await(cubit->load());
  test::await(cubit->markOnboardingSeen());
  cubit->selectItem(QStringLiteral("a"));
  cubit->toggleFolder(QStringLiteral("f"));
  cubit->clearFeedback();
  // An open holder would probe 240 times in this hour, at one probe every 15 s. The count stays at
  // the single probe made on construction.
  clock.advance(std::chrono::hours(1));
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(service->count("refresh"), 2);
  EXPECT_EQ(connectivity->probes, 1);
}

TEST_F(PortfolioCubitTest, aHolderDeletedWhileItsRefreshRunsLetsTheWaitingCallersFinish) {
  service->refreshGate.hold(true);
  make(true);
  auto running = cubit->refresh();
  cubit->close();
  // The object is gone while the caller still waits on its refresh, so finishing that wait must
  // not touch the holder. The fixture's destructor checks `cubit` for null and copes with it being
  // released here.
  cubit.reset();
  service->refreshGate.hold(false);
  test::await(std::move(running));
  clock.advance(1min);
  EXPECT_EQ(connectivity->probes, 1);
}

// --- the edit conventions ---

class EditConventions : public PortfolioCubitTest {
 protected:
  // Starts each test from a shown overview with "a" selected, one folder and an empty `states`.
  // The closed `writeGate` keeps an edit in flight until the test opens it, which makes the state
  // between start and answer observable.
  EditConventions() {
    loaded(overviewOf({"a", "b"}, {"f-1"}));
    service->writeGate.hold(true);
  }

  // Renames the folder locally and at the backend: an optimistic edit with a notice.
  Task<std::optional<Result<PortfolioFolderBo>>> rename(QString name) {
    // The change is made on a copy, which is handed over as the state to show at once. The outer
    // optional of the result is empty when the edit was dropped or the holder closed before the
    // answer; otherwise it holds the backend's success or failure.
    PortfolioOverviewBo shown = now().overview;
    shown.folders[0] = shown.folders[0].copyWith({.name = name});
    // Captured by value, so the request keeps the service alive on its own and does not reach back
    // through the fixture.
    const auto backend = service;
    return cubit->optimisticEdit<PortfolioFolderBo>(
        {.overview = shown}, [backend, name] { return backend->renameFolder(QStringLiteral("f-1"), name, {}); },
        [](const PortfolioState&, const Result<PortfolioFolderBo>&) {
          // Adds the notice and nothing else. The answered folder is ignored because the new name
          // is already on screen.
          return PortfolioState::Changes{.notice = QString(portfolio_notice::kFolderRenamed)};
        });
  }

  // Removes entry "a" and, when selected, moves the selection on: an edit that changes the selection.
  Task<std::optional<Result<void>>> removeFirst() {
    PortfolioOverviewBo shown = now().overview;
    const PortfolioItemBo removed = shown.items.takeFirst();
    const auto backend = service;
    const QString owner = cubit->ownerKey();
    // Naming `selectedItemUuid` makes the selection part of the edit, so a rollback restores it
    // together with the overview. `rename()` leaves it out, and its rollback therefore does not
    // touch the selection.
    return cubit->optimisticEdit<void>({.overview = shown, .selectedItemUuid = QStringLiteral("b")},
                                       [backend, removed, owner] { return backend->deleteItem(removed, owner, {}); });
  }

  // Creates a folder: a waiting edit that inserts the answered folder.
  Task<std::optional<Result<PortfolioFolderBo>>> create() {
    const auto backend = service;
    return cubit->waitingEdit<PortfolioFolderBo>(
        {}, [backend] { return backend->createFolder(QStringLiteral("Nueva"), {}); },
        [](const PortfolioState& current, const Result<PortfolioFolderBo>& answer) {
          // Starts from the state passed in rather than from a copy taken when the edit began.
          // `answer.value()` is read without a check, so this step relies on being run for a
          // successful answer.
          PortfolioOverviewBo overview = current.overview;
          overview.folders << answer.value();
          return PortfolioState::Changes{.overview = overview, .notice = QString(portfolio_notice::kFolderCreated)};
        });
  }
};

TEST_F(EditConventions, anOptimisticEditShowsTheChangeAtOnceAndKeepsItWithItsNoticeOnSuccess) {
  cubit->emitChanges({.error = AppError::genericFailure()});
  // The server's name differs from the local "Juegos", so the test can tell whether the answer was
  // applied over the optimistic change.
  service->folderAnswer = Success{PortfolioFolderBo{.uuid = "f-1", .name = "Del servidor"}};
  auto editing = rename(QStringLiteral("Juegos"));

  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::loading);
  EXPECT_EQ(now().overview.folders[0].name, QStringLiteral("Juegos"));
  EXPECT_FALSE(now().error);
  service->writeGate.hold(false);
  const auto answer = test::await(std::move(editing));

  ASSERT_TRUE(answer && answer->isSuccess());
  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::loaded);
  EXPECT_EQ(now().overview.folders[0].name, QStringLiteral("Juegos"));  // the answer is not applied
  EXPECT_EQ(now().notice, QString(portfolio_notice::kFolderRenamed));
}

TEST_F(EditConventions, aFailedOptimisticEditRestoresExactlyWhatWasShownBeforeIt) {
  cubit->selectItem(QStringLiteral("a"));
  const PortfolioOverviewBo before = now().overview;
  const AppError failure(AppErrorCode::permission, QStringLiteral("Los datos Demo son de solo lectura."));
  service->voidAnswer = Failure{failure};
  // The shown entries go from a, b to b and the selection from "a" to "b". The failure has to
  // bring both back, which the comparison with `before` checks by value.
  auto editing = removeFirst();
  EXPECT_EQ(itemUuids(now().overview), QStringList{"b"});
  EXPECT_EQ(now().selectedItemUuid, QStringLiteral("b"));

  service->writeGate.hold(false);
  const auto answer = test::await(std::move(editing));

  ASSERT_TRUE(answer && answer->isFailure());
  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::error);
  EXPECT_EQ(now().error, failure);
  EXPECT_EQ(now().overview, before);
  EXPECT_EQ(now().selectedItemUuid, QStringLiteral("a"));
  EXPECT_FALSE(now().notice);
}

TEST_F(EditConventions, aRollbackLeavesASelectionTheEditDidNotTouch) {
  service->folderAnswer = Failure{AppError::genericFailure()};
  auto editing = rename(QStringLiteral("Juegos"));
  // The user moves from "a" to "b" while the rename is in flight. Undoing the rename must not take
  // that choice back.
  cubit->selectItem(QStringLiteral("b"));
  service->writeGate.hold(false);
  test::await(std::move(editing));
  EXPECT_EQ(now().overview.folders[0].name, QStringLiteral("Folder f-1"));
  EXPECT_EQ(now().selectedItemUuid, QStringLiteral("b"));
}

TEST_F(EditConventions, anEditStartedWhileAnotherRunsIsDroppedNotQueued) {
  service->folderAnswer = Success{PortfolioFolderBo{.uuid = "f-1", .name = "Juegos"}};
  auto first = rename(QStringLiteral("Juegos"));
  const std::size_t before = states.size();

  // The write gate is still closed, yet both calls finish. An edit that was queued behind the
  // first would keep the test waiting here.
  const auto second = test::await(create());
  const auto third = test::await(removeFirst());

  EXPECT_FALSE(second);
  EXPECT_FALSE(third);
  EXPECT_EQ(states.size(), before);
  EXPECT_EQ(service->count("createFolder") + service->count("deleteItem"), 0);
  service->writeGate.hold(false);
  test::await(std::move(first));
  // Both "createFolder" and "renameFolder" contain the filter text, so a single match leaves just
  // the rename, even after the first edit has ended and a queued one could have started.
  EXPECT_EQ(service->calls.filter(QStringLiteral("Folder")).size(), 1);
}

TEST_F(EditConventions, aWaitingEditChangesNothingBeforeTheAnswerThenInsertsIt) {
  cubit->emitChanges({.notice = QString(portfolio_notice::kAppDeleted)});
  const PortfolioOverviewBo before = now().overview;
  service->folderAnswer = Success{test::portfolioFolder(QStringLiteral("f-new"), 1)};
  auto creating = create();
  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::loading);
  EXPECT_EQ(now().overview, before);
  EXPECT_EQ(now().notice, QString(portfolio_notice::kAppDeleted));  // only adding an app clears it

  service->writeGate.hold(false);
  test::await(std::move(creating));
  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::loaded);
  ASSERT_EQ(now().overview.folders.size(), 2);
  EXPECT_EQ(now().overview.folders[1].uuid, QStringLiteral("f-new"));
  EXPECT_EQ(now().notice, QString(portfolio_notice::kFolderCreated));

  service->writeGate.hold(true);
  service->folderAnswer = Failure{AppError::genericFailure()};
  auto failing = create();
  // A refresh meanwhile is kept: a waiting edit has nothing to roll back.
  service->refreshAnswer = Success{overviewOf({"z"})};
  // The refresh is not blocked by the running edit and replaces the overview with "z". The failed
  // create then sets status and error but leaves that overview alone. Restoring an earlier copy
  // here would bring back outdated entries.
  test::await(cubit->refresh());
  service->writeGate.hold(false);
  test::await(std::move(failing));
  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::error);
  EXPECT_EQ(now().error, AppError::genericFailure());
  EXPECT_EQ(itemUuids(now().overview), QStringList{"z"});
}

TEST_F(EditConventions, anAnswerArrivingAfterCloseChangesNothing) {
  service->folderAnswer = Failure{AppError::genericFailure()};
  auto editing = rename(QStringLiteral("Juegos"));
  cubit->close();
  states.clear();
  service->writeGate.hold(false);
  // The backend's failure arrives after closing, so there is no rollback and no emission, and the
  // caller gets an empty optional instead of the failure.
  EXPECT_FALSE(test::await(std::move(editing)));
  EXPECT_TRUE(states.empty());
  // An edit begun on a closed holder ends the same way, but without the request being made at all.
  EXPECT_FALSE(test::await(create()));
  EXPECT_EQ(service->count("createFolder"), 0);
}

// --- state values ---

TEST(PortfolioStateTest, aClearFlagWinsOverAValueGivenInTheSameCall) {
  const PortfolioState start;
  // Each value is given together with the flag that clears it. `clearSearchErrors` covers three
  // fields: both search errors and the retry time.
  const PortfolioState next = start.copyWith({.localSearchError = AppError::genericFailure(),
                                              .refreshSearchError = AppError::genericFailure(),
                                              .searchRetryAtUtc = Instant{},
                                              .selectedItemUuid = QStringLiteral("a"),
                                              .error = AppError::genericFailure(),
                                              .notice = QStringLiteral("x"),
                                              .deleteImpact = TrackedAppDeleteImpactBo{},
                                              .clearError = true,
                                              .clearNotice = true,
                                              .clearSearchErrors = true,
                                              .clearSelectedItem = true,
                                              .clearDeleteImpact = true});
  EXPECT_FALSE(next.localSearchError || next.refreshSearchError || next.searchRetryAtUtc);
  EXPECT_FALSE(next.selectedItemUuid || next.error || next.notice || next.deleteImpact);

  const PortfolioState copy = next;
  EXPECT_EQ(copy, next);
  // A plain copy keeps the identity of its source and compares equal, while `copyWith` gives a new
  // identity even when no field changes. This is why selecting the same entry twice is announced
  // twice.
  EXPECT_NE(next.copyWith({}), next);
}

TEST(PortfolioNoticeTest, everyNoticeCodeHasItsToastTextAndOtherCodesNone) {
  using namespace portfolio_notice;
  const std::vector<std::pair<QLatin1StringView, const char*>> texts{
      {kAppAdded, "La app ya está en tu portfolio."},
      {kTemporaryAppCreated, "La app temporal se ha creado."},
      {kFolderCreated, "La carpeta se ha creado."},
      {kFolderRenamed, "La carpeta se ha renombrado."},
      {kFolderDeleted, "La carpeta se ha eliminado; sus apps siguen disponibles."},
      {kAppDeleted, "La app se ha quitado de tu portfolio."}};
  for (const auto& [code, text] : texts) {
    // The texts contain accented letters, so they are decoded as UTF-8 before the comparison. The
    // streamed code names the failing pair, since the loop shares one assertion line.
    EXPECT_EQ(toastText(QString(code)), QString::fromUtf8(text)) << code.data();
    EXPECT_FALSE(isUnconfirmed(QString(code))) << code.data();
  }
  EXPECT_TRUE(toastText(QString(kFolderExists)));
  // A create whose outcome is not known warns instead.
  for (const QLatin1StringView code : {kFolderUnconfirmed, kAppUnconfirmed, kTemporaryAppUnconfirmed}) {
    EXPECT_TRUE(toastText(QString(code))) << code.data();
    EXPECT_TRUE(isUnconfirmed(QString(code))) << code.data();
  }
  // A code without a toast gives an empty result, not an empty or generic text, so callers have to
  // check before they show anything.
  EXPECT_FALSE(toastText(QStringLiteral("switched_to_normal")));
}

}  // namespace
}  // namespace qv
