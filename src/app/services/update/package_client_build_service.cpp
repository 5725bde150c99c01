/*
 * Reads the version and build number from the package plug-in on the first read() and keeps the
 * outcome, a build or an exception, to repeat it on later calls.
 */
#include "services/update/package_client_build_service.h"

#include <stdexcept>

namespace qv {

PackageClientBuildService::PackageClientBuildService(std::shared_ptr<PackageInfoPlugin> packageInfo)
    : m_packageInfo(std::move(packageInfo)) {}

Task<ClientBuildBo> PackageClientBuildService::read() {
  if (!m_loaded) load();
  if (m_error) std::rethrow_exception(m_error);
  // A copy: QCoro moves out of an lvalue given to co_return.
  co_return ClientBuildBo(*m_build);
}

void PackageClientBuildService::load() {
  // Set before the attempt, so a failure is kept too and the plug-in is not asked again.
  m_loaded = true;
  try {
    if (!m_packageInfo) throw std::runtime_error("no package information plug-in is registered");
    const PackageInfo package = m_packageInfo->packageInfo();
    m_build = ClientBuildBo{.version = package.version, .build = parseBuildNumber(package.buildNumber)};
  } catch (...) {
    m_error = std::current_exception();
  }
}

// Surrounding spaces are ignored: " 42 " gives 42, while empty text, "1.2" or a number beyond int
// gives 0 instead of an error.
int PackageClientBuildService::parseBuildNumber(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  return ok ? value : 0;
}

}  // namespace qv
