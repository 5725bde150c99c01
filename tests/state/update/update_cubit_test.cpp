// The update holder: channels of the start-up and periodic checks, the gate it drives (held,
// opened, closed for a mandatory release, left closed after a demanded update without a
// release), single-flight checks, the hand-over of a release with its progress, the pending
// install report, dismissing, product events, and answers that arrive after close.
#include "state/update/update_cubit.h"

#include "services/update/desktop_update_gate_service.h"

#include "update_state_fakes.h"
#include "support/async_wait.h"
#include "support/qt_printers.h"
#include "support/recording_observability_service.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

using test::noRelease;
using test::releaseCheck;
using test::testManifest;

const QString kForcedWithoutRelease = QStringLiteral("El servidor requiere una actualización de Quorvanta.");

class UpdateCubitTest : public ::testing::Test {
 protected:
  UpdateCubitTest() {
    QObject::connect(cubit.get(), &CubitBase::changed, cubit.get(),
                     [this] { statuses.push_back(cubit->state().status); });
  }
  ~UpdateCubitTest() override { cubit->close(); }

  void advance(std::chrono::seconds by) {
    clock.advance(by);
    QCoreApplication::processEvents();
  }
  // The gate's announcements reach the holder through the event loop.
  void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  int productEvents(AppProductEvent event) const { return observability->count(event); }

  VirtualClock clock;
  std::shared_ptr<test::ScriptedUpdateService> service = test::ScriptedUpdateService::create();
  std::shared_ptr<DesktopUpdateGateService> gate = std::make_shared<DesktopUpdateGateService>();
  std::shared_ptr<test::RecordingObservabilityService> observability = test::RecordingObservabilityService::create();
  std::unique_ptr<UpdateCubit> cubit = std::make_unique<UpdateCubit>(service, gate, observability, clock);
  std::vector<UpdateStatus> statuses;
};

TEST_F(UpdateCubitTest, theStartUpCheckAsksTheGivenChannelAndOnlyAutomaticChecksRepeatItEvery1800Seconds) {
  struct Case {
    UpdateChannelBo channel;
    bool automatic;
    QStringList afterOneInterval;
  };
  const std::vector<Case> cases = {
      {UpdateChannelBo::beta, true, {"verifyPending", "check beta", "check beta"}},
      {UpdateChannelBo::production, false, {"verifyPending", "check production"}},
      {UpdateChannelBo::beta, false, {"verifyPending", "check beta"}},
  };
  for (const Case& c : cases) {
    service = test::ScriptedUpdateService::create();
    cubit = std::make_unique<UpdateCubit>(service, gate, observability, clock);
    test::await(cubit->initialize(c.channel, c.automatic));
    EXPECT_EQ(cubit->hasPeriodicCheck(), c.automatic);
    EXPECT_EQ(cubit->state().status, UpdateStatus::upToDate);
    advance(std::chrono::seconds(1799));
    EXPECT_EQ(service->calls.size(), 2);
    advance(std::chrono::seconds(1));
    EXPECT_EQ(service->calls, c.afterOneInterval);
    cubit->close();
  }
  // A closed holder's timer is gone with it.
  advance(UpdateCubit::kCheckInterval * 3);
  EXPECT_EQ(service->calls.size(), 2);
}

TEST_F(UpdateCubitTest, theGateHoldsCallsWhileTheStartUpCheckRunsAndOpensWhenItEnds) {
  service->checkGate.hold(true);
  detach(cubit->initialize(UpdateChannelBo::production, true));
  EXPECT_TRUE(gate->blocked());
  ASSERT_TRUE(gate->pendingCheck());
  EXPECT_EQ(cubit->state().status, UpdateStatus::checking);
  EXPECT_TRUE(cubit->state().startup);
  EXPECT_TRUE(cubit->state().blocksApplication());
  EXPECT_FALSE(cubit->hasPeriodicCheck());  // only once the start-up check ended

  service->checkGate.hold(false);
  EXPECT_FALSE(gate->blocked());
  EXPECT_FALSE(cubit->state().startup);
  EXPECT_FALSE(cubit->state().blocksApplication());
  EXPECT_TRUE(cubit->hasPeriodicCheck());
}

