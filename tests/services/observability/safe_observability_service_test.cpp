// The observability service: the developer-log record of each operation, its redaction, and
// product telemetry with its consent gate and the events that stay local.
#include "services/observability/safe_observability_service.h"

#include "recording_sinks.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/fake_preference_store.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using test::FakePreferenceStore;

// 2023-11-14T22:13:20Z
const Instant kNow{std::chrono::seconds(1'700'000'000)};
const QString kTelemetryPath = QStringLiteral("/api/v1/desktop/telemetry/");

// Counts requests as the client hands them to Qt, which happens before the call first waits: a
// post that was never made shows at once, without waiting for the network.
class CountingNetwork : public QNetworkAccessManager {
 public:
  int created = 0;

 protected:
  QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoing) override {
    ++created;
    return QNetworkAccessManager::createRequest(operation, request, outgoing);
  }
};

// Marks what passes the main client's chain and counts the calls that came back.
class ChainProbe final : public Interceptor {
 public:
  int answers = 0;
  int failures = 0;
  Task<RequestStep> onRequest(HttpRequest request) override {
    request.headers.set(QStringLiteral("X-Chain"), QStringLiteral("main"));
    co_return RequestStep::next(std::move(request));
  }
  Task<ResponseStep> onResponse(HttpResponse response) override {
    ++answers;
    co_return ResponseStep::next(std::move(response));
  }
  Task<ErrorStep> onError(HttpFailure failure) override {
    ++failures;
    co_return ErrorStep::next(std::move(failure));
  }
};

class Observability : public ::testing::Test {
 protected:
  explicit Observability(nlohmann::json preferences = nlohmann::json::object())
      : store(FakePreferenceStore::create(std::move(preferences))), service(AppConfig::compiled(), store, sink, clock) {
    backend.on(QStringLiteral("POST"), kTelemetryPath, FakeAnswer::empty(201));
    client->addInterceptor(probe);
    service.setHttpClient(client);
  }

  // Posts are not awaited by anyone; they must be over before the clock they time out on goes.
  void TearDown() override {
    EXPECT_TRUE(test::pumpUntil([&] { return probe->answers + probe->failures >= network->created; }));
    QCoreApplication::processEvents();
  }

  // The bodies of every telemetry post made so far, once they all reached the backend.
  std::vector<Json> posted() {
    EXPECT_TRUE(test::pumpUntil([&] { return backend.requests().size() >= network->created; }));
    std::vector<Json> bodies;
    for (const test::FakeRequest& request : backend.requestsTo(QStringLiteral("POST"), kTelemetryPath)) {
      EXPECT_EQ(request.headers.value(QStringLiteral("X-Chain")), QStringLiteral("main"));
      bodies.push_back(request.json());
    }
    return bodies;
  }

  VirtualClock clock{kNow};
  test::FakeBackend backend{clock};
  std::shared_ptr<CountingNetwork> network = std::make_shared<CountingNetwork>();
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  std::shared_ptr<ChainProbe> probe = std::make_shared<ChainProbe>();
  std::shared_ptr<FakePreferenceStore> store;
  std::shared_ptr<test::RecordingDeveloperLogSink> sink = std::make_shared<test::RecordingDeveloperLogSink>();
  SafeObservabilityService service;
};

TEST_F(Observability, httpEventsAreRecordedWithTheirCorrelationId) {
  service.recordHttpStarted(QStringLiteral("0f8e2a1c-3b4d-4e5f-8a6b-7c8d9e0f1a2b"), QStringLiteral("GET"));
  service.recordHttpCompleted(QStringLiteral("0f8e2a1c-3b4d-4e5f-8a6b-7c8d9e0f1a2b"), QStringLiteral("GET"), 200);
  service.recordHttpFailed(QStringLiteral("c-2"), QStringLiteral("POST"), 503);
  service.recordHttpFailed(QStringLiteral("c-3"), QStringLiteral("DELETE"), std::nullopt);
  service.recordApplicationFailure(QStringLiteral("platform_dispatcher"));

  EXPECT_EQ(sink->lines,
            (QStringList{
                R"({"timestamp":"2023-11-14T22:13:20.000Z","level":"debug","event":"http_request_started","correlationId":"0f8e2a1c-3b4d-4e5f-8a6b-7c8d9e0f1a2b","context":{"method":"GET"}})",
                R"({"timestamp":"2023-11-14T22:13:20.000Z","level":"debug","event":"http_request_completed","correlationId":"0f8e2a1c-3b4d-4e5f-8a6b-7c8d9e0f1a2b","context":{"method":"GET","statusCode":200}})",
                R"({"timestamp":"2023-11-14T22:13:20.000Z","level":"warning","event":"http_request_failed","correlationId":"c-2","context":{"method":"POST","statusCode":503}})",
                R"({"timestamp":"2023-11-14T22:13:20.000Z","level":"warning","event":"http_request_failed","correlationId":"c-3","context":{"method":"DELETE","statusCode":null}})",
                R"({"timestamp":"2023-11-14T22:13:20.000Z","level":"error","event":"application_failure","correlationId":null,"context":{"source":"platform_dispatcher"}})",
            }));
  EXPECT_EQ(network->created, 0);
}

TEST_F(Observability, theTimestampShowsMicrosecondsOnlyWhenThereAreSome) {
  clock.setNow(kNow + 123ms);
  service.recordApplicationFailure(QStringLiteral("a"));
  clock.setNow(kNow + 123456us);
  service.recordApplicationFailure(QStringLiteral("b"));
  clock.setNow(kNow + 1000us);
  service.recordApplicationFailure(QStringLiteral("c"));

  const auto records = sink->records();
  EXPECT_EQ(records[0]["timestamp"], "2023-11-14T22:13:20.123Z");
  EXPECT_EQ(records[1]["timestamp"], "2023-11-14T22:13:20.123456Z");
  EXPECT_EQ(records[2]["timestamp"], "2023-11-14T22:13:20.001Z");
}

TEST_F(Observability, aProductEventIsRecordedRedactedAndPostedRedacted) {
  service.recordProductEvent(AppProductEvent::demoFeatureInteracted,
                             parseJson(R"({"ROUTE":"/x","msg":"Authorization: bearer eyJa.b.c for ana.lopez@example.es","n":5,"ctx":{"password":"x"}})"));

  const Json safeContext = parseJson(
      R"({"ROUTE":"[REDACTED]","msg":"Authorization: Bearer [REDACTED] for [REDACTED_EMAIL]","n":5,"ctx":{"password":"[REDACTED]"}})");
  ASSERT_EQ(sink->lines.size(), 1);
  EXPECT_EQ(sink->lines[0].toStdString(),
            R"({"timestamp":"2023-11-14T22:13:20.000Z","level":"info","event":"demo_feature_interacted","correlationId":null,"context":)" +
                safeContext.dump() + "}");
  const std::vector<Json> bodies = posted();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0].dump(), R"({"event":"demo_feature_interacted","context":)" + safeContext.dump() + "}");
}

