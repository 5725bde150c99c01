// The portfolio's edits: layout moves and their numbering, folders, entry updates, deletions with
// the selection, the delete impact beside edits, and temporary apps.
#include "portfolio_cubit_fixture.h"

#include "state/portfolio/portfolio_notice.h"

#include <functional>

namespace qv::test {
namespace {

// Keeps the order of the overview's list, so comparing the result with a literal list checks
// sequence and membership in one step.
QStringList folderUuids(const PortfolioOverviewBo& overview) {
  QStringList uuids;
  for (const auto& folder : overview.folders) uuids << folder.uuid;
  return uuids;
}

// Reads the numbers in list order without sorting them. A result of {0, 1, 2} therefore proves two
// things at once: the numbers have no gap, and they rise in the order the entries are shown.
QList<int> sortOrders(const QList<PortfolioItemBo>& items, PortfolioItemType type) {
  QList<int> orders;
  for (const auto& item : items)
    if (item.type == type) orders << item.sortOrder;
  return orders;
}

// The backend answers a layout save with what it was sent, unless a test says otherwise.
struct LayoutCase {
  // Becomes the test's name through the generator lambda below, so it must be unique and made of
  // letters, digits or underscores, as GoogleTest requires.
  const char* name;
  // Takes the holder as a parameter because the cases are built before any test object exists. The
  // holder can be named only when the test runs.
  std::function<Task<void>(PortfolioCubit&)> move;
  // All four entries after the move, in the flat list that holds top-level and folder entries
  // together.
  QStringList order;
  // Where "a" must end up; no value means the top level.
  std::optional<QString> folderOfA;
};

class LayoutMove : public PortfolioCubitTest, public ::testing::WithParamInterface<LayoutCase> {};

// Starts from a, b, c, d, where c lies in folder f-1, and looks at the state while the save is
// still unanswered. What it checks is the change shown in advance, not what the backend made of
// it.
TEST_P(LayoutMove, showsTheNewOrderInTheTargetsFolderAndStoresIt) {
  PortfolioOverviewBo overview = overviewOf({"a", "b"}, {"f-1"});
  overview.items << portfolioItem("c", QStringLiteral("f-1")) << portfolioItem("d");
  loaded(overview);
  // This answer comes after the last check, once the gate opens, so the failure cannot influence
  // the orders compared here.
  service->layoutAnswer = Failure{AppError::genericFailure()};
  // The gate must close before the move starts. Otherwise the save could be answered inside the
  // call, and the loading status and the new order would be gone before they are read.
  service->writeGate.hold(true);

  auto moving = GetParam().move(*cubit);
  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::loading);
  EXPECT_EQ(itemUuids(now().overview), GetParam().order);
  // Finds "a" by its expected place, which the comparison above has just checked against the shown
  // list.
  const auto moved = now().overview.items[GetParam().order.indexOf("a")];
  EXPECT_EQ(moved.folderUuid, GetParam().folderOfA);
  // Numbering runs over the whole list and does not restart in a folder: c in f-1 shares the
  // sequence 0 to 3 with the others.
  EXPECT_EQ(sortOrders(now().overview.items, PortfolioItemType::tracked), (QList<int>{0, 1, 2, 3}));
  // Stops the test if nothing was saved, because the next line reads the first saved layout.
  ASSERT_EQ(service->savedLayouts.size(), 1u);
  EXPECT_EQ(itemUuids(service->savedLayouts[0]), GetParam().order);
  // Opens the gate and awaits the move, so no suspended task is left behind when the test's
  // objects go away.
  service->writeGate.hold(false);
  await(std::move(moving));
}

// Each case moves "a" within a, b, c, d. The target's place counts after "a" is taken out: of b,
// c, d, entry c has index 1, so dropping before it gives b, a, c, d and dropping after it gives b,
// c, a, d. Inserting at c's old index 2 would mix up the two cases. A relative drop also takes
// over the target's folder, f-1 for c and none for d, while moveItem is told its folder. Index 99
// is cut to the end and -1 to the start.
INSTANTIATE_TEST_SUITE_P(
    PortfolioEdits, LayoutMove,
    ::testing::Values(
        LayoutCase{"droppedBeforeALaterEntry",
                   [](PortfolioCubit& c) { return c.moveItemRelative("a", "c", true); }, {"b", "a", "c", "d"},
                   QStringLiteral("f-1")},
        LayoutCase{"droppedAfterALaterEntry", [](PortfolioCubit& c) { return c.moveItemRelative("a", "c", false); },
                   {"b", "c", "a", "d"}, QStringLiteral("f-1")},
        LayoutCase{"droppedAfterAnEarlierEntryOnTheTopLevel",
                   [](PortfolioCubit& c) { return c.moveItemRelative("a", "d", false); }, {"b", "c", "d", "a"},
                   std::nullopt},
        LayoutCase{"anIndexBeyondTheEndAppends",
                   [](PortfolioCubit& c) { return c.moveItem("a", QStringLiteral("f-1"), 99); },
                   {"b", "c", "d", "a"}, QStringLiteral("f-1")},
        LayoutCase{"aNegativeIndexInsertsFirst", [](PortfolioCubit& c) { return c.moveItem("a", std::nullopt, -1); },
                   {"a", "b", "c", "d"}, std::nullopt},
        LayoutCase{"noIndexAppends", [](PortfolioCubit& c) { return c.moveItem("a", QStringLiteral("f-1")); },
                   {"b", "c", "d", "a"}, QStringLiteral("f-1")}),
    [](const auto& info) { return std::string(info.param.name); });

// Tracked and temporary entries share one list but have separate numbers, so a move across types
// has to renumber each type by itself.
TEST_F(PortfolioCubitTest, aMovedTemporaryEntryLeavesEachTypeNumberedFromZeroOnItsOwn) {
  PortfolioOverviewBo overview = overviewOf({"a"});
  // The types are interleaved on purpose. After the move, plain list positions would number the
  // tracked entries 0 and 3 and the temporary ones 1 and 2, which the checks below would reject.
  overview.items << temporaryItem("t-1") << portfolioItem("b") << temporaryItem("t-2");
  loaded(overview);
  service->layoutAnswer = Failure{AppError::genericFailure()};
  service->writeGate.hold(true);

  auto moving = cubit->moveItemRelative("t-2", "b", true);  // a, t-1, t-2, b

  const auto& sent = service->savedLayouts.at(0).items;
  EXPECT_EQ(itemUuids(service->savedLayouts[0]), (QStringList{"a", "t-1", "t-2", "b"}));
  // a is 0 and b is 1, although two temporary entries stand between them.
  EXPECT_EQ(sortOrders(sent, PortfolioItemType::tracked), (QList<int>{0, 1}));
  EXPECT_EQ(sortOrders(sent, PortfolioItemType::temporary), (QList<int>{0, 1}));
  service->writeGate.hold(false);
  await(std::move(moving));
}

// These calls have nothing to move or no valid source, and must return before any state or request
// comes of them.
TEST_F(PortfolioCubitTest, movesOntoThemselvesOrUnknownEntriesSendNothing) {
  loaded(overviewOf({"a", "b"}, {"f0", "f1"}));
  await(cubit->moveItemRelative("a", "a", true));
  await(cubit->moveItemRelative("a", "zz", true));
  await(cubit->moveItem("zz", std::nullopt));
  await(cubit->reorderFolderRelative("f0", "f0", true));
  // With two folders the valid source indexes are 0 and 1, so 2 is the first one outside. A source
  // outside the list is ignored, while a target beyond the end is cut to the last place.
  await(cubit->reorderFolders(2, 0));
  await(cubit->reorderFolders(-1, 0));
  EXPECT_EQ(service->count("saveLayout"), 0);
  // Not even a passing loading state may be emitted for a move that does nothing.
  EXPECT_TRUE(states.empty());
}

// The flag of reorderFolderRelative means "after the target" when true, the reverse of
// moveItemRelative, where true means "before". Mixing up the two puts the folder on the wrong
// side.
TEST_F(PortfolioCubitTest, aFolderDroppedAfterTheLastGoesLastAndFoldersAreRenumbered) {
  loaded(overviewOf({"a"}, {"f0", "f1", "f2"}));
  // The gate stays closed through the first two moves and lets one save through at a time, so each
  // new order can be read before its answer arrives.
  service->writeGate.hold(true);

  auto moving = cubit->reorderFolderRelative("f0", "f2", true);
  EXPECT_EQ(folderUuids(now().overview), (QStringList{"f1", "f2", "f0"}));
  QList<int> orders;
  // Read in list order, so the numbers must follow the new sequence and not the folders' old ones.
  for (const auto& folder : now().overview.folders) orders << folder.sortOrder;
  EXPECT_EQ(orders, (QList<int>{0, 1, 2}));
  EXPECT_EQ(folderUuids(service->savedLayouts.at(0)), (QStringList{"f1", "f2", "f0"}));
  service->writeGate.releaseNext();
  await(std::move(moving));  // refused: the order of before returns
  // The next move builds on this: it starts from f0, f1, f2 again.
  EXPECT_EQ(folderUuids(now().overview), (QStringList{"f0", "f1", "f2"}));

  // False puts f2 before f0, giving f2, f0, f1.
  auto before = cubit->reorderFolderRelative("f2", "f0", false);
  EXPECT_EQ(folderUuids(now().overview), (QStringList{"f2", "f0", "f1"}));
  service->writeGate.releaseNext();
  await(std::move(before));
  // Target 40 is cut to the last place. The expected f1, f2, f0 also shows that the move before
  // was rolled back: had f2, f0, f1 stayed, moving index 0 to the end would give f0, f1, f2.
  auto clamped = cubit->reorderFolders(0, 40);
  EXPECT_EQ(folderUuids(now().overview), (QStringList{"f1", "f2", "f0"}));
  service->writeGate.hold(false);
  await(std::move(clamped));
}

TEST_F(PortfolioCubitTest, aSecondLayoutMoveWhileASaveRunsIsIgnoredAndTheAnsweredOverviewReplacesTheShownOne) {
  loaded(overviewOf({"a", "b", "c"}, {"f0", "f1"}));
  // The folder order equals what the first move shows by itself, but the reversed entries can come
  // only from the answer. That is what makes the final comparison meaningful.
  PortfolioOverviewBo answered = overviewOf({"c", "b", "a"}, {"f1", "f0"});
  service->layoutAnswer = Success{answered};
  service->writeGate.hold(true);

  auto first = cubit->reorderFolders(0, 1);
  auto second = cubit->moveItem("a", std::nullopt, 2);
  // The ignored move has to finish while the gate is still closed. If it waited for the running
  // save, this await could not return.
  await(std::move(second));
  EXPECT_EQ(service->count("saveLayout"), 1);
  // The dropped move must not leave its order on screen either.
  EXPECT_EQ(itemUuids(now().overview), (QStringList{"a", "b", "c"}));

  service->writeGate.hold(false);
  await(std::move(first));
  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::loaded);
  EXPECT_EQ(now().overview, answered);
  EXPECT_FALSE(now().notice);
}

