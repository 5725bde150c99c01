// The backend's insight calculations for one app in one market context: rankings history, apps
// ranking for a keyword, automatic competitors, ratings and keyword ideas. Every operation ends in
// a Result and never throws to its caller.
#pragma once

#include "core/clock.h"
#include "core/result.h"
#include "core/task.h"
#include "entities/insights/market_insights_bo.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

class MarketInsightsService {
 public:
  virtual ~MarketInsightsService() = default;

  // Keyword ideas seen on the source app's result pages, without the context's tracked keywords.
  virtual Task<Result<SuggestionPageBo>> suggestions(QString contextUuid, int pageSize, QString sourceAppUuid,
                                                     std::optional<double> maxDifficulty = std::nullopt,
                                                     std::optional<int> minPopularity = std::nullopt,
                                                     QString ordering = QStringLiteral("-frequency"),
                                                     int page = 1) = 0;
  // Terms found in the metadata of the apps ranking for the tracked keyword.
  virtual Task<Result<SuggestionPageBo>> extractKeywords(int pageSize, QString sourceAppUuid,
                                                         QString trackedKeywordUuid,
                                                         std::optional<double> maxDifficulty = std::nullopt,
                                                         std::optional<int> minPopularity = std::nullopt,
                                                         QString ordering = QStringLiteral("-frequency"),
                                                         int page = 1) = 0;
  // The result page of an opportunity day.
  virtual Task<Result<RankingAppsPanelBo>> opportunityRankingApps(QString contextUuid, Instant day,
                                                                  QString trackedKeywordUuid, int page) = 0;
  // The apps of the latest measurement of the tracked keyword.
  virtual Task<Result<RankingAppsPanelBo>> rankingApps(int page, QString trackedKeywordUuid) = 0;
  // A calculation still running arrives as a retryable serviceUnavailable with a retry-after.
  virtual Task<Result<CompetitorDashboardBo>> competitors(QString contextUuid, std::optional<Instant> fromUtc,
                                                          std::optional<Instant> toUtc) = 0;
  virtual Task<Result<void>> addCompetitor(QString contextUuid, QString trackedAppUuid) = 0;
  virtual Task<Result<RankingChartBo>> rankingHistory(QString contextUuid, std::optional<Instant> from = std::nullopt,
                                                      QList<QString> keywordUuids = {},
                                                      std::optional<Instant> to = std::nullopt) = 0;
  // Falls back to the owner's last answer of the same query, whatever its age, when the request
  // fails.
  virtual Task<Result<RatingsSummaryBo>> ratings(QString contextUuid, QString metric, QString ownerUserId,
                                                 std::optional<QString> storefront,
                                                 std::optional<Instant> from = std::nullopt,
                                                 QString ordering = QStringLiteral("storefront"), int page = 1,
                                                 QString search = QString(),
                                                 std::optional<Instant> to = std::nullopt) = 0;
};

}  // namespace qv
