// The discovered-keywords holder on the virtual clock over scripted services: which page a load
// reads, the list recomputed between two pages, polling a list still being computed, failures that
// keep the page shown, and one-keyword tracking with its refusals, rejections and late answers.
#include "state/keywords/discovered_keywords_cubit.h"

#include "state/keywords/keyword_discovery_fakes.h"
#include "state/research/research_state_fakes.h"
#include "support/async_wait.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using DiscoveredStatus = DiscoveredKeywordsStatus;
using test::discoveredBo;
using test::discoveredPage;

const QString kDiscoveredContext = QStringLiteral("ctx-1");
const QString kDiscoveredOwner = QStringLiteral("ana@example.com");

// The wait of 5 s is what the polling tests count down on the virtual clock. The cubit treats this
// failure as "ask again later": the status stays loading and no error is shown.
AppError discoveredNotReady() {
  return AppError(AppErrorFields{.code = AppErrorCode::serviceUnavailable,
                                 .message = QStringLiteral("Calculando"),
                                 .retryable = true,
                                 .retryAfter = std::chrono::seconds(5)});
}

// The clock and both services are declared before the cubit, because members are built in that
// order and destroyed in reverse. Constructing the cubit sends no read, so the constructor body
// can still script the service afterwards.
class DiscoveredKeywordsTest : public ::testing::Test {
 protected:
  DiscoveredKeywordsTest() {
    // Whatever page is asked comes back with 30 keywords and the same default dataAsOf, so pages
    // look like parts of one unchanged list. A test that fills `answers` overrides this, since the
    // service looks there first.
    discovered->answer = [](int page) -> Result<DiscoveredKeywordPageBo> { return Success{discoveredPage(page, 30, 95)}; };
  }
  // Some tests close the cubit themselves, so close() has to accept a second call.
  ~DiscoveredKeywordsTest() override { cubit.close(); }

  const DiscoveredKeywordsState& state() const { return cubit.state(); }
  // Drops the context and keeps the page numbers in the order the reads were sent.
  QList<int> pagesAsked() const {
    QList<int> pages;
    for (const auto& [context, page] : discovered->calls) pages << page;
    return pages;
  }

  VirtualClock clock;
  std::shared_ptr<test::ScriptedDiscoveredKeywordService> discovered = test::ScriptedDiscoveredKeywordService::create();
  std::shared_ptr<test::ScriptedResearchService> research = test::ScriptedResearchService::create();
  DiscoveredKeywordsCubit cubit{discovered, research, kDiscoveredContext, kDiscoveredOwner, clock, clock};
};

// --- loading ---

TEST_F(DiscoveredKeywordsTest, loadsPageOneFirstAndThenReloadsTheCurrentPage) {
  EXPECT_EQ(state(), DiscoveredKeywordsState{});

  test::await(cubit.load());
  // An explicit page becomes the current one. The call without a page then repeats 3, whereas the
  // very first one fell back to 1.
  test::await(cubit.load(3));
  test::await(cubit.load());

  EXPECT_EQ(pagesAsked(), (QList<int>{1, 3, 3}));
  EXPECT_EQ(discovered->calls.first().first, kDiscoveredContext);
  EXPECT_EQ(state().status, DiscoveredStatus::loaded);
  ASSERT_TRUE(state().page);
  EXPECT_EQ(state().page->page, 3);
  EXPECT_EQ(cubit.currentPage(), 3);
}

TEST_F(DiscoveredKeywordsTest, keepsThePageShownWhileTheNextLoadsAndIgnoresLoadsMeanwhile) {
  test::await(cubit.load());
  // The service records a call before it waits at the gate, so a held read already counts in
  // `calls` while its answer is still out.
  discovered->gate.hold(true);

  detach(cubit.load(2));
  EXPECT_EQ(state().status, DiscoveredStatus::loading);
  ASSERT_TRUE(state().page);
  EXPECT_EQ(state().page->page, 1);
  // This load is dropped, not queued: the count stays at two, and page 3 is not read after the
  // gate opens either.
  detach(cubit.load(3));
  EXPECT_EQ(discovered->calls.size(), 2);

  discovered->gate.hold(false);
  EXPECT_EQ(state().status, DiscoveredStatus::loaded);
  EXPECT_EQ(state().page->page, 2);
  EXPECT_EQ(pagesAsked(), (QList<int>{1, 2}));
}