TEST_F(PortfolioCubitTest, aFailedLayoutSaveRestoresThePreviousOverviewWithTheError) {
  // Kept whole, so the comparison covers folders, folder membership and numbers as well as the
  // order of the entries.
  const PortfolioOverviewBo before = overviewOf({"a", "b", "c"}, {"f0"});
  loaded(before);
  const AppError refused = retryableError();
  service->layoutAnswer = Failure{refused};

  await(cubit->moveItemRelative("a", "c", false));

  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::error);
  EXPECT_EQ(now().overview, before);
  ASSERT_TRUE(now().error);
  // The backend's own error is handed on, not a general one put in its place.
  EXPECT_EQ(now().error->message(), refused.message());
}

// Every edit but the delete-impact pair waits its turn by being dropped.
TEST_F(PortfolioCubitTest, everyEditStartedWhileAnotherRunsIsDroppedWithoutARequest) {
  PortfolioOverviewBo overview = overviewOf({"a", "b"}, {"f0", "f1"});
  loaded(overview);
  service->writeGate.hold(true);
  // Occupies the single place for edits until the gate opens at the end.
  auto running = cubit->togglePaused("a");
  // Taken after the running edit has sent its own request, so any further call makes the lists
  // differ.
  const QStringList callsBefore = service->calls;
  // Each edit would be valid by itself: b, f0 and f1 exist and the names are not blank. The
  // running edit is then the one reason left for dropping it. They are wrapped in lambdas so that
  // none starts before the loop calls it.
  const std::vector<std::function<Task<void>()>> edits = {
      [&] { return cubit->moveItem("b", std::nullopt, 0); },
      [&] { return cubit->moveItemRelative("b", "a", true); },
      [&] { return cubit->reorderFolders(0, 1); },
      [&] { return cubit->reorderFolderRelative("f0", "f1", true); },
      [&] { return cubit->createFolder("Nueva"); },
      [&] { return cubit->renameFolder("f0", "Otra"); },
      [&] { return cubit->deleteFolder("f0"); },
      [&] { return cubit->togglePaused("b"); },
      [&] { return cubit->toggleFavorite("b"); },
      [&] { return cubit->setAlias("b", "Alias"); },
      [&] { return cubit->deleteItem("b"); },
      [&] { return cubit->createTemporaryApp(std::nullopt, QStringLiteral("Idea"), "us"); },
  };
  for (const auto& edit : edits) await(edit());
  EXPECT_EQ(service->calls, callsBefore);
  // Compares b alone, because the running edit has already changed the pause flag of a.
  EXPECT_EQ(now().overview.items[1], overview.items[1]);
  EXPECT_EQ(now().overview.folders, overview.folders);
  service->writeGate.hold(false);
  await(std::move(running));
}

