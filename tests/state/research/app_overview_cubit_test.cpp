// The app-overview state holder over a scripted analytics service on the virtual clock: apps that
// have no overview, the pause between job reads, matching a job to the shown market, one job at a
// time with the other context waiting and then offered its own, failures and late answers, and the
// charts kept while the same context recalculates.
#include "state/research/app_overview_cubit.h"

#include "support/async_wait.h"
#include "support/qt_printers.h"

#include "analytics_state_fakes.h"
#include "research_state_fakes.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::overviewJob;
using test::visibilityOverview;
using test::visibilityPoint;

// Padded and in mixed case, while the recorded calls are compared with kAppOverviewCubitOwner. The
// tests therefore also check that the scope reaches the service trimmed and in lower case.
const QString kAppOverviewCubitScope = QStringLiteral(" Ana@Example.com ");
const QString kAppOverviewCubitOwner = QStringLiteral("ana@example.com");

// The default storefront matches the one in running() and ready(), so a job from those helpers
// belongs to this market unless a test passes another storefront.
MarketContextBo market(QString uuid, QString storefront = QStringLiteral("us")) {
  return test::contextBo(std::move(uuid), true, 0, std::nullopt, std::move(storefront));
}

PortfolioItemBo published(QString uuid, QString name, std::optional<QString> storeAppId) {
  return {.uuid = std::move(uuid),
          .type = PortfolioItemType::tracked,
          .name = std::move(name),
          .platform = QStringLiteral("ios"),
          .storeAppId = std::move(storeAppId)};
}

// The store app ids double as the keys under which tests script request answers: "111" answers for
// kAppA, "222" for kAppB.
const PortfolioItemBo kAppA = published("item-a", "Fotos Pro", QStringLiteral("111"));
const PortfolioItemBo kAppB = published("item-b", "Notas", QStringLiteral("222"));
const MarketContextBo kMarketA = market("ctx-a");
const MarketContextBo kMarketB = market("ctx-b", QStringLiteral("gb"));

// The two overviews differ in their points, so a comparison tells which of them is being shown.
const AppVisibilityOverviewBo kOverview = visibilityOverview({visibilityPoint(12.5, 40), visibilityPoint(14.25, 52)});
const AppVisibilityOverviewBo kNewerOverview = visibilityOverview({visibilityPoint(20, 60)});

// The default pollAfter of 10 is why many tests advance the clock by 10 s to reach the next read.
// The estimate is left to overviewJob; the refresh test below sees it as 120 seconds.
AppOverviewJobBo running(QString uuid, QString app = QStringLiteral("111"), QString storefront = QStringLiteral("us"),
                         std::int64_t pollAfter = 10) {
  return overviewJob(std::move(uuid), QStringLiteral("running"), std::move(app), std::move(storefront), pollAfter);
}

// Carries no poll interval and no estimate, as the job has ended. Tests that pass an empty uuid
// use it as a result handed over directly by the request, with no read to follow.
AppOverviewJobBo ready(QString uuid, AppVisibilityOverviewBo overview, QString app = QStringLiteral("111"),
                       QString storefront = QStringLiteral("us")) {
  return overviewJob(std::move(uuid), QStringLiteral("ready"), std::move(app), std::move(storefront), 0, 0,
                     std::move(overview));
}

// Each test gets its own clock, service and cubit. Tests keep the value returned by loadFor() or
// refresh() in a local, and isReady() on it tells whether that call has run to its end.
class AppOverviewCubitTest : public ::testing::Test {
 protected:
  ~AppOverviewCubitTest() override {
    // Ends any job still following the clock, so no coroutine outlives the test.
    if (cubit) cubit->close();
    // Far beyond the longest pause of 30 s, so a timer that was still pending fires while the
    // clock, the service and the cubit all exist.
    clock.advance(10min);
    // The QPointer turns null when a test deletes the cubit itself, which makes this delete a
    // no-op and the check above skip close().
    delete cubit.data();
  }

  // Returns a reference into the live cubit: copy it to compare with a later state, and don't call
  // it once the cubit is deleted.
  const AppOverviewState& state() const { return cubit->state(); }
  // Calls are recorded as text, "read owner job" or "request owner app storefront", and the filter
  // matches by substring. The trailing space keeps the verb a whole word.
  QStringList reads() const { return analytics->calls.filter(QStringLiteral("read ")); }
  QStringList requests() const { return analytics->calls.filter(QStringLiteral("request ")); }

