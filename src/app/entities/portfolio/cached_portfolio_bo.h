// A portfolio overview read back from the local cache.
#pragma once

#include "entities/portfolio/portfolio_overview_bo.h"

namespace qv {

struct CachedPortfolioBo {
  PortfolioOverviewBo overview{};
  bool stale = false;  // the cache entry had expired when it was read

  bool operator==(const CachedPortfolioBo&) const = default;
};

}  // namespace qv
