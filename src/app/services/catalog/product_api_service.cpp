/*
 * Fetches one page of the storefront catalog with a GET and reads the response into its DTO,
 * working from local copies once the request waits.
 */
#include "services/catalog/product_api_service.h"

namespace qv {

ProductApiService::ProductApiService(std::shared_ptr<HttpClient> client,
                                     std::shared_ptr<const ConsoleParseErrorLogger> parseErrors)
    : m_client(std::move(client)), m_parseErrors(std::move(parseErrors)) {}

Task<CatalogStorefrontPageDto> ProductApiService::storefronts(int page) {
  const auto parseErrors = m_parseErrors;  // the call needs nothing of this object once it waits
  HttpQuery query;
  query.add(QStringLiteral("page"), QString::number(page));
  // The size is fixed, so with pages counted from 1, page 2 asks for storefronts 101 to 200.
  query.add(QStringLiteral("page_size"), QString::number(kStorefrontPageSize));
  const HttpResponse response =
      co_await m_client->get(QStringLiteral("/api/v1/desktop/catalogs/storefronts/"), std::move(query));
  co_return parseErrors->read<CatalogStorefrontPageDto>(response);
}

}  // namespace qv