// A failing version endpoint never blocks the client: the gate opens and nothing is shown.
TEST_F(UpdateCubitTest, aFailedStartUpCheckOpensTheGateAndLeavesTheWindowUsable) {
  const AppError offline(AppErrorCode::offline, QStringLiteral("Sin conexión."), true);
  service->checkAnswer = Failure{offline};
  test::await(cubit->initialize(UpdateChannelBo::production, true));
  const UpdateState& state = cubit->state();
  EXPECT_EQ(state.status, UpdateStatus::failed);
  EXPECT_FALSE(state.startup);
  EXPECT_FALSE(state.forcedByServer);
  ASSERT_TRUE(state.error);
  EXPECT_EQ(*state.error, offline);
  EXPECT_FALSE(state.check);
  EXPECT_FALSE(state.blocksApplication());
  EXPECT_FALSE(gate->blocked());
  EXPECT_EQ(statuses, (std::vector{UpdateStatus::checking, UpdateStatus::failed}));

  // A failed state does not stop the periodic check; a later failure keeps a known release.
  service->checkAnswer = Success{releaseCheck(testManifest())};
  advance(UpdateCubit::kCheckInterval);
  EXPECT_EQ(cubit->state().status, UpdateStatus::optionalAvailable);
  service->checkAnswer = Failure{offline};
  test::await(cubit->check(UpdateChannelBo::beta));
  EXPECT_EQ(cubit->state().status, UpdateStatus::failed);
  ASSERT_TRUE(cubit->state().manifest());
  EXPECT_EQ(cubit->state().manifest()->version, QStringLiteral("2.4.0"));
}

TEST_F(UpdateCubitTest, aMandatoryReleaseClosesTheGateBlocksAndSkipsPeriodicChecksAnOptionalOneOpensIt) {
  service->checkAnswer = Success{releaseCheck(testManifest(true))};
  test::await(cubit->initialize(UpdateChannelBo::production, true));
  EXPECT_EQ(cubit->state().status, UpdateStatus::required);
  EXPECT_TRUE(cubit->state().forcedByServer);
  EXPECT_TRUE(cubit->state().blocksApplication());
  EXPECT_TRUE(gate->blocked());
  EXPECT_FALSE(gate->pendingCheck());  // closed, not waiting: calls fail at once
  EXPECT_EQ(productEvents(AppProductEvent::updateDetected), 1);
  EXPECT_EQ(productEvents(AppProductEvent::updatePromptShown), 1);

  settle();
  advance(UpdateCubit::kCheckInterval * 2);
  EXPECT_EQ(service->count(QStringLiteral("check production")), 1);
  cubit->dismissOptional();  // a mandatory release cannot be left for later
  EXPECT_EQ(cubit->state().status, UpdateStatus::required);

  auto optional = test::ScriptedUpdateService::create();
  optional->checkAnswer = Success{releaseCheck(testManifest(false))};
  auto freshGate = std::make_shared<DesktopUpdateGateService>();
  UpdateCubit other(optional, freshGate, observability, clock);
  test::await(other.initialize(UpdateChannelBo::beta, false));
  EXPECT_EQ(other.state().status, UpdateStatus::optionalAvailable);
  EXPECT_FALSE(other.state().forcedByServer);
  EXPECT_FALSE(other.state().blocksApplication());
  EXPECT_FALSE(freshGate->blocked());
  other.close();
}

// A 426 anywhere closes the gate, whose announcement asks for a forced production check. With
// nothing to offer, the gate stays closed and the user sees the conflict; a retry asks again.
TEST_F(UpdateCubitTest, aDemandedUpdateWithoutAReleaseFailsWithTheConflictAndKeepsTheGateClosed) {
  test::await(cubit->initialize(UpdateChannelBo::beta, true));
  ASSERT_FALSE(gate->blocked());
  service->calls.clear();

  gate->requireUpdate();
  settle();
  EXPECT_EQ(service->calls, QStringList{"check production"});
  const UpdateState& state = cubit->state();
  EXPECT_EQ(state.status, UpdateStatus::failed);
  EXPECT_TRUE(state.forcedByServer);
  ASSERT_TRUE(state.error);
  EXPECT_EQ(state.error->code(), AppErrorCode::conflict);
  EXPECT_EQ(state.error->message(), kForcedWithoutRelease);
  EXPECT_TRUE(state.error->retryable());
  EXPECT_TRUE(state.blocksApplication());
  EXPECT_TRUE(gate->blocked());
  // The retry is another forced check; one that finds an optional release opens the gate again.
  service->checkAnswer = Success{releaseCheck(testManifest(false))};
  test::await(cubit->check(UpdateChannelBo::production, true));
  EXPECT_EQ(cubit->state().status, UpdateStatus::optionalAvailable);
  EXPECT_TRUE(cubit->state().forcedByServer);
  EXPECT_FALSE(gate->blocked());
  // From now on the periodic checks ask for production.
  EXPECT_EQ(cubit->channel(), UpdateChannelBo::production);
  service->checkAnswer = Success{noRelease()};
  advance(UpdateCubit::kCheckInterval);
  EXPECT_EQ(service->calls.last(), QStringLiteral("check production"));
}

