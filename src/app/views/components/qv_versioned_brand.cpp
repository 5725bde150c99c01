// The version line reads the package information plug-in once, when the widget is built.
#include "views/components/qv_versioned_brand.h"

#include "platform/package_info_plugin.h"
#include "platform/platform_plugins.h"
#include "views/components/qv_brand.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QLabel>
#include <QVBoxLayout>

#include <exception>
#include <optional>

namespace qv {

namespace {

// Stacks the logo over a small version label and fills that label once, in the constructor, from
// runningPackageInfo(). That function folds a missing plug-in, a thrown std::exception and an
// empty version or build number into one empty result, so the widget needs a single fallback text.
constexpr tokens::TextStyle kVersionStyle{9, 600, 12, tokens::secondaryText};

}  // namespace

std::optional<PackageInfo> runningPackageInfo() {
  const auto plugin = platformPlugin<PackageInfoPlugin>();
  if (!plugin) return std::nullopt;
  try {
    PackageInfo info = plugin->packageInfo();
    // The label prints both parts together, so half an answer counts as none.
    if (info.version.isEmpty() || info.buildNumber.isEmpty()) return std::nullopt;
    return info;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

QvVersionedBrand::QvVersionedBrand(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_brand = new QvBrand({.size = kBrandSize}, this);
  m_version = createQvTextLabel(kVersionStyle, this);
  column->addWidget(m_brand, 0, Qt::AlignLeft);
  column->addWidget(m_version, 0, Qt::AlignLeft);

  const auto package = runningPackageInfo();
  // The two-argument arg() fills both places in one pass, so a "%2" inside the version text is not
  // replaced by the build number.
  m_version->setText(package ? QStringLiteral("v%1 · build %2").arg(package->version, package->buildNumber)
                             : QStringLiteral("Consultando versión…"));
}

QString QvVersionedBrand::versionText() const { return m_version->text(); }

}  // namespace qv
