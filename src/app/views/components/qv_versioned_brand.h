// The small logo with the running version under it, as the platform reports it.
#pragma once

#include "platform/package_info_plugin.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace qv {

class QvBrand;

// The running application's version and build number, or none while the platform cannot say
// (no plug-in, an empty answer or a failure to read it).
std::optional<PackageInfo> runningPackageInfo();

class QvVersionedBrand : public QWidget {
  Q_OBJECT

 public:
  static constexpr qreal kBrandSize = 25;

  explicit QvVersionedBrand(QWidget* parent = nullptr);

  QvBrand* brand() const { return m_brand; }
  // "Consultando versión…" until the platform gives version and build, then "v1.2 · build 34".
  QString versionText() const;

 private:
  QvBrand* m_brand = nullptr;
  QLabel* m_version = nullptr;
};

}  // namespace qv
