// Thins a long rankings history to at most 500 dates for drawing, keeping the first and last
// dates and, in each interval, the dates of the best and worst positions.
#pragma once

#include "entities/insights/market_insights_bo.h"

#include <memory>

namespace qv {

class ChartDownsampler {
 public:
  static constexpr int kMaxDates = 500;

  // Pure. A chart of kMaxDates dates or fewer comes back as the very same object; a longer one
  // as a new chart of the kept dates, series shorter than the dates padded with gaps.
  static std::shared_ptr<const RankingChartBo> rankings(std::shared_ptr<const RankingChartBo> chart);

 private:
  static constexpr int kBuckets = (kMaxDates - 2) / 2;  // the first and last dates come on top
};

}  // namespace qv