// Follows one folder through creation, renaming and deletion. Each step builds on the overview the
// step before left behind, so their order matters.
TEST_F(PortfolioCubitTest, folderEditsShowAtOnceSetTheirNoticeAndBlankNamesDoNothing) {
  PortfolioOverviewBo overview = overviewOf({"a"}, {"f0"});
  overview.items << portfolioItem("b", QStringLiteral("f0")) << temporaryItem("t", QStringLiteral("f0"));
  loaded(overview);

  // A name is trimmed before it is tested, so spaces and tabs count as no name.
  await(cubit->renameFolder("f0", "   "));
  await(cubit->createFolder(" \t "));
  EXPECT_EQ(service->count("renameFolder") + service->count("createFolder"), 0);

  // The new folder's uuid comes from the answer, so unlike a rename, creation has to use what the
  // backend returns.
  service->folderAnswer = Success{PortfolioFolderBo{.uuid = "f-new", .name = "Juegos", .sortOrder = 1}};
  await(cubit->createFolder("  Juegos "));
  EXPECT_TRUE(service->calls.contains("createFolder Juegos"));
  EXPECT_EQ(folderUuids(now().overview), (QStringList{"f0", "f-new"}));
  EXPECT_TRUE(now().expandedFolderUuids.contains("f-new"));
  EXPECT_EQ(now().notice, QString(portfolio_notice::kFolderCreated));

  // The answered name differs from the typed one on purpose, to show which of the two stays
  // visible.
  service->folderAnswer = Success{PortfolioFolderBo{.uuid = "f0", .name = "Del servidor"}};
  await(cubit->renameFolder("f0", "  Trabajo "));
  EXPECT_TRUE(service->calls.contains("renameFolder f0 Trabajo"));
  EXPECT_EQ(now().overview.folders[0].name, QStringLiteral("Trabajo"));  // the answer is not applied
  EXPECT_EQ(now().notice, QString(portfolio_notice::kFolderRenamed));

  service->voidAnswer = Success{};
  await(cubit->deleteFolder("f0"));
  EXPECT_EQ(folderUuids(now().overview), (QStringList{"f-new"}));
  // Deleting a folder keeps its entries. Both b and t, one of each type, move to the top level.
  for (const auto& item : now().overview.items) EXPECT_FALSE(item.folderUuid) << item.uuid.toStdString();
  EXPECT_EQ(now().notice, QString(portfolio_notice::kFolderDeleted));
  EXPECT_TRUE(now().expandedFolderUuids.contains("f0"));  // left as it was
  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::loaded);
}

