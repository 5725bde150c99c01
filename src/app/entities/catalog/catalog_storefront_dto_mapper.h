// Storefront wire objects to business objects; the storefront's uuid is dropped.
#pragma once

#include "entities/catalog/catalog_dtos.h"
#include "entities/catalog/catalog_storefront_bo.h"
#include "entities/catalog/page_bo.h"

namespace qv {

class CatalogStorefrontDtoMapper {
 public:
  static CatalogStorefrontBo toBo(const CatalogStorefrontDto& dto) { return {dto.code, dto.displayName}; }
};

class CatalogStorefrontPageDtoMapper {
 public:
  static PageBo<CatalogStorefrontBo> toBo(const CatalogStorefrontPageDto& dto) {
    // The server's three numbers are copied unchanged because hasNextPage() computes from them:
    // with count 45, page 2 and pageSize 20, 40 is below 45, so nextPage() gives 3. The items are
    // filled separately, in the server's order.
    PageBo<CatalogStorefrontBo> page{.count = dto.count, .page = dto.page, .pageSize = dto.pageSize};
    page.items.reserve(dto.results.size());
    for (const auto& storefront : dto.results) page.items.append(CatalogStorefrontDtoMapper::toBo(storefront));
    return page;
  }
};

}  // namespace qv
