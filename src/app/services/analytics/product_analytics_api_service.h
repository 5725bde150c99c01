// REST client of the "/api/v1/desktop/dashboard/" endpoints, in the form of the generated
// clients: one call per endpoint, no handling of its own. HTTP failures arrive as HttpFailure,
// answers that break the wire rules (no body included) as FormatError, both unchanged for the
// caller's guard to map.
#pragma once

#include "core/task.h"
#include "entities/analytics/product_analytics_dtos.h"
#include "services/http/http_client.h"
#include "services/observability/console_parse_error_logger.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class ProductAnalyticsApiService {
 public:
  // Without `baseUrl` the paths are sent relative to the client's own base URL.
  ProductAnalyticsApiService(std::shared_ptr<HttpClient> client,
                             std::shared_ptr<const ConsoleParseErrorLogger> parseErrors,
                             std::optional<QString> baseUrl = std::nullopt);

  // POST overview/visibility/jobs/
  Task<AppOverviewJobDto> requestOverview(AppOverviewRequestDto body);
  // GET overview/visibility/jobs/<uuid>/
  Task<AppOverviewJobDto> overviewJob(QString uuid);
  // POST update-data/
  Task<UpdateJobDto> requestUpdate(UpdateRequestDto body);
  // GET update-data/<uuid>/
  Task<UpdateJobDto> updateJob(QString uuid);
  // GET keywords/ with "app", "storefront", "market_context_uuid", "from_date", "to_date" in this
  // order; an absent value sends no key.
  Task<KeywordDashboardDto> keywordDashboard(std::optional<QString> app, std::optional<QString> storefront,
                                             std::optional<QString> marketContextUuid,
                                             std::optional<QString> fromDate, std::optional<QString> toDate);

 private:
  QString path(const QString& relative) const;

  std::shared_ptr<HttpClient> m_client;
  // Held for the generated clients' shape; reading errors reach the caller unchanged.
  std::shared_ptr<const ConsoleParseErrorLogger> m_parseErrors;
  std::optional<QString> m_baseUrl;
};

}  // namespace qv