// Runs the three folder edits against a service left with its default answers, which the test
// expects to be refusals.
TEST_F(PortfolioCubitTest, failedFolderEditsLeaveExactlyWhatWasShownWithTheError) {
  PortfolioOverviewBo overview = overviewOf({"a"}, {"f0"});
  overview.items << portfolioItem("b", QStringLiteral("f0"));
  loaded(overview);
  const PortfolioOverviewBo before = now().overview;

  for (auto edit : std::vector<std::function<Task<void>()>>{[&] { return cubit->createFolder("Nueva"); },
                                                             [&] { return cubit->renameFolder("f0", "Otra"); },
                                                             [&] { return cubit->deleteFolder("f0"); }}) {
    // Removes the error of the edit before. Without this, the second and third rounds could pass
    // on an error left from the first.
    cubit->clearFeedback();
    await(edit());
    EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::error);
    // Covers the entries too: a refused folder deletion must put b back into f0.
    EXPECT_EQ(now().overview, before);
    EXPECT_TRUE(now().error);
    EXPECT_FALSE(now().notice);
  }
}

TEST_F(PortfolioCubitTest, anAliasIsSentTrimmedWithSingleSpacesAndABlankOneRestoresTheOfficialName) {
  PortfolioOverviewBo overview = overviewOf({"a"});
  // A tracked entry without an alias falls back to its official name, so the entry needs one that
  // differs from its first name.
  overview.items[0].officialName = QStringLiteral("Nombre oficial");
  overview.items << temporaryItem("t");
  loaded(overview);
  // An entry with another uuid and name: were the answer applied, the name checks below would
  // fail.
  service->itemAnswer = Success{portfolioItem("ignored")};

  // Trimming the ends and reducing inner runs of spaces turns "  Mi   app " into "Mi app".
  await(cubit->setAlias("a", "  Mi   app "));
  EXPECT_EQ(service->updatedItems.last().alias, QStringLiteral("Mi app"));
  EXPECT_EQ(now().overview.items[0].name, QStringLiteral("Mi app"));

  await(cubit->setAlias("a", " \t "));
  // A blank text is sent as no alias at all, not as an empty one.
  EXPECT_FALSE(service->updatedItems.last().alias);
  EXPECT_EQ(service->updatedItems.last().name, QStringLiteral("Nombre oficial"));
  EXPECT_EQ(now().overview.items[0].name, QStringLiteral("Nombre oficial"));

  // A temporary entry is renamed; a blank text keeps its name and is still stored.
  await(cubit->setAlias("t", " Idea   nueva"));
  EXPECT_EQ(now().overview.items[1].name, QStringLiteral("Idea nueva"));
  // Counted beforehand because the blank rename changes nothing visible; the extra request is the
  // one trace it leaves.
  const qsizetype sent = service->updatedItems.size();
  await(cubit->setAlias("t", "  "));
  EXPECT_EQ(service->updatedItems.size(), sent + 1);
  EXPECT_EQ(service->updatedItems.last().name, QStringLiteral("Idea nueva"));
  // Alias edits succeed silently, unlike the folder edits, which announce themselves.
  EXPECT_FALSE(now().notice);
}

