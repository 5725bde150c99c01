// Wire objects of the product analytics endpoints to business objects: only the fields the
// client uses are carried, lists are copied in the order received.
#pragma once

#include "entities/analytics/product_analytics_bo.h"
#include "entities/analytics/product_analytics_dtos.h"

namespace qv {

class KeywordDashboardDtoMapper {
 public:
  static KeywordDashboardBo toBo(const KeywordDashboardDto& dto);
};

class UpdateJobDtoMapper {
 public:
  // A "scope" that is not exactly the name of an UpdateScopeBo value raises FormatError, although
  // the scope is not kept.
  static UpdateJobBo toBo(const UpdateJobDto& dto);
};

class OpportunityDtoMapper {
 public:
  static KeywordOpportunityBo toOpportunityBo(const KeywordOpportunityDto& dto);
};

class AppVisibilityOverviewDtoMapper {
 public:
  static AppVisibilityOverviewBo toBo(const AppVisibilityOverviewDto& dto);
};

class AppOverviewJobDtoMapper {
 public:
  static AppOverviewJobBo toBo(const AppOverviewJobDto& dto);
};

}  // namespace qv
