// The user's tags come again with every refresh of the keyword page: a tag created, renamed or
// deleted elsewhere (the assistant, another device) is listed as the server has it after one
// refresh, a failed request keeps the list shown, and an older request's answer never replaces a
// newer one's. Set against the user's own tag edits, in every order of their events: a list read
// before the edit landed never takes the edit off the screen, and one more read then shows the
// server's list.
#include "state/keywords/keywords_cubit.h"

#include "state/keywords/keywords_transitions.h"

#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "support/async_wait.h"
#include "support/fake_preference_store.h"
#include "support/qt_printers.h"

#include "keywords_builders.h"
#include "state/research/analytics_state_fakes.h"
#include "state/research/research_state_fakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;

UserTagBo reloadedTag(const char* uuid, const char* name, const char* color = "blue") {
  return {.uuid = QString::fromLatin1(uuid), .name = QString::fromLatin1(name), .color = QString::fromLatin1(color)};
}

const QList<UserTagBo> kShownTags{reloadedTag("t1", "alpha"), reloadedTag("t2", "beta")};

class KeywordsTagReload : public ::testing::Test {
 protected:
  KeywordsTagReload() {
    research->keywordsAnswer = [](const test::KeywordPageQuery& q) -> Result<PageBo<TrackedKeywordBo>> {
      return Success{test::keywordPage({test::keywordRow("k1")}, -1, q.page, q.pageSize)};
    };
  }
  ~KeywordsTagReload() override { delete cubit; }

  void show() {
    research->tagsAnswer = Success{kShownTags};
    test::await(cubit->loadFor(test::marketContext("c1"), test::kKeywordsNoon - 24h * 29, test::publishedApp(),
                               test::kKeywordsNoon));
    ASSERT_EQ(cubit->state().tags, kShownTags);
  }

  VirtualClock clock;
  std::shared_ptr<test::ScriptedResearchService> research = test::ScriptedResearchService::create();
  std::shared_ptr<test::ScriptedAnalyticsService> analytics = std::make_shared<test::ScriptedAnalyticsService>(clock);
  std::shared_ptr<test::FakePreferenceStore> store = test::FakePreferenceStore::create();
  KeywordsCubit* cubit = new KeywordsCubit(research, analytics,
                                           std::make_shared<SharedPreferencesDesktopPreferencesService>(store),
                                           QStringLiteral("ana@example.com"), clock, clock);
};

struct ServerTagChange {
  const char* name;
  QList<UserTagBo> server;
};
void PrintTo(const ServerTagChange& c, std::ostream* os) { *os << c.name; }

class KeywordsTagReloadAfterChange : public KeywordsTagReload,
                                     public ::testing::WithParamInterface<ServerTagChange> {};

TEST_P(KeywordsTagReloadAfterChange, oneRefreshListsTheServersTagsWithThePage) {
  show();
  const int pages = research->keywordQueries.size();
  research->tagsAnswer = Success{GetParam().server};
  test::await(cubit->refresh());
  EXPECT_EQ(cubit->state().tags, GetParam().server);
  EXPECT_EQ(research->keywordQueries.size(), pages + 1);
}

