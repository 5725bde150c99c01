// The storefront catalog from the backend. Keeps no copy and retries nothing; the HTTP chain's
// ETag cache revalidates the catalog path.
#pragma once

#include "services/catalog/product_api_service.h"
#include "services/catalog/product_catalog_service.h"

#include <memory>

namespace qv {

class DjangoProductCatalogService final : public ProductCatalogService {
 public:
  explicit DjangoProductCatalogService(std::shared_ptr<ProductApiService> api);

  // A transport failure, an error status or an unreadable page (any storefront missing a key
  // included) is a Failure of area `catalog`; never a partial page.
  Task<Result<PageBo<CatalogStorefrontBo>>> storefronts(int page = 1) override;

 private:
  std::shared_ptr<ProductApiService> m_api;
};

}  // namespace qv
