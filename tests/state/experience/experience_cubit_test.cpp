// The experience mode of the owner: restoring it, switching it in order and only once stored,
// the demo write guard with its kept action, and the demo telemetry.
#include "state/experience/experience_cubit.h"

#include "services/experience/shared_preferences_experience_preferences_service.h"

#include "support/async_wait.h"
#include "support/fake_preference_store.h"
#include "support/qt_printers.h"
#include "support/recording_observability_service.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakePreferenceStore;
using Event = test::RecordingObservabilityService::ProductEvent;
using WriteFailure = FakePreferenceStore::WriteFailure;

// Checks the holder of the experience mode against a fake preference store and a recording
// telemetry service. Tests build the holder through the fixture, start it from a stored mode, then
// request modes or premium actions and compare state, stored value and recorded events. Holding
// the store's writes freezes a switch halfway, which makes the order of storing, showing and
// answering visible; failing them shows what is rolled back. Errors of detached work arrive at a
// handler that the fixture installs for the length of a test.
const QString kOwner = QStringLiteral(" Ana@Example.com ");
const QString kModeKey = QStringLiteral("workspace.ana@example.com.experience-mode");
const QString kNotice = QStringLiteral("Has pasado a modo Normal para trabajar con tus datos.");

class ExperienceCubitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler is global and captures this fixture, so TearDown has to remove it before the
    // fixture is destroyed.
    setDetachErrorHandler([this](std::exception_ptr error) { reported.push_back(error); });
  }
  void TearDown() override { setDetachErrorHandler(nullptr); }

  // Replaces the store as well, so each holder made here sees exactly the given preferences. The
  // telemetry service stays the same for the whole test.
  std::unique_ptr<ExperienceCubit> make(nlohmann::json stored = nlohmann::json::object()) {
    store = FakePreferenceStore::create(std::move(stored));
    return std::make_unique<ExperienceCubit>(std::make_shared<SharedPreferencesExperiencePreferencesService>(store),
                                             observability, kOwner);
  }

  // Initialised from `stored`, with the events of the start forgotten.
  std::unique_ptr<ExperienceCubit> started(const char* storedMode) {
    // A null mode leaves the store empty, and an owner with nothing stored starts in the demo.
    auto experience = make(storedMode ? nlohmann::json{{kModeKey.toStdString(), storedMode}} : nlohmann::json::object());
    experience->initializeFromCache();
    // Drops the demoEntered event of a demo start, so later counts concern only what the test
    // itself does.
    observability->clear();
    return experience;
  }

  std::shared_ptr<FakePreferenceStore> store;
  std::shared_ptr<test::RecordingObservabilityService> observability = test::RecordingObservabilityService::create();
  // Failures that no caller received, in the order they were reported.
  std::vector<std::exception_ptr> reported;
};

struct StartCase {
  const char* name;
  nlohmann::json stored;
  ExperienceMode mode;
  // The expected number of demoEntered events, 0 or 1; the test also uses it as a condition.
  int demoEntered;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from Test, so the parameter comes in through WithParamInterface
// rather than TestWithParam.
class ExperienceStart : public ExperienceCubitTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ExperienceStart, aSignedInOwnerStartsInTheStoredModeOnce) {
  const StartCase& c = GetParam();
  auto experience = make(c.stored);
  EXPECT_FALSE(experience->state().initialized);
  experience->initializeFromCache();
  EXPECT_TRUE(experience->state().initialized);
  EXPECT_EQ(experience->state().mode, c.mode);
  EXPECT_EQ(observability->count(AppProductEvent::demoEntered), c.demoEntered);
  // Together with the count above, this rules out events of another kind.
  EXPECT_EQ(observability->productEvents().size(), c.demoEntered);
  if (c.demoEntered) {
    EXPECT_EQ(observability->productEvents().first().context, Json::object());
  }

  // Neither a second start nor a visitor's start changes or records anything.
  QSignalSpy changed(experience.get(), &CubitBase::changed);
  // Stores the opposite mode behind the holder's back. A second start that read the store again
  // would then change the state and be caught; with the old value it would go unnoticed.
  ASSERT_TRUE(test::await(store->setString(kModeKey, c.mode == ExperienceMode::demo ? "normal" : "demo")));
  experience->initializeFromCache();
  experience->initializeGuestDemo();
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(observability->productEvents().size(), c.demoEntered);
}

