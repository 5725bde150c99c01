// The storefront catalogue of the demo workspace: the catalogue asset's stores, in its order.
#pragma once

#include "services/catalog/product_catalog_service.h"
#include "services/demo/demo_fixture_repository.h"

#include <memory>

namespace qv {

class DemoProductCatalogService final : public ProductCatalogService {
 public:
  static constexpr int kPageSize = 100;

  explicit DemoProductCatalogService(std::shared_ptr<DemoFixtureRepository> repository);

  Task<Result<PageBo<CatalogStorefrontBo>>> storefronts(int page = 1) override;

 private:
  std::shared_ptr<DemoFixtureRepository> m_repository;
};

}  // namespace qv
