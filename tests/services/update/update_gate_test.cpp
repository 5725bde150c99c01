// The update gate's states and change events, and the build description it is paired with.
#include "core/async_event.h"
#include "services/update/desktop_update_gate_service.h"
#include "services/update/package_client_build_service.h"
#include "support/async_wait.h"
#include "support/fake_package_info.h"

#include <QSignalSpy>

#include <functional>

namespace qv {
namespace {

// Tests the update gate as a small state machine: bringTo() puts a new gate into a starting state,
// one event is applied, and stateOf() reads the new state from blocked() and pendingCheck().
// Signal spies and the AsyncEvent fetched beforehand show which signals were sent and whether
// waiters were released. The remaining tests cover repeated calls, calls after dispose() and the
// client build service, which reads its package information once and keeps the result.
enum class GateState { open, checking, closed };

GateState stateOf(const UpdateGateService& gate) {
  if (!gate.blocked()) return GateState::open;
  // Both remaining states block; a pending check is what sets them apart. A disposed gate also
  // reads as closed.
  return gate.pendingCheck() ? GateState::checking : GateState::closed;
}

void bringTo(UpdateGateService& gate, GateState state) {
  if (state == GateState::checking) gate.blockUntilChecked();
  if (state == GateState::closed) {
    gate.blockUntilChecked();
    gate.requireUpdate();
  }
}

struct Transition {
  const char* name;
  GateState from;
  std::function<void(UpdateGateService&)> event;
  GateState to;
  int changeEvents;
  bool releasesWaiters;
  // Stays 0 except in the two rows where clear() opens a blocked gate.
  int openedEvents = 0;
};

class UpdateGateTransitionTest : public ::testing::TestWithParam<Transition> {};

TEST_P(UpdateGateTransitionTest, movesToItsStateAndEmitsOnlyWhenAnOpenGateClosesOrABlockedOneOpens) {
  const Transition& t = GetParam();
  DesktopUpdateGateService gate;
  bringTo(gate, t.from);
  // Fetched before the event, because a gate that leaves `checking` no longer hands it out. The
  // shared pointer keeps it readable afterwards.
  const std::shared_ptr<AsyncEvent> check = gate.pendingCheck();
  // The spies start after bringTo(), so signals sent on the way to the starting state are not
  // counted.
  QSignalSpy changes(&gate, &UpdateGateService::changes);
  QSignalSpy opened(&gate, &UpdateGateService::opened);

  t.event(gate);
  EXPECT_EQ(stateOf(gate), t.to);
  EXPECT_EQ(changes.count(), t.changeEvents);  // synchronously, inside the call
  EXPECT_EQ(opened.count(), t.openedEvents);
  // Null when the gate starts open or closed; releasesWaiters is not compared in those rows.
  if (check) {
    EXPECT_EQ(check->isSet(), t.releasesWaiters);
  }
}

const auto blockUntilChecked = [](UpdateGateService& gate) { gate.blockUntilChecked(); };
const auto clearGate = [](UpdateGateService& gate) { gate.clear(); };
const auto requireUpdate = [](UpdateGateService& gate) { gate.requireUpdate(); };
const auto disposeGate = [](UpdateGateService& gate) { gate.dispose(); };

// `changes` is sent in one row only, openRequire. In checkingRequire the gate was blocked already,
// so it closes without a signal but still releases its waiters, and so does dispose() during a
// check.
INSTANTIATE_TEST_SUITE_P(
    States, UpdateGateTransitionTest,
    ::testing::Values(Transition{"openBlock", GateState::open, blockUntilChecked, GateState::checking, 0, false},
                      Transition{"openRequire", GateState::open, requireUpdate, GateState::closed, 1, false},
                      Transition{"openClear", GateState::open, clearGate, GateState::open, 0, false},
                      Transition{"checkingClear", GateState::checking, clearGate, GateState::open, 0, true, 1},
                      Transition{"checkingRequire", GateState::checking, requireUpdate, GateState::closed, 0, true},
                      Transition{"checkingBlock", GateState::checking, blockUntilChecked, GateState::checking, 0,
                                 false},
                      Transition{"closedClear", GateState::closed, clearGate, GateState::open, 0, false, 1},
                      Transition{"closedBlock", GateState::closed, blockUntilChecked, GateState::closed, 0, false},
                      Transition{"closedRequire", GateState::closed, requireUpdate, GateState::closed, 0, false},
                      Transition{"openDispose", GateState::open, disposeGate, GateState::closed, 0, false},
                      Transition{"checkingDispose", GateState::checking, disposeGate, GateState::closed, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateGateTest, aSecondStartUpCheckKeepsTheFirstPendingCheck) {
  DesktopUpdateGateService gate;
  gate.blockUntilChecked();
  const auto first = gate.pendingCheck();
  gate.blockUntilChecked();
  // Compares the pointers: a replaced event would leave those waiting on the first one stuck.
  EXPECT_EQ(gate.pendingCheck(), first);
}

TEST(UpdateGateTest, afterDisposeNoChangeReachesAListener) {
  DesktopUpdateGateService gate;
  QSignalSpy changes(&gate, &UpdateGateService::changes);
  QSignalSpy opened(&gate, &UpdateGateService::opened);
  gate.dispose();
  // On a live closed gate clear() would send `opened`, and requireUpdate() after it would send
  // `changes`.
  gate.clear();
  gate.requireUpdate();
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(opened.count(), 0);
}

// Counts how often the platform is asked.
class CountingPackageInfo final : public PackageInfoPlugin {
 public:
  explicit CountingPackageInfo(QString build) : m_build(std::move(build)) {}
  PackageInfo packageInfo() const override {
    ++reads;
    return {"Quorvanta", "com.quorvanta.desktop", "2.4.1", m_build};
  }
  // Mutable because packageInfo() is const.
  mutable int reads = 0;

 private:
  QString m_build;
};

TEST(PackageClientBuildServiceTest, readsThePlatformOnceAndKeepsThisBuildsFixedValues) {
  auto package = std::make_shared<CountingPackageInfo>("317");
  PackageClientBuildService service(package);
  const ClientBuildBo build = test::await(service.read());
  EXPECT_EQ(test::await(service.read()), build);
  EXPECT_EQ(package->reads, 1);
  // Version and build come from the package information; platform, architecture and distribution
  // are the service's own values.
  EXPECT_EQ(build, (ClientBuildBo{.version = "2.4.1", .build = 317, .platform = "macos", .architecture = "x64",
                                  .distribution = "beta"}));
}

TEST(PackageClientBuildServiceTest, aBuildNumberThatIsNoDecimalIntegerIsZero) {
  // Spaces around the digits are ignored. 99999999999 is above 2147483647, the largest 32-bit int,
  // and gives 0 instead of a wrapped number.
  const std::pair<const char*, int> cases[] = {{"317", 317}, {" 42 ", 42}, {"", 0},          {"abc", 0},
                                               {"1.5", 0},   {"0x1F", 0},   {"99999999999", 0}};
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(PackageClientBuildService::parseBuildNumber(text), expected) << text;
  }
}

TEST(PackageClientBuildServiceTest, withoutPackageInformationEveryReadFails) {
  PackageClientBuildService service(nullptr);
  EXPECT_THROW(test::await(service.read()), std::runtime_error);
  // The second read shows that a failed first one leaves no result behind to be returned.
  EXPECT_THROW(test::await(service.read()), std::runtime_error);
}

}  // namespace
}  // namespace qv
