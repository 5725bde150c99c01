// Package information with a fixed version and build number.
#pragma once

#include "platform/package_info_plugin.h"

#include <memory>

namespace qv::test {

class FakePackageInfo final : public PackageInfoPlugin {
 public:
  explicit FakePackageInfo(QString version = QStringLiteral("2.4.1"), QString buildNumber = QStringLiteral("317"))
      : m_info{QStringLiteral("Quorvanta"), QStringLiteral("com.quorvanta.desktop"), std::move(version),
               std::move(buildNumber)} {}

  PackageInfo packageInfo() const override { return m_info; }

 private:
  PackageInfo m_info;
};

}  // namespace qv::test
