// The assistant's calls while the backend demands an update: the workspace's wiring over real
// pieces (the update gate, the update holder over a scripted version endpoint, the build
// interceptor on a client of a loopback backend that answers 426, and a listening MCP server whose
// holder started it once a failed start-up check let the window in). Wherever the 426 lands
// against a version check (before it was asked, while it is out, after it answered) and whatever
// the check finds, a tool call afterwards is refused without reaching the backend, the server
// asked for stays running, and the update dialog stands; only a check asked after the demand that
// finds no release opens the gate again.
#include "state/mcp/mcp_cubit.h"
#include "state/update/update_cubit.h"

#include "services/http/http_client.h"
#include "services/http/http_test_support.h"
#include "services/http/interceptors/client_build_interceptor.h"
#include "services/mcp/local_mcp_server_service.h"
#include "services/observability/console_parse_error_logger.h"
#include "services/observability/recording_sinks.h"
#include "services/portfolio/django_portfolio_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "services/update/desktop_update_gate_service.h"
#include "services/update/package_client_build_service.h"
#include "state/update/update_state_fakes.h"
#include "support/async_wait.h"
#include "support/blocking_http_client.h"
#include "support/fake_backend.h"
#include "support/fake_package_info.h"
#include "support/fake_preference_store.h"
#include "support/null_local_cache_service.h"
#include "support/qt_printers.h"
#include "support/recording_observability_service.h"
#include "support/reserved_port.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;

const QString kDemandOwner = QStringLiteral("ana@example.com");
const QString kDemandPortfolio = QStringLiteral("/api/v1/desktop/portfolio/");

// When the backend's 426 reaches the gate, against the version check of the case.
enum class DemandLands {
  beforeTheCheck,          // the check is asked after it (a sign-in's check)
  duringTheStartUpCheck,   // a call already out before the gate held for a sign-in's check
  duringALaterCheck,       // the gate stays open during a periodic or the user's check
  afterTheCheck,
};

struct DemandCase {
  const char* name;
  DemandLands lands;
  bool checkFails;  // else the version endpoint offers no release
  bool refused;     // the tool call afterwards; else it reaches the backend and meets its 426
  QStringList checks;
};
void PrintTo(const DemandCase& c, std::ostream* os) { *os << c.name; }

class McpUpdateDemandTest : public ::testing::TestWithParam<DemandCase> {
 protected:
  McpUpdateDemandTest() {
    // The build cannot verify the endpoint's manifest: every check fails unless a case says so.
    updates->checkAnswer = Failure{kUnverifiable};
    client->addInterceptor(std::make_shared<ClientBuildInterceptor>(
        std::make_shared<PackageClientBuildService>(std::make_shared<test::FakePackageInfo>()), gate, clock));
    const Json demanded = {{"error", {{"code", "conflict"}, {"details", Json::array({{{"code", "APP_UPDATE_REQUIRED"}}})}}}};
    backend.once("GET", kDemandPortfolio, test::FakeAnswer::json(demanded, 426).after(1s));
    backend.on("GET", kDemandPortfolio, test::FakeAnswer::json(demanded, 426));
  }
  ~McpUpdateDemandTest() override {
    // Both holders can still be called back (the server's connections, the gate's announcements).
    mcp->close();
    update->close();
    test::pumpUntil([&] { return !server->isListening(); });
  }

  // The update holder has no check running or queued and has shown its last outcome.
  void untilChecksSettle() {
    test::settleEvents(3);
    ASSERT_TRUE(test::pumpUntil([&] { return update->state().status != UpdateStatus::checking; }));
    test::settleEvents(3);
  }
  // A tools/call list_apps as an assistant sends it, answered before the connection closes.
  Json callListApps() const {
    const Json message = {{"jsonrpc", "2.0"},
                          {"id", 7},
                          {"method", "tools/call"},
                          {"params", {{"name", "list_apps"}, {"arguments", Json::object()}}}};
    const QByteArray body = jsonText(message);
    const QByteArray request = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                               "\r\nContent-Type: application/json\r\n"
                               "Connection: close\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const test::BlockingExchange exchange = test::sendWholeThenRead(port, request);
    const qsizetype start = exchange.received.indexOf("\r\n\r\n");
    if (start < 0) return Json();
    return parseJson(exchange.received.mid(start + 4));
  }

  const AppError kUnverifiable{AppErrorCode::validation, QStringLiteral("La firma de la versión no es válida.")};
  VirtualClock clock;
  test::FakeBackend backend{clock};
  std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  std::shared_ptr<ConsoleParseErrorLogger> parseErrors =
      std::make_shared<ConsoleParseErrorLogger>(std::make_shared<test::RecordingConsoleLogService>());
  std::shared_ptr<test::NullLocalCacheService> cache = std::make_shared<test::NullLocalCacheService>();
  std::shared_ptr<DesktopUpdateGateService> gate = std::make_shared<DesktopUpdateGateService>();
  std::shared_ptr<test::ScriptedUpdateService> updates = test::ScriptedUpdateService::create();
  std::unique_ptr<UpdateCubit> update = std::make_unique<UpdateCubit>(
      updates, gate, test::RecordingObservabilityService::create(), clock);
  test::ReservedPort reserved;
  quint16 port = reserved.port();
  std::shared_ptr<LocalMcpServerService> server = std::make_shared<LocalMcpServerService>(
      cache, [gate = gate] { return !gate->blocked(); }, nullptr, kDemandOwner,
      std::make_shared<DjangoPortfolioService>(std::make_shared<PortfolioApiService>(client, parseErrors), cache, clock),
      600, nullptr, clock, clock);
  std::shared_ptr<test::FakePreferenceStore> store = test::FakePreferenceStore::create();
  std::shared_ptr<DesktopPreferencesService> preferences =
      std::make_shared<SharedPreferencesDesktopPreferencesService>(store);
  std::unique_ptr<McpCubit> mcp;
};

