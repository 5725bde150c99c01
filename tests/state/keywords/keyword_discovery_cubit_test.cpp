// The keyword discovery holder over scripted insights and research: which read a source makes and
// with what, the filter range check, the page selection and its limit of 50, batch adds with their
// outcome line, failures, and answers dropped after a newer load, a reset or the close.
#include "state/keywords/keyword_discovery_cubit.h"

#include "state/keywords/keyword_discovery_fakes.h"
#include "state/research/research_state_fakes.h"
#include "support/async_wait.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using DiscoveryStatus = KeywordDiscoveryStatus;
using test::SuggestionCall;
using test::suggestionPage;

const QString kDiscoveryOwner = QStringLiteral("ana@example.com");

// The cubit comes last among the members, so it is built from services that exist and is destroyed
// before the fixture lets go of them.
class KeywordDiscoveryTest : public ::testing::Test {
 protected:
  KeywordDiscoveryTest() {
    // Each page holds 50 suggestions named s<page>-<i>, with indices 0 to 2 already tracked. That
    // leaves 47 that can be ticked.
    insights->answer = [](const SuggestionCall& call) -> Result<SuggestionPageBo> {
      return Success{suggestionPage(call.page, 50, 120, {0, 1, 2})};
    };
  }
  ~KeywordDiscoveryTest() override { cubit.close(); }

  const KeywordDiscoveryState& state() const { return cubit.state(); }
  // Passes no tracked keyword, so it goes down the suggestions path.
  void openSuggestions() { test::await(cubit.open("ctx-1", "Rival", "app-9")); }

  std::shared_ptr<test::ScriptedSuggestionService> insights = test::ScriptedSuggestionService::create();
  std::shared_ptr<test::ScriptedResearchService> research = test::ScriptedResearchService::create();
  KeywordDiscoveryCubit cubit{insights, research, kDiscoveryOwner};
};

TEST_F(KeywordDiscoveryTest, aSourceWithoutTrackedKeywordReadsSuggestionsAndOneWithItReadsTerms) {
  openSuggestions();
  ASSERT_EQ(insights->calls.size(), 1);
  // A reference into `calls`, good only until the next read appends to that list. It is not used
  // after the second open().
  const SuggestionCall& suggestions = insights->calls[0];
  EXPECT_EQ(suggestions.kind, "suggestions");
  EXPECT_EQ(suggestions.contextUuid, "ctx-1");
  EXPECT_EQ(suggestions.pageSize, 50);
  EXPECT_EQ(suggestions.sourceUuid, "app-9");
  EXPECT_EQ(suggestions.ordering, "-frequency");
  EXPECT_EQ(suggestions.page, 1);
  EXPECT_FALSE(suggestions.minPopularity || suggestions.maxDifficulty);
  EXPECT_EQ(state().status, DiscoveryStatus::loaded);
  EXPECT_EQ(state().sourceName, "Rival");
  EXPECT_EQ(state().page->page.items.size(), 50);

  // The fourth argument switches the read to extractKeywords, which takes no context. The state
  // still keeps ctx-2, since a later add needs it.
  test::await(cubit.open("ctx-2", "Otra", "app-3", QStringLiteral("tk-7")));
  ASSERT_EQ(insights->calls.size(), 2);
  EXPECT_EQ(insights->calls[1].kind, "extract");
  EXPECT_EQ(insights->calls[1].sourceUuid, "app-3");
  EXPECT_EQ(insights->calls[1].trackedKeywordUuid, "tk-7");
  EXPECT_EQ(insights->calls[1].pageSize, 50);
  EXPECT_EQ(state().contextUuid, QString("ctx-2"));
  EXPECT_EQ(state().trackedKeywordUuid, QString("tk-7"));
}

TEST_F(KeywordDiscoveryTest, filtersOutsideZeroToHundredOnlySetTheValidationError) {
  struct Case {
    std::optional<double> maxDifficulty;
    std::optional<int> minPopularity;
    bool accepted;
  };
  // Both ends of the range are allowed: 100.0 with 0 and 0.0 with 100 pass, while 100.5 and -0.5
  // do not. One bad value is enough to refuse the pair, as in {100.5, 0}. An empty value means no
  // limit and skips the check.
  const QList<Case> cases{{std::nullopt, 101, false}, {-0.5, std::nullopt, false}, {100.5, 0, false},
                          {std::nullopt, -1, false},  {100.0, 0, true},            {0.0, 100, true},
                          {std::nullopt, std::nullopt, true}};
  for (const Case& c : cases) {
    // Opening again gives each case a fresh state without the previous error. The tick on s1-10,
    // an untracked row, gives the filter a selection to clear or to keep.
    openSuggestions();
    cubit.select("s1-10", true);
    const KeywordDiscoveryState before = state();
    insights->calls.clear();

    test::await(cubit.filter(c.maxDifficulty, c.minPopularity, "difficulty"));

    if (c.accepted) {
      ASSERT_EQ(insights->calls.size(), 1);
      EXPECT_EQ(insights->calls[0].maxDifficulty, c.maxDifficulty);
      EXPECT_EQ(insights->calls[0].minPopularity, c.minPopularity);
      EXPECT_EQ(insights->calls[0].ordering, "difficulty");
      EXPECT_EQ(insights->calls[0].page, 1);
      EXPECT_EQ(state().ordering, "difficulty");
      EXPECT_TRUE(state().selected.isEmpty());
      EXPECT_FALSE(state().error);
    } else {
      EXPECT_TRUE(insights->calls.isEmpty());
      ASSERT_TRUE(state().error);
      EXPECT_EQ(state().error->code(), AppErrorCode::validation);
      EXPECT_EQ(state().error->message(), "Utiliza valores entre 0 y 100.");
      EXPECT_FALSE(state().error->retryable());
      // Putting the old error back into a copy and comparing whole states proves that the error is
      // the only thing a refused filter changes: page, ordering and selection stay.
      KeywordDiscoveryState kept = state();
      kept.error = before.error;
      EXPECT_EQ(kept, before);
    }
  }
}

