// The demo fixture repository: the shipped catalogue, reading it once (also after a failure), the
// last closed day, the identifier scheme and the keyword generator's formulas.
#include "services/demo/demo_fixture_repository.h"

#include "core/format_error.h"
#include "core/utc_time.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

using namespace std::chrono;

// Builds an Instant from a UTC calendar date. The time of day defaults to zero, so at(2026, 3, 10)
// is midnight, the very first second of that day.
Instant at(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0) {
  return Instant(sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min) + seconds(s));
}

// Five hours into 10 March, so the last closed day of these tests is 9 March and ends at 23:59:59.
// The generated keywords are dated with that moment.
const Instant kDemoFixtureRepositoryNow = at(2026, 3, 10, 5);

// A catalogue of one app per story (and one of none), tracked in "us" and "es".
QByteArray smallCatalog() {
  // Order matters here, because identifiers are made from positions counted from 1: "us", "es" and
  // "de" are stores 1 to 3, and the app "Three" is app 3. "de" is catalogued but tracked by no
  // app, and "mystery" is a story without rules of its own, which reaches the fallback figures.
  return R"({
    "stores": [{"code": "us", "name": "US"}, {"code": "es", "name": "ES"}, {"code": "de", "name": "DE"}],
    "apps": [
      {"key": "growth", "uuid": "u-1", "appUuid": "a-1", "storeAppId": "101", "name": "One", "developer": "Dev",
       "category": "C", "version": "1.0", "story": "excellent", "stores": ["us", "es"], "baseKeywords": ["timer"]},
      {"key": "opportunity", "uuid": "u-2", "appUuid": "a-2", "storeAppId": "102", "name": "Two", "developer": "Dev",
       "category": "C", "version": "1.0", "story": "opportunity", "stores": ["es"], "baseKeywords": ["plant"]},
      {"key": "x", "uuid": "u-3", "appUuid": "a-3", "storeAppId": "103", "name": "Three", "developer": "Dev",
       "category": "C", "version": "1.0", "story": "decline", "stores": ["us"], "baseKeywords": ["cook", "meal"]},
      {"key": "other", "uuid": "u-4", "appUuid": "a-4", "storeAppId": "104", "name": "Four", "developer": "Dev",
       "category": "C", "version": "1.0", "story": "mystery", "stores": ["us"], "baseKeywords": ["walk"]}
    ]})";
}

// The clock the repositories of a test read; each test sets it where it needs another day.
VirtualClock& testClock() {
  // The static clock outlives the repositories that read it, so a helper can return one by value.
  // Its time carries over from one test to the next, so a test that depends on the day has to set
  // it first.
  static VirtualClock clock(kDemoFixtureRepositoryNow);
  return clock;
}

// Moves the shared clock as well as building a repository, so a second call also changes the day
// seen by a repository made earlier. The reader owns a copy of the text, but reads is a bare
// pointer: the counter must outlive the repository, and null means that reads are not counted.
DemoFixtureRepository repositoryOver(QByteArray text, int* reads = nullptr, Instant now = kDemoFixtureRepositoryNow) {
  testClock().setNow(now);
  return DemoFixtureRepository(
      [text, reads](const QString& path) -> std::optional<QByteArray> {
        // Runs when the repository loads, not when it is built, so a test that never touches the
        // catalogue does not check the path.
        EXPECT_EQ(path, QStringLiteral("assets/demo/demo_catalog.json"));
        if (reads) ++*reads;
        return text;
      },
      testClock());
}