TEST_F(Observability, aCorrelationIdIsSanitisedLikeAnyText) {
  service.recordHttpStarted(QStringLiteral("Bearer leaked"), QStringLiteral("GET"));
  EXPECT_EQ(sink->records()[0]["correlationId"], "Bearer [REDACTED]");
}

TEST_F(Observability, theOnboardingEventsAreRecordedButNeverPosted) {
  for (auto event : {AppProductEvent::onboardingStarted, AppProductEvent::onboardingStepViewed,
                     AppProductEvent::onboardingCompleted})
    service.recordProductEvent(event, parseJson(R"({"step":2})"));
  service.recordProductEvent(AppProductEvent::loginSucceeded);

  QStringList recorded;
  for (const Json& record : sink->records()) recorded << QString::fromStdString(record["event"].get<std::string>());
  EXPECT_EQ(recorded, (QStringList{"onboarding_started", "onboarding_step_viewed", "onboarding_completed", "login_succeeded"}));
  EXPECT_EQ(network->created, 1);
  const std::vector<Json> bodies = posted();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0].dump(), R"({"event":"login_succeeded","context":{}})");
}

TEST_F(Observability, aFailedPostIsDroppedWithoutRetryOrReport) {
  std::vector<std::exception_ptr> escaped;
  setDetachErrorHandler([&](std::exception_ptr error) { escaped.push_back(error); });
  backend.once(QStringLiteral("POST"), kTelemetryPath, FakeAnswer::empty(500));
  backend.once(QStringLiteral("POST"), kTelemetryPath, FakeAnswer::json({{"detail", "no"}}, 403));

  EXPECT_NO_THROW(service.recordProductEvent(AppProductEvent::demoEntered));
  EXPECT_NO_THROW(service.recordProductEvent(AppProductEvent::demoTabViewed));
  EXPECT_TRUE(test::pumpUntil([&] { return probe->failures == 2; }));
  QCoreApplication::processEvents();
  setDetachErrorHandler({});

  EXPECT_TRUE(escaped.empty());
  EXPECT_EQ(posted().size(), 2u);
  EXPECT_EQ(network->created, 2);
  EXPECT_EQ(sink->lines.size(), 2);
}