TEST_F(KeywordDiscoveryTest, selectingAPageTakesItsFirstFiftyUntrackedSuggestions) {
  struct Case {
    int size;
    QList<int> tracked;
    int expected;
  };
  // The limit counts untracked rows, not positions. 50 rows with 3 tracked give 47; 60 rows with
  // index 5 tracked leave 59, cut to 50, so the last one taken is s1-50.
  for (const Case& c : QList<Case>{{50, {0, 1, 2}, 47}, {60, {}, 50}, {60, {5}, 50}, {4, {0, 1, 2, 3}, 0}}) {
    // The case is captured by value because the service keeps this function after the loop
    // variable is gone.
    insights->answer = [c](const SuggestionCall& call) -> Result<SuggestionPageBo> {
      return Success{suggestionPage(call.page, c.size, c.size, c.tracked)};
    };
    openSuggestions();

    cubit.selectPage(true);

    EXPECT_EQ(state().selected.size(), c.expected) << c.size;
    // Rebuilds the expected selection by walking the page, so the order of the ticks is checked
    // along with their number.
    QList<QString> inOrder;
    for (const KeywordSuggestionBo& item : state().page->page.items)
      if (!item.alreadyTracked && inOrder.size() < 50) inOrder << item.keywordUuid;
    EXPECT_EQ(state().selected, inOrder);
    cubit.selectPage(false);
    EXPECT_TRUE(state().selected.isEmpty());
  }
}

TEST_F(KeywordDiscoveryTest, selectTicksOnlyUntrackedSuggestionsOfThePage) {
  openSuggestions();
  cubit.select("s1-0", true);        // tracked already
  cubit.select("elsewhere", true);  // not on the page
  EXPECT_TRUE(state().selected.isEmpty());

  cubit.select("s1-7", true);
  cubit.select("s1-4", true);
  // Ticking a row twice neither adds it again nor moves it: s1-7 stays first.
  cubit.select("s1-7", true);
  EXPECT_EQ(state().selected, (QList<QString>{"s1-7", "s1-4"}));
  cubit.select("s1-7", false);
  EXPECT_EQ(state().selected, (QList<QString>{"s1-4"}));
}

TEST_F(KeywordDiscoveryTest, pagingClearsTheSelectionAndOnlyTheNewestLoadIsApplied) {
  openSuggestions();
  test::await(cubit.loadPage(2));
  cubit.select("s2-5", true);
  insights->gate.hold(true);

  // The selection is emptied when the load starts, not when its answer comes, so ticks of the old
  // page cannot be sent during the wait.
  detach(cubit.loadPage(3));
  EXPECT_TRUE(state().selected.isEmpty());
  EXPECT_EQ(state().status, DiscoveryStatus::loading);
  EXPECT_EQ(state().page->page.page, 2);  // still shown
  // Unlike the discovered-keywords cubit, this one lets a new load overtake the running one. Both
  // requests are sent, and the answer of the older is thrown away.
  detach(cubit.loadPage(1));
  insights->gate.releaseNext();  // page 3 answers late
  // Had page 3 been applied, the status would be loaded here.
  EXPECT_EQ(state().status, DiscoveryStatus::loading);
  insights->gate.hold(false);

  EXPECT_EQ(state().status, DiscoveryStatus::loaded);
  EXPECT_EQ(state().page->page.page, 1);
}

TEST_F(KeywordDiscoveryTest, aFailedLoadKeepsThePageShownUnderneath) {
  openSuggestions();
  const AppError failure = AppError::genericFailure();
  insights->answer = [failure](const SuggestionCall&) -> Result<SuggestionPageBo> { return Failure{failure}; };

  test::await(cubit.loadPage(2));

  EXPECT_EQ(state().status, DiscoveryStatus::error);
  EXPECT_EQ(state().error, failure);
  // The selection and page number asked for do not matter here: page 1 stays on show because a
  // failure replaces the status and the error, not the page.
  EXPECT_EQ(state().page->page.page, 1);
}

