// REST client of the market insights endpoints on the main HTTP client. It never catches: HTTP
// failures, answers without a body and unreadable answers reach the caller's guard unchanged.
// Dates go out as whole-second UTC text; a date outside 1970..9999 fails before anything is sent.
#pragma once

#include "core/clock.h"
#include "core/task.h"
#include "entities/insights/market_insights_dtos.h"
#include "services/http/http_client.h"
#include "services/observability/console_parse_error_logger.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

class MarketInsightsApiService {
 public:
  // The size of every page of ranking apps and ratings rows.
  static constexpr int kFixedPageSize = 100;

  MarketInsightsApiService(std::shared_ptr<HttpClient> client,
                           std::shared_ptr<const ConsoleParseErrorLogger> parseErrors);

  // Paths below are under /api/v1/desktop/insights/; every uuid goes in as one encoded segment,
  // and one that cannot be a segment ("", ".", "..") fails the call before anything is sent.
  // Query keys go out in the order listed; absent values are left out.

  // GET suggestions/?market_context_uuid&source_app_uuid&min_popularity&max_difficulty&ordering
  //   &exclude_tracked=true&page&page_size
  Task<SuggestionPageDto> suggestions(QString contextUuid, QString sourceAppUuid, std::optional<int> minPopularity,
                                      std::optional<double> maxDifficulty, QString ordering, int page, int pageSize);
  // GET keywords/{tracked keyword}/competitor-terms/?source_app_uuid&min_popularity&max_difficulty
  //   &ordering&page&page_size
  Task<SuggestionPageDto> extractKeywords(QString trackedKeywordUuid, QString sourceAppUuid,
                                          std::optional<int> minPopularity, std::optional<double> maxDifficulty,
                                          QString ordering, int page, int pageSize);
  // GET opportunities/{tracked keyword}/apps/?market_context_uuid&day&page&page_size=100
  Task<RankingAppsPanelDto> opportunityRankingApps(QString trackedKeywordUuid, QString contextUuid, Instant day,
                                                   int page);
  // GET rankings/apps/{tracked keyword}/?page&page_size=100
  Task<RankingAppsPanelDto> rankingApps(QString trackedKeywordUuid, int page);
  // GET competitors/?market_context_uuid&from_date&to_date
  Task<CompetitorDashboardDto> competitors(QString contextUuid, std::optional<Instant> from, std::optional<Instant> to);
  // POST competitors/ {"market_context_uuid", "tracked_app_uuid"}; the answer is not read.
  Task<void> addCompetitor(QString contextUuid, QString trackedAppUuid);
  // GET rankings/history/?market_context_uuid&keyword_uuids (one pair each)&from_date&to_date
  Task<RankingChartDto> rankingHistory(QString contextUuid, QList<QString> keywordUuids, std::optional<Instant> from,
                                       std::optional<Instant> to);
  // GET ratings/?market_context_uuid&from_date&to_date&search&ordering&metric&storefront&page
  //   &page_size=100
  Task<RatingsSummaryDto> ratings(QString contextUuid, std::optional<Instant> from, std::optional<Instant> to,
                                  QString search, QString ordering, QString metric, std::optional<QString> storefront,
                                  int page);

 private:
  std::shared_ptr<HttpClient> m_client;
  // Held like every REST client's; this one hands a decoding error on without logging it.
  std::shared_ptr<const ConsoleParseErrorLogger> m_parseErrors;
};

// A floating-point query value as the backend's clients write it: the shortest text that reads
// back the same, always with a decimal point (40 → "40.0", 37.5 → "37.5").
QString decimalQueryText(double value);

}  // namespace qv
