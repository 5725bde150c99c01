// Storefront options and catalogue checks of the app search.
#include "views/portfolio/app_search_storefronts.h"

#include <algorithm>

namespace qv {

// Matches country codes against the storefront list and builds the options of the country select
// from it. Both functions only read the list they are given and keep no state between calls. Codes
// are compared exactly, case included, so "ES" does not match a stored "es".
bool storefrontCatalogueHolds(const QList<CatalogStorefrontBo>& catalogue, const QString& code) {
  return std::any_of(catalogue.cbegin(), catalogue.cend(),
                     [&](const CatalogStorefrontBo& storefront) { return storefront.code == code; });
}

std::vector<QvSelectOption<QString>> storefrontOptions(const QList<CatalogStorefrontBo>& catalogue,
                                                       const QString& current) {
  std::vector<QvSelectOption<QString>> options;
  // The value keeps the code as given and only the label is upper-cased: "es" with "España" gives
  // the label "España (ES)".
  const auto add = [&options](const QString& code, const QString& name) {
    options.push_back({.value = code, .label = name + QStringLiteral(" (") + code.toUpper() + QLatin1Char(')')});
  };
  if (catalogue.isEmpty()) {
    add(QStringLiteral("us"), QStringLiteral("United States"));
    add(QStringLiteral("es"), QStringLiteral("España"));
    add(QStringLiteral("gb"), QStringLiteral("United Kingdom"));
  } else {
    for (const CatalogStorefrontBo& storefront : catalogue) add(storefront.code, storefront.displayName);
  }
  const bool listed = std::any_of(options.cbegin(), options.cend(),
                                  [&](const QvSelectOption<QString>& option) { return option.value == current; });
  // With an empty catalogue and `current` "fr", a fourth option labelled "FR" is appended; an
  // empty `current` adds nothing.
  if (!listed && !current.isEmpty()) options.push_back({.value = current, .label = current.toUpper()});
  return options;
}

}  // namespace qv
