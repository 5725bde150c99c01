// The MCP state holder: the owner's stored settings and their defaults, starting with the
// application, the setters and their limits, demo mode, start and stop failures, answers that
// arrive after a newer start or stop or after close, and the count of the server's writes. Most
// cases drive a scripted server; the port conflict, the gate and launches one after another over
// the preference file run a real loopback one.
#include "state/mcp/mcp_cubit.h"

#include "core/clock.h"
#include "services/mcp/local_mcp_server_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "services/storage/json_file_preference_store.h"
#include "services/update/desktop_update_gate_service.h"

#include "support/async_wait.h"
#include "mcp_fakes.h"
#include "support/fake_preference_store.h"
#include "support/qt_printers.h"
#include "support/reserved_port.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qv {
namespace {

using test::await;
using test::ScriptedMcpServer;

const QString kMcpOwner = QStringLiteral("ana@example.com");

class McpCubitTest : public ::testing::Test {
 protected:
  // Builds a holder over the server and preferences the fixture has at that moment, so a test that
  // replaces either one must do it before calling. Passing false for available gives demo mode.
  std::unique_ptr<McpCubit> make(bool available = true) {
    auto cubit = std::make_unique<McpCubit>(server, preferences, available, kMcpOwner);
    // The holder is its own context object, so the connection ends with it and the raw pointer in
    // the listener cannot outlive it. States from several holders in one test go into the same
    // list.
    QObject::connect(cubit.get(), &CubitBase::changed, cubit.get(),
                     [this, holder = cubit.get()] { emitted.push_back(holder->state()); });
    return cubit;
  }
  // Adds one stored value for the owner and rebuilds the store and the preferences. Earlier values
  // stay, since they gather in "initial", so several calls build up one set. A holder made before
  // the call keeps the old preferences.
  void store(const char* suffix, nlohmann::json value) {
    const QString key = workspacePreferenceKey(kMcpOwner, QString::fromUtf8(suffix));
    initial[key.toStdString()] = std::move(value);
    store_ = test::FakePreferenceStore::create(initial);
    preferences = std::make_shared<SharedPreferencesDesktopPreferencesService>(store_);
  }
  // Leaves out a status equal to the one just before it, since other changes emit as well.
  // Starting, starting, running gives starting, running, while a return to an earlier status is
  // kept.
  std::vector<McpServerStatusBo> statuses() const {
    std::vector<McpServerStatusBo> result;
    for (const McpState& state : emitted)
      if (result.empty() || result.back() != state.status) result.push_back(state.status);
    return result;
  }