TEST_F(PortfolioCubitTest, pausingAndFavouritingShowAtOnceSendTheChangedEntryAndRollBackOnFailure) {
  loaded(overviewOf({"a", "b"}));
  service->writeGate.hold(true);
  auto pausing = cubit->togglePaused("b");
  // Shown and sent flags are checked apart: one is the holder's state, the other the entry the
  // service received.
  EXPECT_TRUE(now().overview.items[1].paused);
  EXPECT_TRUE(service->updatedItems.last().paused);
  service->itemAnswer = Success{portfolioItem("b")};  // answered without the flag: not applied
  service->writeGate.hold(false);
  await(std::move(pausing));
  EXPECT_TRUE(now().overview.items[1].paused);

  service->itemAnswer = Failure{retryableError()};
  await(cubit->toggleFavorite("a"));
  // The request carried the new flag, while the shown entry goes back to the old one once the
  // failure arrives.
  EXPECT_TRUE(service->updatedItems.last().favorite);
  EXPECT_FALSE(now().overview.items[0].favorite);
  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::error);
  EXPECT_TRUE(now().error);
}

// Deletes the selected entry in the middle of three, then an unselected one, then the last,
// checking what becomes of the selection each time.
TEST_F(PortfolioCubitTest, deletingTheSelectedEntrySelectsTheFirstRemainingAndRemembersIt) {
  loaded(overviewOf({"a", "b", "c"}));
  cubit->selectItem("b");
  service->voidAnswer = Success{};
  service->writeGate.hold(true);
  service->impactAnswer = Success{TrackedAppDeleteImpactBo{.keywords = 3}};
  // Loads an impact first, so the deletion has something to clear. It passes through the same gate
  // as the edits, which is why one place is released for it.
  auto impact = cubit->loadDeleteImpact("b");
  service->writeGate.releaseNext();
  await(std::move(impact));
  ASSERT_TRUE(now().deleteImpact);

  auto deleting = cubit->deleteItem("b");
  EXPECT_EQ(itemUuids(now().overview), (QStringList{"a", "c"}));
  // The selection goes to the first entry of the remaining list, not to c, which took the deleted
  // entry's place.
  EXPECT_EQ(now().selectedItemUuid, QStringLiteral("a"));
  EXPECT_TRUE(service->calls.contains(QStringLiteral("deleteItem b ") + kOwner));
  service->writeGate.hold(false);
  await(std::move(deleting));

  EXPECT_EQ(now().notice, QString(portfolio_notice::kAppDeleted));
  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::loaded);
  EXPECT_FALSE(now().deleteImpact);
  EXPECT_EQ(now().deleteImpactStatus, PortfolioOperationStatus::idle);
  // The replacement is also stored as the last item, so the deleted uuid is not what is
  // remembered.
  EXPECT_EQ(storedLastItem(), QStringLiteral("a"));

  // Another entry than the selected one leaves the selection.
  await(cubit->deleteItem("c"));
  EXPECT_EQ(now().selectedItemUuid, QStringLiteral("a"));
  // The last one clears it.
  await(cubit->deleteItem("a"));
  EXPECT_TRUE(now().overview.items.isEmpty());
  EXPECT_FALSE(now().selectedItemUuid);
}