TEST(DemoFixtureRepository, theShippedCatalogueHasAnExcellentGrowthAppFirstInUsAndEightKeywordsPerApp) {
  testClock().setNow(kDemoFixtureRepositoryNow);
  DemoFixtureRepository repository(DemoFixtureRepository::resourceAssets(), testClock());
  const DemoCatalog& catalog = repository.catalog();
  // Stops the test here if there are too few apps, since first() below needs a list that is not
  // empty.
  ASSERT_GE(catalog.apps.size(), 3);
  EXPECT_EQ(catalog.stores.first().code, QStringLiteral("us"));
  const DemoAppProfile& first = catalog.apps.first();
  EXPECT_EQ(first.story, QStringLiteral("excellent"));
  EXPECT_EQ(first.key, QStringLiteral("growth"));
  EXPECT_EQ(first.stores.first(), QStringLiteral("us"));
  // App 1 in store 1 gives 000001 and 0001; the last group stays zero because a context has no
  // keyword index.
  EXPECT_EQ(repository.contextUuidFor(first, QStringLiteral("us"), catalog),
            QStringLiteral("d2000001-0001-4000-8000-000000000000"));
  QStringList stories;
  for (const DemoAppProfile& app : catalog.apps) {
    // Six texts are made from one base keyword, so eight give at least 48 keywords. That is more
    // than the 45 which the market insights skip before they offer ideas, so every shipped app has
    // some.
    EXPECT_GE(app.baseKeywords.size(), 8) << app.name.toStdString();
    EXPECT_FALSE(app.stores.isEmpty());
    stories.append(app.story);
    // Every icon the catalogue points at is shipped.
    EXPECT_TRUE(DemoFixtureRepository::resourceAssets()(
        DemoFixtureRepository::snapshot(app, QStringLiteral("us")).artworkUrls.value(512)));
  }
  // Together with the excellent first app, these are the stories that the market insights tests
  // look up in the shipped catalogue. Without one of them, their lookup throws.
  EXPECT_TRUE(stories.contains(QStringLiteral("opportunity")));
  EXPECT_TRUE(stories.contains(QStringLiteral("decline")));
}

TEST(DemoFixtureRepository, readsTheAssetOnceAndKeepsTheCatalogue) {
  int reads = 0;
  DemoFixtureRepository repository = repositoryOver(smallCatalog(), &reads);
  // Keeps the address, not a copy: getting the same address again shows that the catalogue object
  // is held and not parsed anew on each call.
  const DemoCatalog* first = &repository.catalog();
  EXPECT_EQ(&repository.catalog(), first);
  EXPECT_EQ(repository.appByStoreAppId(QStringLiteral("102")).name, QStringLiteral("Two"));
  // Three accesses, two to the catalogue and one lookup by store id, share a single read.
  EXPECT_EQ(reads, 1);
}

TEST(DemoFixtureRepository, aFailedLoadIsRememberedWithoutReadingTheAssetAgain) {
  // The cases are an absent asset, text that is not JSON, a root that is not an object, a missing
  // "apps" list and a store code of the wrong type. All of them must surface as the same
  // FormatError.
  const QList<std::optional<QByteArray>> badAssets{std::nullopt, QByteArray("not json"), QByteArray("[]"),
                                                   QByteArray(R"({"stores": []})"),
                                                   QByteArray(R"({"stores": [{"code": 1, "name": "x"}], "apps": []})")};
  for (const std::optional<QByteArray>& asset : badAssets) {
    int reads = 0;
    DemoFixtureRepository repository(
        [asset, &reads](const QString&) {
          ++reads;
          return asset;
        },
        testClock());
    // The first call reads and fails; the second call and the lookup after it must throw the same
    // type from the remembered failure, which is why reads stays at 1.
    EXPECT_THROW(repository.catalog(), FormatError);
    EXPECT_THROW(repository.catalog(), FormatError);
    EXPECT_THROW(repository.appByPortfolioUuid(QStringLiteral("u-1")), FormatError);
    EXPECT_EQ(reads, 1);
  }
}

