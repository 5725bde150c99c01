// Portfolio and app-search wire objects to the business objects the screens use.
#pragma once

#include "entities/catalog/page_bo.h"
#include "entities/portfolio/app_search_result_bo.h"
#include "entities/portfolio/portfolio_dtos.h"
#include "entities/portfolio/portfolio_overview_bo.h"

namespace qv {

class PortfolioDtoMapper {
 public:
  // Folders in the order received; entries are the tracked apps, then the temporary apps, sorted
  // stably by sort order, so equal orders list the tracked entry first. "app_count" is dropped.
  static PortfolioOverviewBo toBo(const PortfolioOverviewDto& dto);
  // Named by a non-blank alias, else the store title, else the store app id, else "App".
  static PortfolioItemBo toBo(const TrackedAppDto& dto);
  static PortfolioItemBo toBo(const TemporaryAppDto& dto);
  static PortfolioFolderBo toBo(const PortfolioFolderDto& dto);
  static AppSearchResultBo toBo(const AppSearchResultDto& dto);
  static PageBo<AppSearchResultBo> toBo(const AppSearchPageDto& dto);
};

}  // namespace qv