TEST_F(UpdateCubitTest, checksRunOneAtATimeAndQueuedOnesRunAfterwardsWithTheirOwnArguments) {
  service->checkGate.hold(true);
  detach(cubit->check(UpdateChannelBo::beta));
  detach(cubit->check(UpdateChannelBo::production, true));
  detach(cubit->check(UpdateChannelBo::beta));
  EXPECT_EQ(service->calls, QStringList{"check beta"});
  EXPECT_EQ(service->checkGate.waiting(), 1u);

  service->checkGate.releaseNext();
  EXPECT_EQ(service->calls, (QStringList{"check beta", "check production"}));
  // Each check shows its outcome before the next one starts.
  EXPECT_EQ(statuses, (std::vector{UpdateStatus::checking, UpdateStatus::upToDate, UpdateStatus::checking}));
  EXPECT_TRUE(cubit->state().forcedByServer);
  service->checkGate.releaseNext();
  // The third was unforced and the forced one left the gate closed without a release: it still
  // runs, because the last step failed.
  EXPECT_EQ(service->calls, (QStringList{"check beta", "check production", "check beta"}));
  service->checkGate.hold(false);
  EXPECT_EQ(cubit->state().status, UpdateStatus::upToDate);
}

TEST_F(UpdateCubitTest, aDownloadReportsProgressVerifiesAndEndsReadyToInstallWithTheManifestSize) {
  service->checkAnswer = Success{releaseCheck(testManifest(true))};
  test::await(cubit->check(UpdateChannelBo::production));
  const std::int64_t total = testManifest().fileSize;
  service->progress = {{0.125, total / 8, total}, {1.0, total, total}};
  service->downloadGate.hold(true);
  statuses.clear();
  detach(cubit->download());
  // A report of 1.0 means the bytes are in; the checks run before the outcome arrives.
  EXPECT_EQ(statuses, (std::vector{UpdateStatus::preparing, UpdateStatus::downloading, UpdateStatus::verifying}));
  EXPECT_EQ(cubit->state().receivedBytes, total);
  EXPECT_TRUE(cubit->state().blocksApplication());
  detach(cubit->download());  // a second hand-over while one runs is ignored
  EXPECT_EQ(service->count(QStringLiteral("download 2.4.0")), 1);

  service->downloadGate.hold(false);
  const UpdateState& state = cubit->state();
  EXPECT_EQ(state.status, UpdateStatus::readyToInstall);
  ASSERT_TRUE(state.downloaded);
  EXPECT_EQ(state.progress, 1.0);
  EXPECT_EQ(state.receivedBytes, total);
  EXPECT_EQ(state.totalBytes, total);
  EXPECT_TRUE(state.forcedByServer);
  EXPECT_EQ(productEvents(AppProductEvent::updateDownloadStarted), 1);
  EXPECT_EQ(productEvents(AppProductEvent::updateDownloadCompleted), 1);

  // Automatic installation is not available: installing ends failed with the installer kept.
  test::await(cubit->install());
  EXPECT_EQ(cubit->state().status, UpdateStatus::failed);
  EXPECT_TRUE(cubit->state().downloaded);
  ASSERT_TRUE(cubit->state().error);
  EXPECT_EQ(cubit->state().error->code(), AppErrorCode::runtime);
  ASSERT_EQ(productEvents(AppProductEvent::updateInstallFailed), 1);
  EXPECT_EQ(observability->productEvents().last().context["errorCode"], "runtime");
  EXPECT_TRUE(cubit->state().blocksApplication());
}

TEST_F(UpdateCubitTest, aFailedVerificationKeepsTheReleaseSoANewDownloadCanStartFromThere) {
  service->checkAnswer = Success{releaseCheck(testManifest())};
  test::await(cubit->check(UpdateChannelBo::beta));
  const AppError mismatch(AppErrorCode::validation, QStringLiteral("La descarga no coincide."));
  service->downloadAnswer = Failure{mismatch};
  test::await(cubit->download());
  EXPECT_EQ(cubit->state().status, UpdateStatus::failed);
  ASSERT_TRUE(cubit->state().error);
  EXPECT_EQ(*cubit->state().error, mismatch);
  EXPECT_TRUE(cubit->state().manifest());
  EXPECT_FALSE(cubit->state().blocksApplication());  // optional: the window stays usable
  ASSERT_EQ(productEvents(AppProductEvent::updateVerificationFailed), 1);
  EXPECT_EQ(observability->productEvents().last().context["errorCode"], "validation");

  service->downloadAnswer.reset();
  test::await(cubit->download());
  EXPECT_EQ(cubit->state().status, UpdateStatus::readyToInstall);
}

