// Builds the three HTTP clients over one QNetworkAccessManager and registers each in the service
// locator: the main client under no name, the others as "authentication" and "updates". Each
// registration returns the client so the caller can add its interceptors in order.
#pragma once

#include "core/clock.h"
#include "core/service_locator.h"
#include "services/http/http_client.h"

#include <QNetworkAccessManager>
#include <QString>

#include <memory>

namespace qv {

inline const QString kAuthenticationHttpClient = QStringLiteral("authentication");
inline const QString kUpdatesHttpClient = QStringLiteral("updates");

class HttpClientFactory {
 public:
  explicit HttpClientFactory(const QString& backendBaseUrl, Scheduler& scheduler = systemScheduler());

  // Backend base URL, 60 s time-outs; looked up with get<HttpClient>("authentication").
  std::shared_ptr<HttpClient> registerAuthenticationClient(ServiceLocator& locator) const;
  // The same options as the authentication client; looked up with get<HttpClient>().
  std::shared_ptr<HttpClient> registerMainClient(ServiceLocator& locator) const;
  // Absolute URLs only, 300 s to receive; looked up with get<HttpClient>("updates").
  std::shared_ptr<HttpClient> registerUpdatesClient(ServiceLocator& locator) const;

  // The manager the clients share, for anything else that talks to the network (the
  // connectivity probe), so there is one connection pool, one proxy and TLS configuration.
  const std::shared_ptr<QNetworkAccessManager>& network() const { return m_network; }

 private:
  std::shared_ptr<HttpClient> registerClient(ServiceLocator& locator, const HttpClientOptions& options,
                                             const QString& name) const;

  // Lives as long as the clients and every call still in flight hold it.
  std::shared_ptr<QNetworkAccessManager> m_network;
  HttpClientOptions m_backendOptions;
  Scheduler* m_scheduler;
};

}  // namespace qv