  // Declared first because the two members below are built with it, and members are initialised in
  // declaration order.
  VirtualClock clock;
  std::shared_ptr<test::ScriptedAnalyticsService> analytics = std::make_shared<test::ScriptedAnalyticsService>(clock);
  QPointer<AppOverviewCubit> cubit = new AppOverviewCubit(analytics, kAppOverviewCubitScope, clock, clock);
};

// --- apps without an overview ---

TEST_F(AppOverviewCubitTest, aTemporaryAppOrOneWithoutStoreAppIdEndsLoadedWithoutOverviewOrRequest) {
  // Has a valid store app id, so its type alone must be what rules out an overview.
  PortfolioItemBo temporary = published("idea", "Idea", QStringLiteral("999"));
  temporary.type = PortfolioItemType::temporary;
  const struct {
    const char* name;
    PortfolioItemBo item;
  } cases[] = {
      {"temporary app", temporary},
      {"no store app id", published("p1", "Sin ficha", std::nullopt)},
      {"blank store app id", published("p2", "Sin ficha", QStringLiteral("  "))},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new context for each case, so the expected contextUuid proves that this load wrote the
    // state and that it isn't left from the previous case.
    const QString context = QStringLiteral("ctx-%1").arg(++n);
    auto loading = cubit->loadFor(market(context), c.item);
    EXPECT_TRUE(loading.isReady());
    EXPECT_EQ(state(), (AppOverviewState{.status = AppOverviewLoadStatus::loaded, .contextUuid = context}));
  }
  // Checked after the loop, so it covers all three cases: none of them reached the service.
  EXPECT_TRUE(analytics->calls.isEmpty());
}

// --- following one job ---

TEST_F(AppOverviewCubitTest, aRunningJobIsReadAgainAfterItsPollAfterKeptBetweenFiveAndThirtySeconds) {
  // The pause is pollAfter clamped to 5–30 s: 2 and 0 are raised to 5 s, 12 stays as it is, and
  // 120 is cut to 30 s.
  const struct {
    std::int64_t pollAfter;
    Duration pause;
  } cases[] = {{2, 5s}, {0, 5s}, {12, 12s}, {120, 30s}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pollAfter);
    const QString job = QStringLiteral("job-%1").arg(++n);
    // Request answers are keyed by app and each case uses "111", so the earlier answer must go.
    // Reads are keyed by job uuid, which is new in each case.
    analytics->requestAnswers.clear();
    analytics->answerRequest("111", Success{running(job, "111", "us", c.pollAfter)});
    analytics->answerRead(job, Success{ready(job, kOverview)});
    // The service is shared by all cases, so its call count keeps growing and has to be compared
    // with where this case began.
    const std::size_t before = analytics->callTimes.size();
    const Duration start = clock.elapsed();

    auto loading = cubit->loadFor(market(QStringLiteral("ctx-%1").arg(n)), kAppA);
    // Stops one second short of the pause. For pollAfter 12 that is 11 s with just the request
    // made; the next second brings the read.
    clock.advance(c.pause - 1s);
    EXPECT_EQ(analytics->callTimes.size(), before + 1);  // only the request so far
    clock.advance(1s);
    // Has to hold before going on: without a second call, back() below would be the request, not
    // the read.
    ASSERT_EQ(analytics->callTimes.size(), before + 2);
    EXPECT_EQ(analytics->callTimes.back() - start, c.pause);
    EXPECT_EQ(analytics->calls.back(), QStringLiteral("read %1 %2").arg(kAppOverviewCubitOwner, job));
    EXPECT_TRUE(loading.isReady());
    EXPECT_EQ(state().status, AppOverviewLoadStatus::loaded);
    EXPECT_EQ(state().overview, kOverview);
  }
}