TEST_F(UpdateCubitTest, aMacReleaseOpensInTheBrowserAndWaitsForTheManualInstallation) {
  service->checkAnswer = Success{releaseCheck(testManifest(false, QStringLiteral("macos")))};
  test::await(cubit->check(UpdateChannelBo::beta));
  test::await(cubit->download());
  EXPECT_EQ(service->calls.last(), QStringLiteral("open 2.4.0"));
  EXPECT_EQ(cubit->state().status, UpdateStatus::manualInstall);
  EXPECT_EQ(service->count(QStringLiteral("download 2.4.0")), 0);

  const AppError refused(AppErrorCode::permission, QStringLiteral("Enlace no permitido."));
  service->openAnswer = Failure{refused};
  test::await(cubit->download());
  EXPECT_EQ(cubit->state().status, UpdateStatus::failed);
  EXPECT_EQ(*cubit->state().error, refused);
  EXPECT_TRUE(cubit->state().manifest());
}

TEST_F(UpdateCubitTest, anOptionalReleaseCanBeLeftForLaterWithItsEventAndTheCheckKept) {
  service->checkAnswer = Success{releaseCheck(testManifest())};
  test::await(cubit->check(UpdateChannelBo::beta));
  cubit->dismissOptional();
  EXPECT_EQ(cubit->state().status, UpdateStatus::upToDate);
  EXPECT_TRUE(cubit->state().manifest());
  ASSERT_EQ(productEvents(AppProductEvent::betaUpdateSkipped), 1);
  const Json& context = observability->productEvents().last().context;
  EXPECT_EQ(context, Json::parse(R"({"fromBuild":200,"toBuild":240,"platform":"windows","architecture":"x64",)"
                                 R"("channel":"beta"})"));
}

TEST_F(UpdateCubitTest, aPendingInstallIsReportedBeforeTheStartUpCheck) {
  service->pendingAnswer = PostUpdateVerification::success;
  service->checkGate.hold(true);
  detach(cubit->initialize(UpdateChannelBo::production, false));
  EXPECT_EQ(statuses, (std::vector{UpdateStatus::success, UpdateStatus::checking}));
  EXPECT_EQ(productEvents(AppProductEvent::updateInstallCompleted), 1);
  service->checkGate.hold(false);

  auto mismatched = test::ScriptedUpdateService::create();
  mismatched->pendingAnswer = PostUpdateVerification::failed;
  UpdateCubit other(mismatched, gate, observability, clock);
  test::await(other.initialize(UpdateChannelBo::production, false));
  EXPECT_EQ(other.state().status, UpdateStatus::upToDate);
  ASSERT_EQ(productEvents(AppProductEvent::updateInstallFailed), 1);
  EXPECT_EQ(observability->productEvents()[observability->productEvents().size() - 1].context,
            Json::parse(R"({"errorCode":"build_mismatch"})"));
  other.close();
}

// Answers after close change nothing: no state, no gate change, no timer; gate announcements no
// longer ask for checks.
TEST_F(UpdateCubitTest, aClosedHolderDropsLateAnswersAndStartsNothing) {
  service->pendingGate.hold(true);
  detach(cubit->initialize(UpdateChannelBo::beta, true));
  cubit->close();
  service->pendingGate.hold(false);
  EXPECT_EQ(service->calls, QStringList{"verifyPending"});
  EXPECT_FALSE(cubit->hasPeriodicCheck());

  auto held = test::ScriptedUpdateService::create();
  held->checkAnswer = Success{releaseCheck(testManifest(true))};
  held->checkGate.hold(true);
  auto freshGate = std::make_shared<DesktopUpdateGateService>();
  auto other = std::make_unique<UpdateCubit>(held, freshGate, observability, clock);
  detach(other->check(UpdateChannelBo::beta));
  other->close();
  held->checkGate.hold(false);
  EXPECT_EQ(other->state().status, UpdateStatus::checking);
  EXPECT_FALSE(freshGate->blocked());

  freshGate->requireUpdate();
  settle();
  EXPECT_EQ(held->calls, QStringList{"check beta"});
}

// Progress of a hand-over that a newer step replaced is dropped.
TEST_F(UpdateCubitTest, progressOfAReplacedDownloadIsDropped) {
  service->checkAnswer = Success{releaseCheck(testManifest())};
  test::await(cubit->check(UpdateChannelBo::beta));
  service->downloadGate.hold(true);
  service->reportAfterGate = UpdateDownloadProgressBo{0.5, 10, 20};
  detach(cubit->download());
  ASSERT_EQ(cubit->state().status, UpdateStatus::preparing);
  // A periodic check replaces the optional download's step.
  test::await(cubit->check(UpdateChannelBo::beta));
  ASSERT_EQ(cubit->state().status, UpdateStatus::optionalAvailable);
  service->downloadGate.hold(false);
  EXPECT_EQ(cubit->state().status, UpdateStatus::optionalAvailable);
  EXPECT_FALSE(cubit->state().downloaded);
}

}  // namespace
}  // namespace qv
