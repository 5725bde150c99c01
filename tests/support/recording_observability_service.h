// An observability service that keeps every call, so tests can check which product events and
// HTTP events were recorded and with what context.
#pragma once

#include "services/observability/observability_service.h"

#include <QList>

#include <memory>
#include <optional>

namespace qv::test {

// Each override only appends to one of three lists, so entries keep call order within a list, but
// the order between product events, failures and HTTP calls is not kept. The getters return
// references to the live lists: copy one to compare it with a later state.
class RecordingObservabilityService final : public ObservabilityService {
 public:
  struct ProductEvent {
    AppProductEvent event;
    Json context;
    // Lets a test compare whole events, context included, so an extra context key makes two events
    // differ.
    bool operator==(const ProductEvent&) const = default;
  };
  struct HttpEvent {
    QString event;  // "started", "completed", "failed"
    QString correlationId;
    QString method;
    // Empty for "started", and for "failed" when the caller had no status to give.
    std::optional<int> status;
    bool operator==(const HttpEvent&) const = default;
  };

  static std::shared_ptr<RecordingObservabilityService> create() {
    return std::make_shared<RecordingObservabilityService>();
  }

  void recordHttpStarted(const QString& correlationId, const QString& method) override {
    m_http.append({QStringLiteral("started"), correlationId, method, std::nullopt});
  }
  void recordHttpCompleted(const QString& correlationId, const QString& method, int statusCode) override {
    m_http.append({QStringLiteral("completed"), correlationId, method, statusCode});
  }
  void recordHttpFailed(const QString& correlationId, const QString& method, std::optional<int> statusCode) override {
    m_http.append({QStringLiteral("failed"), correlationId, method, statusCode});
  }
  void recordApplicationFailure(const QString& source) override { m_failures.append(source); }
  void recordProductEvent(AppProductEvent event, const Json& context = Json::object()) override {
    m_events.append({event, context});
  }

  const QList<ProductEvent>& productEvents() const { return m_events; }
  // How many product events of one kind were recorded.
  int count(AppProductEvent event) const {
    // Compares the kind alone and ignores context; 0 when none was recorded.
    int n = 0;
    for (const auto& e : m_events) n += e.event == event ? 1 : 0;
    return n;
  }
  const QList<QString>& applicationFailures() const { return m_failures; }
  // Empties all three lists, so a test can drop what its setup recorded before the step it checks.
  void clear() {
    m_events.clear();
    m_failures.clear();
    m_http.clear();
  }
  // Counts records, not requests: one request that starts and completes adds 2.
  int httpRecords() const { return static_cast<int>(m_http.size()); }
  const QList<HttpEvent>& httpEvents() const { return m_http; }

 private:
  QList<ProductEvent> m_events;
  QList<QString> m_failures;
  QList<HttpEvent> m_http;
};

}  // namespace qv::test