TEST(DemoFixtureRepository, theLastClosedDayIsTheEndOfThePreviousUtcDay) {
  const struct {
    Instant now;
    Instant closed;
  } cases[] = {
      {at(2026, 3, 10, 5), at(2026, 3, 9, 23, 59, 59)},
      {at(2026, 3, 10, 0), at(2026, 3, 9, 23, 59, 59)},
      {at(2026, 3, 10, 23, 59, 59), at(2026, 3, 9, 23, 59, 59)},
      {at(2026, 3, 1, 0, 0, 1), at(2026, 2, 28, 23, 59, 59)},
  };
  // One repository: the day is read from the clock on every call, never kept.
  const DemoFixtureRepository repository = repositoryOver(smallCatalog());
  // Midnight already belongs to the new day, so 10 March 00:00:00 closes 9 March just as 23:59:59
  // does. The case on 1 March crosses a month end, and 2026 is not a leap year, so it closes 28
  // February.
  for (const auto& each : cases) {
    testClock().setNow(each.now);
    EXPECT_EQ(repository.closedDayUtc(), each.closed) << utcTimestampText(each.now).toStdString();
    // Taking 23:59:59 off the closing second gives 00:00:00 of the same day, so both ends describe
    // one day.
    EXPECT_EQ(repository.closedDayStartUtc(), each.closed - hours(23) - minutes(59) - seconds(59));
  }
}

TEST(DemoFixtureRepository, identifiersFollowTheSchemeAndAnUnknownStoreWritesZero) {
  DemoFixtureRepository repository = repositoryOver(smallCatalog());
  const DemoCatalog& catalog = repository.catalog();
  const DemoAppProfile& third = catalog.apps[2];
  // The app is tracked in "us" alone, yet an identifier for "es" is still formed: app 3, store 2.
  // Getting an identifier is no proof that the context exists.
  EXPECT_EQ(repository.contextUuidFor(third, QStringLiteral("es"), catalog),
            QStringLiteral("d2000003-0002-4000-8000-000000000000"));
  // The last group is the keyword index plus one, in hexadecimal: index 10 becomes 11, written as
  // b.
  EXPECT_EQ(repository.keywordUuid(third, QStringLiteral("de"), 10, catalog),
            QStringLiteral("d3000003-0003-4000-8000-00000000000b"));
  // "fr" is not in the small catalogue, so the store group is 0000, while index 0 still gives 1 in
  // the last group.
  EXPECT_EQ(repository.trackedKeywordUuid(third, QStringLiteral("fr"), 0, catalog),
            QStringLiteral("d4000003-0000-4000-8000-000000000001"));
  // A copy of an app is found by value; one not in the catalogue writes 0 as well.
  DemoAppProfile stranger = third;
  // Changing the uuid alone is enough for the app to match nothing in the catalogue.
  stranger.uuid = QStringLiteral("elsewhere");
  EXPECT_EQ(repository.contextUuidFor(stranger, QStringLiteral("us"), catalog),
            QStringLiteral("d2000000-0001-4000-8000-000000000000"));
  // The group widths are minimums. Numbers with more digits are written whole, not cut, so this
  // text is longer than a regular UUID.
  EXPECT_EQ(DemoFixtureRepository::demoUuid(2, 0x1234567, 0x12345, 1),
            QStringLiteral("d21234567-12345-4000-8000-000000000001"));
}

TEST(DemoFixtureRepository, contextLookupsWalkAppsThenTheirStores) {
  DemoFixtureRepository repository = repositoryOver(smallCatalog());
  const QString secondInEs = QStringLiteral("d2000002-0002-4000-8000-000000000000");
  EXPECT_EQ(repository.storefrontForContext(secondInEs), QStringLiteral("es"));
  EXPECT_EQ(repository.appByContextUuid(secondInEs).uuid, QStringLiteral("u-2"));
  // The app is not tracked in that store: no such context.
  const QString secondInUs = QStringLiteral("d2000002-0001-4000-8000-000000000000");
  // The storefront is answered even for a context that no app tracks, while the app lookup throws.
  // Callers that need a real context must rely on appByContextUuid.
  EXPECT_EQ(repository.storefrontForContext(secondInUs), QStringLiteral("us"));
  EXPECT_THROW(repository.appByContextUuid(secondInUs), std::out_of_range);
  // An unknown identifier gives out_of_range, which keeps it apart from the FormatError of an
  // unreadable catalogue.
  EXPECT_THROW(repository.appByStoreAppId(QStringLiteral("999")), std::out_of_range);
  EXPECT_THROW(repository.appByPortfolioUuid(QStringLiteral("u-9")), std::out_of_range);
}