INSTANTIATE_TEST_SUITE_P(
    KeywordsTags, KeywordsTagReloadAfterChange,
    ::testing::Values(
        ServerTagChange{"created", {reloadedTag("t1", "alpha"), reloadedTag("t2", "beta"), reloadedTag("t3", "gamma")}},
        ServerTagChange{"renamedAndRecoloured", {reloadedTag("t2", "Beta", "red"), reloadedTag("t1", "alpha")}},
        ServerTagChange{"deleted", {reloadedTag("t2", "beta")}}, ServerTagChange{"allDeleted", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeywordsTagReload, aFailedTagRequestKeepsTheListAndNothingIsAskedBeforeTheFirstSelection) {
  test::await(cubit->refresh());
  EXPECT_EQ(research->tagCalls, 0);

  show();
  research->tagsAnswer = Failure{AppError::genericFailure()};
  test::await(cubit->refresh());
  EXPECT_EQ(cubit->state().tags, kShownTags);
  EXPECT_FALSE(cubit->state().error);
}

TEST_F(KeywordsTagReload, anOlderTagRequestAnsweredLaterDoesNotReplaceTheNewerList) {
  show();
  research->tagsGate.hold(true);
  // A change of period asks for the lists, then a refresh asks for the tags again.
  Task<void> reselecting = cubit->loadFor(test::marketContext("c1"), test::kKeywordsNoon - 24h * 6,
                                          test::publishedApp(), test::kKeywordsNoon, QList<MarketContextBo>{});
  Task<void> refreshing = cubit->refresh();
  ASSERT_EQ(research->tagsGate.waiting(), 2u);

  research->tagsAnswer = Success{QList<UserTagBo>{reloadedTag("t9", "vieja")}};
  research->tagsGate.releaseNext();
  research->tagsAnswer = Success{QList<UserTagBo>{reloadedTag("t1", "nueva")}};
  research->tagsGate.releaseNext();
  test::await(std::move(reselecting));
  test::await(std::move(refreshing));
  EXPECT_EQ(cubit->state().tags, (QList<UserTagBo>{reloadedTag("t1", "nueva")}));

  // And a local tag edit started while a refresh's request runs is not undone by its answer.
  research->tagsGate.hold(true);
  Task<void> again = cubit->refresh();
  research->createTagAnswer = Success{reloadedTag("t5", "propia")};
  test::await(cubit->createTag("propia", "blue"));
  research->tagsGate.releaseNext();  // read on the server before the tag was stored
  EXPECT_EQ(cubit->state().tags, (QList<UserTagBo>{reloadedTag("t1", "nueva"), reloadedTag("t5", "propia")}));
  research->tagsAnswer = Success{QList<UserTagBo>{reloadedTag("t1", "nueva"), reloadedTag("t5", "propia")}};
  research->tagsGate.hold(false);
  test::await(std::move(again));
  EXPECT_EQ(cubit->state().tags, (QList<UserTagBo>{reloadedTag("t1", "nueva"), reloadedTag("t5", "propia")}));
}

// ---- the user's own tag edits against the reads of the list ----

enum class TagEvent {
  refreshBegins,        // a refresh asks for the list
  listsBegin,           // a change of period asks for the tags, then the markets
  editBegins,           // the user's edit is sent
  editAnswered,         // its answer arrives
  readBeforeAnswered,   // the oldest read waiting answers the list as it was before the edit landed
  readAfterAnswered,    // … as it is after the edit landed
  marketsAnswered,      // the markets of the change of period answer
};

struct TagEditOrder {
  const char* name;
  bool rename;  // else a creation
  std::vector<TagEvent> events;
  int reads;  // tag lists asked for from the first event on
};
void PrintTo(const TagEditOrder& c, std::ostream* os) { *os << c.name; }

class KeywordsTagEditOrder : public KeywordsTagReload, public ::testing::WithParamInterface<TagEditOrder> {
 protected:
  // The server's list once the edit has landed; another device renamed "beta" meanwhile, which
  // only a read begun after both shows.
  QList<UserTagBo> serverAfter() const {
    if (GetParam().rename) return {reloadedTag("t1", "Alfa", "red"), reloadedTag("t2", "gamma")};
    return {reloadedTag("t1", "alpha"), reloadedTag("t2", "gamma"), reloadedTag("t5", "propia")};
  }
  // The edit's own result, which no state after its answer may lack.
  bool showsEdit(const KeywordsState& s) const {
    const UserTagBo wanted = GetParam().rename ? reloadedTag("t1", "Alfa", "red") : reloadedTag("t5", "propia");
    return s.tags.contains(wanted);
  }
};

TEST_P(KeywordsTagEditOrder, theEditStaysOnScreenAndTheServersListFollows) {
  show();
  const int readsBefore = research->tagCalls;
  research->tagsGate.hold(true);
  research->contextsGate.hold(true);
  research->writeGate.hold(true);
  research->createTagAnswer = Success{reloadedTag("t5", "propia")};
  research->updateTagAnswer = Success{reloadedTag("t1", "Alfa", "red")};
  bool answered = false;
  int statesWithoutEdit = 0;
  QObject::connect(cubit, &CubitBase::changed, cubit, [&] {
    if (answered && !showsEdit(cubit->state())) ++statesWithoutEdit;
  });

  std::vector<Task<void>> running;
  for (const TagEvent event : GetParam().events) {
    switch (event) {
      case TagEvent::refreshBegins:
        running.push_back(cubit->refresh());
        break;
      case TagEvent::listsBegin:
        running.push_back(cubit->loadFor(test::marketContext("c1"), test::kKeywordsNoon - 24h * 6, test::publishedApp(),
                                         test::kKeywordsNoon));
        break;
      case TagEvent::editBegins:
        running.push_back(GetParam().rename ? cubit->updateTag("t1", "Alfa", "red") : cubit->createTag("propia", "blue"));
        break;
      case TagEvent::editAnswered:
        answered = true;
        research->writeGate.releaseNext();
        ASSERT_TRUE(showsEdit(cubit->state()));
        break;
      case TagEvent::readBeforeAnswered:
        research->tagsAnswer = Success{kShownTags};
        research->tagsGate.releaseNext();
        break;
      case TagEvent::readAfterAnswered:
        research->tagsAnswer = Success{serverAfter()};
        research->tagsGate.releaseNext();
        break;
      case TagEvent::marketsAnswered:
        research->contextsGate.releaseNext();
        break;
    }
  }
  // Whatever is asked for from now on reads the server after the edit.
  research->tagsAnswer = Success{serverAfter()};
  research->tagsGate.hold(false);
  research->contextsGate.hold(false);
  research->writeGate.hold(false);
  for (Task<void>& task : running) test::await(std::move(task));

  EXPECT_EQ(statesWithoutEdit, 0) << "the edit left the screen after its answer";
  EXPECT_EQ(cubit->state().tags, tagsSortedByName(serverAfter()));
  EXPECT_EQ(research->tagCalls - readsBefore, GetParam().reads);
}

using enum TagEvent;
INSTANTIATE_TEST_SUITE_P(
    KeywordsTags, KeywordsTagEditOrder,
    ::testing::Values(
        // Begun while the edit ran, read on the server before it landed, answered after it.
        TagEditOrder{"readBegunDuringTheEditAnsweredAfter", false,
                     {editBegins, refreshBegins, editAnswered, readBeforeAnswered}, 2},
        TagEditOrder{"renameReadBegunDuringTheEditAnsweredAfter", true,
                     {editBegins, refreshBegins, editAnswered, readBeforeAnswered}, 2},
        TagEditOrder{"readBegunBeforeTheEditAnsweredAfter", false,
                     {refreshBegins, editBegins, editAnswered, readBeforeAnswered}, 2},
        TagEditOrder{"readBegunBeforeTheEditHoldingIt", false,
                     {refreshBegins, editBegins, editAnswered, readAfterAnswered}, 2},
        TagEditOrder{"readAnsweredWhileTheEditRan", false,
                     {editBegins, refreshBegins, readBeforeAnswered, editAnswered}, 2},
        TagEditOrder{"renameReadAnsweredWhileTheEditRan", true,
                     {refreshBegins, editBegins, readBeforeAnswered, editAnswered}, 2},
        // The tags of a change of period answered before the edit landed, shown with the markets
        // after the edit's answer.
        TagEditOrder{"listsOfAPeriodChangeShownAfterTheEdit", false,
                     {editBegins, listsBegin, readBeforeAnswered, editAnswered, marketsAnswered}, 2},
        // Begun after the answer: the server's list as it is, read once.
        TagEditOrder{"readBegunAfterTheAnswer", false, {editBegins, editAnswered, refreshBegins, readAfterAnswered}, 1},
        TagEditOrder{"renameReadBegunAfterTheAnswer", true,
                     {editBegins, editAnswered, refreshBegins, readAfterAnswered}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
