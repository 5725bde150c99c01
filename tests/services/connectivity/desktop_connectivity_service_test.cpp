// The connectivity monitor: probing the backend, what main-client calls tell it, its status
// events and what dispose freezes.
#include "services/connectivity/desktop_connectivity_service.h"
#include "services/http/http_test_support.h"
#include "services/http/interceptors/connectivity_interceptor.h"
#include "services/observability/recording_sinks.h"

#include "support/reserved_port.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace qv {
namespace {

using test::FakeAnswer;
using test::failureOf;

// Checks how the connectivity service moves between online, offline and unknown, whether the
// change comes from its own HEAD probe, from a direct mark or from an interceptor on a client. The
// fixture builds the monitor on the network manager and virtual clock of its base class and
// attaches a signal spy at once, so no later change is missed. Tests with delayed answers start a
// probe, wait until the backend holds the request, advance the clock and only then await the
// probe. Status is read directly, while events need a turn of the event loop.
class ConnectivityTest : public test::HttpFixture {
 protected:
  std::shared_ptr<test::RecordingConsoleLogService> console = std::make_shared<test::RecordingConsoleLogService>();
  // The initialiser calls monitor(), which reads console, so console has to be declared above it;
  // the spy below in turn needs a finished service to connect to.
  std::shared_ptr<DesktopConnectivityService> service = monitor(backend.baseUrl());
  QSignalSpy changes{service.get(), &ConnectivityService::statusChanges};

  // Over the fixture's manager, as the clients' manager in the application.
  std::shared_ptr<DesktopConnectivityService> monitor(const QString& endpoint) {
    return std::make_shared<DesktopConnectivityService>(QUrl(endpoint), network, console, clock, clock);
  }