TEST_F(DiscoveredKeywordsTest, aListRecomputedSinceTheShownPageStartsOverAtPageOne) {
  struct Case {
    const char* name;
    int shownPage;
    int askedPage;
    int askedDataAsOf;  // of the asked page's answer
    QList<int> calls;   // pages read by the load
    int shownAfter;
  };
  // The two stamps stand for two computations of the list, one hour apart. The cubit can tell a
  // recomputed list only by dataAsOf differing from that of the page it shows.
  const int before = 1'700'000'000;
  const int after = before + 3600;
  const QList<Case> cases{
      {"same list, page 2", 1, 2, before, {2}, 2},
      {"recomputed, page 2", 1, 2, after, {2, 1}, 1},
      {"recomputed, page 3 from 2", 2, 3, after, {3, 1}, 1},
      {"page 1 is never read twice", 2, 1, after, {1}, 1},
  };
  for (const Case& c : cases) {
    // Each case gets its own cubit, so no current page or stamp carries over. The service is
    // shared, which is why its calls are cleared once the first page is shown.
    DiscoveredKeywordsCubit holder{discovered, research, kDiscoveredContext, kDiscoveredOwner, clock, clock};
    discovered->answers = {Success{discoveredPage(c.shownPage, 30, 95, before)}};
    test::await(holder.load(c.shownPage));
    discovered->calls.clear();
    // The first answer serves the asked page and the second a possible reread of page 1. In
    // "recomputed, page 2" the answer is stamped 3600 s later than the page shown, so the cubit
    // drops it and reads page 1: calls {2, 1}. With equal stamps the second answer is not taken.
    discovered->answers = {Success{discoveredPage(c.askedPage, 30, 95, c.askedDataAsOf)},
                           Success{discoveredPage(1, 30, 80, c.askedDataAsOf)}};

    test::await(holder.load(c.askedPage));

    EXPECT_EQ(pagesAsked(), c.calls) << c.name;
    ASSERT_TRUE(holder.state().page) << c.name;
    EXPECT_EQ(holder.state().page->page, c.shownAfter) << c.name;
    EXPECT_EQ(holder.currentPage(), c.shownAfter) << c.name;
    holder.close();
  }
}

