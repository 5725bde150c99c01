// The observability service: one redacted, compact JSON record per event in the developer log,
// and product events posted to "/api/v1/desktop/telemetry/" while "telemetry_consent" allows.
#pragma once

#include "core/clock.h"
#include "services/observability/app_log_level.h"
#include "services/observability/developer_log_sink.h"
#include "services/observability/observability_service.h"
#include "services/storage/preference_store.h"

#include <functional>
#include <memory>

namespace qv {

class SafeObservabilityService final : public ObservabilityService {
 public:
  // Sends one telemetry body to the backend; the answer does not matter.
  using TelemetryPost = std::function<Task<void>(Json body)>;

  SafeObservabilityService(std::shared_ptr<PreferenceStore> preferences, std::shared_ptr<DeveloperLogSink> sink,
                           const Clock& clock = systemClock());

  // Product events are recorded locally only until this is set.
  void setTelemetryPost(TelemetryPost post);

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

  std::shared_ptr<PreferenceStore> m_preferences;
  std::shared_ptr<DeveloperLogSink> m_sink;
  const Clock& m_clock;
  TelemetryPost m_post;
};

}  // namespace qv