TEST_F(PortfolioCubitTest, aFailedDeletionRestoresTheEntryAndTheSelectionWithTheError) {
  const PortfolioOverviewBo before = overviewOf({"a", "b"});
  loaded(before);
  cubit->selectItem("b");
  // Read after b was selected, so the final comparison proves the failed deletion did not write
  // another entry or clear the stored one.
  const auto remembered = storedLastItem();
  service->voidAnswer = Failure{retryableError()};

  await(cubit->deleteItem("b"));

  EXPECT_EQ(now().overview, before);
  EXPECT_EQ(now().selectedItemUuid, QStringLiteral("b"));
  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::error);
  EXPECT_TRUE(now().error);
  EXPECT_FALSE(now().notice);
  EXPECT_EQ(storedLastItem(), remembered);
}

// The gate answers in the order the calls came: the edit, the older impact, the newer impact. Each
// step below releases one of them.
TEST_F(PortfolioCubitTest, theDeleteImpactLoadsBesideARunningEditAndOnlyTheNewestAnswerCounts) {
  loaded(overviewOf({"a", "b"}));
  service->writeGate.hold(true);
  auto editing = cubit->togglePaused("a");  // holds the first gate place

  service->impactAnswer = Success{TrackedAppDeleteImpactBo{.keywords = 1}};
  auto older = cubit->loadDeleteImpact("a");
  // The impact has a status of its own beside the edit's, so both can be loading without hiding
  // each other.
  EXPECT_EQ(now().deleteImpactStatus, PortfolioOperationStatus::loading);
  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::loading);
  service->impactAnswer = Success{TrackedAppDeleteImpactBo{.keywords = 2}};
  auto newer = cubit->loadDeleteImpact("b");

  service->writeGate.releaseNext();  // the edit
  service->writeGate.releaseNext();  // the older impact: dropped
  await(std::move(older));
  // The older answer has arrived by now, but the status belongs to the newer request, which is
  // still waiting.
  EXPECT_EQ(now().deleteImpactStatus, PortfolioOperationStatus::loading);
  EXPECT_FALSE(now().deleteImpact);
  service->writeGate.releaseNext();
  await(std::move(newer));
  EXPECT_EQ(now().deleteImpactStatus, PortfolioOperationStatus::loaded);
  EXPECT_EQ(now().deleteImpact->keywords, 2);
  await(std::move(editing));

  // Cleared while one loads: its answer is dropped.
  auto dropped = cubit->loadDeleteImpact("a");
  // Resets the impact while its request still waits at the gate, so the answer released next no
  // longer belongs to anything.
  cubit->clearDeleteImpact();
  service->writeGate.hold(false);
  await(std::move(dropped));
  EXPECT_EQ(now().deleteImpactStatus, PortfolioOperationStatus::idle);
  EXPECT_FALSE(now().deleteImpact);

  service->impactAnswer = Failure{retryableError()};
  await(cubit->loadDeleteImpact("a"));
  // A failed impact sets its own status but uses the error field shared with the edits.
  EXPECT_EQ(now().deleteImpactStatus, PortfolioOperationStatus::error);
  EXPECT_TRUE(now().error);
}

