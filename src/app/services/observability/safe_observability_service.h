// The observability service: one redacted, compact JSON record per event in the developer log,
// and product events posted to "/api/v1/desktop/telemetry/" while "telemetry_consent" allows.
#pragma once

#include "config/app_config.h"
#include "core/clock.h"
#include "services/http/http_client.h"
#include "services/observability/app_log_level.h"
#include "services/observability/developer_log_sink.h"
#include "services/observability/observability_service.h"
#include "services/storage/preference_store.h"

#include <memory>

namespace qv {

class SafeObservabilityService final : public ObservabilityService {
 public:
  // Telemetry goes to the backend through the main client, not to the configuration's
  // telemetry address.
  SafeObservabilityService(AppConfig config, std::shared_ptr<PreferenceStore> preferences,
                           std::shared_ptr<DeveloperLogSink> sink, const Clock& clock = systemClock());

  // The main client, set by the service locator right after building it; until then, and once
  // the client is gone, product events are recorded locally only. Held weakly: the client holds
  // this service through its correlation-id step, and a strong hold back would keep both (and
  // everything they hold) alive after the locator lets go of them.
  void setHttpClient(std::shared_ptr<HttpClient> client);

  void recordHttpStarted(const QString& correlationId, const QString& method) override;
  void recordHttpCompleted(const QString& correlationId, const QString& method, int statusCode) override;
  void recordHttpFailed(const QString& correlationId, const QString& method, std::optional<int> statusCode) override;
  void recordApplicationFailure(const QString& source) override;
  void recordProductEvent(AppProductEvent event, const Json& context = Json::object()) override;

  // The preference "telemetry_consent"; absent, or not a boolean, counts as given.
  bool telemetryEnabled() const;

 private:
  void record(const Json& context, const QString& event, AppLogLevel level,
              const std::optional<QString>& correlationId);

  AppConfig m_config;
  std::shared_ptr<PreferenceStore> m_preferences;
  std::shared_ptr<DeveloperLogSink> m_sink;
  const Clock& m_clock;
  std::weak_ptr<HttpClient> m_client;
};

}  // namespace qv
