#include "services/catalog/django_product_catalog_service.h"

#include "core/guarded.h"
#include "entities/catalog/catalog_storefront_dto_mapper.h"

namespace qv {

DjangoProductCatalogService::DjangoProductCatalogService(std::shared_ptr<ProductApiService> api)
    : m_api(std::move(api)) {}

Task<Result<PageBo<CatalogStorefrontBo>>> DjangoProductCatalogService::storefronts(int page) {
  const DiagnosticContext context{
      .area = DiagnosticArea::catalog,
      .action = DiagnosticAction::storefronts,
      .variables = {DiagnosticVariable(DiagnosticVariableName::page, page),
                    DiagnosticVariable(DiagnosticVariableName::pageSize, ProductApiService::kStorefrontPageSize)}};
  // The body holds its own reference to the client, so the call does not depend on this object.
  return guarded(context, [api = m_api, page]() -> Task<PageBo<CatalogStorefrontBo>> {
    const CatalogStorefrontPageDto dto = co_await api->storefronts(page);
    co_return CatalogStorefrontPageDtoMapper::toBo(dto);
  });
}

}  // namespace qv
