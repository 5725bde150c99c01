// The storefront catalog as the screens read it; the REST and the demo catalogs implement it.
#pragma once

#include "core/result.h"
#include "core/task.h"
#include "entities/catalog/catalog_storefront_bo.h"
#include "entities/catalog/page_bo.h"

namespace qv {

class ProductCatalogService {
 public:
  virtual ~ProductCatalogService() = default;

  // One page of storefronts (1-based). Loading the whole catalog is the caller's loop over
  // PageBo::nextPage, stopping at the first failure.
  virtual Task<Result<PageBo<CatalogStorefrontBo>>> storefronts(int page = 1) = 0;
};

}  // namespace qv
