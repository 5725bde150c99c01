// The portfolio model: how an entry's name follows its alias, folder moves, the overview's
// emptiness, search keys, and the one-shot search cancellation.
#include "entities/portfolio/app_search_cancellation.h"
#include "entities/portfolio/app_search_result_bo.h"
#include "entities/portfolio/portfolio_overview_bo.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// One fixed instant for both times of an entry, so that comparisons do not depend on the clock.
const Instant kCreated = Instant(std::chrono::seconds(1'700'000'000));

// A tracked entry shown under its alias, in folder "f-1".
PortfolioItemBo aliased() {
  // Designated initialisers have to follow the declaration order of the members. The alias equals
  // the shown name and differs from officialName, which lets the cases tell which of the two a
  // name came from.
  return {.uuid = "app-1",
          .type = PortfolioItemType::tracked,
          .name = "Foto Pro",
          .folderUuid = "f-1",
          .platform = "ios",
          .sortOrder = 2,
          .createdAt = kCreated,
          .updatedAt = kCreated,
          .appUuid = "store-app-1",
          .storeAppId = "1234567890",
          .snapshot = AppMetadataSnapshotBo{.primaryGenre = "Photo"},
          .alias = "Foto Pro",
          .officialName = "Lumen"};
}
PortfolioItemBo unaliased() {
  // Starts from aliased(), so the two entries differ in name and alias and in nothing else.
  PortfolioItemBo item = aliased();
  item.name = "Lumen";
  item.alias.reset();
  return item;
}
// An alias the server kept as blank spaces: the entry shows its store title.
PortfolioItemBo blankAlias() {
  PortfolioItemBo item = unaliased();
  item.alias = "   ";
  return item;
}
// Named after its alias once, before the alias changed elsewhere.
PortfolioItemBo outdatedName() {
  PortfolioItemBo item = aliased();
  item.name = "Nombre antiguo";
  return item;
}
// No snapshot and no store app id: named "App" with nothing to fall back on.
PortfolioItemBo nameless() {
  PortfolioItemBo item = unaliased();
  item.name = "App";
  item.officialName.reset();
  item.storeAppId.reset();
  item.snapshot.reset();
  return item;
}

// The defaults repeat the flags and the sort order 2 of aliased(), so a case spells out only what
// its change affects. If that entry changes, these have to follow.
struct Expected {
  QString name;
  std::optional<QString> alias;
  std::optional<QString> folderUuid;
  bool paused = false;
  bool favorite = false;
  int sortOrder = 2;
};

struct ItemCopyCase {
  const char* name;
  // A function and not a finished entry, so each test builds its own starting point.
  PortfolioItemBo (*entry)();
  PortfolioItemBo::Changes changes;
  Expected expected;
};
// GoogleTest finds this overload through the parameter's namespace and prints the case name in
// place of the raw bytes.
void PrintTo(const ItemCopyCase& c, std::ostream* os) { *os << c.name; }

class PortfolioItemCopyWith : public ::testing::TestWithParam<ItemCopyCase> {};

// The rules in brief: a clear flag beats a value given with it, a given name beats the fallback,
// and an entry with a usable alias is named after it whatever was changed. When nothing is left to
// fall back on, the old name stays.
TEST_P(PortfolioItemCopyWith, setsNameAliasFolderAndFlagsByItsRules) {
  const ItemCopyCase& c = GetParam();
  const PortfolioItemBo before = c.entry();
  const PortfolioItemBo after = before.copyWith(c.changes);

  EXPECT_EQ(after.name, c.expected.name);
  EXPECT_EQ(after.alias, c.expected.alias);
  EXPECT_EQ(after.folderUuid, c.expected.folderUuid);
  EXPECT_EQ(after.paused, c.expected.paused);
  EXPECT_EQ(after.favorite, c.expected.favorite);
  EXPECT_EQ(after.sortOrder, c.expected.sortOrder);
  // Identity, times, store data and the fallback name are never touched.
  PortfolioItemBo rest = after;
  // Puts the six changeable fields back and compares the whole entry, so a change to another
  // compared field shows up. A field that becomes changeable has to be added to this list.
  rest.name = before.name;
  rest.alias = before.alias;
  rest.folderUuid = before.folderUuid;
  rest.paused = before.paused;
  rest.favorite = before.favorite;
  rest.sortOrder = before.sortOrder;
  EXPECT_EQ(rest, before);
}

// The last argument turns the case name into part of the test name, so names must be unique and
// made of letters and digits. In anyChangeRenamesAfterTheAlias the change only sets paused, yet
// "Nombre antiguo" becomes "Foto Pro". An empty folderUuid means "not given", which is why moving
// to the top level needs clearFolder.
INSTANTIATE_TEST_SUITE_P(
    Changes, PortfolioItemCopyWith,
    ::testing::Values(
        ItemCopyCase{"newAliasNamesTheEntry", unaliased, {.alias = "Foco"}, {"Foco", "Foco", "f-1"}},
        ItemCopyCase{"clearingTheAliasFallsBackToTheOfficialName", aliased, {.clearAlias = true},
                     {"Lumen", std::nullopt, "f-1"}},
        ItemCopyCase{"givenNameWinsOverTheFallback", aliased, {.name = "Otra", .clearAlias = true},
                     {"Otra", std::nullopt, "f-1"}},
        ItemCopyCase{"clearWinsOverAGivenAlias", aliased, {.alias = "Foco", .clearAlias = true},
                     {"Lumen", std::nullopt, "f-1"}},
        ItemCopyCase{"nothingToFallBackOnKeepsTheName", nameless, {.clearAlias = true}, {"App", std::nullopt, "f-1"}},
        ItemCopyCase{"anyChangeRenamesAfterTheAlias", outdatedName, {.paused = true},
                     {"Foto Pro", "Foto Pro", "f-1", true}},
        ItemCopyCase{"withoutAliasTheNameStays", unaliased, {.paused = true}, {"Lumen", std::nullopt, "f-1", true}},
        ItemCopyCase{"blankAliasNeverBecomesTheName", blankAlias, {.favorite = true},
                     {"Lumen", "   ", "f-1", false, true}},
        ItemCopyCase{"noFolderGivenKeepsTheFolder", aliased, {.folderUuid = std::nullopt},
                     {"Foto Pro", "Foto Pro", "f-1"}},
        ItemCopyCase{"anotherFolder", aliased, {.folderUuid = "f-2"}, {"Foto Pro", "Foto Pro", "f-2"}},
        ItemCopyCase{"clearFolderMovesToTheTopLevel", aliased, {.clearFolder = true},
                     {"Foto Pro", "Foto Pro", std::nullopt}},
        ItemCopyCase{"clearFolderWinsOverAFolder", aliased, {.folderUuid = "f-2", .clearFolder = true},
                     {"Foto Pro", "Foto Pro", std::nullopt}},
        ItemCopyCase{"sortOrder", aliased, {.sortOrder = 0}, {"Foto Pro", "Foto Pro", "f-1", false, false, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A temporary entry has no alias, so a given name is taken as it is and another change leaves the
// name alone. The table's tests run under the prefix "Changes/", so this plain test can share
// their suite name.
TEST(PortfolioItemCopyWith, renamesATemporaryEntryOnlyThroughItsName) {
  PortfolioItemBo idea{.uuid = "tmp-1", .type = PortfolioItemType::temporary, .name = "Idea", .officialName = "Idea"};
  EXPECT_EQ(idea.copyWith({.name = "Idea nueva"}).name, "Idea nueva");
  EXPECT_EQ(idea.copyWith({.favorite = false}).name, "Idea");
}

TEST(PortfolioFolderCopyWith, changesNameAndOrderOnly) {
  // Positional values: the third is the sort order, which goes from 3 to 0 below while the 7 after
  // it stays.
  const PortfolioFolderBo folder{"f-1", "Clientes", 3, 7, kCreated, kCreated};
  EXPECT_EQ(folder.copyWith({.name = "Juegos"}), (PortfolioFolderBo{"f-1", "Juegos", 3, 7, kCreated, kCreated}));
  EXPECT_EQ(folder.copyWith({.sortOrder = 0}), (PortfolioFolderBo{"f-1", "Clientes", 0, 7, kCreated, kCreated}));
  // Without changes the copy equals the original.
  EXPECT_EQ(folder.copyWith({}), folder);
}

// Only the items decide about emptiness; an overview with folders and no items still counts as
// empty.
TEST(PortfolioOverview, isEmptyWithoutAppsWhateverTheFoldersAndKeepsItsGenerationTime) {
  EXPECT_TRUE(PortfolioOverviewBo{}.isEmpty());
  const PortfolioOverviewBo folders{.folders = {{.uuid = "f-1", .name = "Clientes"}}, .generatedAt = kCreated};
  EXPECT_TRUE(folders.isEmpty());

  const PortfolioOverviewBo withApp = folders.copyWith({.items = QList<PortfolioItemBo>{aliased()}});
  EXPECT_FALSE(withApp.isEmpty());
  EXPECT_EQ(withApp.folders, folders.folders);
  EXPECT_EQ(withApp.generatedAt, kCreated);
  // An empty list given as the change replaces the items; it is not taken for "no change".
  EXPECT_TRUE(withApp.copyWith({.items = QList<PortfolioItemBo>{}}).isEmpty());
}

struct SearchKeyCase {
  const char* name;
  AppSearchResultBo row;
  const char* key;
};
void PrintTo(const SearchKeyCase& c, std::ostream* os) { *os << c.name; }

class AppSearchResultKey : public ::testing::TestWithParam<SearchKeyCase> {};

// The store id wins when both ids are there: "a-1" and "123" in "us" give "us:123". Without a
// store id the app uuid steps in, as in "es:a-1", and without either the key ends after the colon.
TEST_P(AppSearchResultKey, isTheLowerCaseStorefrontAndTheStoreIdOrElseTheAppUuid) {
  EXPECT_EQ(GetParam().row.searchKey(), QString::fromUtf8(GetParam().key));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AppSearchResultKey,
    ::testing::Values(
        SearchKeyCase{"storeId", {.appUuid = "a-1", .storeAppId = "123", .title = "Lumen", .storefront = "us"}, "us:123"},
        SearchKeyCase{"upperCaseStorefront", {.storeAppId = "123", .title = "Lumen", .storefront = "US"}, "us:123"},
        SearchKeyCase{"appUuidWithoutStoreId", {.appUuid = "a-1", .title = "Lumen", .storefront = "Es"}, "es:a-1"},
        SearchKeyCase{"neither", {.title = "Lumen", .storefront = "mx"}, "mx:"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppSearchCancellation, completesOnceAndRunsLateListenersAtOnce) {
  AppSearchCancellation cancellation;
  // Copies share one signal, so cancelling the original has to reach a listener that was added
  // through the copy.
  const AppSearchCancellation shared = cancellation;  // a request's copy
  int early = 0;
  // The returned subscription is dropped here, and the listener still runs; letting go of it does
  // not unsubscribe.
  shared.onCancel([&] { ++early; });
  EXPECT_FALSE(shared.isCancelled());

  cancellation.cancel();
  // A second cancel must not run the listener again, so the count stays at 1.
  cancellation.cancel();
  EXPECT_EQ(early, 1);
  EXPECT_TRUE(shared.isCancelled());
  EXPECT_TRUE(shared.token().isCancelled());

  int late = 0;
  // Already cancelled, so the listener runs inside onCancel itself; the count is read straight
  // afterwards without an event loop in between.
  shared.onCancel([&] { ++late; });
  EXPECT_EQ(late, 1);
}

TEST(AppSearchCancellation, anUnsubscribedListenerIsNotRun) {
  AppSearchCancellation cancellation;
  int calls = 0;
  const auto subscription = cancellation.onCancel([&] { ++calls; });
  // Has to come before cancel, since listeners are run during that call.
  cancellation.unsubscribe(subscription);
  cancellation.cancel();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(AppSearchCancellation() == cancellation);  // each search has its own signal
}

}  // namespace
}  // namespace qv
