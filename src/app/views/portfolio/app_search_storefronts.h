// The countries the app search offers and checks codes against: the storefront catalogue when it
// has loaded, three fixed ones until then.
#pragma once

#include "entities/catalog/catalog_storefront_bo.h"
#include "views/components/qv_select_option.h"

#include <QList>
#include <QString>

#include <vector>

namespace qv {

// Whether the loaded catalogue lists `code`; an empty (not yet loaded) catalogue lists nothing.
bool storefrontCatalogueHolds(const QList<CatalogStorefrontBo>& catalogue, const QString& code);

// The "País" options: one per catalogue storefront, "<name> (<CODE>)", or the United States,
// Spain and the United Kingdom while the catalogue is empty. A `current` code missing from them
// is offered too, by its code, so the select never shows a country other than the one searched.
std::vector<QvSelectOption<QString>> storefrontOptions(const QList<CatalogStorefrontBo>& catalogue,
                                                       const QString& current);

}  // namespace qv