  nlohmann::json initial = nlohmann::json::object();
  // Declared before the preferences, which are built from it. Tests also use it directly, to count
  // or hold back writes.
  std::shared_ptr<test::FakePreferenceStore> store_ = test::FakePreferenceStore::create();
  std::shared_ptr<DesktopPreferencesService> preferences =
      std::make_shared<SharedPreferencesDesktopPreferencesService>(store_);
  std::shared_ptr<ScriptedMcpServer> server = std::make_shared<ScriptedMcpServer>();
  std::vector<McpState> emitted;
};

TEST_F(McpCubitTest, firstUseShowsTheDefaultsAndStartsNothing) {
  auto cubit = make();
  // Checked before initialize, so the defaults must already be there once the holder is
  // constructed.
  EXPECT_EQ(cubit->state(), McpState{});
  EXPECT_EQ(cubit->state().configuration,
            (McpConfigurationBo{.enabled = false, .port = 47831, .startWithApp = false, .requestsPerMinute = 60}));
  EXPECT_EQ(cubit->state().configuration.endpoint(), QStringLiteral("http://127.0.0.1:47831/mcp"));
  // The limit reaches the server during construction, once, and before any start, so a server
  // started later already runs under it.
  EXPECT_EQ(server->limits, std::vector<int>{60});

  await(cubit->initialize());
  EXPECT_TRUE(server->calls.isEmpty());
  // With nothing to start, initialize does not emit a change, which keeps a first use free of
  // needless redraws.
  EXPECT_TRUE(emitted.empty());
}

TEST_F(McpCubitTest, startsWithTheApplicationOnlyWhenEnabledAndAskedForInNormalMode) {
  // The first three fields are the input and the last says whether the server should start. Of the
  // four cases, three each switch off one condition, so each is shown to be necessary by itself.
  struct Case {
    bool enabled;
    bool startWithApp;
    bool available;
    bool started;
  };
  for (const Case c : {Case{true, true, true, true}, Case{true, false, true, false}, Case{false, true, true, false},
                       Case{true, true, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.enabled << c.startWithApp << c.available);
    // The stored values gather across calls to store, so they are emptied for each case, along
    // with the server's calls and the emitted states.
    initial = nlohmann::json::object();
    server = std::make_shared<ScriptedMcpServer>();
    emitted.clear();
    store("mcp-enabled", c.enabled);
    store("mcp-start-with-app", c.startWithApp);
    store("mcp-port", 5000);
    store("mcp-requests-per-minute", 120);
    auto cubit = make(c.available);
    // Demo mode shows the server switched off whatever is stored, and so does a workspace that
    // is not asked to start it.
    EXPECT_EQ(cubit->state().configuration.enabled, c.started);
    EXPECT_EQ(cubit->state().configuration.port, 5000);
    // The stored limit is applied even when the server is not going to start and in demo mode too.
    EXPECT_EQ(server->limits, std::vector<int>{120});

    await(cubit->initialize());
    if (c.started) {
      EXPECT_EQ(server->calls, QStringList{QStringLiteral("start 5000")});
      // The start passes through "starting" before "running", and no other status shows in
      // between.
      EXPECT_EQ(statuses(), (std::vector{McpServerStatusBo::starting, McpServerStatusBo::running}));
      EXPECT_EQ(cubit->state().endpoint, QStringLiteral("http://127.0.0.1:5000/mcp"));
    } else {
      EXPECT_TRUE(server->calls.isEmpty());
      EXPECT_EQ(cubit->state().status, McpServerStatusBo::stopped);
    }
    // Only a workspace that could have started the server clears a stored "enabled" it left off.
    EXPECT_EQ(preferences->readMcpEnabled(kMcpOwner), c.started || (c.enabled && !c.available));
  }
}

TEST_F(McpCubitTest, switchingOnStoresAndStartsAndSwitchingOffStopsAndClearsTheEndpoint) {
  auto cubit = make();
  // One call does two things in turn, storing the switch and starting the server, and the checks
  // below cover both.
  await(cubit->setEnabled(true));
  EXPECT_TRUE(cubit->state().configuration.enabled);
  EXPECT_EQ(cubit->state().status, McpServerStatusBo::running);
  EXPECT_EQ(cubit->state().endpoint, QStringLiteral("http://127.0.0.1:47831/mcp"));
  EXPECT_TRUE(preferences->readMcpEnabled(kMcpOwner));

  await(cubit->setEnabled(false));
  EXPECT_FALSE(preferences->readMcpEnabled(kMcpOwner));
  EXPECT_EQ(cubit->state().status, McpServerStatusBo::stopped);
  // The endpoint must go when the server stops, or the user would be offered an address where
  // nothing answers.
  EXPECT_EQ(cubit->state().endpoint, std::nullopt);
  EXPECT_EQ(server->calls, (QStringList{QStringLiteral("start 47831"), QStringLiteral("stop")}));
  // The stored value and the way to it are shown at once: never "enabled" while still stopped.
  EXPECT_EQ(statuses(), (std::vector{McpServerStatusBo::starting, McpServerStatusBo::running,
                                     McpServerStatusBo::stopping, McpServerStatusBo::stopped}));
}

TEST_F(McpCubitTest, thePortChangesOnlyWhileNotRunningAndWithinRange) {
  auto cubit = make();
  await(cubit->setEnabled(true));
  // Refused while the server runs: neither the state nor the stored value changes, so the port
  // shown stays the one in use.
  await(cubit->setPort(8080));
  EXPECT_EQ(cubit->state().configuration.port, 47831);
  EXPECT_EQ(preferences->readMcpPort(kMcpOwner), 47831);

  await(cubit->stop());
  // The first two lie just outside the accepted range of 1024 to 65535, and the others are zero
  // and a negative number. The server is stopped by now, so only the range can be the reason for
  // refusing them.
  for (const int refused : {1023, 65536, 0, -1}) await(cubit->setPort(refused));
  EXPECT_EQ(cubit->state().configuration.port, 47831);
  await(cubit->setPort(8080));
  EXPECT_EQ(cubit->state().configuration.port, 8080);
  EXPECT_EQ(preferences->readMcpPort(kMcpOwner), 8080);
  await(cubit->start());
  // The next start uses the new port, so the server takes it from the current configuration and
  // not from the one at construction.
  EXPECT_EQ(server->calls.back(), QStringLiteral("start 8080"));
  EXPECT_EQ(cubit->state().endpoint, QStringLiteral("http://127.0.0.1:8080/mcp"));

  // Both ends of the range are accepted. The stop comes first because a running server would
  // refuse the change whatever the value.
  for (const int edge : {1024, 65535}) {
    await(cubit->stop());
    await(cubit->setPort(edge));
    EXPECT_EQ(cubit->state().configuration.port, edge);
  }
}

TEST_F(McpCubitTest, theRequestLimitIsStoredAndAppliedAtOnceOnlyWithinTenToSixHundred) {
  auto cubit = make();
  await(cubit->setEnabled(true));
  // Counting attempted writes shows that a refused value never got as far as the store, which
  // reading the value back could not prove.
  const int writesBefore = store_->writeAttempts();
  // The values 9 and 601 are the nearest ones outside the range. They are refused outright and not
  // moved to the nearest end, unlike a stored value that is out of range.
  for (const int refused : {5, 9, 601}) await(cubit->setRequestsPerMinute(refused));
  EXPECT_EQ(store_->writeAttempts(), writesBefore);
  EXPECT_EQ(cubit->state().configuration.requestsPerMinute, 60);
  // Still just the limit from construction, so the refused values did not reach the server either.
  EXPECT_EQ(server->limits, std::vector<int>{60});

  // The lowest accepted value takes three steps at once: it is stored, handed to the server and
  // shown in the state.
  await(cubit->setRequestsPerMinute(10));
  EXPECT_EQ(preferences->readMcpRequestsPerMinute(kMcpOwner), 10);
  EXPECT_EQ(server->limits, (std::vector<int>{60, 10}));
  EXPECT_EQ(cubit->state().configuration.requestsPerMinute, 10);
  EXPECT_EQ(cubit->state().status, McpServerStatusBo::running);  // applied to the running server

  await(cubit->setRequestsPerMinute(600));
  EXPECT_EQ(cubit->state().configuration.requestsPerMinute, 600);

  await(cubit->setStartWithApp(true));
  EXPECT_TRUE(preferences->readMcpStartWithApp(kMcpOwner));
  EXPECT_TRUE(cubit->state().configuration.startWithApp);
}

TEST_F(McpCubitTest, inDemoModeNothingIsStoredOrStartedButStopStillRuns) {
  // The stored "enabled" gives demo mode something to ignore; the configuration compared below is
  // still the default one.
  store("mcp-enabled", true);
  auto cubit = make(false);
  const int writesBefore = store_->writeAttempts();
  await(cubit->setEnabled(true));
  await(cubit->setPort(8080));
  await(cubit->setStartWithApp(true));
  await(cubit->setRequestsPerMinute(100));
  await(cubit->start());
  // None of the four setters may touch the store, or a demo session would change the settings of
  // the real workspace.
  EXPECT_EQ(store_->writeAttempts(), writesBefore);
  EXPECT_EQ(cubit->state().configuration, McpConfigurationBo{});
  EXPECT_TRUE(server->calls.isEmpty());

  // Stop has no such guard: the call reaches the server even though this holder never started it.
  await(cubit->stop());
  EXPECT_EQ(server->calls, QStringList{QStringLiteral("stop")});
  EXPECT_EQ(cubit->state().status, McpServerStatusBo::stopped);
}

TEST_F(McpCubitTest, aFailedStartOrStopShowsItsErrorUntilTheNextSuccessfulOne) {
  const std::vector<AppError> failures = {
      AppError::validation(QStringLiteral("El puerto MCP no es válido.")),
      AppError(AppErrorCode::conflict, QStringLiteral("El puerto MCP ya está en uso.")),
      AppError(AppErrorCode::permission, QStringLiteral("No se puede iniciar el servidor MCP.")),
  };
  // Each failure gets a fresh server and holder, while the preferences carry over from the round
  // before.
  for (const AppError& failure : failures) {
    SCOPED_TRACE(failure.message().toStdString());
    server = std::make_shared<ScriptedMcpServer>();
    server->startAnswer = Result<QString>(Failure{failure});
    auto cubit = make();
    await(cubit->setEnabled(true));
    EXPECT_EQ(cubit->state().status, McpServerStatusBo::error);
    // The failure is shown as the server gave it, message included, and is not replaced by a
    // general one.
    EXPECT_EQ(cubit->state().error, failure);
    EXPECT_TRUE(cubit->state().configuration.enabled);  // a later start tries again
    EXPECT_EQ(cubit->state().endpoint, std::nullopt);

    // Takes the scripted failure away, so the same holder and server succeed at the next attempt.
    server->startAnswer.reset();
    await(cubit->start());
    EXPECT_EQ(cubit->state().status, McpServerStatusBo::running);
    EXPECT_EQ(cubit->state().error, std::nullopt);
  }

  const AppError stopFailure = AppError::genericFailure();
  // This is the server left by the last round of the loop. Its start answer has been reset, so
  // switching on works and only the stop fails.
  server->stopAnswer = Failure{stopFailure};
  auto cubit = make();
  await(cubit->setEnabled(true));
  await(cubit->stop());
  EXPECT_EQ(cubit->state().status, McpServerStatusBo::error);
  EXPECT_EQ(cubit->state().error, stopFailure);
  // The running server's address stays shown: it may still listen there.
  EXPECT_EQ(cubit->state().endpoint, QStringLiteral("http://127.0.0.1:47831/mcp"));
  // A second stop is possible from the error state. It has to reach the server again, and its
  // success clears the error.
  server->stopAnswer = Success{};
  await(cubit->stop());
  EXPECT_EQ(cubit->state().status, McpServerStatusBo::stopped);
  EXPECT_EQ(cubit->state().error, std::nullopt);
}

TEST_F(McpCubitTest, anAnswerOvertakenByANewerStartOrStopIsDropped) {
  auto cubit = make();
  // Holds the server's answers, so that a start and a stop can be under way together and be
  // answered one at a time.
  server->gate.hold(true);
  auto starting = cubit->start();
  EXPECT_EQ(cubit->state().status, McpServerStatusBo::starting);
  auto stopping = cubit->stop();
  EXPECT_EQ(cubit->state().status, McpServerStatusBo::stopping);
  // Both calls have reached the server: the stop does not wait for the start to be answered.
  ASSERT_EQ(server->gate.waiting(), 2u);

  server->gate.releaseNext();  // the start succeeds, but a stop was asked for since
  await(std::move(starting));
  EXPECT_EQ(cubit->state().status, McpServerStatusBo::stopping);
  // The start's answer brings an address with it, and that must be dropped too, or a server being
  // stopped would show an endpoint.
  EXPECT_EQ(cubit->state().endpoint, std::nullopt);
  server->gate.releaseNext();
  await(std::move(stopping));
  EXPECT_EQ(cubit->state().status, McpServerStatusBo::stopped);

  // A stop answered after a newer start does not hide the running server.
  auto stoppingAgain = cubit->stop();
  // The same overlap in the other order, with the gate still closed. The older call is released
  // first, so the stop's answer arrives while the start is the latest request.
  auto startingAgain = cubit->start();
  server->gate.releaseNext();
  await(std::move(stoppingAgain));
  EXPECT_EQ(cubit->state().status, McpServerStatusBo::starting);
  server->gate.releaseNext();
  await(std::move(startingAgain));
  EXPECT_EQ(cubit->state().status, McpServerStatusBo::running);
}

TEST_F(McpCubitTest, aClosedHolderStaysSilentAndStopsItsServer) {
  auto cubit = make();
  // Keeps the start unanswered, so the holder is closed while it still waits for the server.
  server->gate.hold(true);
  auto starting = cubit->start();
  auto saving = cubit->setStartWithApp(true);  // the preference write completes at once
  // Taken after the start and the setting have emitted what they emit at once, so later growth
  // could only come from answers heard after the close.
  const std::size_t before = emitted.size();
  cubit->close();
  // The stop is sent within close itself, with no need to run the event loop, although the start
  // has not been answered yet.
  EXPECT_EQ(server->calls.back(), QStringLiteral("stop"));
  server->gate.hold(false);
  await(std::move(starting));
  await(std::move(saving));
  // A write announced by the server after the close must not reach the state either.
  server->recordMutation(QStringLiteral("add_keywords"));
  EXPECT_EQ(emitted.size(), before);
  // The status stays as it was at the close. It reads "starting" although the server was told to
  // stop, because a closed holder no longer updates its state.
  EXPECT_EQ(cubit->state().status, McpServerStatusBo::starting);

  // A preference write still waiting when the holder closes shows nothing either.
  auto other = make();
  store_->holdWrites(true);
  // Switching on stores the value first and starts afterwards, so with the writes held it waits
  // before the start.
  auto enabling = other->setEnabled(true);
  other->close();
  store_->holdWrites(false);
  await(std::move(enabling));
  EXPECT_FALSE(other->state().configuration.enabled);
  // The one start counted belongs to the first holder. The second was closed while its write
  // waited, so it must not go on to start the server.
  EXPECT_EQ(server->calls.filter(QStringLiteral("start")).size(), 1);
}

TEST_F(McpCubitTest, eachWriteOfTheServerRaisesTheSequenceAndRefreshesTheCounters) {
  auto cubit = make();
  await(cubit->setEnabled(true));
  // The figures are set on the server without a signal, so they can show up in the state only when
  // the holder reads them on hearing of an audit or a write.
  server->counters = McpDiagnosticsBo{.totalRequests = 3, .rejectedRequests = 1};
  server->recordAudit(QStringLiteral("add_keywords"), true, std::nullopt);
  server->recordMutation(QStringLiteral("add_keywords"));
  EXPECT_EQ(cubit->state().mutationSequence, 1);
  EXPECT_EQ(cubit->state().auditCount, 1);
  EXPECT_EQ(cubit->state().diagnostics.totalRequests, 3);

  // A failed write is audited but announces nothing.
  server->recordAudit(QStringLiteral("add_keywords"), false, QStringLiteral("-32000"));
  EXPECT_EQ(cubit->state().mutationSequence, 1);
  server->recordAudit(QStringLiteral("create_folder"), true, std::nullopt);
  server->recordMutation(QStringLiteral("create_folder"));
  EXPECT_EQ(cubit->state().mutationSequence, 2);
  // Three audits, of which one failed, against two mutations: the two counts run separately and
  // must not be derived from each other.
  EXPECT_EQ(cubit->state().auditCount, 3);
}

TEST_F(McpCubitTest, aStoredLimitOutOfRangeReachesTheServerAsTheNearestEnd) {
  // Covers values below, above, at both ends and inside the range: -3 becomes 10, 100000 becomes
  // 600 and 90 stays as it is.
  const std::pair<int, int> cases[] = {{0, 10}, {100000, 600}, {-3, 10}, {10, 10}, {600, 600}, {90, 90}};
  for (const auto& [stored, used] : cases) {
    store("mcp-requests-per-minute", stored);
    server = std::make_shared<ScriptedMcpServer>();
    auto cubit = make();
    EXPECT_EQ(cubit->state().configuration.requestsPerMinute, used) << stored;
    // The server gets the corrected value, and once only; it must not first receive the stored
    // one.
    EXPECT_EQ(server->limits, std::vector<int>{used}) << stored;
  }
}

TEST(McpCubitRealServerTest, aPortInUseAndTheUpdateGateFailTheStartOfARealServer) {
  VirtualClock clock;
  auto store = test::FakePreferenceStore::create();
  auto preferences = std::make_shared<SharedPreferencesDesktopPreferencesService>(store);
  // The flag is shared with the server's permission callback, so the test can change the answer
  // after the server has been built.
  auto allowed = std::make_shared<bool>(true);
  auto server = std::make_shared<LocalMcpServerService>(nullptr, [allowed] { return *allowed; }, nullptr, kMcpOwner,
                                                        nullptr, 60, nullptr, clock, clock);
  QTcpServer blocker;
  // Port 0 lets the system pick a free port, which the blocker then occupies for as long as it
  // listens.
  ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, 0));
  McpCubit cubit(server, preferences, true, kMcpOwner);
  // The port is set before switching on, while the server is not running, since a running one
  // refuses the change.
  await(cubit.setPort(blocker.serverPort()));
  await(cubit.setEnabled(true));
  EXPECT_EQ(cubit.state().status, McpServerStatusBo::error);
  // Stops the test here if there is no error, as the next lines read through the optional.
  ASSERT_TRUE(cubit.state().error);
  EXPECT_EQ(cubit.state().error->code(), AppErrorCode::conflict);
  EXPECT_EQ(cubit.state().error->message(), QStringLiteral("El puerto MCP ya está en uso."));