TEST_F(AppOverviewCubitTest, aJobReportingTheStorefrontInCapitalsIsTheShownContextsJob) {
  // The request goes out with "us" and the job comes back with "US". The match must ignore case,
  // or the shown context would not take the job as its own.
  analytics->answerRequest("111", Success{running("job-1", "111", "US")});
  analytics->answerRead("job-1", Success{ready("job-1", kOverview, "111", "US")});

  auto loading = cubit->loadFor(kMarketA, kAppA);
  EXPECT_EQ(analytics->calls, QStringList{QStringLiteral("request %1 111 us").arg(kAppOverviewCubitOwner)});
  EXPECT_EQ(state().status, AppOverviewLoadStatus::loading);
  EXPECT_EQ(state().runningAppName, QStringLiteral("Fotos Pro"));

  clock.advance(10s);
  // Comparing the whole state also checks that calculating, the app name and the estimate were
  // cleared when the job ended.
  EXPECT_EQ(state(), (AppOverviewState{
                         .status = AppOverviewLoadStatus::loaded, .contextUuid = "ctx-a", .overview = kOverview}));
}

TEST_F(AppOverviewCubitTest, theLoadingStateHasNoEstimateUntilTheJobGivesOneWithItsQueueData) {
  // Holds back the request's answer, which makes the state between asking and the first job
  // visible.
  analytics->requestGate.hold(true);
  AppOverviewJobBo queued = overviewJob("job-1", "queued", "111", "us", 10, 420);
  queued.estimateBasedOnHistory = true;
  analytics->answerRequest("111", Success{queued});

  auto loading = cubit->loadFor(kMarketA, kAppA);
  // Calculating is already set here, but the app name and the estimate stay empty until a job has
  // been answered.
  EXPECT_EQ(state(),
            (AppOverviewState{.status = AppOverviewLoadStatus::loading, .contextUuid = "ctx-a", .calculating = true}));

  // Opening the gate delivers the answer at once; the clock doesn't need to move for the state to
  // change.
  analytics->requestGate.hold(false);
  EXPECT_EQ(state(), (AppOverviewState{.status = AppOverviewLoadStatus::loading,
                                       .contextUuid = "ctx-a",
                                       .calculating = true,
                                       .runningAppName = "Fotos Pro",
                                       .estimatedSeconds = 420,
                                       .estimateFromHistory = true,
                                       .queued = true}));
}

TEST_F(AppOverviewCubitTest, aJobThatEndsWithoutAReadyOverviewIsTheRetryableCalculationFailure) {
  // The status and the overview must both be right: "ready" without an overview fails, and so does
  // "cancelled" although it carries one.
  const struct {
    const char* status;
    std::optional<AppVisibilityOverviewBo> overview;
  } cases[] = {{"failed", std::nullopt}, {"ready", std::nullopt}, {"cancelled", kOverview}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    analytics->requestAnswers.clear();
    // The request itself returns the ended job, so the load finishes without a pause or a read.
    analytics->answerRequest("111", Success{overviewJob("job", c.status, "111", "us", 0, 0, c.overview)});
    auto loading = cubit->loadFor(kMarketA, kAppA);
    EXPECT_TRUE(loading.isReady());
    EXPECT_EQ(state().status, AppOverviewLoadStatus::error);
    EXPECT_FALSE(state().overview);
    EXPECT_FALSE(state().calculating);
    ASSERT_TRUE(state().error);
    EXPECT_EQ(state().error->code(), AppErrorCode::serviceUnavailable);
    EXPECT_EQ(state().error->message(), QStringLiteral("No se pudo completar el cálculo. Puedes reintentarlo."));
    EXPECT_TRUE(state().error->retryable());
  }
}

// --- failures ---

