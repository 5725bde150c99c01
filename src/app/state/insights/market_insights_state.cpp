// Copying the market insights state with changes.
#include "state/insights/market_insights_state.h"

namespace qv {

// Starts from a full copy and overwrites it field by field, so temporaryApp, which has no entry
// among the changes, passes through as it was. The receiver itself is left alone, and the caller
// gets the result by value.
MarketInsightsState MarketInsightsState::copyWith(const Changes& c) const {
  MarketInsightsState next = *this;
  if (c.status) next.status = *c.status;
  if (c.contextUuid) next.contextUuid = c.contextUuid;
  // A present entry that holds a null pointer drops the object, so chart, competitors and ratings
  // need no clear flag.
  if (c.chart) next.chart = *c.chart;
  if (c.presentationChart) next.presentationChart = *c.presentationChart;
  if (c.rankingApps) next.rankingApps = *c.rankingApps;
  // Has to follow the assignment above: with both given, the panel is first set and then dropped.
  if (c.clearRankingApps) next.rankingApps.reset();
  if (c.competitors) next.competitors = *c.competitors;
  if (c.ratings) next.ratings = *c.ratings;
  if (c.error) next.error = c.error;
  if (c.clearError) next.error.reset();
  // Two optionals deep: an outer value with an empty inner one erases the failure, whereas error
  // needs clearError for that.
  if (c.historyError) next.historyError = *c.historyError;
  if (c.ratingsError) next.ratingsError = *c.ratingsError;
  if (c.tableMode) next.tableMode = *c.tableMode;
  if (c.expandedChart) next.expandedChart = *c.expandedChart;
  if (c.hiddenSeries) next.hiddenSeries = *c.hiddenSeries;
  if (c.operationLoading) next.operationLoading = *c.operationLoading;
  if (c.ratingSearch) next.ratingSearch = *c.ratingSearch;
  if (c.ratingOrdering) next.ratingOrdering = *c.ratingOrdering;
  if (c.ratingMetric) next.ratingMetric = *c.ratingMetric;
  if (c.ratingStorefront) next.ratingStorefront = c.ratingStorefront;
  if (c.clearRatingStorefront) next.ratingStorefront.reset();
  if (c.ratingFromUtc) next.ratingFromUtc = *c.ratingFromUtc;
  if (c.ratingToUtc) next.ratingToUtc = *c.ratingToUtc;
  if (c.competitorsStatus) next.competitorsStatus = *c.competitorsStatus;
  if (c.competitorsBusy) next.competitorsBusy = *c.competitorsBusy;
  if (c.competitorsBlockingAppName) next.competitorsBlockingAppName = *c.competitorsBlockingAppName;
  if (c.competitorsError) next.competitorsError = c.competitorsError;
  if (c.clearCompetitorsError) next.competitorsError.reset();
  return next;
}

}  // namespace qv