TEST_P(McpUpdateDemandTest, aToolCallIsRefusedWhileTheBackendDemandsAnUpdate) {
  const DemandCase& c = GetParam();
  // The window's start-up check fails, which lets the window in; the server starts with it.
  test::await(update->initialize(UpdateChannelBo::production, false));
  ASSERT_FALSE(gate->blocked());
  ASSERT_TRUE(test::await(preferences->saveMcpPort(kDemandOwner, port)));
  ASSERT_TRUE(test::await(preferences->saveMcpEnabled(kDemandOwner, true)));
  ASSERT_TRUE(test::await(preferences->saveMcpStartWithApp(kDemandOwner, true)));
  mcp = std::make_unique<McpCubit>(server, preferences, true, kDemandOwner, gate);
  test::await(mcp->initialize());
  ASSERT_EQ(mcp->state().status, McpServerStatusBo::running);

  updates->calls.clear();
  if (!c.checkFails) updates->checkAnswer = Success{test::noRelease()};
  // A call of the window's, answered 426 a second after the backend took it: the clock moves once
  // both the backend holds it and the client waits for its answer.
  auto call = client->get(kDemandPortfolio);
  ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == 1; }));
  ASSERT_TRUE(test::untilAnswersAwaited(*network, 1));
  const auto land = [&] {
    clock.advance(1s);
    EXPECT_EQ(test::failureOf(std::move(call)).response()->statusCode, 426);
  };
  switch (c.lands) {
    case DemandLands::beforeTheCheck:
      land();
      untilChecksSettle();
      test::await(update->initialize(UpdateChannelBo::beta, false));
      break;
    case DemandLands::duringTheStartUpCheck:
    case DemandLands::duringALaterCheck: {
      const bool startUp = c.lands == DemandLands::duringTheStartUpCheck;
      updates->checkGate.hold(true);
      detach(startUp ? update->initialize(UpdateChannelBo::beta, false) : update->check(UpdateChannelBo::beta));
      ASSERT_TRUE(test::pumpUntil([&] { return updates->checkGate.waiting() == 1u; }));
      // A sign-in's check holds calls; a later one leaves the gate open.
      ASSERT_EQ(gate->blocked(), startUp);
      land();
      updates->checkGate.hold(false);
      break;
    }
    case DemandLands::afterTheCheck:
      test::await(update->initialize(UpdateChannelBo::beta, false));
      land();
      break;
  }
  untilChecksSettle();
  if (HasFatalFailure()) return;
  EXPECT_EQ(updates->calls.filter(QStringLiteral("check ")), c.checks);

  const qsizetype sentBefore = backend.requests().size();
  const Json answer = callListApps();
  ASSERT_TRUE(answer.contains("error")) << answer.dump();
  if (c.refused) {
    EXPECT_EQ(answer["error"]["code"], -32003);
    EXPECT_EQ(answer["error"]["message"], "Permission denied");
    EXPECT_EQ(backend.requests().size(), sentBefore);
    EXPECT_TRUE(gate->blocked());
    // The dialog stands over the window with the failure it can retry.
    EXPECT_TRUE(update->state().blocksApplication());
    EXPECT_TRUE(update->state().forcedByServer);
  } else {
    EXPECT_EQ(answer["error"]["code"], -32000);
    EXPECT_EQ(answer["error"]["message"], "conflict");
  }
  // The start the failed check allowed stands: the switch reads as it did.
  EXPECT_EQ(mcp->state().status, McpServerStatusBo::running);
  EXPECT_TRUE(server->isListening());
}

const QStringList kReasked = {QStringLiteral("check beta"), QStringLiteral("check production")};
const QStringList kForcedThenSignIn = {QStringLiteral("check production"), QStringLiteral("check beta")};
const QStringList kSignInThenForced = {QStringLiteral("check beta"), QStringLiteral("check production")};

INSTANTIATE_TEST_SUITE_P(
    WhereverTheDemandLands, McpUpdateDemandTest,
    ::testing::Values(
        DemandCase{"beforeACheckThatFails", DemandLands::beforeTheCheck, true, true, kForcedThenSignIn},
        // A check asked after the demand that finds nothing opens the gate; the backend refuses again.
        DemandCase{"beforeACheckThatFindsNoRelease", DemandLands::beforeTheCheck, false, false, kForcedThenSignIn},
        DemandCase{"duringAStartUpCheckThatFails", DemandLands::duringTheStartUpCheck, true, true, kReasked},
        DemandCase{"duringAStartUpCheckThatFindsNoRelease", DemandLands::duringTheStartUpCheck, false, true, kReasked},
        DemandCase{"duringALaterCheckThatFails", DemandLands::duringALaterCheck, true, true, kReasked},
        DemandCase{"duringALaterCheckThatFindsNoRelease", DemandLands::duringALaterCheck, false, true, kReasked},
        DemandCase{"afterACheckThatFailed", DemandLands::afterTheCheck, true, true, kSignInThenForced},
        DemandCase{"afterACheckThatFoundNoRelease", DemandLands::afterTheCheck, false, true, kSignInThenForced}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
