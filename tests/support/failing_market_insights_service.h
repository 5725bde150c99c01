// Market insights whose every read and write fails with the generic error: the base of fakes that
// script only the calls their tests reach, and the service of workspaces that never ask.
#pragma once

#include "core/app_error.h"
#include "services/insights/market_insights_service.h"

namespace qv::test {

// Each override is a coroutine that hands the error back as a Failure value, so callers meet it by
// awaiting the task and inspecting the Result, not by catching an exception. The parameters are
// unnamed because none is read: an empty string, an absent optional or an odd number gives the
// same outcome. A derived fake overrides the calls it scripts, and the others keep failing.
class FailingMarketInsightsService : public MarketInsightsService {
 public:
  Task<Result<SuggestionPageBo>> suggestions(QString, int, QString, std::optional<double>, std::optional<int>, QString,
                                             int) override {
    // The co_return is what makes the body a coroutine; the Failure converts to the Result that
    // the task carries.
    co_return Failure{AppError::genericFailure()};
  }
  Task<Result<SuggestionPageBo>> extractKeywords(int, QString, QString, std::optional<double>, std::optional<int>,
                                                 QString, int) override {
    co_return Failure{AppError::genericFailure()};
  }
  Task<Result<RankingAppsPanelBo>> opportunityRankingApps(QString, Instant, QString, int) override {
    co_return Failure{AppError::genericFailure()};
  }
  Task<Result<RankingAppsPanelBo>> rankingApps(int, QString) override { co_return Failure{AppError::genericFailure()}; }
  Task<Result<CompetitorDashboardBo>> competitors(QString, std::optional<Instant>, std::optional<Instant>) override {
    co_return Failure{AppError::genericFailure()};
  }
  // Nothing is stored, so adding a competitor has no effect on what competitors() answers
  // afterwards.
  Task<Result<void>> addCompetitor(QString, QString) override { co_return Failure{AppError::genericFailure()}; }
  Task<Result<RankingChartBo>> rankingHistory(QString, std::optional<Instant>, QList<QString>,
                                              std::optional<Instant>) override {
    co_return Failure{AppError::genericFailure()};
  }
  Task<Result<RatingsSummaryBo>> ratings(QString, QString, QString, std::optional<QString>, std::optional<Instant>,
                                         QString, int, QString, std::optional<Instant>) override {
    co_return Failure{AppError::genericFailure()};
  }
};

}  // namespace qv::test