TEST(ObservabilityWithoutClient, recordsProductEventsLocallyUntilTheClientIsSet) {
  auto sink = std::make_shared<test::RecordingDeveloperLogSink>();
  SafeObservabilityService service(AppConfig::compiled(), FakePreferenceStore::create(), sink);
  service.recordProductEvent(AppProductEvent::sessionRestored);
  EXPECT_EQ(sink->lines.size(), 1);
}

TEST(ObservabilityWithoutClient, aFailingDeveloperLogDoesNotReachTheCaller) {
  struct BrokenSink final : DeveloperLogSink {
    void write(const QString&) override { throw std::runtime_error("log closed"); }
  };
  SafeObservabilityService service(AppConfig::compiled(), FakePreferenceStore::create(), std::make_shared<BrokenSink>());
  EXPECT_NO_THROW(service.recordApplicationFailure(QStringLiteral("bootstrap_configuration")));
}

struct ConsentCase {
  const char* name;
  nlohmann::json preferences;
  bool recordedAndPosted;
};

class TelemetryConsent : public Observability, public ::testing::WithParamInterface<ConsentCase> {
 protected:
  TelemetryConsent() : Observability(GetParam().preferences) {}
};

TEST_P(TelemetryConsent, decidesWhetherProductEventsLeaveAnyTrace) {
  test::LogCapture log;
  service.recordProductEvent(AppProductEvent::updateDetected, parseJson(R"({"version":"2.0.0"})"));
  const bool expected = GetParam().recordedAndPosted;
  EXPECT_EQ(service.telemetryEnabled(), expected);
  EXPECT_EQ(sink->lines.size(), expected ? 1 : 0);
  EXPECT_EQ(posted().size(), expected ? 1u : 0u);
  // Consent never silences the other records.
  service.recordApplicationFailure(QStringLiteral("overview"));
  EXPECT_EQ(sink->lines.size(), expected ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, TelemetryConsent,
    ::testing::Values(ConsentCase{"absent", nlohmann::json::object(), true},
                      ConsentCase{"given", {{"telemetry_consent", true}}, true},
                      ConsentCase{"withdrawn", {{"telemetry_consent", false}}, false},
                      // A hand-edited value of another type reads as the default, with a warning.
                      ConsentCase{"mistyped", {{"telemetry_consent", "no"}}, true},
                      // The settings page's per-user switch is not the consent.
                      ConsentCase{"perUserSwitchOff", {{"workspace.ana@x.es.telemetry", false}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
