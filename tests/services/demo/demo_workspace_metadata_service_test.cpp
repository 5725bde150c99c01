// The demo metadata drafts over the shipped catalogue: the two generated drafts, drafts created
// and saved without being stored, the fixed limits, the generated analysis per story, and the
// failures for unknown apps and apps with too few keywords.
#include "services/demo/demo_workspace_metadata_service.h"

#include "support/async_wait.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono;

// Runs the demo metadata service over a fixture repository that reads the shipped catalogue, with
// a virtual clock fixed at 05:00 on 10 March 2026. A test picks an app by its story, passes the
// app's uuid to the service and awaits the result. Drafts and analysis are worked out from the
// app's profile and its leading base keywords, so expectations are built from the same profile.
// The last test swaps in an edited catalogue to reach the case of too few keywords.
const Instant kDemoMetadataNow = Instant(sys_days(year(2026) / 3 / 10) + hours(5));
const Instant kDemoMetadataClosedDay = Instant(sys_days(year(2026) / 3 / 9) + hours(23) + minutes(59) + seconds(59));

struct DemoWorkspaceMetadataTest : ::testing::Test {
  // Members initialise in declaration order: the repository needs the clock, and the service needs
  // the repository, so these three must keep their order.
  VirtualClock clock{kDemoMetadataNow};
  std::shared_ptr<DemoFixtureRepository> repository =
      std::make_shared<DemoFixtureRepository>(DemoFixtureRepository::resourceAssets(), clock);
  DemoWorkspaceMetadataService metadata{repository};

  // Finds the first app with the given story. An unmatched story throws, which fails the test at
  // once instead of letting it compare against the wrong profile.
  const DemoAppProfile& appWithStory(const QString& story) {
    for (const DemoAppProfile& each : repository->catalog().apps)
      if (each.story == story) return each;
    throw std::logic_error("no such story in the catalogue");
  }
};

TEST_F(DemoWorkspaceMetadataTest, draftsAreTheUsAndEsDraftsOfTheApp) {
  const DemoAppProfile app = appWithStory("excellent");
  const auto drafts = test::await(metadata.drafts("tracked", app.uuid));
  ASSERT_TRUE(drafts.isSuccess());
  ASSERT_EQ(drafts.value().size(), 2);
  const MetadataDraftBo& us = drafts.value()[0];
  EXPECT_EQ(us.storefront, "us");
  EXPECT_EQ(drafts.value()[1].storefront, "es");
  // Both drafts carry the same uuid, so the uuid alone does not tell them apart; the storefront
  // does.
  EXPECT_EQ(us.uuid, drafts.value()[1].uuid);
  // The first 23 characters of a uuid are its first four groups with their hyphens
  // (8+1+4+1+4+1+4). Adding a hyphen and twelve digits gives the full 36 again, so the id is
  // stable for a given app.
  EXPECT_EQ(us.uuid, app.uuid.left(23) + "-000000000777");
  EXPECT_EQ(us.ownerType, "tracked");
  EXPECT_EQ(us.ownerUuid, app.uuid);
  EXPECT_EQ(us.title, "FocusFlow: Focus Timer");
  EXPECT_EQ(us.subtitle, "Pomodoro & deep work");
  EXPECT_EQ(us.keywordField, app.baseKeywords.mid(0, 8).join(","));
  EXPECT_EQ(us.version, 3);
  // Dates count back from the last second of the day before the clock's day, not from the current
  // time: 9 March 23:59:59 less 30 days is 7 February 23:59:59.
  EXPECT_EQ(us.createdAt, kDemoMetadataClosedDay - days(30));
}

TEST_F(DemoWorkspaceMetadataTest, eachStoryHasItsTextsAndAnAppWithNineKeywordsUsesEight) {
  const struct {
    const char* story;
    const char* title;
    const char* subtitle;
  } cases[] = {{"opportunity", "PlantCare & Water Reminder", "Identify and grow plants"},
               {"decline", "PocketChef Easy Recipes", "Meal plans and cooking ideas"}};
  // Drafts are requested for "gb" and a "temporary" owner, neither of which the generated pair
  // above uses, so both values must come from the arguments.
  for (const auto& c : cases) {
    const DemoAppProfile app = appWithStory(c.story);
    const auto created = test::await(metadata.create("temporary", app.uuid, "gb"));
    ASSERT_TRUE(created.isSuccess()) << c.story;
    EXPECT_EQ(created.value().storefront, "gb") << c.story;
    EXPECT_EQ(created.value().ownerType, "temporary") << c.story;
    EXPECT_EQ(created.value().title, c.title) << c.story;
    EXPECT_EQ(created.value().subtitle, c.subtitle) << c.story;
    EXPECT_EQ(created.value().keywordField.split(',').size(), 8) << c.story;
  }
}