TEST_F(KeywordDiscoveryTest, anAddSendsTheTickedKeywordsInPageOrderAndReloadsTheSamePage) {
  openSuggestions();
  test::await(cubit.loadPage(2));
  // Ticked 9 before 4, yet the request lists s2-4 first: the add follows the rows of the page, not
  // the order of the ticks.
  cubit.select("s2-9", true);
  cubit.select("s2-4", true);
  // The counts deliberately differ from the two ticks, so the outcome line must come from the
  // service's result and not from the size of the selection.
  research->addAnswer = Success{BatchKeywordResultBo{.added = 3, .duplicate = 2, .rejected = 0}};
  insights->calls.clear();

  const bool added = test::await(cubit.addSelected());

  EXPECT_TRUE(added);
  EXPECT_EQ(research->writes, (QStringList{"add ctx-1 word s2-4,word s2-9 ana@example.com"}));
  EXPECT_EQ(state().notice, QString("3 añadidas; 2 existentes; 0 rechazadas."));
  // A successful add reads the page again, so that the rows just added can come back as tracked.
  ASSERT_EQ(insights->calls.size(), 1);
  EXPECT_EQ(insights->calls[0].page, 2);
  EXPECT_TRUE(state().selected.isEmpty());
  EXPECT_FALSE(state().saving);
  EXPECT_EQ(state().status, DiscoveryStatus::loaded);

  // The outcome line stays through later loads, until a fresh state.
  test::await(cubit.loadPage(3));
  EXPECT_EQ(state().notice, QString("3 añadidas; 2 existentes; 0 rechazadas."));
  // A filter starts from a fresh state, which is what drops the outcome line; changing page does
  // not.
  test::await(cubit.filter(std::nullopt, std::nullopt, "keyword"));
  EXPECT_FALSE(state().notice);
}

TEST_F(KeywordDiscoveryTest, nothingToAddAnswersFalseWithoutARequest) {
  openSuggestions();
  EXPECT_FALSE(test::await(cubit.addSelected()));
  EXPECT_TRUE(research->writes.isEmpty());
}

TEST_F(KeywordDiscoveryTest, aFailedAddKeepsTheSelectionAndThePage) {
  openSuggestions();
  cubit.select("s1-3", true);
  const AppError failure = AppError::genericFailure();
  research->addAnswer = Failure{failure};
  insights->calls.clear();

  EXPECT_FALSE(test::await(cubit.addSelected()));

  EXPECT_FALSE(state().saving);
  EXPECT_EQ(state().error, failure);
  // A failed add is reported through the error alone. The page status stays loaded and no reload
  // follows, so the same ticks can be sent again.
  EXPECT_EQ(state().status, DiscoveryStatus::loaded);
  EXPECT_EQ(state().selected, (QList<QString>{"s1-3"}));
  EXPECT_TRUE(insights->calls.isEmpty());
}

TEST_F(KeywordDiscoveryTest, whileAnAddRunsEverythingButResetIsIgnored) {
  openSuggestions();
  cubit.select("s1-3", true);
  research->addAnswer = Success{BatchKeywordResultBo{.added = 1}};
  research->writeGate.hold(true);
  detach(cubit.addSelected());
  ASSERT_TRUE(state().saving);
  // Comparing with this snapshot after all the calls shows that none of them left a mark, not even
  // an error.
  const KeywordDiscoveryState saving = state();
  insights->calls.clear();

  detach(cubit.open("ctx-2", "Otra", "app-2"));
  detach(cubit.loadPage(2));
  detach(cubit.filter(10.0, 10, "keyword"));
  cubit.select("s1-4", true);
  cubit.selectPage(false);
  // Can be awaited with the write gate shut, because a second add answers false before it reaches
  // the service.
  EXPECT_FALSE(test::await(cubit.addSelected()));
  EXPECT_EQ(state(), saving);
  EXPECT_TRUE(insights->calls.isEmpty());

  cubit.reset();
  EXPECT_EQ(state(), KeywordDiscoveryState{});
  // The add succeeds only now, after the reset. It must neither write an outcome line nor reload a
  // page into the empty state.
  research->writeGate.hold(false);
  EXPECT_EQ(state(), KeywordDiscoveryState{});
  EXPECT_TRUE(insights->calls.isEmpty());
}

TEST_F(KeywordDiscoveryTest, anAddEndingAfterResetAnswersFalse) {
  openSuggestions();
  cubit.select("s1-3", true);
  research->addAnswer = Success{BatchKeywordResultBo{.added = 1}};
  research->writeGate.hold(true);
  // The task is kept instead of detached because its result is read after the reset.
  auto adding = cubit.addSelected();
  cubit.reset();
  research->writeGate.hold(false);
  // False here does not mean that the service refused: the keyword was added, but the state the
  // add belonged to is gone.
  EXPECT_FALSE(test::await(std::move(adding)));
  EXPECT_EQ(state(), KeywordDiscoveryState{});
}

TEST_F(KeywordDiscoveryTest, answersAfterCloseAreDropped) {
  insights->gate.hold(true);
  detach(cubit.open("ctx-1", "Rival", "app-9"));
  const KeywordDiscoveryState loading = state();
  cubit.close();
  insights->gate.hold(false);
  // The first read never completes for this cubit, so the state stays at loading as it was when
  // closed.
  EXPECT_EQ(state(), loading);
}

}  // namespace
}  // namespace qv