TEST_F(PortfolioCubitTest, aCreatedTemporaryAppIsAppendedAndSelectedThenOnboardingIsSeenAndTheOverviewRefreshed) {
  loaded(overviewOf({"a"}));
  cubit->selectItem("a");
  // Puts a notice in place so that its removal, when the creation starts, can be seen.
  cubit->emitChanges({.notice = QString(portfolio_notice::kFolderCreated)});
  PortfolioItemBo created = temporaryItem("t-new");
  service->itemAnswer = Success{created};
  // The refresh after the creation replaces the overview, so its answer has to contain the new
  // entry too.
  service->refreshAnswer = Success{overviewOf({"a", "t-new"})};
  service->writeGate.hold(true);
  const int refreshes = service->count("refresh");

  auto creating = cubit->createTemporaryApp(QStringLiteral("f0"), QStringLiteral("  Idea  "), "mx");
  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::loading);
  EXPECT_FALSE(now().notice);
  EXPECT_EQ(itemUuids(now().overview), (QStringList{"a"}));  // waits for the answer
  EXPECT_TRUE(service->calls.contains("createTemporaryApp f0 Idea mx"));
  service->writeGate.hold(false);
  await(std::move(creating));

  // Looks through the recorded states because the refresh that follows emits more of them. The
  // entry, the selection and the notice must already stand together in the state that announces
  // the creation.
  const auto createdState = std::find_if(states.begin(), states.end(), [](const PortfolioState& s) {
    return s.notice == QString(portfolio_notice::kTemporaryAppCreated);
  });
  ASSERT_NE(createdState, states.end());
  EXPECT_EQ(itemUuids(createdState->overview), (QStringList{"a", "t-new"}));
  EXPECT_EQ(createdState->selectedItemUuid, QStringLiteral("t-new"));
  EXPECT_EQ(now().selectedItemUuid, QStringLiteral("t-new"));
  // The new entry is selected on screen but not stored: the remembered one is still a.
  EXPECT_EQ(storedLastItem(), QStringLiteral("a"));
  EXPECT_TRUE(now().onboardingSeen);
  EXPECT_EQ(store->getBool(QStringLiteral("portfolio.onboarding.seen")), true);
  EXPECT_EQ(service->count("refresh"), refreshes + 1);

  // A blank name lets the backend name it.
  await(cubit->createTemporaryApp(std::nullopt, QStringLiteral("   "), "us"));
  // The dashes stand for the missing folder and the missing name; the blank text is passed on as
  // no name.
  EXPECT_TRUE(service->calls.contains("createTemporaryApp - - us"));
}