TEST(DemoFixtureRepository, keywordTextsTakeTheStorefrontsSuffixes) {
  DemoFixtureRepository repository = repositoryOver(smallCatalog());
  const DemoAppProfile& first = repository.catalog().apps.first();
  // The bare base keyword comes first and five variants follow. The order of the variants depends
  // on the storefront: the iPhone one is at index 3 for "de" but at index 2 for "es".
  EXPECT_EQ(DemoFixtureRepository::keywordValues(first, QStringLiteral("de")),
            QStringList({"timer", "timer app", "timer kostenlos", "timer iphone", "timer offline", "timer 2026"}));
  EXPECT_EQ(DemoFixtureRepository::keywordValues(first, QStringLiteral("es")),
            QStringList({"timer", "timer gratis", "timer para iphone", "timer sin internet", "timer fácil",
                         "timer 2026"}));
  EXPECT_EQ(DemoFixtureRepository::keywordValues(first, QStringLiteral("fr")).at(5), QStringLiteral("timer 2026"));
  EXPECT_EQ(DemoFixtureRepository::keywordValues(first, QStringLiteral("fr")).at(4), QStringLiteral("timer hors ligne"));
  // "jp" gets the English wording. The storefront needs no entry in the catalogue, as
  // keywordValues takes none.
  EXPECT_EQ(DemoFixtureRepository::keywordValues(first, QStringLiteral("jp")).at(3), QStringLiteral("timer for iphone"));
  // An empty storefront is refused outright, unlike an unknown one, which merely gets a zero in
  // its identifiers.
  EXPECT_THROW(repository.keywords(first, QString(), repository.catalog()), std::invalid_argument);
}

// Keyword index, story (by app position in the small catalogue), storefront → the figures.
struct GeneratedCase {
  // Position in the catalogue from 0, whereas identifiers count from 1. The cases below fill these
  // fields by order, and neighbouring fields of the same type can be swapped without a compile
  // error.
  int app;
  const char* storefront;
  int index;
  int rank;
  int rankChange;
  int popularity;
  double difficulty;
  double confidence;
};

// Holds no state; it gives the test GetParam(), and its name ties the test to the list of cases
// below.
class DemoKeywordFormulas : public ::testing::TestWithParam<GeneratedCase> {};

// The third app has two base keywords, so indices up to 11; the others one, up to 5. A bigger
// catalogue is used for indices past them.
QByteArray wideCatalog() {
  QByteArray text = smallCatalog();
  // The replacement needs the exact text of the small catalogue, including the space in ["cook",
  // "meal"]. If that text changes, nothing is replaced and the size check of 36 fails for the app.
  text.replace(R"(["timer"])", R"(["a","b","c","d","e","f"])");
  text.replace(R"(["plant"])", R"(["a","b","c","d","e","f"])");
  text.replace(R"(["cook", "meal"])", R"(["a","b","c","d","e","f"])");
  text.replace(R"(["walk"])", R"(["a","b","c","d","e","f"])");
  return text;
}

TEST_P(DemoKeywordFormulas, giveTheExpectedFigures) {
  const GeneratedCase& c = GetParam();
  DemoFixtureRepository repository = repositoryOver(wideCatalog());
  const DemoCatalog& catalog = repository.catalog();
  const QList<TrackedKeywordBo> keywords =
      repository.keywords(catalog.apps[c.app], QString::fromLatin1(c.storefront), catalog);
  // Six base keywords with six texts each. It must hold before the list is indexed, as the cases
  // go up to index 35.
  ASSERT_EQ(keywords.size(), 36);
  const TrackedKeywordBo& keyword = keywords[c.index];
  EXPECT_EQ(keyword.rank, c.rank);
  EXPECT_EQ(keyword.rankChange, c.rankChange);
  EXPECT_EQ(keyword.popularity, c.popularity);
  // Compared exactly, since the listed difficulties are whole numbers. They fit 18 + (9 * index +
  // 5) mod 77: index 0 gives 23, index 7 gives 86 and index 8 wraps round to 18.
  EXPECT_EQ(keyword.difficulty, c.difficulty);
  ASSERT_TRUE(keyword.difficultyConfidence);
  // The listed values fit 0.72 + 0.01 * (index mod 12), so index 28 gives 0.76. Such sums are not
  // exact in binary, hence the tolerance.
  EXPECT_NEAR(*keyword.difficultyConfidence, c.confidence, 1e-9);
  EXPECT_EQ(keyword.trend.size(), 14);
  // A trend runs from the oldest day to the newest, so its last value has to agree with the
  // current rank.
  EXPECT_EQ(keyword.trend.last(), c.rank);
}

