// ExternalLinkService through the platform's URL launcher. The allowed hosts are the product's web
// host (from the configuration), the Twitch authorisation host and the App Store's web host.
#pragma once

#include "config/app_config.h"
#include "platform/package_info_plugin.h"
#include "platform/platform_plugins.h"
#include "platform/url_launcher_plugin.h"
#include "services/external/external_link_service.h"

#include <QSet>

#include <memory>

namespace qv {

class PlatformExternalLinkService final : public ExternalLinkService {
 public:
  explicit PlatformExternalLinkService(AppConfig config,
                                       std::shared_ptr<UrlLauncherPlugin> launcher = platformPlugin<UrlLauncherPlugin>(),
                                       std::shared_ptr<PackageInfoPlugin> packageInfo = platformPlugin<PackageInfoPlugin>());

  Task<Result<void>> open(QUrl uri) override;

  // Lower-case host names a link may point to.
  const QSet<QString>& allowedHosts() const { return m_allowedHosts; }

 private:
  Task<Result<void>> openBody(QUrl uri);
  // The feedback page gains the running version, build and channel; other links are unchanged.
  QUrl decorate(QUrl uri) const;

  AppConfig m_config;
  std::shared_ptr<UrlLauncherPlugin> m_launcher;
  std::shared_ptr<PackageInfoPlugin> m_packageInfo;
  QSet<QString> m_allowedHosts;
  QUrl m_feedbackUrl;
};

}  // namespace qv
