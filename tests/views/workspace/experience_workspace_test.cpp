// The workspace below the experience holder: the mode started after the first frame (stored for
// a signed-in owner, demo for a visitor), and the per-mode subtree built anew, with its holders
// closed, on every mode switch and only then.
#include "services/experience/shared_preferences_experience_preferences_service.h"
#include "state/experience/experience_cubit.h"
#include "views/navigation/view_scope.h"
#include "views/workspace/experience_loading.h"
#include "views/workspace/experience_workspace.h"

#include "bootstrap/session_fixture.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/fake_preference_store.h"
#include "support/qt_printers.h"
#include "support/recording_observability_service.h"
#include "support/screen_shots.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace qv {
namespace {

// The tests here run a real ExperienceWorkspace and ExperienceCubit over a fake preference store,
// and watch which mode the workspace starts and when it rebuilds. A test signs in first if it
// needs an owner, then calls build(), then lets the event loop run, because the mode starts only
// from a queued event. Two records serve as evidence: `built` logs the modes the workspace asked
// its builder for, and the ModeProbe in a subtree tells whether that subtree's holders were
// closed. The cubit is provided on `host`, above the workspace, so it can still be read after the
// workspace is gone.
const QString kOwner = QStringLiteral("ana@example.com");
// The owner inside the key has to match kOwner; otherwise a stored "normal" would not be found and
// the signed-in case would start in demo, as it does with nothing stored.
const std::string kModeKey = "workspace.ana@example.com.experience-mode";

struct Probe {
  bool operator==(const Probe&) const = default;
};
// A holder of one mode's subtree.
class ModeProbe final : public Cubit<Probe> {
 public:
  ModeProbe() : Cubit<Probe>({}) {}
};

class ExperienceWorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(400, 300);
    host.show();
  }

  void signIn() {
    // The answer has to be in place before initializeSession() runs, since that call restores the
    // session from it.
    session.auth->restoreAnswer = Success{std::optional<AuthSessionBo>(test::sessionFor(kOwner))};
    test::await(global->initializeSession());
    ASSERT_TRUE(global->state().isAuthenticated());
  }

  // The workspace over a fresh experience holder reading `stored`.
  ExperienceWorkspace* build(nlohmann::json stored = nlohmann::json::object()) {
    store = test::FakePreferenceStore::create(std::move(stored));
    // The factory reads `store` through `this` when the cubit is created, so `store` is assigned
    // first.
    provideLazy<ExperienceCubit>(&host, [this] {
      return new ExperienceCubit(std::make_shared<SharedPreferencesExperiencePreferencesService>(store),
                                 test::RecordingObservabilityService::create(), kOwner);
    });
    auto* workspace = new ExperienceWorkspace(
        global.get(),
        [this](ExperienceMode mode, QWidget* parent) {
          built << mode;
          auto* subtree = new QWidget(parent);
          // The probe is created right away, so lookup() can find it in the subtree without a read
          // having to create it.
          provideNow<ModeProbe>(subtree, new ModeProbe());
          return subtree;
        },
        &host);
    workspace->show();
    return workspace;
  }

  ExperienceCubit& experience() { return read<ExperienceCubit>(&host); }

  // Declaration order matters: `global` is made from `session`, and destruction runs in reverse,
  // so `host` and the workspace under it go before the cubit and the environment they use.
  test::ComponentEnvironment env;
  test::SessionFixture session;
  std::shared_ptr<GlobalCubit> global = session.makeCubit();
  std::shared_ptr<test::FakePreferenceStore> store;
  QWidget host;
  QList<ExperienceMode> built;
};

