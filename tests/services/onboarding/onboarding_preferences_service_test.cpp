// The onboarding service answers every storage problem with its one retryable failure and the
// context that says which step failed and how.
#include "services/onboarding/shared_preferences_onboarding_preferences_service.h"

#include "support/async_wait.h"
#include "support/fake_preference_store.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakePreferenceStore;
using Failing = FakePreferenceStore::WriteFailure;

// ASSERT_ macros need a void function, so a helper that returns a value has to use EXPECT_. Pass
// it an error that carries diagnostics with a context, because the next line dereferences both.
// The context comes back as a copy and may outlive the error.
DiagnosticContext contextOf(const AppError& error) {
  EXPECT_TRUE(error.diagnostics() && error.diagnostics()->context);
  return *error.diagnostics()->context;
}

// Pins the part a user sees, which is the same whatever went wrong. Details must stay empty: the
// cause travels in the diagnostics, which the tests check separately.
void expectOnboardingError(const AppError& error) {
  EXPECT_EQ(error.code(), AppErrorCode::runtime);
  EXPECT_EQ(error.message(), QStringLiteral("No hemos podido recordar este paso. Puedes continuar con el acceso."));
  EXPECT_TRUE(error.retryable());
  EXPECT_TRUE(error.details().isEmpty());
}

TEST(OnboardingPreferencesService, savesAClampedStepAndRecordsTheRequestedOneWhenRejected) {
  auto store = FakePreferenceStore::create();
  SharedPreferencesOnboardingPreferencesService service(store);
  // -2 lies below the first step and is stored as 0, yet the save still counts as a success.
  EXPECT_TRUE(test::await(service.saveStep(-2)).isSuccess());
  EXPECT_EQ(store->getInt(QStringLiteral("onboarding.v1.step")), 0);

  store->failWrites(Failing::rejected);
  // 9 is out of range too, but here the store refuses the write, so the service has to report a
  // failure although nothing was thrown.
  const auto rejected = test::await(service.saveStep(9));
  ASSERT_TRUE(rejected.isFailure());
  expectOnboardingError(rejected.error());
  const auto ctx = contextOf(rejected.error());
  EXPECT_EQ(ctx.area, DiagnosticArea::onboarding);
  EXPECT_EQ(ctx.action, DiagnosticAction::saveStep);
  EXPECT_EQ(ctx.condition, DiagnosticCondition::storageWriteRejected);
  ASSERT_EQ(ctx.variables.size(), 1);
  EXPECT_EQ(ctx.variables.first().name(), DiagnosticVariableName::step);
  // The diagnostics keep the 9 the caller asked for, not the clamped value. Comparing the dumped
  // maps checks name and value together.
  EXPECT_EQ(ctx.variables.first().toSafeMap().dump(), DiagnosticVariable(DiagnosticVariableName::step, 9).toSafeMap().dump());
}

TEST(OnboardingPreferencesService, aThrowingStoreBecomesTheOnboardingFailureWithItsCause) {
  auto store = FakePreferenceStore::create();
  SharedPreferencesOnboardingPreferencesService service(store);
  store->failWrites(Failing::thrown);
  // Both calls run while the list is being built, before the first pass of the loop, so the store
  // must already be set to throw.
  for (auto result : {test::await(service.saveStep(1)), test::await(service.markCompleted())}) {
    ASSERT_TRUE(result.isFailure());
    expectOnboardingError(result.error());
    ASSERT_TRUE(result.error().diagnostics());
    EXPECT_TRUE(result.error().diagnostics()->exceptionType.contains(QStringLiteral("FakeStoreWriteError")))
        << result.error().diagnostics()->exceptionType.toStdString();
    // A thrown error must stay distinguishable from a write the store merely turned down.
    EXPECT_NE(contextOf(result.error()).condition, DiagnosticCondition::storageWriteRejected);
  }
}

TEST(OnboardingPreferencesService, markCompletedDropsTheStepOnlyWhenTheFlagWasStored) {
  auto store = FakePreferenceStore::create({{"onboarding.v1.step", 2}});
  SharedPreferencesOnboardingPreferencesService service(store);

  store->failWrites(Failing::rejected);
  const auto rejected = test::await(service.markCompleted());
  ASSERT_TRUE(rejected.isFailure());
  EXPECT_EQ(contextOf(rejected.error()).condition, DiagnosticCondition::storageWriteRejected);
  EXPECT_EQ(contextOf(rejected.error()).action, DiagnosticAction::markCompleted);
  // The step may go only after the completed flag is in the store. Were it dropped first, this
  // rejected write would lose step 2 and leave no progress at all.
  EXPECT_EQ(store->getInt(QStringLiteral("onboarding.v1.step")), 2);

  store->failWrites(Failing::none);
  ASSERT_TRUE(test::await(service.markCompleted()).isSuccess());
  const auto progress = service.readProgress();
  ASSERT_TRUE(progress.isSuccess());
  EXPECT_TRUE(progress.value().completed);
  // With the step key gone, the completed flag alone makes the progress count as stored.
  EXPECT_TRUE(progress.value().hasStoredProgress);
  EXPECT_FALSE(store->containsKey(QStringLiteral("onboarding.v1.step")));
}

TEST(OnboardingPreferencesService, aMistypedStoredValueReadsAsTheOnboardingFailure) {
  // The key exists but holds text where an integer is expected. The storage layer throws for that,
  // and the service must turn the throw into a Failure.
  SharedPreferencesOnboardingPreferencesService service(FakePreferenceStore::create({{"onboarding.v1.step", "two"}}));
  const auto result = service.readProgress();
  ASSERT_TRUE(result.isFailure());
  expectOnboardingError(result.error());
  EXPECT_EQ(contextOf(result.error()).action, DiagnosticAction::readProgress);
}

}  // namespace
}  // namespace qv