TEST_F(DemoWorkspaceMetadataTest, anUpdateIsAcceptedWithTheSameVersionAndNothingIsStored) {
  const DemoAppProfile app = appWithStory("decline");
  // The draft is copied out of the awaited result, so it stays valid for the later comparisons.
  const MetadataDraftBo draft = test::await(metadata.drafts("tracked", app.uuid)).value()[0];
  // The three texts go in as keyword field, subtitle, title. They are all strings, so a swapped
  // pair would still compile; the different values here are what catches it.
  const auto saved = test::await(metadata.update(draft, "k1,k2", "Sub nuevo", "Título nuevo"));
  ASSERT_TRUE(saved.isSuccess());
  MetadataDraftBo expected = draft;
  expected.title = "Título nuevo";
  expected.subtitle = "Sub nuevo";
  expected.keywordField = "k1,k2";
  // Comparing the whole draft also pins what an update leaves alone, such as the version, which is
  // not raised.
  EXPECT_EQ(saved.value(), expected);
  EXPECT_EQ(test::await(metadata.drafts("tracked", app.uuid)).value()[0], draft);

  const auto rules = test::await(metadata.rules());
  ASSERT_TRUE(rules.isSuccess());
  // The list comparison covers order as well as values, so the title limit must stay first.
  const QList<std::pair<QString, std::int64_t>> limits{{"title", 30}, {"subtitle", 30}, {"keyword_field", 100}};
  EXPECT_EQ(rules.value().limits, limits);
}

TEST_F(DemoWorkspaceMetadataTest, theAnalysisComesFromTheFirstEightKeywordsWhateverTheTexts) {
  const DemoAppProfile excellent = appWithStory("excellent");
  const auto analysis = test::await(metadata.analyze("x", "tracked", excellent.uuid, "us", "y", "z"));
  ASSERT_TRUE(analysis.isSuccess());
  const MetadataAnalysisBo& value = analysis.value();
  // Five covered keywords and three candidates share out the first eight base keywords in order:
  // coverage[0] is keyword 0 and candidates[2] is keyword 7.
  ASSERT_EQ(value.coverage.size(), 5);
  ASSERT_EQ(value.candidates.size(), 3);
  EXPECT_TRUE(value.issues.isEmpty());
  EXPECT_TRUE(value.duplicatedTerms.isEmpty());
  EXPECT_EQ(value.coverage[0], (MetadataCoverageBo{.keyword = excellent.baseKeywords[0], .fields = {"title"},
                                                   .popularity = 72, .difficulty = 28.0, .rank = 1}));
  EXPECT_EQ(value.coverage[3].fields, QStringList{"subtitle"});
  EXPECT_EQ(value.coverage[4].fields, QStringList{"keyword_field"});
  // From the first keyword to the eighth, popularity falls from 72 to 44, difficulty rises from 28
  // to 63 and the rank goes from 1 to 8.
  EXPECT_EQ(value.candidates[2], (MetadataCoverageBo{.keyword = excellent.baseKeywords[7], .fields = {"keyword_field"},
                                                     .popularity = 44, .difficulty = 63.0, .rank = 8}));
  // Another first argument, storefront and pair of texts give an equal analysis for the same app.
  EXPECT_EQ(test::await(metadata.analyze("other", "tracked", excellent.uuid, "es", "", "")).value(), value);

  const auto decline = test::await(metadata.analyze("", "tracked", appWithStory("decline").uuid, "us", "", ""));
  ASSERT_TRUE(decline.isSuccess());
  ASSERT_EQ(decline.value().issues.size(), 1);
  EXPECT_EQ(decline.value().issues[0],
            (MetadataIssueBo{"subtitle", "warning", "El subtítulo no cubre las intenciones con mayor oportunidad."}));
  // Ranks depend on the story: here they run from 9 to 23 over the eight keywords, against 1 to 8
  // for "excellent".
  EXPECT_EQ(decline.value().coverage[0].rank, 9);
  EXPECT_EQ(decline.value().candidates[2].rank, 23);
}

TEST_F(DemoWorkspaceMetadataTest, anUnknownAppOrOneWithTooFewKeywordsFails) {
  EXPECT_TRUE(test::await(metadata.drafts("tracked", "nobody")).isFailure());
  EXPECT_TRUE(test::await(metadata.create("tracked", "nobody", "us")).isFailure());
  EXPECT_TRUE(test::await(metadata.analyze("", "tracked", "nobody", "us", "", "")).isFailure());

  // The shipped catalogue with its first app cut to three base keywords.
  QByteArray shipped = *DemoFixtureRepository::resourceAssets()(DemoFixtureRepository::kCatalogAsset);
  Json catalogue = parseJson(shipped);
  // This is a reference into the parsed catalogue, so the assignment below edits it in place. The
  // edit has to come before the catalogue is turned back into text.
  Json& first = catalogue["apps"][0];
  first["baseKeywords"] = Json::array({"a", "b", "c"});
  const QByteArray trimmed = jsonText(catalogue);
  // The loader ignores the asset name and returns the trimmed catalogue for any request. It holds
  // its own copy of the bytes.
  auto few = std::make_shared<DemoFixtureRepository>(
      [trimmed](const QString&) -> std::optional<QByteArray> { return trimmed; }, clock);
  DemoWorkspaceMetadataService short_(few);
  const QString uuid = QString::fromStdString(first["uuid"].get<std::string>());
  const auto draft = test::await(short_.create("tracked", uuid, "us"));
  ASSERT_TRUE(draft.isSuccess());
  // A draft takes up to eight keywords, so three are enough to create one; only the analysis below
  // fails for lack of them.
  EXPECT_EQ(draft.value().keywordField, "a,b,c");
  const auto analysis = test::await(short_.analyze("", "tracked", uuid, "us", "", ""));
  ASSERT_TRUE(analysis.isFailure());
  EXPECT_EQ(analysis.error().diagnostics()->context->area, DiagnosticArea::metadata);
}

}  // namespace
}  // namespace qv
