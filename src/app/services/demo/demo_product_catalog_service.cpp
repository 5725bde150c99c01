/*
 * Answers the demo storefront list by converting the catalogue's stores and letting `demoPage` cut
 * out the requested page.
 */
#include "services/demo/demo_product_catalog_service.h"

#include "core/guarded.h"
#include "services/demo/demo_paging.h"

namespace qv {

DemoProductCatalogService::DemoProductCatalogService(std::shared_ptr<DemoFixtureRepository> repository)
    : m_repository(std::move(repository)) {}

Task<Result<PageBo<CatalogStorefrontBo>>> DemoProductCatalogService::storefronts(int page) {
  const DiagnosticContext context{.area = DiagnosticArea::catalog, .action = DiagnosticAction::storefronts,
                                  .variables = {DiagnosticVariable(DiagnosticVariableName::page, page)}};
  return guarded(context, [repository = m_repository, page]() -> Task<PageBo<CatalogStorefrontBo>> {
    // The full list is rebuilt on every call because paging works on the converted entries; stores
    // are appended in catalogue order, so that order decides which page holds them.
    QList<CatalogStorefrontBo> stores;
    for (const DemoStore& store : repository->catalog().stores) stores.append({store.code, store.name});
    co_return demoPage(stores, page, kPageSize);
  });
}

}  // namespace qv
