// Onboarding progress: the step's range, stored progress, signs of earlier use and the order of
// the completion writes.
#include "services/onboarding/onboarding_progress_storage.h"

#include "support/async_wait.h"
#include "support/fake_preference_store.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakePreferenceStore;

// Builds a throwaway store holding just the given keys and returns the progress by value, so no
// case can affect the next. A mistyped value throws straight through this helper.
OnboardingProgressBo progressOf(nlohmann::json stored) {
  return OnboardingProgressStorage(FakePreferenceStore::create(std::move(stored))).readProgress();
}

TEST(OnboardingProgress, readsTheStoredProgressWithTheStepKeptWithinItsRange) {
  struct Case {
    nlohmann::json stored;
    OnboardingProgressBo expected;
  };
  // Expected values read step, completed, stored progress, prior usage. The step is held to 0..3,
  // so 7 gives 3 and -4 gives 0. A completed flag of false still counts as stored progress, since
  // the key is there; a workspace key is prior usage but not stored progress.
  const Case cases[] = {
      {nlohmann::json::object(), {0, false, false, false}},
      {{{"onboarding.v1.step", 2}}, {2, false, true, false}},
      {{{"onboarding.v1.step", 7}}, {3, false, true, false}},
      {{{"onboarding.v1.step", -4}}, {0, false, true, false}},
      {{{"onboarding.v1.completed", true}}, {0, true, true, false}},
      {{{"onboarding.v1.completed", false}}, {0, false, true, false}},
      {{{"workspace.bo@y.com.route", "/workspace/home"}}, {0, false, false, true}},
  };
  for (const auto& c : cases) {
    const auto progress = progressOf(c.stored);
    EXPECT_EQ(progress, c.expected) << c.stored.dump() << " gave step " << progress.step << " completed "
                                    << progress.completed << " stored " << progress.hasStoredProgress << " prior "
                                    << progress.hasPriorUsage;
  }
}

TEST(OnboardingProgress, eachSignOfEarlierUseCountsAndLookalikesDoNot) {
  for (const char* key : {"auth.email", "auth.remember_session", "portfolio.onboarding.seen", "desktop.sidebar.width",
                          "desktop.sidebar.hidden", "desktop.sidebar.collapsed", "telemetry_consent", "workspace.x"}) {
    // The value is true even for a width, so the presence of the key counts, not its type or
    // content.
    EXPECT_TRUE(progressOf({{key, true}}).hasPriorUsage) << key;
  }
  // The workspace prefix needs its dot and must start the key: workspace and xworkspace.a both
  // miss. The onboarding step is progress of its own, not a sign of earlier use.
  for (const char* key : {"workspace", "app_search.history.v1.abc", "auth.access_token", "onboarding.v1.step", "xworkspace.a"}) {
    EXPECT_FALSE(progressOf({{key, 1}}).hasPriorUsage) << key;
  }
}

TEST(OnboardingProgress, anOnboardingKeyOfAnotherTypeMakesTheReadThrow) {
  EXPECT_THROW(progressOf({{"onboarding.v1.step", "two"}}), PreferenceTypeError);
  // 1 is not converted to true: a number under the flag's key is as wrong as text under the
  // step's.
  EXPECT_THROW(progressOf({{"onboarding.v1.completed", 1}}), PreferenceTypeError);
}

TEST(OnboardingProgress, aSavedStepIsClampedAndTheStoreAnswerComesBack) {
  auto store = FakePreferenceStore::create();
  OnboardingProgressStorage storage(store);
  EXPECT_TRUE(test::await(storage.saveStep(-2)));
  EXPECT_EQ(store->getInt(QStringLiteral("onboarding.v1.step")), 0);
  // Clamping is silent: true says the store accepted the write, not that 9 was kept.
  EXPECT_TRUE(test::await(storage.saveStep(9)));
  EXPECT_EQ(store->getInt(QStringLiteral("onboarding.v1.step")), 3);
  EXPECT_TRUE(test::await(storage.saveStep(2)));
  EXPECT_EQ(store->getInt(QStringLiteral("onboarding.v1.step")), 2);

  store->failWrites(FakePreferenceStore::WriteFailure::rejected);
  EXPECT_FALSE(test::await(storage.saveStep(1)));
  store->failWrites(FakePreferenceStore::WriteFailure::thrown);
  EXPECT_THROW(test::await(storage.saveStep(1)), test::FakeStoreWriteError);
  // Neither failed write touched the store, so the last accepted step, 2, is still read.
  EXPECT_EQ(storage.readProgress().step, 2);
}

TEST(OnboardingProgress, completingDropsTheStepButKeepsStoredProgress) {
  auto store = FakePreferenceStore::create({{"onboarding.v1.step", 2}});
  OnboardingProgressStorage storage(store);
  EXPECT_TRUE(test::await(storage.markCompleted()));
  EXPECT_FALSE(store->containsKey(QStringLiteral("onboarding.v1.step")));
  // Step 0 is what an absent key reads as; stored progress stays true because of the completed
  // flag.
  EXPECT_EQ(storage.readProgress(), (OnboardingProgressBo{0, true, true, false}));
}

TEST(OnboardingProgress, aRejectedCompletionKeepsTheStepAndAThrowingOneEscapes) {
  auto store = FakePreferenceStore::create({{"onboarding.v1.step", 2}});
  OnboardingProgressStorage storage(store);
  store->failWrites(FakePreferenceStore::WriteFailure::rejected);
  EXPECT_FALSE(test::await(storage.markCompleted()));
  // The step is removed only once the flag has been accepted, so a refusal leaves both as they
  // were: step 2, not completed.
  EXPECT_EQ(storage.readProgress(), (OnboardingProgressBo{2, false, true, false}));
  store->failWrites(FakePreferenceStore::WriteFailure::thrown);
  // At this layer a throwing store is not caught; turning the error into a Failure is the
  // service's work.
  EXPECT_THROW(test::await(storage.markCompleted()), test::FakeStoreWriteError);
}

}  // namespace
}  // namespace qv
