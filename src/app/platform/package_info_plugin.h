// The running application's name, version and build number.
#pragma once

#include <QString>

namespace qv {

struct PackageInfo {
  QString appName;
  QString packageName;
  QString version;
  QString buildNumber;
};

class PackageInfoPlugin {
 public:
  static constexpr const char* kChannel = "quorvanta/package_info";
  virtual ~PackageInfoPlugin() = default;
  virtual PackageInfo packageInfo() const = 0;
};

}  // namespace qv
