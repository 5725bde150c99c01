// The user's tags come again with every refresh of the keyword page: a tag created, renamed or
// deleted elsewhere (the assistant, another device) is listed as the server has it after one
// refresh, a failed request keeps the list shown, and an older request's answer never replaces a
// newer one's.
#include "state/keywords/keywords_cubit.h"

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
  research->tagsGate.hold(false);
  test::await(std::move(again));
  EXPECT_EQ(cubit->state().tags, (QList<UserTagBo>{reloadedTag("t1", "nueva"), reloadedTag("t5", "propia")}));
}

}  // namespace
}  // namespace qv
