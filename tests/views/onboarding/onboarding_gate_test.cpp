// The gate in front of a route's content: the session check while restoring, then the guide or
// the content by the guide's state; only what shows is built; a sign-in on the last slide leaves
// for the workspace once; a signed-in user who replays the guide gets the content back at its
// last slide.
#include "views/onboarding/onboarding_gate.h"

#include "views/onboarding/onboarding_page.h"

#include "onboarding_view_fixture.h"

#include <QTest>

namespace qv {
namespace {

// Mounts the gate in a real window and moves a session holder and an onboarding holder through
// their states, then reads which view the gate shows. A test usually sets the stored preferences,
// mounts, and lets the session check end, in that order. Three records carry the evidence: a
// counter raised by the content builder, the moves kept by the recording navigator, and the keys
// left in the in-memory store. Work finishes asynchronously, so checks follow a settle or a pump.
const QString kStepKey = QStringLiteral("onboarding.v1.step");
// The stored maps in the tests spell both keys out again, so a renamed key has to change there
// too.
const QString kCompletedKey = QStringLiteral("onboarding.v1.completed");

class OnboardingGateTest : public test::OnboardingViewTest {
 protected:
  // Can run twice in one test if the earlier gate is deleted first: the pointer is overwritten,
  // while contentBuilds keeps counting across mounts.
  OnboardingGate& mount() {
    gate = new OnboardingGate(
        [this](QWidget* parent) {
          ++contentBuilds;
          auto* content = new QWidget(parent);
          content->setObjectName(QStringLiteral("routeContent"));
          return content;
        },
        host);
    hostLayout->addWidget(gate);
    root.show();
    settle();
    return *gate;
  }
  QString title() const { return labelText("onboardingTitle"); }
  // Presses the button and waits until the move has been stored, because the buttons are inactive
  // while saving. A failed ASSERT leaves this helper but not the calling test.
  void next() {
    ASSERT_TRUE(button("onboardingNext")->isActive());
    QTest::mouseClick(button("onboardingNext"), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return !onboarding->state().saving; }));
    settle();
  }

  OnboardingGate* gate = nullptr;
  int contentBuilds = 0;
};

TEST_F(OnboardingGateTest, aFreshInstallationChecksTheSessionThenShowsTheFirstSlideAndStoresIt) {
  provideOnboarding();
  // Holding the service keeps the restore unfinished, and detach starts it without waiting, so the
  // gate can be observed in the middle of the check.
  auth->gate.hold(true);
  detach(cubit->initializeSession());
  mount();
  EXPECT_EQ(gate->view(), OnboardingGate::View::sessionCheck);
  EXPECT_TRUE(shown("authRestoreProgress"));
  // The session check is itself drawn by a sign-in page, hence one page before any slide shows.
  EXPECT_EQ(authPages(), 1);
  shoot(QStringLiteral("gate_session_check"));

  auth->gate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return gate->view() == OnboardingGate::View::guide; }));
  settle();
  EXPECT_EQ(title(), QStringLiteral("Encuentra dónde crecer"));
  EXPECT_EQ(authPages(), 0);
  EXPECT_EQ(contentBuilds, 0);
  EXPECT_EQ(store->getInt(kStepKey), 0);
  // Focus can be checked only when the platform made the window active; otherwise the second half
  // lets the test pass.
  EXPECT_TRUE(find("onboardingPage")->hasFocus() || !root.isActiveWindow());
}

struct StartCase {
  const char* name;
  nlohmann::json stored;
  bool signedIn;
  const char* title;  // null when the content shows
};
// Lets the test framework print a case by its name instead of by its raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class OnboardingGateStart : public OnboardingGateTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(OnboardingGateStart, afterTheSessionCheckShowsTheGuideOrTheContent) {
  const StartCase& c = GetParam();
  provideOnboarding(c.stored);
  mount();
  if (c.signedIn) {
    restoreSignedIn();
  } else {
    restoreSignedOut();
  }
  settle();
  if (c.title) {
    EXPECT_EQ(gate->view(), OnboardingGate::View::guide);
    EXPECT_EQ(title(), QString::fromUtf8(c.title));
    EXPECT_EQ(contentBuilds, 0);
  } else {
    EXPECT_EQ(gate->view(), OnboardingGate::View::content);
    EXPECT_TRUE(shown("routeContent"));
    EXPECT_EQ(contentBuilds, 1);
    // Showing the content also records the guide as completed, even where nothing said so before:
    // "earlier_workspace_key" starts signed out with just a workspace route stored and still ends
    // with this key true.
    EXPECT_EQ(store->getBool(kCompletedKey), true);
  }
}

