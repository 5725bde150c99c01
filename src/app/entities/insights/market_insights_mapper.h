// Mappers from the market insights wire objects to their business objects: lists keep their
// order, nothing is sorted, filtered or defaulted, dropped keys go no further.
#pragma once

#include "entities/insights/market_insights_bo.h"
#include "entities/insights/market_insights_dtos.h"

namespace qv {

class SuggestionPageMapper {
 public:
  static SuggestionPageBo toBo(const SuggestionPageDto& dto);
};

class RankingAppsPanelMapper {
 public:
  static RankingAppsPanelBo toBo(const RankingAppsPanelDto& dto);
};

class CompetitorDashboardMapper {
 public:
  static CompetitorDashboardBo toBo(const CompetitorDashboardDto& dto);
};

class RankingChartMapper {
 public:
  static RankingChartBo toBo(const RankingChartDto& dto);
};

class RatingsSummaryMapper {
 public:
  static RatingsSummaryBo toBo(const RatingsSummaryDto& dto);
};

}  // namespace qv