  // Leaves the failed start behind before the port is changed, so the next start is judged by the
  // gate alone and not by the port.
  await(cubit.stop());
  const test::ReservedPort reserved;
  const quint16 free = reserved.port();
  await(cubit.setPort(free));
  *allowed = false;
  await(cubit.start());
  ASSERT_TRUE(cubit.state().error);
  EXPECT_EQ(cubit.state().error->code(), AppErrorCode::permission);
  // The port is free this time, so the server not listening shows that the permission was checked
  // before the port was opened.
  EXPECT_FALSE(server->isListening());

  *allowed = true;
  await(cubit.start());
  EXPECT_EQ(cubit.state().status, McpServerStatusBo::running);
  EXPECT_EQ(cubit.state().endpoint, QStringLiteral("http://127.0.0.1:%1/mcp").arg(free));
  EXPECT_TRUE(server->isListening());
  // The check right after expects the port to be released by the time close returns, without
  // running the event loop.
  cubit.close();
  EXPECT_FALSE(server->isListening());
}

// The server asked for while the update gate blocks: at start-up (the version check not answered
// yet) or from the switch while an update is required. The workspace's wiring: the server is
// granted nothing while the gate blocks, and the holder hears the gate.
TEST(McpCubitRealServerTest, aStartTheGateRefusedIsMadeWhenItOpensAndStaysRefusedWhileItDoesNot) {
  enum class Ask { startWithApp, theSwitch };
  // What happens after the refusal, except for the last value, where the gate opens while the
  // start is still under way.
  enum class Then { checkClears, updateRequired, switchedOffThenCleared, clearedDuringTheRefusedStart };
  struct Case {
    const char* name;
    Ask ask;
    bool updateRequiredFirst;  // else the start-up check is still running
    Then then;
    bool listening;
  };
  const Case cases[] = {
      {"start with the app during the check, the check opens the gate", Ask::startWithApp, false, Then::checkClears,
       true},
      {"start with the app during the check, an update is required", Ask::startWithApp, false, Then::updateRequired,
       false},
      {"the switch while an update is required, then a check finds none", Ask::theSwitch, true, Then::checkClears,
       true},
      {"switched off while refused, then the gate opens", Ask::startWithApp, false, Then::switchedOffThenCleared,
       false},
      {"the gate opens before the refusal is heard", Ask::startWithApp, false, Then::clearedDuringTheRefusedStart,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock clock;
    const test::ReservedPort reserved;
    auto store = test::FakePreferenceStore::create();
    auto preferences = std::make_shared<SharedPreferencesDesktopPreferencesService>(store);
    ASSERT_TRUE(await(preferences->saveMcpPort(kMcpOwner, reserved.port())));
    ASSERT_TRUE(await(preferences->saveMcpStartWithApp(kMcpOwner, true)));
    // Enabled is stored only where initialize is to make the start. With the switch it stays off,
    // so the start can come only from setEnabled.
    ASSERT_TRUE(await(preferences->saveMcpEnabled(kMcpOwner, c.ask == Ask::startWithApp)));
    auto gate = std::make_shared<DesktopUpdateGateService>();
    // The gate blocks before the server and the holder exist, as it does when a launch has not had
    // its version check answered.
    gate->blockUntilChecked();
    if (c.updateRequiredFirst) gate->requireUpdate();
    // The server reads the gate through a callback, so it sees the gate as it is at each start and
    // not as it was when built.
    auto server = std::make_shared<LocalMcpServerService>(nullptr, [gate] { return !gate->blocked(); }, nullptr,
                                                          kMcpOwner, nullptr, 60, nullptr, clock, clock);
    // The gate is passed to the holder as well. The server can only refuse; it is the holder that
    // hears the gate open and makes the start again.
    McpCubit cubit(server, preferences, true, kMcpOwner, gate);
    if (c.then == Then::clearedDuringTheRefusedStart) {
      // The refusal is shown from the holder's answer; the gate opens first.
      QObject::connect(&cubit, &CubitBase::changed, &cubit, [&] {
        // The test on blocked() lets this clear the gate once. After that the gate is open, and
        // the "starting" of a later attempt does nothing here.
        if (cubit.state().status == McpServerStatusBo::starting && gate->blocked()) gate->clear();
      });
    }
    if (c.ask == Ask::startWithApp)
      await(cubit.initialize());
    else
      await(cubit.setEnabled(true));
    // Left out for the case where the gate opens early, since the refused start may already have
    // been followed by a new one and the error need not be visible.
    if (c.then != Then::clearedDuringTheRefusedStart) {
      ASSERT_EQ(cubit.state().status, McpServerStatusBo::error);
      ASSERT_TRUE(cubit.state().error);
      EXPECT_EQ(cubit.state().error->code(), AppErrorCode::permission);
      EXPECT_EQ(cubit.state().error->message(),
                QStringLiteral("No se puede iniciar el servidor MCP mientras se comprueba o se instala una actualización."));
      EXPECT_FALSE(server->isListening());
    }

    switch (c.then) {
      case Then::checkClears:
      case Then::clearedDuringTheRefusedStart:
        // In the early case the gate is already open, so this clears it a second time, and the
        // server must still end up running.
        gate->clear();
        break;
      case Then::updateRequired:
        // The gate goes from one reason for blocking to another without opening in between, so no
        // start may be tried.
        gate->requireUpdate();
        break;
      case Then::switchedOffThenCleared:
        // Switching off withdraws the start the holder was keeping, so the gate opening afterwards
        // must leave the server stopped.
        await(cubit.setEnabled(false));
        gate->clear();
        break;
    }
    if (c.listening) {
      // Opening the gate gives the test no task to await for the start it sets off, so the events
      // are run until the holder reports that it is running.
      ASSERT_TRUE(test::pumpUntil([&] { return cubit.state().running(); }));
      EXPECT_TRUE(server->isListening());
      EXPECT_EQ(cubit.state().error, std::nullopt);
      EXPECT_EQ(cubit.state().endpoint, QStringLiteral("http://127.0.0.1:%1/mcp").arg(reserved.port()));
      EXPECT_TRUE(preferences->readMcpEnabled(kMcpOwner));
    } else {
      // There is no event to wait for when nothing should happen. Running the loop for a few
      // rounds gives a mistaken late start the chance to show itself.
      test::settleEvents(5);
      EXPECT_FALSE(server->isListening());
      if (c.then == Then::updateRequired) {
        EXPECT_EQ(cubit.state().status, McpServerStatusBo::error);
        ASSERT_TRUE(cubit.state().error);
        EXPECT_EQ(cubit.state().error->code(), AppErrorCode::permission);
        // Opening the gate later still makes the start the user asked for.
        gate->clear();
        // Proves that the refusal did not use up the request: the holder kept it through the
        // change to a required update.
        ASSERT_TRUE(test::pumpUntil([&] { return cubit.state().running(); }));
      } else {
        EXPECT_EQ(cubit.state().status, McpServerStatusBo::stopped);
        EXPECT_EQ(cubit.state().error, std::nullopt);
      }
    }
    cubit.close();
    // Waits for the port to be released before the server and its gate go and the next case
    // begins.
    ASSERT_TRUE(test::pumpUntil([&] { return !server->isListening(); }));
  }
}

// Each launch opens the preference file again and builds a new server and holder, as a restart
// of the program does; the switch (the stored "enabled") and what the launch started must agree.
TEST(McpCubitRealServerTest, theSwitchAndTheNextLaunchNeverDisagree) {
  // One run of the program: the situation it finds, what must hold once initialize is done, and
  // what the user does before quitting. The effect of that last step is seen in the next launch,
  // not in this one.
  struct Launch {
    bool portTaken;  // by another program, for this launch
    // After the launch has started what it starts.
    bool listening;
    bool switchOn;
    // Kept apart from switchOn because the switch shown and the value on disk could differ, and a
    // difference would surface only at the next launch.
    bool storedEnabled;
    bool errorShown;
    // Empty by default, so a launch where the user does nothing can leave it out.
    std::function<Task<void>(McpCubit&)> then = {};  // what the user does before quitting
  };
  struct Scenario {
    const char* name;
    bool enabled;
    bool startWithApp;
    std::vector<Launch> launches;
  };
  const auto turnOnStartWithApp = [](McpCubit& cubit) { return cubit.setStartWithApp(true); };
  const auto switchOff = [](McpCubit& cubit) { return cubit.setEnabled(false); };
  const auto switchOn = [](McpCubit& cubit) { return cubit.setEnabled(true); };
  // In the failed start, launch 1 finds the port taken: an error shows, but the switch and the
  // stored value stay on, so launch 2 starts. In the last scenario the user switches on in launch
  // 1, and launch 2, with no start with the application, shows the switch off and clears the
  // stored value.
  const std::vector<Scenario> scenarios = {
      {"enabled and started with the application", true, true, {{false, true, true, true, false}}},
      {"enabled only, then only start with the application turned on",
       true,
       false,
       {{false, false, false, false, false, turnOnStartWithApp}, {false, false, false, false, false}}},
      {"a failed start is retried by the next launch",
       true,
       true,
       {{true, false, true, true, true}, {false, true, true, true, false}}},
      {"switched off after a failed start, nothing retries",
       true,
       true,
       {{true, false, true, true, true, switchOff}, {false, false, false, false, false}}},
      {"switched on without starting with the application lasts one launch",
       false,
       false,
       {{false, false, false, false, false, switchOn}, {false, false, false, false, false}}},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    VirtualClock clock;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file is the only thing that passes from one launch to the next; the holder, the server
    // and the preferences are built anew each time.
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    const test::ReservedPort reserved;
    const quint16 port = reserved.port();
    // Declared outside the loop over the launches so it can play the other program in any of them.
    QTcpServer other;
    {
      // Used only to write the starting values. It goes out of scope before the first launch,
      // which then has to read them from the file.
      auto preferences = std::make_shared<SharedPreferencesDesktopPreferencesService>(
          await(JsonFilePreferenceStore::open(path)));
      ASSERT_TRUE(await(preferences->saveMcpEnabled(kMcpOwner, scenario.enabled)));
      ASSERT_TRUE(await(preferences->saveMcpStartWithApp(kMcpOwner, scenario.startWithApp)));
      ASSERT_TRUE(await(preferences->saveMcpPort(kMcpOwner, port)));
    }
    for (std::size_t index = 0; index < scenario.launches.size(); ++index) {
      const Launch& launch = scenario.launches[index];
      SCOPED_TRACE(testing::Message() << "launch " << index + 1);
      // The port is taken before the holder is initialised, so the start made by initialize is the
      // one that fails.
      if (launch.portTaken) ASSERT_TRUE(other.listen(QHostAddress::LocalHost, port));
      auto preferences =
          std::make_shared<SharedPreferencesDesktopPreferencesService>(await(JsonFilePreferenceStore::open(path)));
      auto server = std::make_shared<LocalMcpServerService>(nullptr, [] { return true; }, nullptr, kMcpOwner, nullptr,
                                                            60, nullptr, clock, clock);
      McpCubit cubit(server, preferences, true, kMcpOwner);
      await(cubit.initialize());

      EXPECT_EQ(server->isListening(), launch.listening);
      // Listening decides first, then the error. A launch with neither was never meant to start
      // and must read as stopped.
      EXPECT_EQ(cubit.state().status, launch.listening      ? McpServerStatusBo::running
                                      : launch.errorShown ? McpServerStatusBo::error
                                                          : McpServerStatusBo::stopped);
      EXPECT_EQ(cubit.state().configuration.enabled, launch.switchOn);
      EXPECT_EQ(cubit.state().error.has_value(), launch.errorShown);
      // Opens the file once more instead of asking the preferences in use, so the check sees what
      // was really saved and not a value held in memory.
      auto reread = await(JsonFilePreferenceStore::open(path));
      EXPECT_EQ(SharedPreferencesDesktopPreferencesService(reread).readMcpEnabled(kMcpOwner), launch.storedEnabled);

      // Awaited to its end before the close, since a setting still being stored when the holder
      // closes might not have its full effect.
      if (launch.then) await(launch.then(cubit));
      cubit.close();
      // Quitting has to free the port, or the next launch would fail on this launch's server.
      ASSERT_TRUE(test::pumpUntil([&] { return !server->isListening(); }));
      // Frees the port for the next launch. Where the other program was not listening, closing it
      // has no effect.
      other.close();
    }
  }
}

}  // namespace
}  // namespace qv
