// The guide's views in the sign-in views' window (a real session state holder over scripted
// services, a recording navigator, the Spanish localisation scope), which here also provides the
// navigator from the start and an onboarding state holder over the real preferences on an
// in-memory store.
#pragma once

#include "services/onboarding/shared_preferences_onboarding_preferences_service.h"
#include "state/onboarding/onboarding_cubit.h"

#include "support/fake_preference_store.h"
#include "support/pixel_checks.h"
#include "views/auth/auth_view_fixture.h"

namespace qv::test {

class OnboardingViewTest : public AuthViewTest {
 public:
  OnboardingViewTest() { provideBorrowed<RouteNavigator>(&root, &navigator); }
  ~OnboardingViewTest() override {
    delete host;
    settle();
    if (onboarding) onboarding->close();
  }

  // The onboarding holder over `stored`, provided to the window.
  OnboardingCubit& provideOnboarding(nlohmann::json stored = nlohmann::json::object()) {
    store = FakePreferenceStore::create(std::move(stored));
    onboarding = std::make_unique<OnboardingCubit>(
        std::make_shared<SharedPreferencesOnboardingPreferencesService>(store), observability);
    provideBorrowed<OnboardingCubit>(&root, onboarding.get());
    return *onboarding;
  }

  void restoreSignedOut() {
    await(cubit->initializeSession());
    ASSERT_EQ(cubit->state().status, GlobalStatus::unauthenticated);
  }
  void restoreSignedIn() {
    auth->restoreAnswer = Success{std::optional<AuthSessionBo>(sessionFor(QStringLiteral("ana@x.com")))};
    await(cubit->initializeSession());
    ASSERT_TRUE(cubit->state().isAuthenticated());
  }

  // Sign-in pages in the window, hidden ones included.
  int authPages() const { return static_cast<int>(root.findChildren<AuthPage*>().size()); }

  // Keeps what the screen shows of the window for a look (see saveScreenShot).
  void shoot(const QString& name) {
    settle();
    saveScreenShot(screenImage(root), name);
  }

  std::shared_ptr<RecordingObservabilityService> observability = RecordingObservabilityService::create();
  std::shared_ptr<FakePreferenceStore> store;
  std::unique_ptr<OnboardingCubit> onboarding;
};

}  // namespace qv::test
