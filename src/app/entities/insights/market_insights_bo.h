// Business objects of the market insights answers: keyword ideas, apps ranking for a keyword,
// automatic competitors, rankings history and ratings. Immutable values shared by state holders,
// views, the demo services and the local MCP server.
#pragma once

#include "core/clock.h"
#include "entities/catalog/page_bo.h"
#include "entities/insights/competitor_insight_bo.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace qv {

struct KeywordSuggestionBo {
  QString keywordUuid{};
  QString keyword{};
  std::optional<int> popularity{};
  std::optional<double> difficulty{};
  int frequency = 0;  // result pages of the source app it was seen on
  QList<QString> sources{};
  bool alreadyTracked = false;

  bool operator==(const KeywordSuggestionBo&) const = default;
};

struct SuggestionPageBo {
  PageBo<KeywordSuggestionBo> page{};

  bool operator==(const SuggestionPageBo&) const = default;
};

struct RankingAppBo {
  QString appUuid{};
  std::optional<QString> storeAppId{};
  std::optional<int> position{};
  std::optional<QString> trackedAppUuid{};  // the user's tracked app for this store app, if any
  std::optional<QString> name{};
  std::optional<QUrl> artworkUrl{};
  std::optional<double> averageRating{};
  std::optional<int> ratingCount{};
  std::optional<double> quality{};

  bool operator==(const RankingAppBo&) const = default;
};

struct RankingAppsPanelBo {
  QString trackedKeywordUuid{};
  QString keyword{};
  QString storefront{};
  std::optional<Instant> registeredAt{};
  PageBo<RankingAppBo> page{};
};

struct CompetitorDashboardBo {
  QString storefront{};
  int keywordCount = 0;
  QList<CompetitorInsightBo> competitors{};
};

// Positions: 1 or more is the rank, 0 measured but outside the ranking, absent no measurement.
struct RankingSeriesBo {
  QString trackedKeywordUuid{};
  QString keyword{};
  QList<std::optional<int>> positions{};  // positions[i] belongs to the chart's dates[i]
};

struct RankingChartBo {
  Instant generatedAt{};
  QList<Instant> dates{};  // UTC days, in order
  QList<RankingSeriesBo> series{};
  int maxSeries = 0;  // the most series the server puts in one chart
};

struct RatingStoreBo {
  QString storefront{};
  QString displayName{};
  std::optional<int> ratingCount{};
  std::optional<double> averageRating{};
  std::optional<int> ratingChange{};
  std::optional<Instant> lastUpdatedAt{};
};

struct RatingHistoryPointBo {
  Instant registeredAt{};
  std::optional<double> value{};
  std::optional<QString> storefront{};
};

struct RatingVersionMarkerBo {
  Instant releasedAt{};
  QString version{};
};

struct RatingsSummaryBo {
  QString appUuid{};
  std::optional<QString> storeAppId{};
  std::optional<int> ratingTotal{};
  std::optional<double> averageRating{};
  std::optional<int> ratingChange{};
  int storefrontCount = 0;
  bool stale = false;  // the server's own staleness mark
  QString metric{};
  QList<RatingHistoryPointBo> history{};
  QList<RatingVersionMarkerBo> versionMarkers{};
  PageBo<RatingStoreBo> stores{};
  // The request failed and this is the last answer kept for the same query: shown, but marked as
  // not brought up to date.
  bool servedFromCache = false;
};

}  // namespace qv
