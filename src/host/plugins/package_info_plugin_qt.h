// Version and build number as compiled into the host.
#pragma once

#include "platform/package_info_plugin.h"

namespace qv::host {

class QtPackageInfoPlugin final : public PackageInfoPlugin {
 public:
  PackageInfo packageInfo() const override {
    return PackageInfo{QStringLiteral("Quorvanta"), QStringLiteral("com.quorvanta.desktop"),
                       QStringLiteral(QV_VERSION), QStringLiteral(QV_BUILD_NUMBER)};
  }
};

}  // namespace qv::host

namespace qv {
using host::QtPackageInfoPlugin;
}