struct StartCase {
  const char* name;
  bool signedIn;
  nlohmann::json stored;
  ExperienceMode mode;
};
// GoogleTest calls this to show a parameter, so a failure prints the case name instead of raw
// bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class ExperienceWorkspaceStart : public ExperienceWorkspaceTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ExperienceWorkspaceStart, showsLoadingUntilTheFirstFrameThenTheModeOfTheSession) {
  const StartCase& c = GetParam();
  if (c.signedIn) signIn();
  ExperienceWorkspace* workspace = build(c.stored);
  EXPECT_TRUE(qobject_cast<ExperienceLoading*>(workspace->content()));
  // No layout manages the workspace inside `host`, so it is given the 400 by 300 size by hand
  // before the picture is taken.
  workspace->resize(host.size());
  test::snapshot(*workspace).save(test::shotPath({}, QStringLiteral("qv_experience_loading.png")));
  EXPECT_FALSE(workspace->modeSubtree());
  EXPECT_FALSE(experience().state().initialized);

  // This is the dividing line of the test: the checks above hold while the start is still queued,
  // those below once it has been delivered.
  QCoreApplication::processEvents();
  EXPECT_TRUE(experience().state().initialized);
  EXPECT_EQ(experience().state().mode, c.mode);
  ASSERT_TRUE(workspace->modeSubtree());
  EXPECT_TRUE(workspace->modeSubtree()->isVisible());
  // Comparing the whole list also proves that the subtree was built just once.
  EXPECT_EQ(built, QList<ExperienceMode>{c.mode});
}

// The visitor has "normal" stored under the very key the cubit reads and still gets demo, so the
// session decides before the store does. The names become part of the test names, so they must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sessions, ExperienceWorkspaceStart,
    ::testing::Values(StartCase{"visitor_with_normal_stored", false, {{kModeKey, "normal"}}, ExperienceMode::demo},
                      StartCase{"signed_in_with_normal_stored", true, {{kModeKey, "normal"}}, ExperienceMode::normal},
                      StartCase{"signed_in_with_nothing_stored", true, nlohmann::json::object(), ExperienceMode::demo}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExperienceWorkspaceTest, aModeSwitchReplacesTheWholeSubtreeAndClosesItsHolders) {
  signIn();
  ExperienceWorkspace* workspace = build({{kModeKey, "demo"}});
  QCoreApplication::processEvents();
  // QPointer turns null when its object is destroyed, which lets the later checks detect deletion
  // without touching freed memory.
  QPointer<QWidget> demoTree = workspace->modeSubtree();
  QPointer<ModeProbe> demoHolder = lookup<ModeProbe>(demoTree);
  ASSERT_TRUE(demoHolder);
  ExperienceCubit* holder = &experience();

  // A write attempted in demo mode keeps a notice and switches to normal mode.
  EXPECT_EQ(test::await(experience().requestPremiumAction(PremiumFeature::addApp, QStringLiteral("test"))),
            PremiumActionDecision::switchingToNormal);
  ASSERT_EQ(experience().state().mode, ExperienceMode::normal);
  EXPECT_FALSE(demoTree->isVisible());  // gone from the screen at once, deleted once the event is handled
  // Deletion takes two rounds: the first destroys the old subtree and closes its holder, which
  // must still exist to be asked isClosed(), and the second destroys the holder itself.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(demoTree);
  ASSERT_TRUE(demoHolder);
  EXPECT_TRUE(demoHolder->isClosed());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(demoHolder);
  QPointer<QWidget> normalTree = workspace->modeSubtree();
  ASSERT_TRUE(normalTree);
  QPointer<ModeProbe> normalHolder = lookup<ModeProbe>(normalTree);
  EXPECT_FALSE(normalHolder->isClosed());
  EXPECT_EQ(built, (QList<ExperienceMode>{ExperienceMode::demo, ExperienceMode::normal}));

  // Dropping the notice changes neither `initialized` nor the mode: nothing is rebuilt.
  ASSERT_TRUE(experience().state().notice);
  experience().clearNotice();
  EXPECT_EQ(workspace->modeSubtree(), normalTree.data());
  EXPECT_EQ(built.size(), 2);
  EXPECT_EQ(&experience(), holder);
  EXPECT_FALSE(holder->isClosed());
}

// The start is still queued when the workspace is deleted, so running the loop afterwards shows
// that the pending call dies with it.
TEST_F(ExperienceWorkspaceTest, aWorkspaceDroppedBeforeItsFirstFrameStartsNoMode) {
  ExperienceWorkspace* workspace = build();
  delete workspace;
  QCoreApplication::processEvents();
  EXPECT_FALSE(experience().state().initialized);
  EXPECT_TRUE(built.isEmpty());
}

}  // namespace
}  // namespace qv