// Popularity moves by 13 per index and wraps by 74: "us" starts at 61, and index 7 gives 61 + 91 -
// 74 = 78. The start depends on the storefront, not the app. The listed ranks for apps 2 and 3 fit
// 16 + (11 * index) mod 62, so index 9 gives 16 + 37 = 53.
INSTANTIATE_TEST_SUITE_P(
    ByIndexStoryAndStorefront, DemoKeywordFormulas,
    ::testing::Values(
        // "us": c0 = 117, len 2. Keyword 0 has popularity 61 and difficulty 23.
        GeneratedCase{0, "us", 0, 1, 1, 61, 23.0, 0.72}, GeneratedCase{0, "us", 7, 1, 2, 78, 86.0, 0.79},
        GeneratedCase{0, "us", 8, 2, 3, 91, 18.0, 0.80}, GeneratedCase{0, "us", 9, 3, 4, 30, 27.0, 0.81},
        GeneratedCase{0, "us", 28, 15, 5, 55, 44.0, 0.76}, GeneratedCase{0, "us", 35, 5, 6, 72, 30.0, 0.83},
        GeneratedCase{1, "es", 0, 8, 2, 45, 23.0, 0.72}, GeneratedCase{1, "es", 1, 15, -2, 58, 32.0, 0.73},
        GeneratedCase{1, "es", 4, 13, 6, 23, 59.0, 0.76}, GeneratedCase{1, "es", 7, 11, -4, 62, 86.0, 0.79},
        GeneratedCase{2, "de", 0, 16, -2, 44, 23.0, 0.72}, GeneratedCase{2, "de", 9, 53, -2, 87, 27.0, 0.81},
        GeneratedCase{3, "us", 6, 20, -8, 65, 77.0, 0.78}, GeneratedCase{3, "mx", 30, 36, -5, 73, 62.0, 0.78}));

TEST(DemoFixtureRepository, trendsRiseToTheRankExceptInDecline) {
  DemoFixtureRepository repository = repositoryOver(smallCatalog());
  const DemoCatalog& catalog = repository.catalog();
  // Excellent keyword 0 is rank 1: from 14 down to 1.
  const TrackedKeywordBo rising = repository.keywords(catalog.apps[0], QStringLiteral("us"), catalog)[0];
  // Fourteen values one apart span 13 places, so the trend starts at rank + 13, here 1 + 13.
  EXPECT_EQ(rising.trend.first(), 14);
  EXPECT_EQ(rising.trend[12], 2);
  // Decline keyword 0 is rank 16: from 3 up to 16.
  const QList<TrackedKeywordBo> declining = repository.keywords(catalog.apps[2], QStringLiteral("us"), catalog);
  // The decline runs the other way, from rank - 13: 16 - 13 = 3.
  EXPECT_EQ(declining[0].trend.first(), 3);
  EXPECT_EQ(declining[0].trend.last(), 16);
  // Decline keyword 2 has rank 38, so it starts at 25.
  EXPECT_EQ(declining[2].trend.first(), 25);
  // An unknown story takes the rank of the decline, 16 + 11 * 5 = 71, but the rising trend, which
  // therefore starts at 71 + 13 = 84. The entry is copied because the list it comes from is a
  // temporary.
  const TrackedKeywordBo other = repository.keywords(catalog.apps[3], QStringLiteral("us"), catalog)[5];
  EXPECT_EQ(other.rank, 16 + 55);
  EXPECT_EQ(other.trend.first(), 84);
}