TEST_F(AppOverviewCubitTest, aFailedRequestOrReadIsTheShownContextsErrorAndOnlyTheRequestIsAskedAgainWhenTold) {
  // The request: a "still calculating, ask again in 20 s" is asked again; the read is not.
  const AppError busy(AppErrorFields{.code = AppErrorCode::serviceUnavailable,
                                     .message = QStringLiteral("Calculando."),
                                     .retryable = true,
                                     .retryAfter = std::chrono::seconds(20)});
  // Answers for one app are used in order. The request fails at 0 s and is repeated at 20 s, which
  // starts job-1; its read comes 10 s later, at 30 s.
  analytics->answerRequest("111", Failure{busy});
  analytics->answerRequest("111", Success{running("job-1")});
  analytics->answerRead("job-1", Failure{busy});

  auto loading = cubit->loadFor(kMarketA, kAppA);
  clock.advance(20s);
  EXPECT_EQ(requests().size(), 2);
  EXPECT_EQ(state().status, AppOverviewLoadStatus::loading);
  clock.advance(10s);
  EXPECT_TRUE(loading.isReady());
  // The read failed with the same error and the same retryAfter, yet it ends the load instead of
  // being repeated.
  EXPECT_EQ(reads().size(), 1);
  EXPECT_EQ(state(), (AppOverviewState{.status = AppOverviewLoadStatus::error, .contextUuid = "ctx-a", .error = busy}));

  // Any other failure of the request lands as it is.
  const AppError refused(AppErrorCode::permission, QStringLiteral("Sin acceso."));
  analytics->requestAnswers.clear();
  analytics->answerRequest("111", Failure{refused});
  auto again = cubit->refresh();
  EXPECT_TRUE(again.isReady());
  // Two requests from the first load plus this one: a refusal is not asked again.
  EXPECT_EQ(requests().size(), 3);
  EXPECT_EQ(state().error, refused);
}

TEST_F(AppOverviewCubitTest, somethingThrownIsTheGenericErrorAndTheNextLoadStartsAFreshJob) {
  analytics->answerRequest("111", Success{running("job-1")});
  // The read throws instead of returning a Failure, so the cubit has to catch it and turn it into
  // an error state.
  analytics->throwOnRead = true;

  auto loading = cubit->loadFor(kMarketA, kAppA);
  clock.advance(10s);
  EXPECT_TRUE(loading.isReady());
  EXPECT_EQ(state(), (AppOverviewState{.status = AppOverviewLoadStatus::error,
                                       .contextUuid = "ctx-a",
                                       .error = AppError::genericFailure()}));

  auto again = cubit->refresh();
  // A second request shows that the failed job was let go. Had it still counted as running,
  // refresh() would have reported it without asking the service.
  EXPECT_EQ(requests().size(), 2);
  EXPECT_EQ(state().status, AppOverviewLoadStatus::loading);
}

// --- one job at a time ---

TEST_F(AppOverviewCubitTest, anotherAppWaitsNamingTheRunningOneThenIsOfferedItsOwnJobWhichRetryStarts) {
  AppOverviewJobBo first = running("job-a");
  first.estimatedRemainingSeconds = 240;
  analytics->answerRequest("111", Success{first});
  // Two reads for the same job: still running at 10 s, ready at 20 s.
  analytics->answerRead("job-a", Success{running("job-a")});
  analytics->answerRead("job-a", Success{ready("job-a", kOverview)});
  analytics->answerRequest("222", Success{running("job-b", "222", "gb")});

  auto loadingA = cubit->loadFor(kMarketA, kAppA);
  auto loadingB = cubit->loadFor(kMarketB, kAppB);
  // The second load ends at once and sends nothing; it just shows the waiting state, while the
  // first load goes on following job-a.
  EXPECT_TRUE(loadingB.isReady());
  EXPECT_EQ(requests().size(), 1);
  // Mixes both sides: the context is the waiting one, while the name and the estimate of 240 s
  // belong to the running job.
  const AppOverviewState waitingForA{.status = AppOverviewLoadStatus::waiting,
                                     .contextUuid = "ctx-b",
                                     .calculating = true,
                                     .runningAppName = "Fotos Pro",
                                     .estimatedSeconds = 240};
  EXPECT_EQ(state(), waitingForA);

  clock.advance(10s);  // A is read again and still runs: B keeps waiting on it
  // This read's job comes from running() without the 240 s estimate, so single fields are checked
  // here instead of waitingForA.
  EXPECT_EQ(state().status, AppOverviewLoadStatus::waiting);
  EXPECT_EQ(state().contextUuid, QStringLiteral("ctx-b"));
  EXPECT_TRUE(state().calculating);
  EXPECT_EQ(state().runningAppName, QStringLiteral("Fotos Pro"));

  clock.advance(10s);  // A's job ends: B may start its own
  EXPECT_TRUE(loadingA.isReady());
  // The finished overview isn't shown to the other context. Calculating turning false is what
  // signals that a job may start; the cubit leaves that to refresh().
  EXPECT_EQ(state(), (AppOverviewState{.status = AppOverviewLoadStatus::waiting, .contextUuid = "ctx-b"}));

  auto retrying = cubit->refresh();
  EXPECT_EQ(analytics->calls.back(), QStringLiteral("request %1 222 gb").arg(kAppOverviewCubitOwner));
  EXPECT_EQ(state().status, AppOverviewLoadStatus::loading);
  EXPECT_EQ(state().contextUuid, QStringLiteral("ctx-b"));
  EXPECT_EQ(state().runningAppName, QStringLiteral("Notas"));
}