TEST_F(DiscoveredKeywordsTest, aFailedSecondReadAfterARecomputationKeepsTheOldPageAndPointsAtPageOne) {
  test::await(cubit.load());
  const DiscoveredKeywordPageBo shown = *state().page;
  const AppError failure = AppError::genericFailure();
  // The stamp is 9999 s newer than the fixture's, so page 2 triggers the reread of page 1, and
  // that read takes the failure.
  discovered->answers = {Success{discoveredPage(2, 30, 95, 1'700'009'999)}, Failure{failure}};

  test::await(cubit.load(2));

  EXPECT_EQ(pagesAsked(), (QList<int>{1, 2, 1}));
  EXPECT_EQ(state().status, DiscoveredStatus::error);
  EXPECT_EQ(state().error, failure);
  // Page 2 did arrive, but it belongs to the new list and is not shown. The current page is
  // already 1, so a plain load() would start the new list from its beginning.
  EXPECT_EQ(state().page, shown);
  EXPECT_EQ(cubit.currentPage(), 1);
}

TEST_F(DiscoveredKeywordsTest, aFailedLoadKeepsThePreviousPageAndARetryReadsTheSamePage) {
  test::await(cubit.load());
  const DiscoveredKeywordPageBo shown = *state().page;
  const AppError failure = AppError::genericFailure();
  // A single scripted answer repeats for every read until the deque is cleared below, after which
  // the fixture's default answers again.
  discovered->answers = {Failure{failure}};

  test::await(cubit.load(2));
  EXPECT_EQ(state().status, DiscoveredStatus::error);
  EXPECT_EQ(state().error, failure);
  EXPECT_EQ(state().page, shown);

  discovered->answers.clear();
  test::await(cubit.load());
  // The failed load had already moved the current page to 2 although page 1 was still shown, so
  // load() without a page retries 2.
  EXPECT_EQ(pagesAsked(), (QList<int>{1, 2, 2}));
  EXPECT_EQ(state().status, DiscoveredStatus::loaded);
  EXPECT_FALSE(state().error);
  EXPECT_EQ(state().page->page, 2);
}

TEST_F(DiscoveredKeywordsTest, asksAgainAfterTheServersWaitWhileTheListIsStillComputed) {
  discovered->answers = {Failure{discoveredNotReady()}, Success{discoveredPage(1, 4, 4)}};

  detach(cubit.load());
  EXPECT_EQ(discovered->calls.size(), 1);
  // One millisecond short of the 5 s wait there must be no second read; the next advance reaches
  // exactly 5000 ms and sends it.
  clock.advance(4999ms);
  EXPECT_EQ(discovered->calls.size(), 1);
  EXPECT_EQ(state().status, DiscoveredStatus::loading);
  clock.advance(1ms);

  EXPECT_EQ(discovered->calls.size(), 2);
  EXPECT_EQ(state().status, DiscoveredStatus::loaded);
  EXPECT_EQ(state().page->items.size(), 4);
}

TEST_F(DiscoveredKeywordsTest, closingWhileTheListIsComputedSendsNothingMoreAndChangesNothing) {
  // This answer repeats, so a poll that outlived the close would appear as a second call when the
  // clock passes twice the wait.
  discovered->answers = {Failure{discoveredNotReady()}};
  detach(cubit.load());
  const DiscoveredKeywordsState loading = state();

  cubit.close();
  clock.advance(10s);

  EXPECT_EQ(discovered->calls.size(), 1);
  EXPECT_EQ(state(), loading);
}

// --- tracking ---

class DiscoveredTrackingTest : public DiscoveredKeywordsTest {
 protected:
  // Runs after the base constructor, so each test starts with one page loaded: d1-0 and d1-1 can
  // be tracked, d1-2 already is.
  DiscoveredTrackingTest() {
    DiscoveredKeywordPageBo page = discoveredPage(1, 3, 3);
    page.items[2].alreadyTracked = true;
    // As the only entry, this page answers every later read too. Even load(2) brings back the
    // items d1-0 to d1-2.
    discovered->answers = {Success{page}};
    test::await(cubit.load());
    research->addAnswer = Success{BatchKeywordResultBo{.added = 1}};
  }
  // Refers into the page held by the state, so take it afresh after a load instead of keeping it.
  const DiscoveredKeywordBo& item(int i) const { return state().page->items[i]; }
};

TEST_F(DiscoveredTrackingTest, tracksOneKeywordByItsTextAndMarksItTracked) {
  research->writeGate.hold(true);
  detach(cubit.track(item(0)));
  // Tracking is shown through trackingUuid alone. The page status stays loaded, so the list
  // remains usable while the request runs.
  EXPECT_EQ(state().trackingUuid, QString("d1-0"));
  EXPECT_EQ(state().status, DiscoveredStatus::loaded);

  research->writeGate.hold(false);
  EXPECT_EQ(research->writes, (QStringList{"add ctx-1 kw d1-0 ana@example.com"}));
  EXPECT_FALSE(state().trackingUuid);
  EXPECT_EQ(state().trackedUuids, (QSet<QString>{"d1-0"}));
  EXPECT_TRUE(state().isTracked(item(0)));

  // A duplicate on the server is tracked all the same.
  research->addAnswer = Success{BatchKeywordResultBo{.duplicate = 1}};
  // The scripted result has added = 0 and duplicate = 1, yet the keyword joins the tracked set
  // beside the first one.
  test::await(cubit.track(item(1)));
  EXPECT_EQ(state().trackedUuids, (QSet<QString>{"d1-0", "d1-1"}));
}

TEST_F(DiscoveredTrackingTest, ignoresKeywordsThatAreTrackedElsewhereOrNotOnThePage) {
  test::await(cubit.track(item(0)));
  research->writes.clear();

  test::await(cubit.track(item(2)));                    // tracked before the sheet opened
  test::await(cubit.track(item(0)));                    // tracked from this sheet
  test::await(cubit.track(discoveredBo("elsewhere")));  // not on the current page
  research->writeGate.hold(true);
  // The gate keeps this request open, so the next call arrives while trackingUuid is set and is
  // refused.
  detach(cubit.track(item(1)));
  detach(cubit.track(item(1)));  // a tracking request runs
  research->writeGate.hold(false);

  EXPECT_EQ(research->writes, (QStringList{"add ctx-1 kw d1-1 ana@example.com"}));
}

TEST_F(DiscoveredTrackingTest, nothingIsTrackedWhileAPageLoadsAndNoLoadStartsWhileTracking) {
  discovered->gate.hold(true);
  detach(cubit.load(2));
  // The await returns although the page gate is shut, because track() gives up at once during a
  // load, even for a keyword still on show.
  test::await(cubit.track(item(0)));
  EXPECT_TRUE(research->writes.isEmpty());
  discovered->gate.hold(false);

  research->writeGate.hold(true);
  detach(cubit.track(state().page->items[0]));
  detach(cubit.load(3));
  // Page 1 comes from the fixture's constructor. The load(3) sent during tracking left no read
  // behind.
  EXPECT_EQ(pagesAsked(), (QList<int>{1, 2}));
  research->writeGate.hold(false);
}

TEST_F(DiscoveredTrackingTest, aRejectionOrAFailureLeavesTheKeywordTrackableWithTheError) {
  // The service reports a rejection as a success with a count. The cubit has to turn it into an
  // error itself, with its own message and marked as retryable.
  research->addAnswer = Success{BatchKeywordResultBo{.rejected = 1, .rejectedValues = {"kw d1-0"}}};
  test::await(cubit.track(item(0)));
  ASSERT_TRUE(state().error);
  EXPECT_EQ(state().error->code(), AppErrorCode::validation);
  EXPECT_EQ(state().error->message(), "No se ha podido añadir esta keyword. Inténtalo de nuevo.");
  EXPECT_TRUE(state().error->retryable());
  EXPECT_TRUE(state().trackedUuids.isEmpty());

  const AppError failure = AppError::genericFailure();
  research->addAnswer = Failure{failure};
  test::await(cubit.track(item(0)));
  EXPECT_EQ(state().error, failure);
  EXPECT_FALSE(state().isTracked(item(0)));

  // Tracking another keyword clears it.
  research->addAnswer = Success{BatchKeywordResultBo{.added = 1}};
  research->writeGate.hold(true);
  detach(cubit.track(item(1)));
  // Checked while the write is still held: the old error goes when the new request starts, not
  // when it is answered.
  EXPECT_FALSE(state().error);
  research->writeGate.hold(false);
  EXPECT_EQ(state().trackedUuids, (QSet<QString>{"d1-1"}));
}

TEST_F(DiscoveredTrackingTest, anAnswerAfterCloseIsDropped) {
  research->writeGate.hold(true);
  detach(cubit.track(item(0)));
  const DiscoveredKeywordsState tracking = state();

  cubit.close();
  research->writeGate.hold(false);

  // The snapshot still has trackingUuid set. The request did reach the service, but its result no
  // longer touches the state.
  EXPECT_EQ(state(), tracking);
  EXPECT_EQ(research->writes.size(), 1);
}

}  // namespace
}  // namespace qv
