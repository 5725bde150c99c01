// The first-run guide's state holder over the real onboarding preferences on an in-memory store:
// the start decision, moves one at a time with their stored step, failures that never stop the
// guide, the end for a signed-in user, the replay, the disabled form and late answers.
#include "state/onboarding/onboarding_cubit.h"

#include "services/onboarding/shared_preferences_onboarding_preferences_service.h"

#include "support/async_wait.h"
#include "support/fake_preference_store.h"
#include "support/recording_observability_service.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakePreferenceStore;
using Event = test::RecordingObservabilityService::ProductEvent;
using Failing = FakePreferenceStore::WriteFailure;

// The keys are written out here and again as literals in the start table, so a renamed key has to
// change in both places. The v1 part belongs to what an installation has stored.
const QString kStepKey = QStringLiteral("onboarding.v1.step");
const QString kCompletedKey = QStringLiteral("onboarding.v1.completed");
// Compared word for word with the state's error message, so a change to the wording shown to the
// user must be made here too.
const QString kStorageMessage = QStringLiteral("No hemos podido recordar este paso. Puedes continuar con el acceso.");

// Slides are counted from 1 in recorded events but from 0 in the state and the store: currentStep
// 2 is expected as slide 3.
Event event(AppProductEvent kind, int slide) { return {kind, Json{{"step", slide}}}; }

// One observability log serves every guide a test builds, while the store is replaced by each
// make(). Tests that build a second guide therefore clear the log themselves when they check its
// events.
class OnboardingCubitTest : public ::testing::Test {
 protected:
  // Points `store` at a new store, so failWrites and holdWrites have to be called after make(),
  // and later checks on `store` concern the latest guide only.
  std::unique_ptr<OnboardingCubit> make(nlohmann::json stored = nlohmann::json::object()) {
    store = FakePreferenceStore::create(std::move(stored));
    return std::make_unique<OnboardingCubit>(std::make_shared<SharedPreferencesOnboardingPreferencesService>(store),
                                             observability);
  }
  // A fresh installation's guide on its first slide, its start forgotten.
  std::unique_ptr<OnboardingCubit> shown(int step = 0) {
    // The step is stored beforehand, even for slide 0, because a guide that finds one starts
    // without writing. The store's write count is then still 0 when the test begins.
    auto guide = make({{kStepKey.toStdString(), step}});
    test::await(guide->initialize(false));
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(guide->state().status, OnboardingStatus::visible);
    observability->clear();
    return guide;
  }

  std::shared_ptr<FakePreferenceStore> store;
  std::shared_ptr<test::RecordingObservabilityService> observability = test::RecordingObservabilityService::create();
};

// One row of the start table: what the store holds and whether a user is signed in, then the
// state, the stored values, the number of writes and the event that must follow.
struct StartCase {
  // Becomes part of the generated test's name, so it must be unique and made only of letters,
  // digits and underscores.
  const char* name;
  nlohmann::json stored;
  bool signedIn;
  OnboardingStatus status;
  int step;
  // What the store holds afterwards; -1 for no step.
  int storedStep;
  // A missing flag and a stored false both count as false here.
  bool storedCompleted;
  int writes;
  bool started;
};
// GoogleTest finds this by argument lookup and prints the row's name in failures instead of the
// raw bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class OnboardingStart : public OnboardingCubitTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(OnboardingStart, decidesOnceFromTheStoredProgressTheEarlierUseAndTheSession) {
  const StartCase& c = GetParam();
  auto guide = make(c.stored);
  EXPECT_EQ(guide->state(), OnboardingState{});
  test::await(guide->initialize(c.signedIn));

  // Comparing the whole state also proves that no error, no saving and no persistence warning was
  // left set.
  EXPECT_EQ(guide->state(), (OnboardingState{.status = c.status, .currentStep = c.step}));
  EXPECT_EQ(store->getInt(kStepKey), c.storedStep < 0 ? std::nullopt : std::optional<int>(c.storedStep));
  EXPECT_EQ(store->getBool(kCompletedKey).value_or(false), c.storedCompleted);
  EXPECT_EQ(store->writeAttempts(), c.writes);
  // For the stored step 9 the state is clamped to 3, so the event must carry slide 4.
  const QList<Event> started{event(AppProductEvent::onboardingStarted, c.step + 1)};
  EXPECT_EQ(observability->productEvents(), c.started ? started : QList<Event>{});

  // Decided once: a second call, whatever the session says, changes and writes nothing.
  QSignalSpy changed(guide.get(), &CubitBase::changed);
  // The session is inverted so that a second decision would show: the fresh signed-out row would
  // go from visible to completed.
  test::await(guide->initialize(!c.signedIn));
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(store->writeAttempts(), c.writes);
}

