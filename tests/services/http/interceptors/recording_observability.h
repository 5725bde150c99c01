// An observability service that keeps the HTTP events the correlation interceptor reports.
#pragma once

#include "services/observability/observability_service.h"

#include <QList>

#include <optional>

namespace qv::test {

// Turns each HTTP report made to the service into one value appended to a single list in call
// order, so a test can compare a whole sequence of events at once, while application failures and
// product events are dropped.
struct HttpEvent {
  QString event;  // "started", "completed", "failed"
  QString correlationId;
  QString method;
  // Empty for a started event, and for a failed one when the caller passes no status; a completed
  // event has one.
  std::optional<int> status;
  bool operator==(const HttpEvent&) const = default;
};

class RecordingObservabilityService final : public ObservabilityService {
 public:
  void recordHttpStarted(const QString& correlationId, const QString& method) override {
    http.append({QStringLiteral("started"), correlationId, method, std::nullopt});
  }
  void recordHttpCompleted(const QString& correlationId, const QString& method, int statusCode) override {
    http.append({QStringLiteral("completed"), correlationId, method, statusCode});
  }
  void recordHttpFailed(const QString& correlationId, const QString& method, std::optional<int> statusCode) override {
    http.append({QStringLiteral("failed"), correlationId, method, statusCode});
  }
  void recordApplicationFailure(const QString&) override {}
  void recordProductEvent(AppProductEvent, const Json&) override {}

  QList<HttpEvent> http;
};

}  // namespace qv::test
