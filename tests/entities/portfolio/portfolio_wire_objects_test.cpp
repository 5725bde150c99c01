// Portfolio wire objects: strict reading, what the mapper names and orders, the overview writer
// the cache relies on, and the exact request bodies.
#include "core/format_error.h"
#include "core/utc_time.h"
#include "entities/portfolio/portfolio_dto_mapper.h"

#include "support/portfolio_wire_json.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

using test::with;
using test::without;

using test::keysOf;

// Reads and maps in one step, so the tests below cover the strict reader and the mapper together.
PortfolioItemBo trackedFrom(const Json& json) { return PortfolioDtoMapper::toBo(TrackedAppDto::fromJson(json)); }

// --- naming of tracked entries ---

struct NamingCase {
  const char* name;
  // Laid over a complete tracked app, so a case states only the keys that differ.
  Json changes;
  QString shownName;
  std::optional<QString> alias;
  std::optional<QString> officialName;
};
void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.name; }

class TrackedAppNaming : public ::testing::TestWithParam<NamingCase> {};

// officialName is the name the entry would carry without its alias, which is why it is checked
// next to the shown name.
TEST_P(TrackedAppNaming, followsAliasThenStoreTitleThenStoreIdThenApp) {
  const NamingCase& c = GetParam();
  const PortfolioItemBo item = trackedFrom(with(test::trackedAppJson("t-1", 0), c.changes));
  EXPECT_EQ(item.name, c.shownName);
  EXPECT_EQ(item.alias, c.alias);
  EXPECT_EQ(item.officialName, c.officialName);
}