// Stored progress outranks the session and earlier use: step 2 with a signed-in user still shows
// slide index 2. Only without progress does a session or another known key complete the guide,
// with one write. A completed flag stored as false counts as progress, so that guide is shown even
// to a signed-in user. An out-of-range 9 is shown as 3 but stays 9 in the store, as starting from
// a stored step writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, OnboardingStart,
    ::testing::Values(
        StartCase{"fresh_signed_out", nlohmann::json::object(), false, OnboardingStatus::visible, 0, 0, false, 1, true},
        StartCase{"fresh_but_session_restored", nlohmann::json::object(), true, OnboardingStatus::completed, 0, -1, true, 1, false},
        StartCase{"earlier_sidebar_width", {{"desktop.sidebar.width", 300.0}}, false, OnboardingStatus::completed, 0, -1,
                  true, 1, false},
        StartCase{"earlier_workspace_key", {{"workspace.ana@x.com.route", "/workspace/home"}}, false,
                  OnboardingStatus::completed, 0, -1, true, 1, false},
        StartCase{"stored_step_signed_in", {{"onboarding.v1.step", 2}}, true, OnboardingStatus::visible, 2, 2, false, 0,
                  true},
        StartCase{"stored_step_beside_earlier_use",
                  {{"onboarding.v1.step", 1}, {"telemetry_consent", true}},
                  false, OnboardingStatus::visible, 1, 1, false, 0, true},
        StartCase{"out_of_range_step_clamped", {{"onboarding.v1.step", 9}}, false, OnboardingStatus::visible, 3, 9,
                  false, 0, true},
        StartCase{"completed_stays_quiet", {{"onboarding.v1.completed", true}}, false, OnboardingStatus::completed, 0,
                  -1, true, 0, false},
        StartCase{"not_completed_flag_alone", {{"onboarding.v1.completed", false}}, true, OnboardingStatus::visible, 0,
                  -1, false, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnboardingCubitTest, aProgressThatCannotBeReadOrStoredShowsTheGuideWithTheStorageMessage) {
  // A hand-edited step of the wrong type cannot be read: the guide starts from the first slide.
  auto unreadable = make({{kStepKey.toStdString(), "two"}});
  // Signed in on purpose: if the unreadable step were taken for no progress at all, the session
  // would complete the guide instead of showing it.
  test::await(unreadable->initialize(true));
  EXPECT_EQ(unreadable->state().status, OnboardingStatus::visible);
  EXPECT_EQ(unreadable->state().currentStep, 0);
  EXPECT_TRUE(unreadable->state().persistenceUnavailable);
  ASSERT_TRUE(unreadable->state().error);
  EXPECT_EQ(unreadable->state().error->message(), kStorageMessage);
  EXPECT_EQ(observability->productEvents(), QList<Event>{event(AppProductEvent::onboardingStarted, 1)});

  // A fresh installation whose first write is refused keeps the guide on screen.
  observability->clear();
  auto refused = make();
  store->failWrites(Failing::rejected);
  test::await(refused->initialize(false));
  EXPECT_EQ(refused->state().status, OnboardingStatus::visible);
  EXPECT_TRUE(refused->state().persistenceUnavailable);
  ASSERT_TRUE(refused->state().error);
  EXPECT_EQ(refused->state().error->message(), kStorageMessage);
  EXPECT_FALSE(store->containsKey(kStepKey));

  // The next move clears the message and, once stored, makes persistence available again.
  store->failWrites(Failing::none);
  test::await(refused->next());
  // The full comparison covers the cleared error and the cleared persistence flag as well as the
  // new slide.
  EXPECT_EQ(refused->state(), (OnboardingState{.status = OnboardingStatus::visible, .currentStep = 1}));
  EXPECT_EQ(store->getInt(kStepKey), 1);
}

TEST_F(OnboardingCubitTest, movesOneSlideAtATimeWithinTheFourAndStoresEach) {
  auto guide = shown();
  test::await(guide->previous());  // nothing before the first slide
  EXPECT_EQ(guide->state().currentStep, 0);
  // Four moves from slide 0 give 1, 2, 3 and again 3, because the last slide has nowhere further
  // to go.
  for (int expected : {1, 2, 3, 3}) {
    test::await(guide->next());
    EXPECT_EQ(guide->state().currentStep, expected);
    EXPECT_EQ(store->getInt(kStepKey), expected);
  }
  test::await(guide->previous());
  EXPECT_EQ(guide->state(), (OnboardingState{.status = OnboardingStatus::visible, .currentStep = 2}));
  EXPECT_EQ(store->getInt(kStepKey), 2);
  // Six calls leave four events: the previous() on the first slide and the next() on the last
  // record nothing. The final 3 comes from going back from index 3 to 2.
  EXPECT_EQ(observability->productEvents(),
            (QList<Event>{event(AppProductEvent::onboardingStepViewed, 2),
                          event(AppProductEvent::onboardingStepViewed, 3),
                          event(AppProductEvent::onboardingStepViewed, 4),
                          event(AppProductEvent::onboardingStepViewed, 3)}));
}

TEST_F(OnboardingCubitTest, whileAMoveIsStoredNoOtherMoveOrReplayStarts) {
  auto guide = shown(1);
  store->holdWrites(true);
  // Detached, because awaiting would wait for a write that is being held.
  detach(guide->next());
  // No event loop turn has run yet, so this shows that the new slide and the saving mark appear
  // before the store answers.
  EXPECT_EQ(guide->state(), (OnboardingState{.status = OnboardingStatus::visible, .currentStep = 2, .saving = true}));
  ASSERT_TRUE(test::pumpUntil([&] { return store->waitingWrites() == 1; }));

  // Attached after the first move, so it counts only changes caused by the three calls below.
  QSignalSpy changed(guide.get(), &CubitBase::changed);
  detach(guide->next());
  detach(guide->previous());
  guide->replayForTesting();
  EXPECT_EQ(changed.count(), 0);

  store->holdWrites(false);
  ASSERT_TRUE(test::pumpUntil([&] { return !guide->state().saving; }));
  EXPECT_EQ(guide->state().currentStep, 2);
  // Only the first move reached the store; the blocked ones were dropped and not queued for later.
  EXPECT_EQ(store->writeAttempts(), 1);
}

TEST_F(OnboardingCubitTest, aFailedMoveKeepsTheNewSlideWithTheStorageMessageAndTheUserGoesOn) {
  auto guide = shown(1);
  store->failWrites(Failing::thrown);
  test::await(guide->next());
  EXPECT_EQ(guide->state().currentStep, 2);
  EXPECT_FALSE(guide->state().saving);
  EXPECT_TRUE(guide->state().persistenceUnavailable);
  ASSERT_TRUE(guide->state().error);
  EXPECT_EQ(guide->state().error->message(), kStorageMessage);
  EXPECT_EQ(observability->productEvents(), QList<Event>{event(AppProductEvent::onboardingStepViewed, 3)});

  // Writes still fail here, so the guide advances from 2 to 3 with the warning kept.
  test::await(guide->next());
  EXPECT_EQ(guide->state().currentStep, 3);
  EXPECT_TRUE(guide->state().persistenceUnavailable);
}

TEST_F(OnboardingCubitTest, aSignInEndsAVisibleGuideAndStoresItCompleted) {
  auto guide = shown(2);
  test::await(guide->dismissForExistingSession());
  // The slide the user had reached stays in the state; it is also what the completion event
  // reports, as slide 3.
  EXPECT_EQ(guide->state(), (OnboardingState{.status = OnboardingStatus::completed, .currentStep = 2}));
  EXPECT_EQ(store->getBool(kCompletedKey), true);
  EXPECT_FALSE(store->containsKey(kStepKey));
  EXPECT_EQ(observability->productEvents(), QList<Event>{event(AppProductEvent::onboardingCompleted, 3)});

  // Not visible any more: nothing happens and nothing is recorded.
  observability->clear();
  const int writes = store->writeAttempts();
  test::await(guide->dismissForExistingSession());
  EXPECT_EQ(store->writeAttempts(), writes);
  EXPECT_TRUE(observability->productEvents().isEmpty());

  // This guide was never initialized, so it is still deciding, and a sign-in must not complete it
  // or record anything.
  auto deciding = make();
  test::await(deciding->dismissForExistingSession());
  EXPECT_EQ(deciding->state().status, OnboardingStatus::initializing);
  EXPECT_TRUE(observability->productEvents().isEmpty());
}

TEST_F(OnboardingCubitTest, aSignInDuringAStoredMoveEndsTheGuideAndTheMovesAnswerChangesNothing) {
  auto guide = shown(2);
  store->holdWrites(true);
  detach(guide->next());
  ASSERT_TRUE(test::pumpUntil([&] { return store->waitingWrites() == 1; }));
  // Set while the step's write is already waiting, so the refusal meets both that write and the
  // completion that follows.
  store->failWrites(Failing::rejected);

  detach(guide->dismissForExistingSession());
  const OnboardingState ended{.status = OnboardingStatus::completed, .currentStep = 3};
  EXPECT_EQ(guide->state(), ended);
  store->holdWrites(false);
  // An empty queue alone could be seen between the two writes, so two attempts are required as
  // well.
  ASSERT_TRUE(test::pumpUntil([&] { return store->waitingWrites() == 0 && store->writeAttempts() >= 2; }));
  // Gives answers still queued in the event loop a turn to reach the guide before the state is
  // compared.
  QCoreApplication::processEvents();
  // Neither the refused step nor the refused completion shows: the guide is over for this user.
  EXPECT_EQ(guide->state(), ended);

  // A replay is possible again: nothing is left saving.
  guide->replayForTesting();
  // A replay is ignored while a move is saving, so reaching the first slide proves the mark was
  // released.
  EXPECT_EQ(guide->state(), (OnboardingState{.status = OnboardingStatus::visible}));
}

TEST_F(OnboardingCubitTest, aReplayShowsTheFirstSlideAgainWithoutWritingOrRecording) {
  auto guide = make({{kCompletedKey.toStdString(), true}});
  test::await(guide->initialize(true));
  ASSERT_EQ(guide->state().status, OnboardingStatus::completed);
  guide->replayForTesting();
  EXPECT_EQ(guide->state(), (OnboardingState{.status = OnboardingStatus::visible}));
  EXPECT_EQ(store->writeAttempts(), 0);
  EXPECT_TRUE(observability->productEvents().isEmpty());

  // It ends like the first guide, and the stored completion was never in question.
  test::await(guide->next());
  test::await(guide->dismissForExistingSession());
  EXPECT_EQ(guide->state().status, OnboardingStatus::completed);
  EXPECT_EQ(store->getBool(kCompletedKey), true);
  EXPECT_FALSE(store->containsKey(kStepKey));
}

TEST_F(OnboardingCubitTest, theDisabledFormNeverShowsTheGuideByItselfButCanReplayIt) {
  // Built without make(), so the fixture's `store` is null in this test and must not be used.
  auto guide = OnboardingCubit::disabled();
  EXPECT_EQ(guide->state(), (OnboardingState{.status = OnboardingStatus::completed}));
  // With an empty store and no session an ordinary guide would become visible here.
  test::await(guide->initialize(false));
  EXPECT_EQ(guide->state().status, OnboardingStatus::completed);

  guide->replayForTesting();
  test::await(guide->next());
  EXPECT_EQ(guide->state(), (OnboardingState{.status = OnboardingStatus::visible, .currentStep = 1}));
  test::await(guide->dismissForExistingSession());
  EXPECT_EQ(guide->state().status, OnboardingStatus::completed);
}

TEST_F(OnboardingCubitTest, answersThatArriveAfterCloseAreDropped) {
  auto fresh = make();
  store->holdWrites(true);
  store->failWrites(Failing::rejected);
  detach(fresh->initialize(false));
  ASSERT_TRUE(test::pumpUntil([&] { return store->waitingWrites() == 1; }));
  // Taken while the first write is still waiting. Its refusal would otherwise add the storage
  // message, so an unchanged state proves the answer was dropped.
  const OnboardingState shownBeforeClose = fresh->state();
  fresh->close();
  store->holdWrites(false);
  ASSERT_TRUE(test::pumpUntil([&] { return store->waitingWrites() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(fresh->state(), shownBeforeClose);

  auto guide = shown(1);
  store->holdWrites(true);
  detach(guide->next());
  ASSERT_TRUE(test::pumpUntil([&] { return store->waitingWrites() == 1; }));
  guide->close();
  store->holdWrites(false);
  ASSERT_TRUE(test::pumpUntil([&] { return store->waitingWrites() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(guide->state().saving);  // the last state shown before close stays
  // A move's event is recorded only after the store has answered, so closing before that leaves
  // the log empty.
  EXPECT_TRUE(observability->productEvents().isEmpty());
  // Calls after close still finish but change nothing: a move would give index 3 and a replay 0,
  // yet it stays 2.
  test::await(guide->next());
  guide->replayForTesting();
  EXPECT_EQ(guide->state().currentStep, 2);
}

}  // namespace
}  // namespace qv
