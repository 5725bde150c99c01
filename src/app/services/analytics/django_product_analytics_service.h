// The product analytics service over the REST client and the local cache (namespace `metrics`,
// entries owned by the caller's owner key). Cached payloads are the wire JSON of the answers, read
// back through the same readers and mappers as a network answer; a kept dashboard also records
// the days of the period it was asked for ("asked_period_days"), which an older copy lacks.
#pragma once

#include "core/clock.h"
#include "services/analytics/product_analytics_api_service.h"
#include "services/analytics/product_analytics_service.h"
#include "services/storage/local_cache_service.h"

#include <memory>

namespace qv {

class DjangoProductAnalyticsService final : public ProductAnalyticsService {
 public:
  DjangoProductAnalyticsService(std::shared_ptr<ProductAnalyticsApiService> api,
                                std::shared_ptr<LocalCacheService> cache, const Clock& clock = systemClock());

  Task<Result<AppOverviewJobBo>> requestOverview(QString ownerUserId, QString storeAppId, QString storefront) override;
  Task<Result<AppOverviewJobBo>> overviewJob(QString ownerUserId, QString jobUuid) override;
  Task<Result<std::optional<CachedKeywordDashboardBo>>> cachedKeywordDashboard(QString contextUuid,
                                                                              QString ownerUserId) override;
  Task<Result<UpdateJobBo>> requestUpdate(bool confirmPaused, QString contextUuid, QStringList keywordUuids,
                                          UpdateScopeBo scope) override;
  Task<Result<UpdateJobBo>> updateJob(QString jobUuid, QString contextUuid, QString ownerUserId) override;
  Task<Result<std::optional<UpdateJobBo>>> cachedUpdateJob(QString contextUuid, QString ownerUserId) override;
  Task<Result<KeywordDashboardBo>> keywordDashboard(QString contextUuid, std::optional<Instant> fromUtc,
                                                    QString ownerUserId, QString storeAppId, QString storefront,
                                                    std::optional<Instant> toUtc) override;

  // The cache keys: the storefront is lower-cased, so "US" and "us" share one overview.
  static QString overviewKey(const QString& storeAppId, const QString& storefront);
  static QString dashboardKey(const QString& contextUuid);
  static QString updateJobKey(const QString& contextUuid);

 private:
  std::shared_ptr<ProductAnalyticsApiService> m_api;
  std::shared_ptr<LocalCacheService> m_cache;
  const Clock* m_clock;
};

}  // namespace qv
