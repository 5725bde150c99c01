// ClientBuildService over the platform's package information (version and build number as the
// build was configured).
#pragma once

#include "platform/package_info_plugin.h"
#include "platform/platform_plugins.h"
#include "services/update/client_build_service.h"

#include <exception>
#include <memory>
#include <optional>

namespace qv {

class PackageClientBuildService final : public ClientBuildService {
 public:
  explicit PackageClientBuildService(
      std::shared_ptr<PackageInfoPlugin> packageInfo = platformPlugin<PackageInfoPlugin>());

  // A missing plug-in fails the first read, and every later one with the same error.
  Task<ClientBuildBo> read() override;

  // "317" → 317; anything that is not a decimal integer → 0.
  static int parseBuildNumber(const QString& text);

 private:
  void load();

  std::shared_ptr<PackageInfoPlugin> m_packageInfo;
  bool m_loaded = false;
  std::optional<ClientBuildBo> m_build;
  std::exception_ptr m_error;
};

}  // namespace qv
