// The KPI dashboard, measurement-update jobs and visibility overview jobs of the backend, with
// the last answers kept in the local cache so a screen can show them before the network answers.
// Every operation answers a Result and never throws; nothing is retried here, waiting and asking
// again belong to the callers (see pollInsight).
#pragma once

#include "core/clock.h"
#include "core/result.h"
#include "core/task.h"
#include "entities/analytics/product_analytics_bo.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

class ProductAnalyticsService {
 public:
  virtual ~ProductAnalyticsService() = default;

  // Starts a visibility overview job for a published app; a fresh overview cached for the app
  // and storefront answers at once as a finished job with an empty uuid.
  virtual Task<Result<AppOverviewJobBo>> requestOverview(QString ownerUserId, QString storeAppId,
                                                         QString storefront) = 0;
  // Reads a visibility overview job again.
  virtual Task<Result<AppOverviewJobBo>> overviewJob(QString ownerUserId, QString jobUuid) = 0;
  // The last dashboard of the market context, fresh or stale, whatever period it was asked for
  // (its `periodDays`; none for a copy kept before periods were recorded); none when nothing is
  // cached.
  virtual Task<Result<std::optional<CachedKeywordDashboardBo>>> cachedKeywordDashboard(QString contextUuid,
                                                                                      QString ownerUserId) = 0;
  // Starts a measurement update; `keywordUuids` matter for the `keywords` scope.
  virtual Task<Result<UpdateJobBo>> requestUpdate(bool confirmPaused, QString contextUuid, QStringList keywordUuids,
                                                  UpdateScopeBo scope) = 0;
  // Reads a measurement-update job and remembers it for the market context.
  virtual Task<Result<UpdateJobBo>> updateJob(QString jobUuid, QString contextUuid, QString ownerUserId) = 0;
  // The last job read for the market context, whatever its age; none when nothing is cached.
  virtual Task<Result<std::optional<UpdateJobBo>>> cachedUpdateJob(QString contextUuid, QString ownerUserId) = 0;
  // The KPI dashboard of the market context over the optional date range, carrying that range's
  // days, remembered for the context with them.
  virtual Task<Result<KeywordDashboardBo>> keywordDashboard(QString contextUuid, std::optional<Instant> fromUtc,
                                                            QString ownerUserId, QString storeAppId,
                                                            QString storefront, std::optional<Instant> toUtc) = 0;
};

}  // namespace qv
