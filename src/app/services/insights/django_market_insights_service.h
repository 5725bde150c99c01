// The market insights from the backend. Keeps the last answer of every ratings query in the local
// cache so that ratings can still be shown when the backend cannot be reached.
#pragma once

#include "core/clock.h"
#include "services/insights/market_insights_api_service.h"
#include "services/insights/market_insights_service.h"
#include "services/storage/local_cache_service.h"

#include <chrono>
#include <memory>

namespace qv {

class DjangoMarketInsightsService final : public MarketInsightsService {
 public:
  // How long a cached ratings answer counts as fresh; the fallback serves it at any age.
  static constexpr std::chrono::seconds kRatingsLifetime{21'600};

  // "ratings:" + context + page + ordering + search + metric + (storefront or "all") + the range
  // ends in epoch milliseconds (empty when absent), joined by ":".
  static QString ratingsResourceKey(const QString& contextUuid, int page, const QString& ordering,
                                    const QString& search, const QString& metric,
                                    const std::optional<QString>& storefront, const std::optional<Instant>& from,
                                    const std::optional<Instant>& to);

  DjangoMarketInsightsService(std::shared_ptr<MarketInsightsApiService> api, std::shared_ptr<LocalCacheService> cache,
                              const Clock& clock = systemClock());

  Task<Result<SuggestionPageBo>> suggestions(QString contextUuid, int pageSize, QString sourceAppUuid,
                                             std::optional<double> maxDifficulty, std::optional<int> minPopularity,
                                             QString ordering, int page) override;
  Task<Result<SuggestionPageBo>> extractKeywords(int pageSize, QString sourceAppUuid, QString trackedKeywordUuid,
                                                 std::optional<double> maxDifficulty,
                                                 std::optional<int> minPopularity, QString ordering,
                                                 int page) override;
  Task<Result<RankingAppsPanelBo>> opportunityRankingApps(QString contextUuid, Instant day,
                                                          QString trackedKeywordUuid, int page) override;
  Task<Result<RankingAppsPanelBo>> rankingApps(int page, QString trackedKeywordUuid) override;
  Task<Result<CompetitorDashboardBo>> competitors(QString contextUuid, std::optional<Instant> fromUtc,
                                                  std::optional<Instant> toUtc) override;
  Task<Result<void>> addCompetitor(QString contextUuid, QString trackedAppUuid) override;
  Task<Result<RankingChartBo>> rankingHistory(QString contextUuid, std::optional<Instant> from,
                                              QList<QString> keywordUuids, std::optional<Instant> to) override;
  // A failing cache write counts as a failed request: the cached copy, if any, is served instead.
  Task<Result<RatingsSummaryBo>> ratings(QString contextUuid, QString metric, QString ownerUserId,
                                         std::optional<QString> storefront, std::optional<Instant> from,
                                         QString ordering, int page, QString search,
                                         std::optional<Instant> to) override;

 private:
  std::shared_ptr<MarketInsightsApiService> m_api;
  std::shared_ptr<LocalCacheService> m_cache;
  const Clock& m_clock;
};

}  // namespace qv