TEST_F(PortfolioCubitTest, aFailedTemporaryAppChangesNothingButTheErrorAndRefreshesNothing) {
  const PortfolioOverviewBo before = overviewOf({"a"});
  loaded(before);
  service->itemAnswer = Failure{retryableError()};
  // The count before the failed creation, since loading may already have refreshed.
  const int refreshes = service->count("refresh");

  await(cubit->createTemporaryApp(std::nullopt, std::nullopt, "us"));

  EXPECT_EQ(now().overview, before);
  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::error);
  EXPECT_TRUE(now().error);
  EXPECT_FALSE(now().onboardingSeen);
  EXPECT_EQ(service->count("refresh"), refreshes);
}

TEST_F(PortfolioCubitTest, anEditWhoseHolderClosesBeforeTheAnswerEmitsNothingMore) {
  loaded(overviewOf({"a", "b"}));
  service->writeGate.hold(true);
  service->voidAnswer = Success{};
  auto deleting = cubit->deleteItem("a");
  cubit->close();
  // Counted after closing, so a state emitted by closing itself would not be taken for one from
  // the late answer.
  const std::size_t emitted = states.size();
  service->writeGate.hold(false);
  await(std::move(deleting));
  EXPECT_EQ(states.size(), emitted);
  // The late success must not write a last item either.
  EXPECT_FALSE(storedLastItem());
}

// --- edits and a refresh that arrives while they run ---

TEST_F(PortfolioCubitTest, aFailedEditAfterARefreshShowsTheRefreshedOverviewWithoutTheEdit) {
  loaded(overviewOf({"a", "b"}, {"f-1"}));
  service->writeGate.hold(true);
  service->folderAnswer = Failure{AppError::genericFailure()};
  auto renaming = cubit->renameFolder("f-1", "Juegos");

  // Differs from the shown overview in two ways, an extra entry z and another folder name, so the
  // pending edit and the refreshed data can be told apart.
  PortfolioOverviewBo refreshed = overviewOf({"a", "b", "z"}, {"f-1"});
  refreshed.folders[0] = refreshed.folders[0].copyWith({.name = QStringLiteral("Del servidor")});
  service->refreshAnswer = Success{refreshed};
  await(cubit->refresh());
  // The refreshed overview is shown with the pending rename laid over it: z comes from the
  // refresh, while the name is still the typed one.
  EXPECT_EQ(now().overview.folders[0].name, QStringLiteral("Juegos"));
  EXPECT_EQ(itemUuids(now().overview), (QStringList{"a", "b", "z"}));

  service->writeGate.hold(false);
  await(std::move(renaming));
  EXPECT_EQ(now().operationStatus, PortfolioOperationStatus::error);
  // The fallback is the refreshed overview. Returning to the one from before the edit would lose z
  // and the backend's folder name.
  EXPECT_EQ(now().overview, refreshed);
}

TEST_F(PortfolioCubitTest, aRefreshArrivingWhileTheSelectedEntryIsDeletedDoesNotSelectItAgain) {
  loaded(overviewOf({"a"}));
  cubit->selectItem(QStringLiteral("a"));
  ASSERT_EQ(storedLastItem(), QStringLiteral("a"));
  service->writeGate.hold(true);
  service->voidAnswer = Success{};
  auto deleting = cubit->deleteItem("a");
  ASSERT_FALSE(now().selectedItemUuid);

  // The queued answer serves the first refresh and still contains a, as if the backend had read it
  // before deleting. The plain answer then serves the follow-up read.
  service->refreshQueue.push_back(Success{overviewOf({"a"})});  // read before the deletion
  service->refreshAnswer = Success{overviewOf({})};
  await(cubit->refresh());
  // The pending deletion is applied to the refreshed overview, so a neither returns nor is
  // selected again.
  EXPECT_TRUE(now().overview.items.isEmpty());
  EXPECT_FALSE(now().selectedItemUuid);
  service->writeGate.hold(false);
  await(std::move(deleting));
  // The refresh's order to the deletion is not known: one more read follows it.
  ASSERT_TRUE(pumpUntil([&] { return service->count(QStringLiteral("refresh ")) == 3 && !now().refreshing; }));
  // After the follow-up read the overview is empty by the backend's own account, no longer because
  // of the pending deletion.
  EXPECT_TRUE(now().overview.items.isEmpty());
  EXPECT_FALSE(now().selectedItemUuid);
}

}  // namespace
}  // namespace qv::test
