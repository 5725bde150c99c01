// Structured records of HTTP requests, uncaught failures and product events for the developer
// log, and product telemetry for the backend. No operation ever fails its caller.
#pragma once

#include "core/json.h"
#include "services/observability/app_product_event.h"

#include <QString>

#include <optional>

namespace qv {

// The installation-wide preference that gates product telemetry; absent counts as given.
inline QString telemetryConsentKey() { return QStringLiteral("telemetry_consent"); }

class ObservabilityService {
 public:
  virtual ~ObservabilityService() = default;

  // "http_request_started" (debug) with {"method"}.
  virtual void recordHttpStarted(const QString& correlationId, const QString& method) = 0;
  // "http_request_completed" (debug) with {"method", "statusCode"}.
  virtual void recordHttpCompleted(const QString& correlationId, const QString& method, int statusCode) = 0;
  // "http_request_failed" (warning) with {"method", "statusCode"}; null without a response.
  virtual void recordHttpFailed(const QString& correlationId, const QString& method,
                                std::optional<int> statusCode) = 0;
  // "application_failure" (error) with {"source"}, the source key of the failure.
  virtual void recordApplicationFailure(const QString& source) = 0;
  // The event's wire name (info) with `context`, a map; also sent to the backend, unless the
  // user withdrew consent or the event stays local.
  virtual void recordProductEvent(AppProductEvent event, const Json& context = Json::object()) = 0;
};

}  // namespace qv
