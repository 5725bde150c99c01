/*
 * Creates HTTP clients that share one network manager and registers them in a service locator. The
 * public registration methods differ only in the options and the name they pass to registerClient,
 * which builds a new client on each call.
 */
#include "services/http/http_client_factory.h"

namespace qv {

HttpClientFactory::HttpClientFactory(const QString& backendBaseUrl, Scheduler& scheduler)
    : m_network(std::make_shared<QNetworkAccessManager>()),
      m_backendOptions(HttpClientOptions::backend(backendBaseUrl)),
      m_scheduler(&scheduler) {}

std::shared_ptr<HttpClient> HttpClientFactory::registerAuthenticationClient(ServiceLocator& locator) const {
  return registerClient(locator, m_backendOptions, kAuthenticationHttpClient);
}

std::shared_ptr<HttpClient> HttpClientFactory::registerMainClient(ServiceLocator& locator) const {
  return registerClient(locator, m_backendOptions, QString());
}

std::shared_ptr<HttpClient> HttpClientFactory::registerUpdatesClient(ServiceLocator& locator) const {
  return registerClient(locator, HttpClientOptions::updates(), kUpdatesHttpClient);
}

std::shared_ptr<HttpClient> HttpClientFactory::registerClient(ServiceLocator& locator, const HttpClientOptions& options,
                                                              const QString& name) const {
  // The client copies the options but keeps only the scheduler's address, so the scheduler must
  // outlive the factory and its clients.
  auto client = std::make_shared<HttpClient>(m_network, options, *m_scheduler);
  locator.registerSingleton<HttpClient>(client, {}, name);
  return client;
}

}  // namespace qv
