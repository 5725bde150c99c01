// Allow-list check, feedback decoration and the hand-off to the launcher.
#include "services/external/platform_external_link_service.h"

#include "config/link_hosts.h"
#include "core/app_error_mapper.h"
#include "core/guarded.h"

#include <QUrlQuery>

#include <stdexcept>

namespace qv {
namespace {

// Opens a web link only when it is https and its host is in an allow-list that the constructor
// builds from the configured addresses and two fixed hosts. open runs openBody under guarded, so
// an exception thrown on the way becomes a failed Result. A link that passes is decorated and then
// handed to the launcher, whose false answer is a failure too.
const DiagnosticContext kOpenContext{.area = DiagnosticArea::externalLink, .action = DiagnosticAction::open};

QUrl configuredUrl(const QString& text) { return QUrl(text.trimmed()); }

}  // namespace

// m_feedbackUrl is parsed from m_config because the parameter has been moved from by then, so
// m_config must stay declared before it.
PlatformExternalLinkService::PlatformExternalLinkService(AppConfig config, std::shared_ptr<UrlLauncherPlugin> launcher,
                                                         std::shared_ptr<PackageInfoPlugin> packageInfo)
    : m_config(std::move(config)),
      m_launcher(std::move(launcher)),
      m_packageInfo(std::move(packageInfo)),
      m_feedbackUrl(configuredUrl(m_config.feedbackUrl)) {
  for (const QString* url : {&m_config.documentationUrl, &m_config.supportUrl, &m_config.feedbackUrl,
                             &m_config.downloadUrl, &m_config.updatesUrl})
    m_allowedHosts.insert(configuredUrl(*url).host().toLower());
  m_allowedHosts.insert(QString::fromLatin1(kTwitchAuthorizationHost));
  m_allowedHosts.insert(QString::fromLatin1(kAppStoreWebHost));
}

Task<Result<void>> PlatformExternalLinkService::open(QUrl uri) {
  return guarded(kOpenContext, [this, uri] { return openBody(uri); }, failWith(AppError::genericFailure()));
}

Task<Result<void>> PlatformExternalLinkService::openBody(QUrl uri) {
  // Hosts match exactly: a sub-host of an allowed host is someone else's page.
  if (uri.scheme().toLower() != QLatin1String("https") || !m_allowedHosts.contains(uri.host().toLower()))
    co_return diagnosticFailure(AppError::validation(QStringLiteral("El enlace no es seguro.")), kOpenContext);
  if (!m_launcher) throw std::runtime_error("no URL launcher plug-in is registered");
  // Decoration comes after the check and changes only the query, so the host that was checked is
  // the one opened.
  if (m_launcher->openUrl(decorate(std::move(uri)))) co_return Success{};
  co_return diagnosticFailure(AppError::genericFailure(), kOpenContext);
}

QUrl PlatformExternalLinkService::decorate(QUrl uri) const {
  // The host is compared without regard to case but the path exactly: with /feedback configured,
  // /feedback/ is left undecorated.
  if (uri.host().compare(m_feedbackUrl.host(), Qt::CaseInsensitive) != 0 || uri.path() != m_feedbackUrl.path())
    return uri;
  if (!m_packageInfo) throw std::runtime_error("no package information plug-in is registered");
  const PackageInfo package = m_packageInfo->packageInfo();
  QUrlQuery query(uri);
  const std::pair<QString, QString> added[] = {{QStringLiteral("version"), package.version},
                                               {QStringLiteral("build"), package.buildNumber},
                                               {QStringLiteral("channel"), flavorName(m_config.flavor)}};
  for (const auto& [key, value] : added) {
    // Removing first keeps one value per key: ?version=1&a=2 ends as a=2 followed by the running
    // version, build and channel.
    query.removeAllQueryItems(key);
    query.addQueryItem(key, value);
  }
  uri.setQuery(query);
  return uri;
}

}  // namespace qv
