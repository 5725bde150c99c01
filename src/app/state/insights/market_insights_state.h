// What the market insights tabs show for the selected app in its active market context: the
// rankings history (whole and thinned for drawing), the apps ranking for one keyword, the
// automatic competitors and the ratings, with the view switches, the rating filters and the
// status of each operation.
#pragma once

#include "core/app_error.h"
#include "core/clock.h"
#include "entities/insights/market_insights_bo.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

// `loaded`: at least one of history, competitors and ratings is held, or the app is temporary
// (nothing is loaded for it); `error`: none of them is held after a load.
enum class MarketInsightsLoadStatus { initial, loading, loaded, error };

// `waiting`: another competitors calculation of the holder runs and blocks this one.
enum class CompetitorsLoadStatus { initial, loading, waiting, loaded, error };

// The loaded objects are shared, immutable and compared by identity: a new answer is a new
// object, so a state equals another only when it holds the very same answers.
struct MarketInsightsState {
  MarketInsightsLoadStatus status = MarketInsightsLoadStatus::initial;
  bool temporaryApp = false;  // set only when a load starts
  std::optional<QString> contextUuid{};
  std::shared_ptr<const RankingChartBo> chart{};
  // `chart` thinned for drawing; the very same object when it has 500 dates or fewer.
  std::shared_ptr<const RankingChartBo> presentationChart{};
  std::shared_ptr<const RankingAppsPanelBo> rankingApps{};  // the pages loaded so far
  std::shared_ptr<const CompetitorDashboardBo> competitors{};
  std::shared_ptr<const RatingsSummaryBo> ratings{};
  std::optional<AppError> error{};  // of the last load or operation
  // Why the rankings history or the ratings are not held: the failure of their last load, none
  // once they load. A failure is never shown as "nothing yet".
  std::optional<AppError> historyError{};
  std::optional<AppError> ratingsError{};
  bool tableMode = false;           // rankings and ratings tabs alike
  bool expandedChart = false;
  QSet<QString> hiddenSeries{};  // tracked keyword uuids
  bool operationLoading = false;  // a ranking-apps page, a ratings reload or an added competitor
  QString ratingSearch{};
  QString ratingOrdering = QStringLiteral("storefront");
  QString ratingMetric = QStringLiteral("total");
  std::optional<QString> ratingStorefront{};  // none: every storefront
  std::optional<Instant> ratingFromUtc{};
  std::optional<Instant> ratingToUtc{};
  CompetitorsLoadStatus competitorsStatus = CompetitorsLoadStatus::initial;
  bool competitorsBusy = false;  // a calculation runs, this one or the one that blocks it
  std::optional<QString> competitorsBlockingAppName{};
  std::optional<AppError> competitorsError{};

  // New values for some fields: an absent value keeps the field, and each clear flag wins over a
  // value given for the same field in the same call. `temporaryApp` is set only by a new load.
  struct Changes {
    std::optional<MarketInsightsLoadStatus> status = {};
    std::optional<QString> contextUuid = {};
    std::optional<std::shared_ptr<const RankingChartBo>> chart = {};
    std::optional<std::shared_ptr<const RankingChartBo>> presentationChart = {};
    std::optional<std::shared_ptr<const RankingAppsPanelBo>> rankingApps = {};
    std::optional<std::shared_ptr<const CompetitorDashboardBo>> competitors = {};
    std::optional<std::shared_ptr<const RatingsSummaryBo>> ratings = {};
    std::optional<AppError> error = {};
    std::optional<std::optional<AppError>> historyError = {};
    std::optional<std::optional<AppError>> ratingsError = {};
    std::optional<bool> tableMode = {};
    std::optional<bool> expandedChart = {};
    std::optional<QSet<QString>> hiddenSeries = {};
    std::optional<bool> operationLoading = {};
    std::optional<QString> ratingSearch = {};
    std::optional<QString> ratingOrdering = {};
    std::optional<QString> ratingMetric = {};
    std::optional<QString> ratingStorefront = {};
    std::optional<std::optional<Instant>> ratingFromUtc = {};
    std::optional<std::optional<Instant>> ratingToUtc = {};
    std::optional<CompetitorsLoadStatus> competitorsStatus = {};
    std::optional<bool> competitorsBusy = {};
    std::optional<std::optional<QString>> competitorsBlockingAppName = {};
    std::optional<AppError> competitorsError = {};
    bool clearError = false;
    bool clearRankingApps = false;
    bool clearRatingStorefront = false;
    bool clearCompetitorsError = false;
  };
  MarketInsightsState copyWith(const Changes& changes) const;

  bool operator==(const MarketInsightsState&) const = default;
};

}  // namespace qv