// The fixture with order 0 has the title "Title t-1" and the store id "1000". Without a snapshot
// the id becomes both the shown and the official name. With the id gone too, "App" is shown but
// officialName stays empty, so the placeholder is not recorded as a real title. An alias of blanks
// is kept as data and passed over for display.
INSTANTIATE_TEST_SUITE_P(
    Aliases, TrackedAppNaming,
    ::testing::Values(
        NamingCase{"alias", {{"alias", "Mi foto"}}, "Mi foto", "Mi foto", "Title t-1"},
        NamingCase{"aliasOfSpacesKeptButNotShown", {{"alias", "   "}}, "Title t-1", "   ", "Title t-1"},
        NamingCase{"noAlias", Json::object(), "Title t-1", std::nullopt, "Title t-1"},
        NamingCase{"noSnapshot", {{"snapshot", nullptr}}, "1000", std::nullopt, "1000"},
        NamingCase{"nothingAtAll", {{"snapshot", nullptr}, {"store_app_id", nullptr}}, "App", std::nullopt,
                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrackedAppMapping, copiesTheEntryWithTimesAsUtcAndTheSnapshotKept) {
  // Order 3 also shows in the store id, which the fixture makes "1003".
  const PortfolioItemBo item = trackedFrom(with(test::trackedAppJson("t-1", 3), {{"folder_uuid", "f-9"}, {"is_banned", nullptr}}));
  EXPECT_EQ(item.uuid, "t-1");
  EXPECT_EQ(item.type, PortfolioItemType::tracked);
  EXPECT_EQ(item.platform, "ios");
  EXPECT_EQ(item.folderUuid, "f-9");
  EXPECT_EQ(item.sortOrder, 3);
  EXPECT_EQ(item.appUuid, "store-t-1");
  EXPECT_EQ(item.storeAppId, "1003");
  EXPECT_TRUE(item.favorite);
  EXPECT_FALSE(item.paused);
  EXPECT_FALSE(item.isBanned);  // null reads as not banned
  // The quarter second survives reading and mapping; it is the overview writer that drops
  // fractions.
  EXPECT_EQ(item.createdAt, UtcDateTimeJsonConverter::fromJson("2024-05-01T10:00:00.250Z"));
  ASSERT_TRUE(item.snapshot);
  EXPECT_EQ(item.snapshot->primaryGenre, "Photo");
  // The artwork addresses are looked up by size as a number, here 100.
  EXPECT_EQ(item.snapshot->artworkUrls.value(100), "https://img.test/100.png");
}

// The entry's own name doubles as officialName. The store fields and the alias stay empty, because
// a temporary entry has no counterpart in the store.
TEST(TemporaryAppMapping, isNamedByItselfAndNeverPausedFavouriteOrBanned) {
  const PortfolioItemBo item = PortfolioDtoMapper::toBo(TemporaryAppDto::fromJson(test::temporaryAppJson("tmp-1", 4)));
  EXPECT_EQ(item.type, PortfolioItemType::temporary);
  EXPECT_EQ(item.name, "Idea tmp-1");
  EXPECT_EQ(item.officialName, "Idea tmp-1");
  EXPECT_EQ(item.folderUuid, "folder-1");
  EXPECT_EQ(item.sortOrder, 4);
  EXPECT_FALSE(item.paused || item.favorite || item.isBanned);
  EXPECT_FALSE(item.appUuid || item.storeAppId || item.snapshot || item.alias);
}

// --- the overview ---

TEST(PortfolioOverviewMapping, interleavesTrackedAndTemporaryEntriesBySortOrderTrackedFirst) {
  // The tracked apps arrive as 2, 0, 1, so the expected order can only come from sorting. Both
  // kinds use the orders 0 to 2, which makes a tie at each position.
  const Json json = test::overviewJson(
      {test::folderJson("f-b", 1), test::folderJson("f-a", 0)},
      {test::trackedAppJson("t-2", 2), test::trackedAppJson("t-0", 0), test::trackedAppJson("t-1", 1)},
      {test::temporaryAppJson("p-0", 0), test::temporaryAppJson("p-1", 1), test::temporaryAppJson("p-2", 2)});

  const PortfolioOverviewBo overview = PortfolioDtoMapper::toBo(PortfolioOverviewDto::fromJson(json));

  QStringList order;
  for (const auto& item : overview.items) order << item.uuid;
  // Each tie is settled in favour of the tracked entry: t-0 before p-0, then t-1 before p-1, then
  // t-2 before p-2.
  EXPECT_EQ(order, (QStringList{"t-0", "p-0", "t-1", "p-1", "t-2", "p-2"}));
  ASSERT_EQ(overview.folders.size(), 2);
  // f-b has order 1 and f-a order 0, so sorting the folders would swap them.
  EXPECT_EQ(overview.folders[0].uuid, "f-b");  // folders stay in the order received
  EXPECT_EQ(overview.folders[0].appCount, 2);
  EXPECT_EQ(overview.generatedAt, UtcDateTimeJsonConverter::fromJson("2024-06-01T12:00:00Z"));
}

// Sorting must be stable: t-b and t-a share order 1 and keep the order they arrived in. The sort
// order still outranks the kind, so the temporary p-a with order 0 comes before both.
TEST(PortfolioOverviewMapping, keepsTheReceivedOrderAmongEntriesOfOneKindWithEqualOrders) {
  const Json json = test::overviewJson(Json::array(), {test::trackedAppJson("t-b", 1), test::trackedAppJson("t-a", 1)},
                                       Json::array({test::temporaryAppJson("p-a", 0)}));
  const PortfolioOverviewBo overview = PortfolioDtoMapper::toBo(PortfolioOverviewDto::fromJson(json));
  QStringList order;
  for (const auto& item : overview.items) order << item.uuid;
  EXPECT_EQ(order, (QStringList{"p-a", "t-b", "t-a"}));
}

TEST(PortfolioOverviewWriter, writesEveryKeyBackAtWholeSecondsAndReadsBackTheSame) {
  // The second tracked app has a null snapshot, so both forms of that field pass through the
  // writer.
  const Json received = test::overviewJson(Json::array({test::folderJson("f-1", 0)}),
                                           {test::trackedAppJson("t-1", 0), with(test::trackedAppJson("t-2", 1), {{"snapshot", nullptr}})},
                                           Json::array({test::temporaryAppJson("p-1", 0)}));
  const PortfolioOverviewDto dto = PortfolioOverviewDto::fromJson(received);

  const Json written = dto.toJson();

  // Comparing key sets at the top and in one element of each list catches a field that is read but
  // forgotten when writing.
  EXPECT_EQ(keysOf(written), keysOf(received));
  EXPECT_EQ(keysOf(written["tracked_apps"][0]), keysOf(received["tracked_apps"][0]));
  EXPECT_EQ(keysOf(written["temporary_apps"][0]), keysOf(received["temporary_apps"][0]));
  EXPECT_EQ(keysOf(written["folders"][0]), keysOf(received["folders"][0]));
  // Received as 10:00:00.250 and written without the fraction.
  EXPECT_EQ(written["tracked_apps"][0]["created_at"], "2024-05-01T10:00:00Z");
  EXPECT_EQ(written["tracked_apps"][0]["snapshot"]["track_name"], "Title t-1");
  EXPECT_TRUE(written["tracked_apps"][1]["snapshot"].is_null());
  // The notes must survive in the wire object, because the writer works from it and not from the
  // mapped entry.
  EXPECT_EQ(written["temporary_apps"][0]["notes"], "private note");

  const PortfolioOverviewDto reread = PortfolioOverviewDto::fromJson(parseJson(jsonText(written)));
  EXPECT_EQ(PortfolioDtoMapper::toBo(reread).items.size(), 3);
  // Compares the written forms and not the wire objects: the first object still holds the quarter
  // second that writing removed, so only from the first writing onwards does a round trip give the
  // same result.
  EXPECT_EQ(reread.toJson(), written);
}

// --- strict reading ---

struct BrokenCase {
  // Serves as the test name too, so it has to be unique and free of spaces and punctuation.
  const char* name;
  Json overview;
  const char* field;  // where the reader says the problem is
};
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenOverview : public ::testing::TestWithParam<BrokenCase> {};

// A plain try block is used because the test needs the caught error's field, not only its type.
// Reading without an exception reaches ADD_FAILURE; an exception of another type is not caught
// here and fails the test as well.
TEST_P(BrokenOverview, failsAsAWholeNamingTheField) {
  const BrokenCase& c = GetParam();
  try {
    PortfolioOverviewDto::fromJson(c.overview);
    ADD_FAILURE() << "read";
  } catch (const FormatError& error) {
    EXPECT_EQ(error.field(), c.field);
  }
}

// Puts one tracked app into an otherwise empty overview, so its error path starts with
// tracked_apps[0].
Json overviewWithTracked(Json tracked) { return test::overviewJson(Json::array(), Json::array({std::move(tracked)}), Json::array()); }

// The path names the list with a zero-based index, then the nested keys joined by dots, as in
// tracked_apps[0].snapshot.track_name. A key missing at the top level is reported by its bare
// name, as with app_count. Unlike a competitor's update time, an unreadable updated_at is refused.
INSTANTIATE_TEST_SUITE_P(
    Answers, BrokenOverview,
    ::testing::Values(
        BrokenCase{"noAppCount", without(test::overviewJson(Json::array(), Json::array(), Json::array()), "app_count"),
                   "app_count"},
        BrokenCase{"trackedWithoutPaused", overviewWithTracked(without(test::trackedAppJson("t", 0), "paused")),
                   "tracked_apps[0].paused"},
        BrokenCase{"trackedWithUnreadableTime",
                   overviewWithTracked(with(test::trackedAppJson("t", 0), {{"updated_at", "yesterday"}})),
                   "tracked_apps[0].updated_at"},
        BrokenCase{"trackedWithTextSortOrder", overviewWithTracked(with(test::trackedAppJson("t", 0), {{"sort_order", "1"}})),
                   "tracked_apps[0].sort_order"},
        BrokenCase{"snapshotWithoutTitle",
                   overviewWithTracked(with(test::trackedAppJson("t", 0), {{"snapshot", without(test::snapshotJson("x"), "track_name")}})),
                   "tracked_apps[0].snapshot.track_name"},
        BrokenCase{"temporaryWithoutIconStyle",
                   test::overviewJson(Json::array(), Json::array(), Json::array({without(test::temporaryAppJson("p", 0), "icon_style")})),
                   "temporary_apps[0].icon_style"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrackedAppReading, takesOptionalKeysMissingAndTruncatesDecimalOrders) {
  Json json = test::trackedAppJson("t", 0);
  // The keys a tracked app may lack. A missing is_banned reads as false, just as null does; the
  // others become empty.
  for (const char* key : {"store_app_id", "alias", "folder_uuid", "is_banned", "snapshot"}) json.erase(key);
  // Cut and not rounded, so 2.9 gives 2.
  json["sort_order"] = 2.9;
  const TrackedAppDto dto = TrackedAppDto::fromJson(json);
  EXPECT_EQ(dto.sortOrder, 2);
  EXPECT_FALSE(dto.isBanned);
  EXPECT_FALSE(dto.storeAppId || dto.alias || dto.folderUuid || dto.snapshot);
}

TEST(AppSearchPageReading, readsRowsWithoutBanFlagAsNotBannedAndFailsWithoutATitle) {
  const Json row = without(test::searchRowJson("42", "Foto"), "is_banned");
  // The total arrives as the decimal 120.0 and is read as the integer 120. It is independent of
  // the single row on this page.
  const PageBo<AppSearchResultBo> page =
      PortfolioDtoMapper::toBo(AppSearchPageDto::fromJson(test::searchPageJson(Json::array({row}), 120.0, 2)));
  EXPECT_EQ(page.count, 120);
  EXPECT_EQ(page.page, 2);
  ASSERT_EQ(page.items.size(), 1);
  EXPECT_FALSE(page.items[0].isBanned);
  EXPECT_EQ(page.items[0].searchKey(), "us:42");
  EXPECT_EQ(page.items[0].averageUserRating, 4.25);
  EXPECT_EQ(page.items[0].userRatingCount, 120);

  // The first row is valid, yet the page as a whole fails because of the second; no partial result
  // is returned.
  EXPECT_THROW(AppSearchPageDto::fromJson(test::searchPageJson({row, without(row, "title")}, 2, 1)), FormatError);
}

// --- request bodies ---

TEST(PortfolioRequestBodies, writeTheirKeysInOrderWithNullsWhereAllowed) {
  // Comparing text fixes the key order too. An unset folder is written as null, while an unset
  // alias is left out altogether, so the two must not be handled alike.
  EXPECT_EQ(jsonText(TrackedAppUpdateDto{.paused = true}.toJson()), R"({"folder_uuid":null,"paused":true,"favorite":false})");
  // An empty alias is written out and so differs from an unset one, whose key is missing.
  EXPECT_EQ(jsonText(TrackedAppUpdateDto{.folderUuid = "f", .alias = "", .favorite = true}.toJson()),
            R"({"folder_uuid":"f","alias":"","paused":false,"favorite":true})");
  EXPECT_EQ(jsonText(TrackedAppWriteDto{.storeAppId = "42", .storefront = "es", .platform = "ios"}.toJson()),
            R"({"store_app_id":"42","folder_uuid":null,"storefront":"es","platform":"ios"})");
  // A temporary app may be created without a name, and the key is then sent as null.
  EXPECT_EQ(jsonText(TemporaryAppWriteDto{.platform = "ios", .iconStyle = "default", .storefront = "us"}.toJson()),
            R"({"name":null,"platform":"ios","icon_style":"default","folder_uuid":null,"storefront":"us"})");
  // The folders are sent in list order without a number, whereas each app carries its own
  // sort_order. Both apps have 0 here, one at the top level and one in f-1, and the writer passes
  // the numbers on as given.
  EXPECT_EQ(jsonText(PortfolioLayoutDto{.folderUuids = {"f-2", "f-1"},
                                        .apps = {{.uuid = "a", .type = "tracked", .sortOrder = 0},
                                                 {.uuid = "b", .type = "temporary", .folderUuid = "f-1", .sortOrder = 0}}}
                         .toJson()),
            R"({"folder_uuids":["f-2","f-1"],"apps":[{"uuid":"a","type":"tracked","folder_uuid":null,"sort_order":0},)"
            R"({"uuid":"b","type":"temporary","folder_uuid":"f-1","sort_order":0}]})");
  // The page number and page size are written as numbers, the other values as text.
  EXPECT_EQ(jsonText(AppSearchRequestDto{.q = "foto", .mode = "auto", .storefront = "us", .platform = "ios", .page = 2,
                                         .pageSize = 50, .searchSession = "s-1"}
                         .toJson()),
            R"({"q":"foto","mode":"auto","storefront":"us","platform":"ios","page":2,"page_size":50,"search_session":"s-1"})");
}

}  // namespace
}  // namespace qv