// Names match exactly, so "Normal" is no mode and falls back to the demo. The last case stores a
// mode under another owner's key, which must not be picked up.
INSTANTIATE_TEST_SUITE_P(
    Stored, ExperienceStart,
    ::testing::Values(StartCase{"nothing", nlohmann::json::object(), ExperienceMode::demo, 1},
                      StartCase{"normal", {{"workspace.ana@example.com.experience-mode", "normal"}}, ExperienceMode::normal, 0},
                      StartCase{"demo", {{"workspace.ana@example.com.experience-mode", "demo"}}, ExperienceMode::demo, 1},
                      StartCase{"noModesName", {{"workspace.ana@example.com.experience-mode", "Normal"}}, ExperienceMode::demo, 1},
                      StartCase{"anotherOwners", {{"workspace.bea@example.com.experience-mode", "normal"}}, ExperienceMode::demo, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExperienceCubitTest, aVisitorStartsInTheDemoOnce) {
  // A stored normal mode is present on purpose: a visitor's start must not read it, and a later
  // start from the cache must not apply it.
  auto experience = make({{kModeKey.toStdString(), "normal"}});
  experience->initializeGuestDemo();
  experience->initializeGuestDemo();
  experience->initializeFromCache();
  EXPECT_EQ(experience->state(), (ExperienceState{.mode = ExperienceMode::demo, .initialized = true}));
  EXPECT_EQ(observability->count(AppProductEvent::demoEntered), 1);
}

TEST_F(ExperienceCubitTest, choosingTheCurrentModeCountsTheClickAndChangesNothing) {
  auto experience = started("normal");
  QSignalSpy changed(experience.get(), &CubitBase::changed);
  test::await(experience->requestMode(ExperienceMode::normal));
  EXPECT_EQ(changed.count(), 0);
  // Counts attempts, not successes, so even a redundant write of the same mode would fail the
  // test.
  EXPECT_EQ(store->writeAttempts(), 0);
  ASSERT_EQ(observability->productEvents().size(), 1);
  EXPECT_EQ(observability->productEvents().first(),
            (Event{AppProductEvent::modeSwitchClicked, Json{{"targetMode", "normal"}, {"source", "top_bar"}}}));
}

TEST_F(ExperienceCubitTest, aSwitchIsShownOnlyOnceStored) {
  auto experience = started(nullptr);
  store->holdWrites(true);
  auto switching = experience->requestMode(ExperienceMode::normal);
  // The request has not been awaited yet: it runs by itself up to the held write.
  EXPECT_EQ(store->waitingWrites(), 1u);
  EXPECT_EQ(experience->state().mode, ExperienceMode::demo);
  store->releaseNextWrite();
  test::await(std::move(switching));
  EXPECT_EQ(experience->state().mode, ExperienceMode::normal);
  EXPECT_EQ(store->getString(kModeKey), QStringLiteral("normal"));
  // Only entering the demo counts as an entry; leaving it does not. The entry of the start was
  // already cleared by started().
  EXPECT_EQ(observability->count(AppProductEvent::demoEntered), 0);
}

class ExperienceStoreFailure : public ExperienceCubitTest, public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(ExperienceStoreFailure, aSwitchThatCannotBeStoredFailsItsCallerAndKeepsTheMode) {
  auto experience = started(nullptr);
  store->failWrites(GetParam());
  // Accepts any exception because the store fails in two ways, by refusing the write and by
  // throwing, and both must reach the caller as an exception.
  EXPECT_ANY_THROW(test::await(experience->requestMode(ExperienceMode::normal)));
  EXPECT_EQ(experience->state().mode, ExperienceMode::demo);

  // Later changes still run.
  store->failWrites(WriteFailure::none);
  test::await(experience->requestMode(ExperienceMode::normal));
  EXPECT_EQ(experience->state().mode, ExperienceMode::normal);
}

// The mended guard: the notice claimed a switch that did not happen, so the guard withdraws it
// with the kept action, hands the failure to the global reporter and answers blocked.
TEST_P(ExperienceStoreFailure, theGuardAnswersBlockedAndWithdrawsTheNoticeWhenTheSwitchCannotBeStored) {
  auto experience = started(nullptr);
  store->failWrites(GetParam());
  const auto decision = test::await(experience->requestPremiumAction(PremiumFeature::addApp, QStringLiteral("top_bar")));
  EXPECT_EQ(decision, PremiumActionDecision::blocked);
  // Comparing the whole state also proves that the pending feature, its source and the notice are
  // empty again.
  EXPECT_EQ(experience->state(), (ExperienceState{.mode = ExperienceMode::demo, .initialized = true}));
  // The guard's caller gets an answer instead of an exception, so the error must turn up here,
  // exactly once.
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_FALSE(experience->consumePendingAction().has_value());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExperienceStoreFailure, ::testing::Values(WriteFailure::rejected, WriteFailure::thrown),
                         [](const auto& info) { return info.param == WriteFailure::rejected ? "rejected" : "thrown"; });

TEST_F(ExperienceCubitTest, aFailedChangeDoesNotStopTheOneQueuedBehindIt) {
  auto experience = started(nullptr);
  store->holdWrites(true);
  auto first = experience->requestMode(ExperienceMode::normal);
  // Still demo on screen, so the second request queues a change too.
  auto second = experience->requestMode(ExperienceMode::normal);
  EXPECT_EQ(store->waitingWrites(), 1u) << "the second waits for the first";
  // Set while the first write is already waiting: the fake applies the failure when the write is
  // released.
  store->failWrites(WriteFailure::thrown);
  store->releaseNextWrite();
  EXPECT_THROW(test::await(std::move(first)), test::FakeStoreWriteError);
  EXPECT_EQ(experience->state().mode, ExperienceMode::demo);

  // The failure is lifted before the hold. In the other order the second write would be let
  // through while the store still fails.
  store->failWrites(WriteFailure::none);
  store->holdWrites(false);
  test::await(std::move(second));
  EXPECT_EQ(experience->state().mode, ExperienceMode::normal);
  // A click counts when it is made, so the request whose write failed is included.
  EXPECT_EQ(observability->count(AppProductEvent::modeSwitchClicked), 2);
}

TEST_F(ExperienceCubitTest, theGuardLetsEveryWriteRunInNormalMode) {
  auto experience = started("normal");
  QSignalSpy changed(experience.get(), &CubitBase::changed);
  EXPECT_EQ(test::await(experience->requestPremiumAction(PremiumFeature::backup, QStringLiteral("settings"))),
            PremiumActionDecision::execute);
  // No signal and no write: in normal mode the guard only answers, leaving no notice or pending
  // action behind.
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(store->writeAttempts(), 0);
}

TEST_F(ExperienceCubitTest, aWriteInDemoModeSwitchesToNormalAndIsKeptForTheNewWorkspaceOnce) {
  auto experience = started(nullptr);
  store->holdWrites(true);
  auto guard = experience->requestPremiumAction(PremiumFeature::addFolder, QStringLiteral("sidebar_move_app"));

  // Before the switch is stored: notice and kept action shown, still demo, nothing to resume.
  EXPECT_EQ(experience->state(), (ExperienceState{.mode = ExperienceMode::demo,
                                                  .initialized = true,
                                                  .pendingFeature = PremiumFeature::addFolder,
                                                  .pendingSource = QStringLiteral("sidebar_move_app"),
                                                  .notice = kNotice}));
  // Consuming succeeds only in normal mode. Before that it returns nothing and leaves the action
  // in place, so an early call cannot lose it.
  EXPECT_FALSE(experience->consumePendingAction().has_value());
  EXPECT_TRUE(experience->state().pendingFeature.has_value()) << "asking in demo mode keeps it";

  // Ending the hold also lets the waiting write through, which completes the switch.
  store->holdWrites(false);
  EXPECT_EQ(test::await(std::move(guard)), PremiumActionDecision::switchingToNormal);
  EXPECT_EQ(store->getString(kModeKey), QStringLiteral("normal"));
  EXPECT_EQ(experience->state().mode, ExperienceMode::normal);
  EXPECT_EQ(experience->state().pendingFeature, PremiumFeature::addFolder);
  // A switch made by the guard is no click on the mode switch, so no modeSwitchClicked event is
  // recorded.
  EXPECT_TRUE(observability->productEvents().isEmpty());

  EXPECT_EQ(experience->consumePendingAction(),
            (PendingPremiumAction{PremiumFeature::addFolder, QStringLiteral("sidebar_move_app")}));
  // The first call handed the action over and removed it, so it cannot be run twice.
  EXPECT_FALSE(experience->consumePendingAction().has_value());
  EXPECT_EQ(experience->state().notice, kNotice) << "the notice is the view's to clear";
  experience->clearNotice();
  EXPECT_FALSE(experience->state().notice.has_value());
}

TEST_F(ExperienceCubitTest, switchingBackToTheDemoDropsTheKeptActionAndCountsTheEntry) {
  auto experience = started(nullptr);
  // Leaves the action unconsumed in normal mode, which is the situation the next request has to
  // clean up.
  ASSERT_EQ(test::await(experience->requestPremiumAction(PremiumFeature::refreshData, QStringLiteral("top_bar"))),
            PremiumActionDecision::switchingToNormal);
  test::await(experience->requestMode(ExperienceMode::demo));
  EXPECT_EQ(experience->state().mode, ExperienceMode::demo);
  EXPECT_FALSE(experience->state().pendingFeature.has_value());
  EXPECT_FALSE(experience->state().pendingSource.has_value());
  EXPECT_EQ(store->getString(kModeKey), QStringLiteral("demo"));
  // Exactly the entry caused by this switch, as started() cleared the one from the start.
  EXPECT_EQ(observability->count(AppProductEvent::demoEntered), 1);
}

TEST_F(ExperienceCubitTest, aClosedHolderBlocksWritesAndIgnoresEverything) {
  auto experience = started("normal");
  experience->close();
  EXPECT_EQ(test::await(experience->requestPremiumAction(PremiumFeature::addApp, QStringLiteral("x"))),
            PremiumActionDecision::blocked);
  // Finishes without throwing and without recording a click, although the requested mode differs
  // from the current one.
  test::await(experience->requestMode(ExperienceMode::demo));
  EXPECT_EQ(experience->state().mode, ExperienceMode::normal);
  EXPECT_TRUE(observability->productEvents().isEmpty());
  EXPECT_EQ(store->writeAttempts(), 0);
}

// Under the sanitizer build this also shows the switch never touches a deleted holder.
TEST_F(ExperienceCubitTest, aHolderClosedDuringTheSwitchAnswersBlocked) {
  auto experience = started(nullptr);
  store->holdWrites(true);
  auto guard = experience->requestPremiumAction(PremiumFeature::addApp, QStringLiteral("x"));
  experience->close();
  // Destroys the holder while its guard is still waiting for the store. The guard has to finish
  // without reading any member of it.
  experience.reset();
  store->holdWrites(false);
  // The answer is blocked although the write succeeds below, because no holder is left to continue
  // the action.
  EXPECT_EQ(test::await(std::move(guard)), PremiumActionDecision::blocked);
  EXPECT_EQ(store->getString(kModeKey), QStringLiteral("normal")) << "a change already under way is stored";
}

TEST_F(ExperienceCubitTest, demoTelemetryCarriesItsContext) {
  auto experience = started("normal");
  experience->recordDemoAppSelected(QStringLiteral("Recetas"));
  experience->recordDemoTabViewed(QStringLiteral("rankings"), QStringLiteral("Recetas"));
  experience->recordDemoInteraction(QStringLiteral("keyword_filter"));
  // The list is compared in recording order. For an interaction the caller passes just the
  // feature; the screen "keywords" is added by the holder.
  const QList<Event> expected{
      {AppProductEvent::demoAppSelected, Json{{"demoApp", "Recetas"}}},
      {AppProductEvent::demoTabViewed, Json{{"screen", "rankings"}, {"demoApp", "Recetas"}}},
      {AppProductEvent::demoFeatureInteracted, Json{{"feature", "keyword_filter"}, {"screen", "keywords"}}},
  };
  EXPECT_EQ(observability->productEvents(), expected);
}

}  // namespace
}  // namespace qv
