// Market insights of the demo workspace: rankings history, ratings, the apps ranking for a keyword,
// automatic competitors and keyword ideas, all generated from the keywords of the catalogue's apps
// with fixed formulas by story. The owner and the source app never change an answer; the one
// write, adding a competitor, is refused with the read-only failure.
#pragma once

#include "services/demo/demo_fixture_repository.h"
#include "services/insights/market_insights_service.h"

#include <memory>

namespace qv {

class DemoMarketInsightsService final : public MarketInsightsService {
 public:
  static constexpr int kMaxSeries = 8;
  static constexpr int kRankingAppRows = 40;
  static constexpr int kCompetitorRows = 30;
  static constexpr int kCompetitorKeywordCount = 120;
  static constexpr int kSuggestionsSkipped = 45;
  static constexpr int kRowsPerPage = 100;

  explicit DemoMarketInsightsService(std::shared_ptr<DemoFixtureRepository> repository);

  // The context's keywords from the 46th on, as ideas: filtered, sorted ("-" descending; by
  // "popularity", "difficulty", "keyword", anything else by frequency) and paged.
  Task<Result<SuggestionPageBo>> suggestions(QString contextUuid, int pageSize, QString sourceAppUuid,
                                             std::optional<double> maxDifficulty = std::nullopt,
                                             std::optional<int> minPopularity = std::nullopt,
                                             QString ordering = QStringLiteral("-frequency"), int page = 1) override;
  // The suggestions of the first catalogue app in its first store, whatever the keyword.
  Task<Result<SuggestionPageBo>> extractKeywords(int pageSize, QString sourceAppUuid, QString trackedKeywordUuid,
                                                 std::optional<double> maxDifficulty = std::nullopt,
                                                 std::optional<int> minPopularity = std::nullopt,
                                                 QString ordering = QStringLiteral("-frequency"),
                                                 int page = 1) override;
  // Looks the keyword up by its keyword uuid (not its tracking): none in the context is the
  // missing-keyword failure.
  Task<Result<RankingAppsPanelBo>> opportunityRankingApps(QString contextUuid, Instant day, QString keywordUuid,
                                                          int page) override;
  // 40 rows; the demo app holds the row of its own rank when that is 40 or better.
  Task<Result<RankingAppsPanelBo>> rankingApps(int page, QString trackedKeywordUuid) override;
  // 30 competitors named after the app's story; the dates do not change them.
  Task<Result<CompetitorDashboardBo>> competitors(QString contextUuid, std::optional<Instant> fromUtc,
                                                  std::optional<Instant> toUtc) override;
  Task<Result<void>> addCompetitor(QString contextUuid, QString trackedAppUuid) override;
  // The first 8 keywords (of `keywordUuids` when given), one position a day.
  Task<Result<RankingChartBo>> rankingHistory(QString contextUuid, std::optional<Instant> from = std::nullopt,
                                              QList<QString> keywordUuids = {},
                                              std::optional<Instant> to = std::nullopt) override;
  // One row per store of the app; the total and the store count ignore the storefront and search.
  Task<Result<RatingsSummaryBo>> ratings(QString contextUuid, QString metric, QString ownerUserId,
                                         std::optional<QString> storefront, std::optional<Instant> from = std::nullopt,
                                         QString ordering = QStringLiteral("storefront"), int page = 1,
                                         QString search = QString(), std::optional<Instant> to = std::nullopt) override;

 private:
  std::shared_ptr<DemoFixtureRepository> m_repository;
};

}  // namespace qv
