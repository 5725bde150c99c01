// REST client of the storefront catalog on the main HTTP client. HTTP failures arrive as
// HttpFailure and unreadable answers as FormatError, both unchanged for the caller's guard.
#pragma once

#include "core/task.h"
#include "entities/catalog/catalog_dtos.h"
#include "services/http/http_client.h"
#include "services/observability/console_parse_error_logger.h"

#include <memory>

namespace qv {

class ProductApiService {
 public:
  static constexpr int kStorefrontPageSize = 100;

  ProductApiService(std::shared_ptr<HttpClient> client, std::shared_ptr<const ConsoleParseErrorLogger> parseErrors);

  // GET /api/v1/desktop/catalogs/storefronts/?page=<page>&page_size=100
  Task<CatalogStorefrontPageDto> storefronts(int page);

 private:
  std::shared_ptr<HttpClient> m_client;
  std::shared_ptr<const ConsoleParseErrorLogger> m_parseErrors;
};

}  // namespace qv