  // The events delivered so far, once the event loop has run.
  QList<ConnectivityStatusBo> events() {
    QCoreApplication::processEvents();
    QList<ConnectivityStatusBo> statuses;
    // The spy is read and not cleared, so each call returns the whole history since the fixture
    // was built. Later expectations in a test therefore list the earlier events again.
    for (const auto& arguments : changes) statuses << arguments.at(0).value<ConnectivityStatusBo>();
    return statuses;
  }
};

TEST_F(ConnectivityTest, aProbeReadsAnyAnswerAsReachableExceptOverloadAndServerErrors) {
  struct Case {
    int status;
    ConnectivityStatusBo expected;
  };
  const Case cases[] = {{200, ConnectivityStatusBo::online},  {404, ConnectivityStatusBo::online},
                        {401, ConnectivityStatusBo::online},  {302, ConnectivityStatusBo::online},
                        {429, ConnectivityStatusBo::unknown}, {500, ConnectivityStatusBo::unknown},
                        {503, ConnectivityStatusBo::unknown}};
  for (const Case& c : cases) {
    // Starting each round from offline makes the expected status a real change; otherwise a probe
    // that did nothing would pass on the status left by the round before.
    service->markOffline();
    backend.on("HEAD", "/", FakeAnswer::empty(c.status));
    EXPECT_EQ(test::await(service->probe()), c.expected) << c.status;
    EXPECT_EQ(service->status(), c.expected) << c.status;
  }
  // Bare requests: nothing of the backend clients' headers.
  for (const auto& request : backend.requests()) {
    EXPECT_EQ(request.method, QStringLiteral("HEAD"));
    EXPECT_FALSE(request.headers.contains("Accept"));
    EXPECT_FALSE(request.headers.contains("X-Quorvanta-Version"));
  }
}

TEST_F(ConnectivityTest, aProbeWritesItsRequestAndResponseToTheConsole) {
  backend.on("HEAD", "/", FakeAnswer::empty(204).after(250ms));
  auto probe = service->probe();
  // The clock may move only once the backend holds the request: the logged duration has to be
  // exactly the 250 ms advanced below.
  waitForRequests(1);
  clock.advance(250ms);
  EXPECT_EQ(test::await(std::move(probe)), ConnectivityStatusBo::online);

  ASSERT_EQ(console->entries.size(), 2u);
  // The id carries the moment the probe began. The clock has since moved 250 ms, which is 250'000
  // of its microsecond ticks, so that amount is taken off again.
  const QString requestId = QStringLiteral("probe-%1").arg(clock.now().time_since_epoch().count() - 250'000);
  EXPECT_EQ(console->entries[0].level, AppLogLevel::debug);
  EXPECT_EQ(console->entries[0].event, QStringLiteral("http_request"));
  EXPECT_EQ(console->entries[0].data, Json({{"request_id", requestId.toStdString()},
                                            {"method", "HEAD"},
                                            {"endpoint", backend.baseUrl().toStdString()},
                                            {"client", "connectivity"}}));
  EXPECT_EQ(console->entries[1].level, AppLogLevel::info);
  EXPECT_EQ(console->entries[1].event, QStringLiteral("http_response"));
  EXPECT_EQ(console->entries[1].data["status"], 204);
  EXPECT_EQ(console->entries[1].data["duration_ms"], 250);
  // The key is looked for before its value is read, because reading a missing key with [] can give
  // null as well and would hide that the entry lacks it.
  EXPECT_TRUE(console->entries[1].data.contains("body"));
  EXPECT_TRUE(console->entries[1].data["body"].is_null());
}

TEST_F(ConnectivityTest, aRefusedConnectionIsOfflineAndTwoProbesAtOnceSendOneRequest) {
  const test::ReservedPort closed;
  // A second monitor aimed at a port that refuses connections. It shares the console with the
  // first, so its log entries land in the same list, but its requests do not reach the fake
  // backend and leave the count below untouched.
  auto unreachable = monitor(QStringLiteral("http://127.0.0.1:%1/").arg(closed.port()));
  EXPECT_EQ(test::await(unreachable->probe()), ConnectivityStatusBo::offline);
  EXPECT_EQ(console->entries.back().event, QStringLiteral("http_error"));
  EXPECT_EQ(console->entries.back().data["error_type"], "connectionError");

  backend.on("HEAD", "/", FakeAnswer::empty(200).after(1s));
  auto first = service->probe();
  // The second call arrives while the first is still waiting, so it joins that request: both
  // futures end online, yet the backend has seen one request.
  auto second = service->probe();
  waitForRequests(1);
  clock.advance(1s);
  EXPECT_EQ(test::await(std::move(first)), ConnectivityStatusBo::online);
  EXPECT_EQ(test::await(std::move(second)), ConnectivityStatusBo::online);
  EXPECT_EQ(backend.requests().size(), 1);

  // The next probe is a new request.
  auto next = service->probe();
  // The count is a running total, so 2 means one request more than the shared one: a finished
  // probe is not handed out again.
  waitForRequests(2);
  clock.advance(1s);
  test::await(std::move(next));
}

// One connection pool, proxy and TLS configuration: no manager of the probe's own.
TEST_F(ConnectivityTest, probesGoThroughTheNetworkManagerTheClientsShare) {
  backend.on("HEAD", "/", FakeAnswer::empty(200));
  EXPECT_EQ(test::await(service->probe()), ConnectivityStatusBo::online);
  EXPECT_EQ(test::await(service->probe()), ConnectivityStatusBo::online);
  EXPECT_EQ(backend.requests().size(), 2);
  // The backend's count shows that two requests arrived, the manager's count that both passed
  // through the shared instance. A probe with a manager of its own would leave this at 0.
  EXPECT_EQ(network->requestsSent, 2);
}

TEST_F(ConnectivityTest, aBackendThatNeverAnswersIsOfflineAfterFiveSeconds) {
  // The answer is due only after an hour of virtual time, so the five seconds advanced below can
  // end the probe only through its own time limit.
  backend.on("HEAD", "/", FakeAnswer::empty(200).after(1h));
  auto probe = service->probe();
  waitForRequests(1);
  clock.advance(5s);
  EXPECT_EQ(test::await(std::move(probe)), ConnectivityStatusBo::offline);
}

TEST_F(ConnectivityTest, statusEventsComeAfterTheChangeAndNeverRepeat) {
  service->markOnline();
  EXPECT_TRUE(changes.isEmpty());  // not inside the call
  service->markOnline();
  service->markOffline();
  service->markOffline();
  service->markOnline();
  // Five calls give three events: the second online and the second offline repeat the current
  // status and are dropped, while the last online is a change again. Intermediate values are
  // delivered too, not just the final one.
  EXPECT_EQ(events(), (QList<ConnectivityStatusBo>{ConnectivityStatusBo::online, ConnectivityStatusBo::offline,
                                                   ConnectivityStatusBo::online}));
}

TEST_F(ConnectivityTest, afterDisposeTheStatusIsFrozenAndNothingIsSent) {
  service->markOnline();
  // Delivers the online event before dispose, so the single event expected at the end is known to
  // come from before the freeze.
  QCoreApplication::processEvents();
  backend.on("HEAD", "/", FakeAnswer::empty(200).after(10s));
  auto inFlight = service->probe();
  waitForRequests(1);

  test::await(service->dispose());
  // The probe in flight is dropped and changes nothing.
  EXPECT_EQ(test::await(std::move(inFlight)), ConnectivityStatusBo::online);
  service->markOffline();
  // A probe after dispose still completes, with the frozen status as its answer; the request count
  // below stays at the one sent earlier.
  EXPECT_EQ(test::await(service->probe()), ConnectivityStatusBo::online);
  EXPECT_EQ(service->status(), ConnectivityStatusBo::online);
  EXPECT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(events(), QList<ConnectivityStatusBo>{ConnectivityStatusBo::online});
}

TEST_F(ConnectivityTest, mainClientCallsTellTheMonitorWhetherTheBackendIsReachable) {
  client.addInterceptor(std::make_shared<ConnectivityInterceptor>(service));
  backend.on("GET", "/api/v1/desktop/portfolio/", FakeAnswer::json({}));
  backend.on("GET", "/api/v1/desktop/broken/", FakeAnswer::empty(500));

  test::await(client.get("/api/v1/desktop/portfolio/"));
  // The second success confirms a status that already holds, so it must add no event.
  test::await(client.get("/api/v1/desktop/portfolio/"));
  EXPECT_EQ(events(), QList<ConnectivityStatusBo>{ConnectivityStatusBo::online});

  failureOf(client.get("/api/v1/desktop/broken/"));  // the backend answered: still online
  CancelToken cancel;
  // The token is cancelled before the call is sent. The call fails, but a cancellation says
  // nothing about the backend, so the status has to stay online.
  cancel.cancel();
  failureOf(client.send({.path = "/api/v1/desktop/portfolio/", .cancelToken = cancel}));
  EXPECT_EQ(service->status(), ConnectivityStatusBo::online);

  const test::ReservedPort closed;
  HttpClient unreachable(network, HttpClientOptions::backend(QStringLiteral("http://127.0.0.1:%1").arg(closed.port())),
                         clock);
  unreachable.addInterceptor(std::make_shared<ConnectivityInterceptor>(service));
  EXPECT_EQ(failureOf(unreachable.get("/api/v1/desktop/portfolio/")).kind(), HttpFailureKind::connectionError);
  // The list starts with the online event from the first client, and the failed connection adds
  // exactly one more.
  EXPECT_EQ(events(), (QList<ConnectivityStatusBo>{ConnectivityStatusBo::online, ConnectivityStatusBo::offline}));

  // A connection that does not stand in time counts as unreachable too; a late answer does not.
  service->markOnline();
  ConnectivityInterceptor interceptor(service);
  const HttpRequest request{.path = "/x/"};
  // The interceptor is called directly with a made-up failure, which tests how each kind is judged
  // without having to provoke a real time-out.
  test::await(interceptor.onError(HttpFailure(HttpFailureKind::receiveTimeout, request)));
  EXPECT_EQ(service->status(), ConnectivityStatusBo::online);
  test::await(interceptor.onError(HttpFailure(HttpFailureKind::connectionTimeout, request)));
  EXPECT_EQ(service->status(), ConnectivityStatusBo::offline);
}

}  // namespace
}  // namespace qv