// The case names become part of the test names, so they must be unique and keep to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Installations, OnboardingGateStart,
    ::testing::Values(StartCase{"fresh_restored_session", nlohmann::json::object(), true, nullptr},
                      StartCase{"earlier_workspace_key", {{"workspace.ana@x.com.route", "/"}}, false, nullptr},
                      StartCase{"stored_step_2_signed_in", {{"onboarding.v1.step", 2}}, true, "Decide, cambia y mide"},
                      StartCase{"stored_step_2_signed_out", {{"onboarding.v1.step", 2}}, false,
                                "Decide, cambia y mide"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnboardingGateTest, aSignInOnTheLastSlideLeavesForTheWorkspaceOnceAndEndsTheGuide) {
  // Starting at step 2 puts the last slide, step 3, one press away.
  provideOnboarding({{"onboarding.v1.step", 2}});
  mount();
  restoreSignedOut();
  settle();
  next();
  ASSERT_EQ(onboarding->state().currentStep, 3);
  EXPECT_EQ(authPages(), 1);  // the embedded form only
  shoot(QStringLiteral("gate_last_slide"));

  test::await(cubit->login(QStringLiteral("ana@x.com"), QStringLiteral("secreto-1")));
  settle();
  // Comparing the whole list proves a single move; a second "replace /" would fail here.
  EXPECT_EQ(navigator.pushed, QStringList{QStringLiteral("replace /")});
  EXPECT_EQ(onboarding->state().status, OnboardingStatus::completed);
  EXPECT_EQ(store->getBool(kCompletedKey), true);
  // Completion replaces the step: the completed flag stays and the step key is removed.
  EXPECT_FALSE(store->containsKey(kStepKey));
  EXPECT_EQ(observability->count(AppProductEvent::onboardingCompleted), 1);
  // This gate was not removed by the (recording) navigator: it shows its content.
  EXPECT_EQ(gate->view(), OnboardingGate::View::content);
  EXPECT_EQ(contentBuilds, 1);
}

TEST_F(OnboardingGateTest, aSignedInReplayReturnsToTheContentAtTheLastSlideWithoutAnyForm) {
  provideOnboarding({{"onboarding.v1.completed", true}});
  mount();
  restoreSignedIn();
  settle();
  ASSERT_EQ(gate->view(), OnboardingGate::View::content);
  ASSERT_EQ(contentBuilds, 1);
  // The session check was a sign-in page: it left for the workspace once.
  EXPECT_EQ(navigator.pushed, QStringList{QStringLiteral("replace /")});
  // Emptied so that the check at the end covers the replay alone.
  navigator.pushed.clear();

  onboarding->replayForTesting();
  settle();
  EXPECT_EQ(gate->view(), OnboardingGate::View::guide);
  EXPECT_FALSE(find("routeContent"));  // gone while the guide shows
  // The replay starts at step 0: two presses reach step 2, and the third would open the form's
  // slide, which a signed-in user skips for the content.
  next();
  next();
  EXPECT_EQ(title(), QStringLiteral("Decide, cambia y mide"));
  next();
  EXPECT_EQ(gate->view(), OnboardingGate::View::content);
  // The first content was destroyed when the guide appeared, so coming back builds a second one.
  EXPECT_EQ(contentBuilds, 2);
  EXPECT_EQ(authPages(), 0);
  EXPECT_TRUE(navigator.pushed.isEmpty());
  EXPECT_EQ(onboarding->state().status, OnboardingStatus::completed);
  // The step key is removed after the view has changed, so the test waits for it.
  ASSERT_TRUE(test::pumpUntil([&] { return !store->containsKey(kStepKey); }));
  EXPECT_EQ(store->getBool(kCompletedKey), true);
}

TEST_F(OnboardingGateTest, aRestoreFailureKeepsTheSessionCheckWithItsRetry) {
  provideOnboarding();
  auth->restoreAnswer = Failure{AppError(AppErrorCode::offline, QStringLiteral("Sin conexión"), true)};
  mount();
  test::await(cubit->initializeSession());
  settle();
  ASSERT_EQ(cubit->state().status, GlobalStatus::sessionRestoreFailure);
  EXPECT_EQ(gate->view(), OnboardingGate::View::sessionCheck);
  EXPECT_TRUE(shown("authRetry"));
  // The guide's holder does not start until the session check ends, so a failed restore leaves the
  // store without a single write attempt.
  EXPECT_EQ(onboarding->state().status, OnboardingStatus::initializing);
  EXPECT_EQ(store->writeAttempts(), 0);
}

TEST_F(OnboardingGateTest, withoutAGuideOrWithItsDisabledFormTheContentShowsOnceTheSessionCheckEnds) {
  mount();  // nothing provides an onboarding holder
  EXPECT_EQ(gate->view(), OnboardingGate::View::sessionCheck);
  restoreSignedOut();
  settle();
  EXPECT_EQ(gate->view(), OnboardingGate::View::content);
  // Removes the first gate before the next mount; its one build stays in the counter, which is why
  // the final count is 2.
  delete gate;

  onboarding = OnboardingCubit::disabled();
  provideBorrowed<OnboardingCubit>(&root, onboarding.get());
  mount();
  // The session is already known to be signed out, so this gate opens on the content without a
  // check.
  EXPECT_EQ(gate->view(), OnboardingGate::View::content);
  EXPECT_EQ(contentBuilds, 2);
}

}  // namespace
}  // namespace qv