TEST_F(AppOverviewCubitTest, aFailedRequestOfTheRunningAppFreesTheWaitingContext) {
  // Keeps the first request unanswered while the second context is chosen, so there is something
  // to wait on before any job exists.
  analytics->requestGate.hold(true);
  analytics->answerRequest("111", Failure{AppError(AppErrorCode::offline, QStringLiteral("Sin conexión."), true)});

  auto loadingA = cubit->loadFor(kMarketA, kAppA);
  auto loadingB = cubit->loadFor(kMarketB, kAppB);
  EXPECT_TRUE(state().calculating);
  analytics->requestGate.hold(false);
  EXPECT_TRUE(loadingA.isReady());
  // The failure belongs to the other context, so the waiting one is freed without an error of its
  // own.
  EXPECT_EQ(state(), (AppOverviewState{.status = AppOverviewLoadStatus::waiting, .contextUuid = "ctx-b"}));
}

TEST_F(AppOverviewCubitTest, aTemporaryAppChosenWhileAJobRunsKeepsItsStateAndTheNextLoadStartsAgain) {
  analytics->answerRequest("111", Success{running("job-a")});
  analytics->answerRead("job-a", Success{ready("job-a", kOverview)});
  // Used by the load at the end of the test, after the first answer has been taken.
  analytics->answerRequest("111", Success{ready("", kOverview)});  // the next request: cached
  PortfolioItemBo idea = published("idea", "Idea", std::nullopt);
  idea.type = PortfolioItemType::temporary;

  auto loadingA = cubit->loadFor(kMarketA, kAppA);
  // An app without an overview has nothing to wait for, so it is loaded straight away, even with a
  // job running.
  auto loadingIdea = cubit->loadFor(market("ctx-idea"), idea);
  const AppOverviewState ideaState{.status = AppOverviewLoadStatus::loaded, .contextUuid = "ctx-idea"};
  EXPECT_EQ(state(), ideaState);
  clock.advance(10s);
  EXPECT_TRUE(loadingA.isReady());
  EXPECT_EQ(state(), ideaState);

  auto loadingAgain = cubit->loadFor(kMarketA, kAppA);
  // The result that arrived while another context was shown wasn't kept, so coming back asks the
  // service again.
  EXPECT_EQ(requests().size(), 2);
  EXPECT_EQ(state(), (AppOverviewState{.status = AppOverviewLoadStatus::loaded,
                                       .contextUuid = "ctx-a",
                                       .overview = kOverview}));
}

// --- the charts of the shown context ---

TEST_F(AppOverviewCubitTest, aRefreshKeepsTheChartsWhileItsJobRunsAndAfterItFails) {
  analytics->answerRequest("111", Success{ready("", kOverview)});
  auto first = cubit->loadFor(kMarketA, kAppA);
  ASSERT_EQ(state().overview, kOverview);

  analytics->requestAnswers.clear();
  analytics->answerRequest("111", Success{running("job-2")});
  const AppError offline(AppErrorCode::offline, QStringLiteral("Sin conexión."), true);
  analytics->answerRead("job-2", Failure{offline});
  auto refreshing = cubit->refresh();
  EXPECT_EQ(state().status, AppOverviewLoadStatus::loading);
  EXPECT_EQ(state().overview, kOverview);
  // The kept charts and the new job's progress are shown together, unlike the plain loadFor()
  // below.
  EXPECT_EQ(state().estimatedSeconds, 120);

  // Choosing the same context again while its job runs shows the progress alone.
  auto again = cubit->loadFor(kMarketA, kAppA);
  EXPECT_TRUE(again.isReady());
  // One request from the first load and one from the refresh; choosing the context again joined
  // the running job.
  EXPECT_EQ(requests().size(), 2);
  EXPECT_EQ(state(), (AppOverviewState{.status = AppOverviewLoadStatus::loading,
                                       .contextUuid = "ctx-a",
                                       .calculating = true,
                                       .runningAppName = "Fotos Pro",
                                       .estimatedSeconds = 120}));

  auto reported = cubit->refresh();  // reports the running job again
  EXPECT_TRUE(reported.isReady());
  clock.advance(10s);
  EXPECT_TRUE(refreshing.isReady());
  // No overview here, because loadFor() had already dropped the charts when the context was chosen
  // again. The next test fails in the same way without that step and keeps them.
  EXPECT_EQ(state(), (AppOverviewState{.status = AppOverviewLoadStatus::error, .contextUuid = "ctx-a", .error = offline}));
}

