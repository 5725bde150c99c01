// An observability service that keeps every call, so tests can check which product events were
// recorded and with what context.
#pragma once

#include "services/observability/observability_service.h"

#include <QList>

#include <memory>

namespace qv::test {

class RecordingObservabilityService final : public ObservabilityService {
 public:
  struct ProductEvent {
    AppProductEvent event;
    Json context;
    bool operator==(const ProductEvent&) const = default;
  };

  static std::shared_ptr<RecordingObservabilityService> create() {
    return std::make_shared<RecordingObservabilityService>();
  }

  void recordHttpStarted(const QString&, const QString&) override { ++m_httpRecords; }
  void recordHttpCompleted(const QString&, const QString&, int) override { ++m_httpRecords; }
  void recordHttpFailed(const QString&, const QString&, std::optional<int>) override { ++m_httpRecords; }
  void recordApplicationFailure(const QString& source) override { m_failures.append(source); }
  void recordProductEvent(AppProductEvent event, const Json& context = Json::object()) override {
    m_events.append({event, context});
  }

  const QList<ProductEvent>& productEvents() const { return m_events; }
  // How many product events of one kind were recorded.
  int count(AppProductEvent event) const {
    int n = 0;
    for (const auto& e : m_events) n += e.event == event ? 1 : 0;
    return n;
  }
  const QList<QString>& applicationFailures() const { return m_failures; }
  void clear() {
    m_events.clear();
    m_failures.clear();
    m_httpRecords = 0;
  }
  int httpRecords() const { return m_httpRecords; }

 private:
  QList<ProductEvent> m_events;
  QList<QString> m_failures;
  int m_httpRecords = 0;
};

}  // namespace qv::test
