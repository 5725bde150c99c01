// ConnectivityService that probes the backend with a bare HEAD request on a client of its own:
// no interceptors, so no build headers, no token and no update gate. The client runs over the
// network manager the HTTP clients share: one connection pool, one proxy and TLS configuration.
#pragma once

#include "core/clock.h"
#include "core/single_flight.h"
#include "services/connectivity/connectivity_service.h"
#include "services/http/http_client.h"
#include "services/observability/console_log_service.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

namespace qv {

class DesktopConnectivityService final : public ConnectivityService {
  Q_OBJECT

 public:
  // `network` is the manager of the HTTP clients (HttpClientFactory::network()).
  DesktopConnectivityService(QUrl endpoint, std::shared_ptr<QNetworkAccessManager> network,
                             std::shared_ptr<ConsoleLogService> console, const Clock& clock = systemClock(),
                             Scheduler& scheduler = systemScheduler(), QObject* parent = nullptr);

  ConnectivityStatusBo status() const override { return m_status; }
  Task<ConnectivityStatusBo> probe() override;
  void markOnline() override;
  void markOffline() override;
  Task<void> dispose() override;

 private:
  static Task<ConnectivityStatusBo> runProbe(QPointer<DesktopConnectivityService> self);
  void setStatus(ConnectivityStatusBo status);

  QUrl m_endpoint;
  HttpClient m_probes;
  std::shared_ptr<ConsoleLogService> m_console;
  const Clock* m_clock;
  ConnectivityStatusBo m_status = ConnectivityStatusBo::unknown;
  SingleFlight<ConnectivityStatusBo> m_probeInFlight;
  bool m_disposed = false;
  // Cancelling it closes the probe connection in flight.
  std::optional<CancelToken> m_probeConnection;
};

}  // namespace qv
