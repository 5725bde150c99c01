// An App Store storefront (country) the user can add as a market or choose as default.
#pragma once

#include <QString>

namespace qv {

struct CatalogStorefrontBo {
  QString code;         // as the server sends it, e.g. "us"
  QString displayName;  // the country's name to show

  bool operator==(const CatalogStorefrontBo&) const = default;
};

}  // namespace qv
