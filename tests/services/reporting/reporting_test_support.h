// Shared pieces of the reporting tests: the reports endpoints on a fake backend with a virtual
// clock, a preference store, a session whose generation and owner the test controls, and the
// extra data each request carried through the client.
#pragma once

#include "core/clock.h"
#include "services/http/http_client.h"
#include "services/reporting/diagnostic_queue_service.h"
#include "services/observability/recording_sinks.h"
#include "services/reporting/reporting_api_service.h"
#include "services/update/client_build_service.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/fake_preference_store.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace qv::test {

inline const QString kErrorsPath = QStringLiteral("/api/v1/desktop/reports/errors/");
inline const QString kFeedbackPath = QStringLiteral("/api/v1/desktop/reports/feedback/");
inline const QString kQueueKey = QStringLiteral("qv.diagnostic_queue.v1.pro");

// Keeps the session generation each request was pinned to, as the bearer interceptor sees it.
class PinRecorder final : public Interceptor {
 public:
  Task<RequestStep> onRequest(HttpRequest request) override {
    pins->append(request.extra.value(kExpectedSessionGenerationKey));
    co_return RequestStep::next(std::move(request));
  }
  std::shared_ptr<QVariantList> pins = std::make_shared<QVariantList>();
};

// The running build, or a failing read when `build` is empty; `onRead` runs at each read.
class FakeClientBuildService final : public ClientBuildService {
 public:
  Task<ClientBuildBo> read() override {
    if (onRead) onRead();
    if (!build) throw std::runtime_error("no package information");
    co_return ClientBuildBo(*build);
  }
  std::optional<ClientBuildBo> build =
      ClientBuildBo{.version = QStringLiteral("1.4.0"), .build = 140};
  std::function<void()> onRead;
};

inline Task<std::optional<QString>> ready(std::optional<QString> value) {
  co_return value;
}

inline ErrorReportCreateDto payload(const QString& id) {
  return {.clientEventId = id,
          .category = QStringLiteral("unknown"),
          .supportCode = QStringLiteral("QV-FL-GEN-11"),
          .correlationId = std::nullopt,
          .message = QStringLiteral("No hemos podido completar la operación."),
          .additionalInformation = QStringLiteral("{\"schema_version\":2}")};
}

class ReportingFixture : public ::testing::Test {
 protected:
  ReportingFixture() {
    client->addInterceptor(recorder);
    // Each new report gets the next id, like the backend's sequence.
    backend.on(QStringLiteral("POST"), kErrorsPath,
               [n = 0](const FakeRequest&) mutable { return FakeAnswer::json({{"report_id", ++n}}, 201); });
  }

  DiagnosticQueueService& openQueue() {
    queue = std::make_shared<DiagnosticQueueService>(
        api, QStringLiteral("pro"), [this] { return generation; },
        [this] {
          if (onOwnerRead) onOwnerRead();
          return ready(owner);
        },
        store, clock, clock);
    return *queue;
  }

  std::int64_t now() const { return std::chrono::floor<std::chrono::seconds>(clock.now()).time_since_epoch().count(); }

  // The stored queue, parsed.
  Json stored() const {
    const auto text = store->getString(kQueueKey);
    return text ? parseJson(text->toUtf8()) : Json();
  }
  void seed(const Json& entries) { test::await(store->setString(kQueueKey, QString::fromUtf8(jsonText(entries)))); }

  VirtualClock clock;
  FakeBackend backend{clock};
  std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  std::shared_ptr<PinRecorder> recorder = std::make_shared<PinRecorder>();
  std::shared_ptr<RecordingConsoleLogService> console = std::make_shared<RecordingConsoleLogService>();
  std::shared_ptr<ReportingApiService> api =
      std::make_shared<ReportingApiService>(client, std::make_shared<ConsoleParseErrorLogger>(console));
  std::shared_ptr<FakePreferenceStore> store = FakePreferenceStore::create();

  int generation = 3;
  std::optional<QString> owner = QStringLiteral("42");
  std::function<void()> onOwnerRead;
  std::shared_ptr<DiagnosticQueueService> queue;
};

}  // namespace qv::test
