// The app-context state holder over scripted research and catalog services and the real desktop
// preferences on the virtual clock: which context a load activates and remembers, the period,
// the storefronts loaded once, the last request winning over late answers, failures landing in
// the state without losing the listed contexts, and adding a market with its background selection.
#include "state/research/app_context_cubit.h"

#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "support/async_wait.h"
#include "support/fake_preference_store.h"
#include "support/qt_printers.h"

#include "research_state_fakes.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::contextBo;

// The cubit is given the scope with outer spaces and capitals, while the fixture reads and writes
// preferences under the trimmed lower-case form. A choice saved under the raw text would show in
// the stored key that one test checks.
const QString kAppContextCubitScope = QStringLiteral(" Ana@Example.com#demo ");
const QString kAppContextCubitOwner = QStringLiteral("ana@example.com#demo");

// 2024-05-10T12:00:00Z
const Instant kMay10Noon{std::chrono::seconds(1'715'342'400)};

// Steps back in whole 24-hour blocks, so the time of day is kept: six days before 10 May 12:00 UTC
// is 4 May 12:00 UTC.
Instant daysBefore(Instant instant, int days) { return instant - std::chrono::hours(24) * days; }

// The type matters to the recorded calls: a tracked item is logged as "contexts tracked app-1", a
// temporary one as "contexts temporary tmp-1".
PortfolioItemBo trackedItem(QString uuid) {
  return {.uuid = std::move(uuid), .type = PortfolioItemType::tracked, .name = "Foto", .platform = "ios"};
}

PortfolioItemBo temporaryItem(QString uuid) {
  return {.uuid = std::move(uuid), .type = PortfolioItemType::temporary, .name = "Idea", .platform = "ios"};
}

// Keeps the order of the list, so a comparison with it checks the order as well as the members.
QStringList uuidsOf(const QList<MarketContextBo>& contexts) {
  QStringList uuids;
  for (const auto& context : contexts) uuids << context.uuid;
  return uuids;
}

AppError failureWith(const QString& message) {
  return AppError(AppErrorCode::offline, message, true);
}

class AppContextCubitTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so the cubit already exists when the clock is set to noon.
  // The expected periods therefore hold only if the cubit reads the clock when it sets a period,
  // not when it is constructed.
  AppContextCubitTest() { clock.setNow(kMay10Noon); }
  // `QPointer` does not own the cubit, so it is deleted here, before the members it was built from
  // are destroyed. Should it have gone already, the pointer is null and the delete does nothing.
  ~AppContextCubitTest() override { delete cubit.data(); }

  // Replaces an earlier answer for the same item. Tests use this to turn a failing load into one
  // that succeeds on retry.
  void answerContexts(const QString& item, QList<MarketContextBo> contexts) {
    research->contextsAnswers.insert(item, Success{std::move(contexts)});
  }
  // Empty when nothing was remembered. The cubit saves in detached work, so a test calls
  // `settle()` before it relies on a value read here.
  std::optional<QString> remembered(const QString& item) const { return preferences->readLastMarketContext(kAppContextCubitOwner, item); }
  // Has to run before the load that should find the choice. A failed ASSERT leaves only this
  // helper, not the test that called it, though the test is still marked as failed.
  void remember(const QString& item, const QString& context) {
    ASSERT_TRUE(test::await(preferences->saveLastMarketContext(kAppContextCubitOwner, item, context)));
  }
  const AppContextState& state() const { return cubit->state(); }
  // Lets detached work (preference saves, the background selection) run what is posted to it.
  static void settle() { QCoreApplication::processEvents(); }

  VirtualClock clock;
  std::shared_ptr<test::ScriptedResearchService> research = test::ScriptedResearchService::create();
  std::shared_ptr<test::ScriptedCatalogService> catalog = test::ScriptedCatalogService::create();
  std::shared_ptr<test::FakePreferenceStore> store = test::FakePreferenceStore::create();
  // Shared with the cubit, so `remembered` sees what the cubit saved and `remember` sets what its
  // next load finds.
  std::shared_ptr<SharedPreferencesDesktopPreferencesService> preferences =
      std::make_shared<SharedPreferencesDesktopPreferencesService>(store);
  QPointer<AppContextCubit> cubit = new AppContextCubit(research, catalog, preferences, kAppContextCubitScope, clock);
};

// --- the period ---

struct PresetCase {
  AppDatePreset preset;
  // Today is one of the preset's days, so the start lies one day fewer back than the preset's name
  // says: 6 for seven days, 29 for thirty, 89 for ninety.
  Instant from;
};
// GoogleTest finds this overload by argument type and uses it to print the parameter of a failing
// case.
void PrintTo(const PresetCase& c, std::ostream* os) { *os << presetDays(c.preset) << " days"; }

class AppContextPreset : public AppContextCubitTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(AppContextPreset, coversTodayAndTheDaysBeforeItEndingNow) {
  // No item has been loaded, so this also shows that a period can be chosen before any load.
  cubit->selectPreset(GetParam().preset);

  EXPECT_EQ(state().preset, GetParam().preset);
  EXPECT_EQ(state().fromUtc, GetParam().from);
  EXPECT_EQ(state().toUtc, kMay10Noon);
}

INSTANTIATE_TEST_SUITE_P(Presets, AppContextPreset,
                         ::testing::Values(PresetCase{AppDatePreset::sevenDays, daysBefore(kMay10Noon, 6)},
                                           PresetCase{AppDatePreset::thirtyDays, daysBefore(kMay10Noon, 29)},
                                           PresetCase{AppDatePreset::ninetyDays, daysBefore(kMay10Noon, 89)}));

TEST_F(AppContextCubitTest, sevenDaysAtMayTenthNoonStartsOnMayFourthNoon) {
  cubit->selectPreset(AppDatePreset::sevenDays);
  // Written as a literal and not through `daysBefore`, so a mistake in that helper could not hide
  // here: 1,715,342,400 − 6 × 86,400 = 1,714,824,000.
  EXPECT_EQ(state().fromUtc, Instant(std::chrono::seconds(1'714'824'000)));  // 2024-05-04T12:00:00Z
}

TEST_F(AppContextCubitTest, theFirstLoadSetsThirtyDaysAndLaterLoadsKeepThePeriodAndPreset) {
  answerContexts("app-1", {contextBo("ctx-1")});
  answerContexts("app-2", {contextBo("ctx-2")});

  test::await(cubit->loadFor(trackedItem("app-1")));
  EXPECT_EQ(state().preset, AppDatePreset::thirtyDays);
  EXPECT_EQ(state().fromUtc, daysBefore(kMay10Noon, 29));
  EXPECT_EQ(state().toUtc, kMay10Noon);

  cubit->selectPreset(AppDatePreset::ninetyDays);
  // Two days pass between choosing the preset and the next load. A load that worked out the period
  // afresh would end on 12 May; the expected end is still 10 May at noon.
  clock.advance(48h);
  test::await(cubit->loadFor(trackedItem("app-2")));
  EXPECT_EQ(state().preset, AppDatePreset::ninetyDays);
  EXPECT_EQ(state().fromUtc, daysBefore(kMay10Noon, 89));
  EXPECT_EQ(state().toUtc, kMay10Noon);
}

// --- loading and activating ---

TEST_F(AppContextCubitTest, aLoadActivatesTheServersAnswerAndRemembersItForTheItemInTheScope) {
  // Neither context was selected before, so the lower sort order decides and `ctx-1` is activated.
  answerContexts("tmp-1", {contextBo("ctx-1", true, 0), contextBo("ctx-2", true, 1)});
  // Gives the answer to the selection a time that the listed context lacks. The check on
  // `lastSelected` can then tell whether the server's answer or the listed copy became active.
  research->selectedAt = kMay10Noon;

  test::await(cubit->loadFor(temporaryItem("tmp-1")));
  // The choice is saved in work detached from the load, so awaiting the load is not enough before
  // reading the preference.
  settle();

  EXPECT_EQ(research->calls, (QStringList{"contexts temporary tmp-1", "select ctx-1"}));
  EXPECT_EQ(state().status, AppContextStatus::loaded);
  EXPECT_EQ(state().ownerItemUuid, "tmp-1");
  EXPECT_EQ(uuidsOf(state().contexts), (QStringList{"ctx-1", "ctx-2"}));
  ASSERT_TRUE(state().active);
  EXPECT_EQ(state().active->uuid, "ctx-1");
  EXPECT_EQ(state().active->lastSelected, kMay10Noon);  // the server's version
  EXPECT_FALSE(state().error);
  EXPECT_EQ(remembered("tmp-1"), "ctx-1");
  // The key holds both the scope and the item, which keeps one item's choice apart between scopes.
  EXPECT_TRUE(store->keys().contains("workspace.ana@example.com#demo.tmp-1.market-context"));
}

TEST_F(AppContextCubitTest, anItemWhoseContextsAreAllDisabledIsEmptyWithThemListedAndNothingSelected) {
  answerContexts("app-1", {contextBo("ctx-1", false), contextBo("ctx-2", false, 1)});

  test::await(cubit->loadFor(trackedItem("app-1")));

  // With no enabled context there is nothing to activate: no select call is made and the status is
  // empty, not error. The storefronts are loaded all the same, and the picker for adding a market
  // needs them.
  EXPECT_EQ(state().status, AppContextStatus::empty);
  EXPECT_EQ(uuidsOf(state().contexts), (QStringList{"ctx-1", "ctx-2"}));
  EXPECT_FALSE(state().active);
  EXPECT_EQ(state().storefronts, test::ScriptedCatalogService::defaultStorefronts());
  EXPECT_EQ(research->calls, QStringList{"contexts tracked app-1"});
}

struct ChoiceCase {
  const char* name;
  QList<MarketContextBo> contexts;
  // When empty, the test saves nothing and the load finds no earlier choice.
  std::optional<QString> remembered;
  const char* chosen;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class AppContextChoice : public AppContextCubitTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(AppContextChoice, activatesTheRememberedEnabledContextElseTheMostRecentlySelectedOne) {
  const ChoiceCase& c = GetParam();
  answerContexts("app-1", c.contexts);
  // Saved before the load, because the load reads it to decide which context to activate.
  if (c.remembered) remember("app-1", *c.remembered);

  test::await(cubit->loadFor(trackedItem("app-1")));
  settle();

  ASSERT_TRUE(state().active);
  EXPECT_EQ(state().active->uuid, c.chosen);
  // The activated context is saved in turn, so a remembered id that no longer works is replaced:
  // "zz", which is not listed, becomes "c".
  EXPECT_EQ(remembered("app-1"), c.chosen);
  EXPECT_EQ(uuidsOf(state().contexts), uuidsOf(c.contexts));  // the server's order, disabled ones too
}

// A remembered context wins only while listed and enabled: "b" beats the more recent "a", but
// loses once disabled, and "c", selected one day ago, beats "a" with five. Any selection time
// beats none, even one second after the epoch. In the tie, "early" with order 2 beats "late" with
// 5, and "never" loses despite its order 0. With no times at all the lowest enabled order wins, so
// "a" with 1 goes before "b" with 3, and the disabled "off" is passed over.
INSTANTIATE_TEST_SUITE_P(
    Choices, AppContextChoice,
    ::testing::Values(
        ChoiceCase{"rememberedAndEnabled",
                   {contextBo("a", true, 0, kMay10Noon), contextBo("b", true, 1, daysBefore(kMay10Noon, 3))},
                   "b", "b"},
        ChoiceCase{"rememberedButNowDisabled",
                   {contextBo("a", true, 0, daysBefore(kMay10Noon, 5)), contextBo("b", false, 1, kMay10Noon),
                    contextBo("c", true, 2, daysBefore(kMay10Noon, 1))},
                   "b", "c"},
        ChoiceCase{"rememberedButGone",
                   {contextBo("a", true, 0), contextBo("c", true, 1, daysBefore(kMay10Noon, 1))}, "zz", "c"},
        ChoiceCase{"neverSelectedCountsAsOldest",
                   {contextBo("a", true, 0), contextBo("b", true, 1, Instant(std::chrono::seconds(1)))}, std::nullopt,
                   "b"},
        ChoiceCase{"aTieGoesToTheFirstInDisplayOrder",
                   {contextBo("late", true, 5, kMay10Noon), contextBo("early", true, 2, kMay10Noon),
                    contextBo("never", true, 0)},
                   std::nullopt, "early"},
        ChoiceCase{"noneEverSelectedTakesTheFirstInDisplayOrder",
                   {contextBo("b", true, 3), contextBo("off", false, 0), contextBo("a", true, 1)}, std::nullopt, "a"}),
    [](const auto& info) { return std::string(info.param.name); });

class AppContextQuickLoads : public AppContextCubitTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AppContextQuickLoads, showOnlyTheSecondItemsContextsWhicheverAnswersFirst) {
  const bool firstAnswersFirst = GetParam();
  answerContexts("app-1", {contextBo("ctx-a")});
  answerContexts("app-2", {contextBo("ctx-b1"), contextBo("ctx-b2", true, 1)});
  // Each item has its own gate, set before the loads start, so the test alone decides which answer
  // comes first.
  const auto firstGate = research->holdContextsOf("app-1");
  const auto secondGate = research->holdContextsOf("app-2");

  auto first = cubit->loadFor(trackedItem("app-1"));
  auto second = cubit->loadFor(trackedItem("app-2"));
  (firstAnswersFirst ? firstGate : secondGate)->hold(false);
  (firstAnswersFirst ? secondGate : firstGate)->hold(false);
  // The overtaken load is awaited too: it must end normally even though its answer is not used.
  test::await(std::move(first));
  test::await(std::move(second));

  EXPECT_EQ(state().status, AppContextStatus::loaded);
  EXPECT_EQ(state().ownerItemUuid, "app-2");
  EXPECT_EQ(uuidsOf(state().contexts), (QStringList{"ctx-b1", "ctx-b2"}));
  ASSERT_TRUE(state().active);
  EXPECT_EQ(state().active->uuid, "ctx-b1");
  // An overtaken load must also stop before selecting, or the server would record a choice that
  // the user has already left behind.
  EXPECT_FALSE(research->calls.contains("select ctx-a"));
}

INSTANTIATE_TEST_SUITE_P(Orders, AppContextQuickLoads, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "firstAnswersFirst" : "secondAnswersFirst"); });

TEST_F(AppContextCubitTest, anActivationOvertakenByANewerLoadIsDropped) {
  answerContexts("app-1", {contextBo("ctx-a")});
  answerContexts("app-2", {contextBo("ctx-b")});
  research->selectGate.hold(true);

  auto first = cubit->loadFor(trackedItem("app-1"));
  // Waits until the first load has its contexts and stands at the selection. Without this the
  // second load could overtake it earlier, while it was still listing, which is the case tested
  // above.
  ASSERT_TRUE(test::pumpUntil([&] { return research->selectGate.waiting() == 1; }));
  auto second = cubit->loadFor(trackedItem("app-2"));
  // Lets the first load's waiting selection go and stops holding the gate, so the second load's
  // selection is not held up either.
  research->selectGate.hold(false);
  test::await(std::move(first));
  test::await(std::move(second));
  settle();

  ASSERT_TRUE(state().active);
  EXPECT_EQ(state().active->uuid, "ctx-b");
  // The server did answer the selection for `app-1`, yet an overtaken activation must not be
  // remembered.
  EXPECT_FALSE(remembered("app-1"));
  EXPECT_EQ(remembered("app-2"), "ctx-b");
}

TEST_F(AppContextCubitTest, theStorefrontCatalogueIsLoadedOnceWithTheFirstLoadAndKept) {
  answerContexts("app-1", {contextBo("ctx-a")});
  answerContexts("app-2", {contextBo("ctx-b")});

  test::await(cubit->loadFor(trackedItem("app-1")));
  test::await(cubit->loadFor(trackedItem("app-2")));

  EXPECT_EQ(catalog->calls, 1);
  // The single call asked for page 1, and the second load made no further request.
  EXPECT_EQ(catalog->pages, QList<int>{1});
  EXPECT_EQ(state().storefronts, test::ScriptedCatalogService::defaultStorefronts());
}

TEST_F(AppContextCubitTest, aFailedStorefrontLoadIsSilentAndTheNextLoadTriesAgain) {
  answerContexts("app-1", {contextBo("ctx-a")});
  catalog->answer = Failure{failureWith("sin red")};

  test::await(cubit->loadFor(trackedItem("app-1")));
  EXPECT_EQ(state().status, AppContextStatus::loaded);
  EXPECT_FALSE(state().error);
  EXPECT_TRUE(state().storefronts.isEmpty());
  // With no storefronts to offer, the request to open the picker is ignored and raises no error of
  // its own.
  cubit->beginAddingContext();
  EXPECT_FALSE(state().contextPickerOpen);

  catalog->answer.reset();
  // `loadFor` loads the same item again although it is already loaded, which `select` would not
  // do; that gives the storefronts their second chance.
  test::await(cubit->loadFor(trackedItem("app-1")));
  EXPECT_EQ(catalog->calls, 2);
  EXPECT_EQ(state().storefronts.size(), 2);
}

// --- failures ---

TEST_F(AppContextCubitTest, aFailedContextsLoadIsAnErrorWithoutAnActiveContext) {
  // A good load comes first, so there is an active context and a list of storefronts. The failure
  // must then clear the first and keep the second.
  answerContexts("app-1", {contextBo("ctx-a")});
  test::await(cubit->loadFor(trackedItem("app-1")));
  const AppError error = failureWith("sin red");
  research->contextsAnswers.insert("app-2", Failure{error});

  test::await(cubit->loadFor(trackedItem("app-2")));

  EXPECT_EQ(state().status, AppContextStatus::error);
  EXPECT_EQ(state().error, error);
  EXPECT_FALSE(state().active);
  EXPECT_EQ(state().ownerItemUuid, "app-2");
  EXPECT_EQ(state().storefronts.size(), 2);
  EXPECT_EQ(research->calls.count("select ctx-a"), 1);  // nothing retried on its own
}

TEST_F(AppContextCubitTest, aFailedActivationKeepsTheContextsListedAndRemembersNothing) {
  answerContexts("app-1", {contextBo("ctx-a"), contextBo("ctx-b", true, 1)});
  const AppError error = failureWith("ocupado");
  // The contexts are listed without trouble and only the activation fails. This separates the two
  // steps of a load: the list from the first survives the failure of the second.
  research->selectAnswer = [error](const QString&) -> Result<MarketContextBo> { return Failure{error}; };

  test::await(cubit->loadFor(trackedItem("app-1")));
  settle();

  EXPECT_EQ(state().status, AppContextStatus::error);
  EXPECT_EQ(state().error, error);
  EXPECT_EQ(uuidsOf(state().contexts), (QStringList{"ctx-a", "ctx-b"}));
  EXPECT_FALSE(state().active);
  // A choice is saved only after the server accepted it, so the next load does not start from a
  // context that could not be activated.
  EXPECT_FALSE(remembered("app-1"));

  // Choosing a listed context again is the user's retry.
  research->selectAnswer = nullptr;
  test::await(cubit->selectContext("ctx-b"));
  EXPECT_EQ(state().status, AppContextStatus::loaded);
  EXPECT_EQ(state().active->uuid, "ctx-b");
  EXPECT_FALSE(state().error);
}

// Choosing an item: loaded or loading contexts are kept; a failed or never-started load runs
// again, so choosing the same app after a failure is its retry.
struct SelectCase {
  const char* name;
  bool failFirst;      // the first load of app-1 fails
  const char* second;  // the item chosen next
  int contextLoads;    // loads of app-1's contexts in all
};
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class AppContextSelect : public AppContextCubitTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(AppContextSelect, loadsAnItemOnlyWhenItsContextsAreNotLoadedOrFailed) {
  const SelectCase& c = GetParam();
  answerContexts("app-2", {contextBo("ctx-2")});
  if (c.failFirst) research->contextsAnswers.insert("app-1", Failure{failureWith("503")});
  else answerContexts("app-1", {contextBo("ctx-1")});
  test::await(cubit->select(trackedItem("app-1")));
  // From here on `app-1` answers well in each case, so the number of loads depends only on what
  // `select` decides.
  answerContexts("app-1", {contextBo("ctx-1")});

  test::await(cubit->select(trackedItem(c.second)));

  EXPECT_EQ(research->calls.count("contexts tracked app-1"), c.contextLoads);
  EXPECT_EQ(state().status, AppContextStatus::loaded);
  EXPECT_EQ(state().ownerItemUuid, c.second);
}

// The count covers `app-1` alone. Choosing it again when loaded adds nothing, so 1; after a
// failure it loads again, so 2; moving on to `app-2` does not bring back the failed load, so 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppContextSelect,
    ::testing::Values(SelectCase{"theSameLoadedItemLoadsNothing", false, "app-1", 1},
                      SelectCase{"theSameItemAfterAFailureLoadsAgain", true, "app-1", 2},
                      SelectCase{"anotherItemLoadsThatOne", true, "app-2", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppContextCubitTest, retryRunsAgainWhatFailedTheLoadOrTheActivationOfTheChosenMarket) {
  answerContexts("app-1", {contextBo("ctx-a"), contextBo("ctx-b", true, 1)});
  test::await(cubit->loadFor(trackedItem("app-1")));
  // A retry with nothing failed must do nothing, so the number of context loads stays at 1.
  test::await(cubit->retry());
  EXPECT_EQ(research->calls.count("contexts tracked app-1"), 1) << "nothing failed: nothing retried";

  // The market the user chose failed to activate: the retry activates that one, not the load's.
  research->selectAnswer = [](const QString&) -> Result<MarketContextBo> { return Failure{failureWith("503")}; };
  test::await(cubit->selectContext("ctx-b"));
  ASSERT_EQ(state().status, AppContextStatus::error);
  research->selectAnswer = nullptr;
  // Cleared so that the next comparison lists exactly what the retry called.
  research->calls.clear();
  test::await(cubit->retry());
  // The contexts were already listed, so the retry repeats only the activation, and for the market
  // the user chose, not `ctx-a`, which the load had activated.
  EXPECT_EQ(research->calls, QStringList{"select ctx-b"});
  EXPECT_EQ(state().status, AppContextStatus::loaded);
  EXPECT_EQ(state().active->uuid, "ctx-b");

  // The contexts' load failed: the retry loads the item again.
  research->contextsAnswers.insert("app-2", Failure{failureWith("404")});
  test::await(cubit->loadFor(trackedItem("app-2")));
  ASSERT_EQ(state().status, AppContextStatus::error);
  answerContexts("app-2", {contextBo("ctx-c")});
  research->calls.clear();
  test::await(cubit->retry());
  // Here the list itself had failed, so the retry goes through both steps: it loads the contexts
  // and then selects from the new answer.
  EXPECT_EQ(research->calls, (QStringList{"contexts tracked app-2", "select ctx-c"}));
  EXPECT_EQ(state().active->uuid, "ctx-c");
}

// Only a "not found" for the item's own contexts says the item has gone from the backend; a
// "not found" of a market it listed says that market went, so the retry lists the markets again.
TEST_F(AppContextCubitTest, aNotFoundForTheItemsContextsMarksItGoneAndAMarketNotFoundIsListedAgain) {
  struct Case {
    AppErrorCode code;
    bool gone;
  };
  // The loop reuses one cubit, so the mark left by the not-found round has to be cleared by its
  // retry; otherwise the following rounds would still see the item as gone.
  for (const Case c : {Case{AppErrorCode::notFound, true}, Case{AppErrorCode::offline, false},
                       Case{AppErrorCode::serviceUnavailable, false}, Case{AppErrorCode::permission, false}}) {
    SCOPED_TRACE(int(c.code));
    research->contextsAnswers.insert("app-1", Failure{AppError(c.code, QStringLiteral("x"))});
    test::await(cubit->loadFor(trackedItem("app-1")));
    EXPECT_EQ(state().status, AppContextStatus::error);
    EXPECT_EQ(state().itemGone, c.gone);
    answerContexts("app-1", {contextBo("ctx-a")});
    // The retry works even for an item marked as gone, and a successful load takes the mark away.
    test::await(cubit->retry());
    EXPECT_EQ(state().status, AppContextStatus::loaded);
    EXPECT_FALSE(state().itemGone);
  }

  answerContexts("app-2", {contextBo("ctx-x"), contextBo("ctx-y", true, 1)});
  // The item's contexts load, and the not found comes from selecting `ctx-x`, the first in order.
  // The item must not be marked as gone.
  research->selectAnswer = [](const QString&) -> Result<MarketContextBo> {
    return Failure{AppError(AppErrorCode::notFound, QStringLiteral("No existe ese mercado."))};
  };
  test::await(cubit->loadFor(trackedItem("app-2")));
  ASSERT_EQ(state().status, AppContextStatus::error);
  EXPECT_FALSE(state().itemGone);
  answerContexts("app-2", {contextBo("ctx-y", true, 1)});
  research->selectAnswer = nullptr;
  research->calls.clear();
  test::await(cubit->retry());
  // After another activation failure the retry selects the same market without listing. After a
  // not found it lists first: the new answer has only `ctx-y`, so that one is activated instead of
  // asking for `ctx-x` again.
  EXPECT_EQ(research->calls, (QStringList{"contexts tracked app-2", "select ctx-y"}));
  EXPECT_EQ(state().active->uuid, "ctx-y");
}

TEST_F(AppContextCubitTest, aPreferenceThatCannotBeSavedChangesNothingShown) {
  answerContexts("app-1", {contextBo("ctx-a")});
  // The store throws on writing. The save runs detached from the load, so `settle()` gives it the
  // chance to fail before the state is checked.
  store->failWrites(test::FakePreferenceStore::WriteFailure::thrown);

  test::await(cubit->loadFor(trackedItem("app-1")));
  settle();

  EXPECT_EQ(state().status, AppContextStatus::loaded);
  EXPECT_EQ(state().active->uuid, "ctx-a");
}

// --- choosing another context ---

TEST_F(AppContextCubitTest, selectingTheActiveAnUnknownOrADisabledContextDoesNothing) {
  answerContexts("app-1", {contextBo("ctx-a"), contextBo("ctx-off", false, 1), contextBo("ctx-b", true, 2)});
  test::await(cubit->loadFor(trackedItem("app-1")));
  // A copy is needed, since `state()` returns a reference and comparing it with itself would pass
  // whatever happened.
  const AppContextState before = state();
  const QStringList callsBefore = research->calls;

  // In turn: the context already active, one that is not listed, and one that is listed but
  // disabled. None may change a field of the state or reach the server.
  for (const char* uuid : {"ctx-a", "ctx-zz", "ctx-off"}) test::await(cubit->selectContext(uuid));

  EXPECT_EQ(state(), before);
  EXPECT_EQ(research->calls, callsBefore);

  test::await(cubit->selectContext("ctx-b"));
  settle();
  EXPECT_EQ(state().active->uuid, "ctx-b");
  EXPECT_EQ(remembered("app-1"), "ctx-b");
}

TEST_F(AppContextCubitTest, aSelectionShowsLoadingWithoutAnActiveContextUntilTheServerAnswers) {
  answerContexts("app-1", {contextBo("ctx-a"), contextBo("ctx-b", true, 1)});
  test::await(cubit->loadFor(trackedItem("app-1")));
  research->selectGate.hold(true);

  auto selecting = cubit->selectContext("ctx-b");
  // Checked before the task is awaited: loading is shown as soon as the call is made, and the
  // former context stops being active at once while the list stays.
  EXPECT_EQ(state().status, AppContextStatus::loading);
  EXPECT_FALSE(state().active);
  EXPECT_EQ(uuidsOf(state().contexts), (QStringList{"ctx-a", "ctx-b"}));

  research->selectGate.hold(false);
  test::await(std::move(selecting));
  EXPECT_EQ(state().status, AppContextStatus::loaded);
  EXPECT_EQ(state().active->uuid, "ctx-b");
}

// --- adding a market ---

class AppContextAdding : public AppContextCubitTest {
 protected:
  // Leaves `app-1` loaded with `ctx-a` active and the storefronts known, which adding a market
  // needs. The calls are cleared so that a test sees only its own.
  void SetUp() override {
    answerContexts("app-1", {contextBo("ctx-a", true, 0), contextBo("ctx-b", true, 1)});
    test::await(cubit->loadFor(trackedItem("app-1")));
    research->calls.clear();
  }
};

TEST_F(AppContextCubitTest, thePickerDoesNotOpenWithoutStorefrontsNorAddsWithoutAnItem) {
  cubit->beginAddingContext();
  EXPECT_FALSE(state().contextPickerOpen);

  test::await(cubit->addContext("es"));
  // Equal to a newly made state: without an item the add shows neither loading nor an error.
  EXPECT_EQ(state(), AppContextState());
  EXPECT_TRUE(research->calls.isEmpty());
}

TEST_F(AppContextAdding, anAddWhileAnotherRunsDoesNothingAndTheAnsweredContextIsListedOnceAndActive) {
  cubit->beginAddingContext();
  ASSERT_TRUE(state().contextPickerOpen);
  // The server may answer with a context the item already has. Its storefront is now "es", so the
  // checks can tell the answer from the old entry.
  research->createAnswers.push_back(Success{contextBo("ctx-a", true, 0, std::nullopt, "es")});  // already listed
  research->createGate.hold(true);
  // Creation and selection are held separately, so the add can finish while its background
  // selection is still waiting.
  research->selectGate.hold(true);

  auto adding = cubit->addContext("es");
  EXPECT_EQ(state().contextOperationStatus, AppContextOperationStatus::loading);
  auto again = cubit->addContext("fr");
  cubit->beginAddingContext();
  // Ends while the first add is still held, because a second add returns without calling the
  // service. Opening the picker again must not set the running operation back to idle either.
  test::await(std::move(again));
  EXPECT_EQ(research->calls, QStringList{"create tracked app-1 es"});
  EXPECT_EQ(state().contextOperationStatus, AppContextOperationStatus::loading);

  research->createGate.hold(false);
  test::await(std::move(adding));
  settle();

  EXPECT_EQ(state().status, AppContextStatus::loaded);
  // The old entry is removed and the answered one goes to the end: `ctx-a`, `ctx-b` becomes
  // `ctx-b`, `ctx-a`, with no duplicate.
  EXPECT_EQ(uuidsOf(state().contexts), (QStringList{"ctx-b", "ctx-a"}));
  ASSERT_TRUE(state().active);
  EXPECT_EQ(state().active->uuid, "ctx-a");
  EXPECT_EQ(state().active->storefront, "es");
  EXPECT_FALSE(state().contextPickerOpen);
  EXPECT_EQ(state().contextOperationStatus, AppContextOperationStatus::idle);
  EXPECT_EQ(remembered("app-1"), "ctx-a");

  // The selection is recorded on the server in the background; its answer replaces the context.
  EXPECT_EQ(research->calls.last(), "select ctx-a");
  // Set while the selection waits at its gate, so the late answer differs from the created context
  // in both time and sort order.
  research->selectAnswer = [](const QString& uuid) -> Result<MarketContextBo> {
    return Success{contextBo(uuid, true, 7, kMay10Noon, "es")};
  };
  research->selectGate.hold(false);
  settle();
  // The background answer replaces the context where it stands; its sort order 7 does not move it.
  // The list entry and the active context must both change, or the two would disagree.
  EXPECT_EQ(uuidsOf(state().contexts), (QStringList{"ctx-b", "ctx-a"}));
  EXPECT_EQ(state().contexts.last().lastSelected, kMay10Noon);
  EXPECT_EQ(state().active->lastSelected, kMay10Noon);
  EXPECT_EQ(state().active->sortOrder, 7);
}

TEST_F(AppContextAdding, theBackgroundSelectionIsDroppedOnceANewerOperationStarted) {
  research->createAnswers.push_back(Success{contextBo("ctx-new", true, 2, std::nullopt, "es")});
  research->selectGate.hold(true);
  // Sets a time and an order the created context lacks, so a stale answer that was applied would
  // be visible in the list.
  research->selectAnswer = [](const QString& uuid) -> Result<MarketContextBo> {
    return Success{contextBo(uuid, true, 9, kMay10Noon, "es")};
  };

  test::await(cubit->addContext("es"));
  auto selecting = cubit->selectContext("ctx-b");  // newer: the add's background answer is stale now
  // Lets one waiting selection go, the add's, which came first. The selection of `ctx-b` stays
  // held, so the state must remain loading with nothing active.
  research->selectGate.releaseNext();
  settle();
  EXPECT_EQ(state().status, AppContextStatus::loading);
  EXPECT_FALSE(state().active);
  EXPECT_FALSE(state().contexts.last().lastSelected.has_value());

  research->selectGate.hold(false);
  test::await(std::move(selecting));

  EXPECT_EQ(state().active->uuid, "ctx-b");
  // The new market stays listed, because the add itself succeeded. Only the late answer to its
  // background selection is dropped, so it still has no selection time.
  EXPECT_EQ(uuidsOf(state().contexts), (QStringList{"ctx-a", "ctx-b", "ctx-new"}));
  EXPECT_FALSE(state().contexts.last().lastSelected.has_value());
}

TEST_F(AppContextAdding, aFailedBackgroundSelectionIsIgnored) {
  research->createAnswers.push_back(Success{contextBo("ctx-new", true, 2, std::nullopt, "es")});
  // The same failure in `selectContext` would put the state in error. After an add the context is
  // already active, and failing to record that on the server must not undo it.
  research->selectAnswer = [](const QString&) -> Result<MarketContextBo> { return Failure{failureWith("x")}; };

  test::await(cubit->addContext("es"));
  settle();

  EXPECT_EQ(state().status, AppContextStatus::loaded);
  EXPECT_EQ(state().active->uuid, "ctx-new");
  EXPECT_FALSE(state().error);
}

TEST_F(AppContextAdding, aFailedAddKeepsThePickerOpenWithTheErrorUntilTheNextAttempt) {
  const AppError error = failureWith("límite");
  research->createAnswers.push_back(Failure{error});
  cubit->beginAddingContext();
  // Copied before the failing add, to show that the active context and the list come through it
  // untouched.
  const AppContextState before = state();

  test::await(cubit->addContext("es"));

  EXPECT_TRUE(state().contextPickerOpen);
  EXPECT_EQ(state().contextOperationStatus, AppContextOperationStatus::error);
  // The failure is kept in the operation's own fields, apart from the status of the loaded
  // contexts, so the item stays usable behind the open picker.
  EXPECT_EQ(state().contextOperationError, error);
  EXPECT_EQ(state().active, before.active);
  EXPECT_EQ(state().contexts, before.contexts);
  EXPECT_EQ(remembered("app-1"), "ctx-a");

  // Opening the picker again is what clears the old error and returns the operation to idle.
  cubit->beginAddingContext();
  EXPECT_EQ(state().contextOperationStatus, AppContextOperationStatus::idle);
  EXPECT_FALSE(state().contextOperationError);
  EXPECT_TRUE(state().contextPickerOpen);
}

// --- the holder going away ---

TEST_F(AppContextCubitTest, answersArrivingAfterTheHolderClosedOrWentAreDropped) {
  answerContexts("app-1", {contextBo("ctx-a")});
  research->contextsGate.hold(true);
  auto loading = cubit->loadFor(trackedItem("app-1"));
  // Closed while the contexts are still on their way. The state stays at the loading it last
  // showed, and the load must not go on to select a context on the server.
  cubit->close();
  research->contextsGate.hold(false);
  test::await(std::move(loading));
  EXPECT_EQ(state().status, AppContextStatus::loading);
  EXPECT_FALSE(research->calls.contains("select ctx-a"));

  // A holder deleted while its load waits: the answer finds nothing to touch.
  auto* other = new AppContextCubit(research, catalog, preferences, kAppContextCubitScope, clock);
  // The gate was opened for the first half, so it has to be held again before the second holder
  // starts loading.
  research->contextsGate.hold(true);
  auto orphan = other->loadFor(trackedItem("app-1"));
  // Deleted before the answer is let through. The load resumes without its holder, so it must
  // check that the holder still exists before using it, and its task must still complete for
  // whoever awaits it.
  delete other;
  research->contextsGate.hold(false);
  test::await(std::move(orphan));
  EXPECT_EQ(research->calls.count("select ctx-a"), 0);
}

}  // namespace
}  // namespace qv