TEST(DemoFixtureRepository, notesFavouritesTagsAndTimesFollowTheIndex) {
  DemoFixtureRepository repository = repositoryOver(wideCatalog());
  const DemoCatalog& catalog = repository.catalog();
  const QList<TrackedKeywordBo> keywords = repository.keywords(catalog.apps[0], QStringLiteral("us"), catalog);
  const QList<UserTagBo> tags = DemoFixtureRepository::tags(catalog.apps[0]);
  for (int i = 0; i < keywords.size(); ++i) {
    const TrackedKeywordBo& keyword = keywords[i];
    // Among 36 keywords just indices 0 and 19 carry a note, while the favourites are 0, 11, 22 and
    // 33.
    EXPECT_EQ(keyword.note.has_value(), i == 0 || i == 19) << i;
    EXPECT_EQ(keyword.isFavorite, i % 11 == 0) << i;
    ASSERT_EQ(keyword.tags.size(), 1);
    // The three tags are dealt out in turn, so keyword 4 gets tag 1.
    EXPECT_EQ(keyword.tags.first().uuid, tags[i % 3].uuid);
    // Keywords are dated by the end of the closed day, not by the clock's current 05:00.
    EXPECT_EQ(keyword.updatedAt, at(2026, 3, 9, 23, 59, 59));
    EXPECT_EQ(keyword.marketContextUuid, QStringLiteral("d2000001-0001-4000-8000-000000000000"));
    EXPECT_EQ(keyword.state, QStringLiteral("active"));
  }
  EXPECT_EQ(keywords[0].note, QStringLiteral("Oportunidad detectada en la Demo."));
  // The tracked keyword and the keyword itself share app, store and index. They differ in the kind
  // digit after the d, 4 against 3, so one cannot stand in for the other.
  EXPECT_EQ(keywords[0].uuid, QStringLiteral("d4000001-0001-4000-8000-000000000001"));
  EXPECT_EQ(keywords[0].keywordUuid, QStringLiteral("d3000001-0001-4000-8000-000000000001"));
}

TEST(DemoFixtureRepository, snapshotsAndTagsFollowTheStoryAndTheIconTheKey) {
  DemoFixtureRepository repository = repositoryOver(smallCatalog());
  const DemoCatalog& catalog = repository.catalog();
  const struct {
    int app;
    const char* image;
    double rating;
    int count;
    const char* thirdTag;
  } cases[] = {
      {0, "assets/images/demo_focus_flow.png", 4.83, 48620, "Momentum"},
      {1, "assets/images/demo_plant_care.png", 4.46, 12740, "Momentum"},
      {2, "assets/images/demo_pocket_chef.png", 3.91, 8340, "At risk"},
      {3, "assets/images/demo_pocket_chef.png", 3.91, 8340, "Momentum"},
  };
  // The fallbacks differ by method. The "mystery" app shares rating, count and icon with the
  // declining one, but its third tag is "Momentum", so "At risk" belongs to the decline alone.
  for (const auto& c : cases) {
    const AppMetadataSnapshotBo snapshot = DemoFixtureRepository::snapshot(catalog.apps[c.app], QStringLiteral("de"));
    EXPECT_EQ(snapshot.artworkUrls.keys(), QList<int>({60, 100, 512}));
    EXPECT_EQ(snapshot.artworkUrls.value(60), QString::fromLatin1(c.image));
    EXPECT_EQ(snapshot.averageUserRating, c.rating);
    EXPECT_EQ(snapshot.userRatingCount, c.count);
    EXPECT_EQ(snapshot.version, QStringLiteral("1.0"));
    const QList<UserTagBo> tags = DemoFixtureRepository::tags(catalog.apps[c.app]);
    ASSERT_EQ(tags.size(), 3);
    EXPECT_EQ(tags[2].name, QString::fromUtf8(c.thirdTag));
    // The sum is the same for all four apps, so the keyword counts do not depend on the story.
    EXPECT_EQ(tags[0].keywordCount + tags[1].keywordCount + tags[2].keywordCount, 42 + 36 + 28);
  }
}

}  // namespace
}  // namespace qv