TEST_F(AppOverviewCubitTest, aFailedRefreshOfTheShownContextKeepsItsCharts) {
  analytics->answerRequest("111", Success{ready("", kOverview)});
  auto first = cubit->loadFor(kMarketA, kAppA);
  const AppError offline(AppErrorCode::offline, QStringLiteral("Sin conexión."), true);
  analytics->requestAnswers.clear();
  analytics->answerRequest("111", Success{running("job-2")});
  analytics->answerRead("job-2", Failure{offline});

  auto refreshing = cubit->refresh();
  clock.advance(10s);
  // The error and the old charts stand side by side, as nothing between the refresh and its
  // failure cleared them.
  EXPECT_EQ(state(), (AppOverviewState{.status = AppOverviewLoadStatus::error,
                                       .contextUuid = "ctx-a",
                                       .overview = kOverview,
                                       .error = offline}));

  // A newer overview replaces the kept one.
  analytics->requestAnswers.clear();
  analytics->answerRequest("111", Success{ready("", kNewerOverview)});
  auto third = cubit->refresh();
  EXPECT_EQ(state().overview, kNewerOverview);
}

// --- closing ---

TEST_F(AppOverviewCubitTest, closingDuringThePauseEndsTheJobAtOnceAndNothingIsReadAfterwards) {
  analytics->answerRequest("111", Success{running("job-1", "111", "us", 30)});
  auto loading = cubit->loadFor(kMarketA, kAppA);
  // The one timer is the 30 s pause before the read, which proves that close() below interrupts a
  // pause.
  ASSERT_EQ(clock.pendingTimers(), 1u);
  // A copy, since state() returns a reference that would follow later changes.
  const AppOverviewState before = state();

  cubit->close();
  EXPECT_TRUE(loading.isReady());
  EXPECT_EQ(clock.pendingTimers(), 0u);
  // Goes well past the 30 s at which the read was due.
  clock.advance(60s);
  EXPECT_TRUE(reads().isEmpty());
  EXPECT_EQ(state(), before);

  auto afterClose = cubit->loadFor(kMarketB, kAppB);
  // Still the first load's request: after close() a load sends nothing.
  EXPECT_EQ(requests().size(), 1);
}

TEST_F(AppOverviewCubitTest, anAnswerArrivingAfterCloseIsDropped) {
  analytics->requestGate.hold(true);
  analytics->answerRequest("111", Success{running("job-1")});
  auto loading = cubit->loadFor(kMarketA, kAppA);
  const AppOverviewState before = state();

  cubit->close();
  // The waiting load resumes here on a closed cubit. It must finish without changing the state.
  analytics->requestGate.hold(false);
  EXPECT_TRUE(loading.isReady());
  EXPECT_EQ(state(), before);
  // Had the running job been accepted, its 10 s pause would be pending here.
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(AppOverviewCubitTest, theHolderMayGoWhileItsRequestIsOut) {
  analytics->requestGate.hold(true);
  analytics->answerRequest("111", Success{running("job-1")});
  auto loading = cubit->loadFor(kMarketA, kAppA);
  // The load is still suspended on the request, so when it resumes it must not touch the deleted
  // cubit.
  delete cubit.data();

  analytics->requestGate.hold(false);
  // The state can't be read any more, so the finished load and the lack of a timer are what is
  // left to check.
  EXPECT_TRUE(loading.isReady());
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace qv
