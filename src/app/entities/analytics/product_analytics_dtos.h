// Wire objects of the product analytics endpoints: the keyword dashboard, measurement-update jobs
// and visibility overview jobs. The same JSON is the payload of their local-cache entries, so
// every object reads strictly and writes every key back in its wire order, nulls included, and
// what the writer produces reads back to an equal object.
#pragma once

#include "core/clock.h"
#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace qv {

// ---- keyword dashboard ----

// Keyword counts by rank band.
struct DashboardDistributionDto {
  std::int64_t positions1To3 = 0;
  std::int64_t positions4To10 = 0;
  std::int64_t positions11To50 = 0;
  std::int64_t positions51To100 = 0;
  std::int64_t beyond100 = 0;
  std::int64_t unranked = 0;

  static DashboardDistributionDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const DashboardDistributionDto&) const = default;
};

struct MetricFreshnessDto {
  std::optional<std::int64_t> ageSeconds{};
  bool stale = true;

  static MetricFreshnessDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const MetricFreshnessDto&) const = default;
};

// The change of each indicator as the server reports it.
struct DashboardDeltasDto {
  std::optional<double> top3{};
  std::optional<double> top10{};
  std::optional<double> popularity{};
  std::optional<double> visibility{};
  std::optional<double> estimatedDownloads{};

  static DashboardDeltasDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const DashboardDeltasDto&) const = default;
};

// A short series per indicator.
struct DashboardSparklinesDto {
  QList<double> top3{};
  QList<double> top10{};
  QList<double> popularity{};
  QList<double> visibility{};
  QList<double> estimatedDownloads{};

  static DashboardSparklinesDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const DashboardSparklinesDto&) const = default;
};

// One day of the search-volume history.
struct VolumePointDto {
  Instant day{};
  std::optional<std::int64_t> value{};
  std::int64_t measuredKeywords = 0;

  static VolumePointDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const VolumePointDto&) const = default;
};

// GET dashboard/keywords/ and the cached dashboard.
struct KeywordDashboardDto {
  QString appUuid;
  std::optional<QString> storeAppId{};
  QString storefront;
  std::int64_t keywordCount = 0;
  std::int64_t top3Count = 0;
  std::int64_t top10Count = 0;
  std::optional<std::int64_t> popularityTotal{};
  std::optional<double> visibility{};
  std::optional<std::int64_t> estimatedDownloads{};
  QStringList unavailable{};
  Instant generatedAt{};
  DashboardDistributionDto distribution{};
  MetricFreshnessDto rankingFreshness{};
  MetricFreshnessDto popularityFreshness{};
  DashboardDeltasDto deltas{};
  DashboardSparklinesDto sparklines{};
  QList<VolumePointDto> volumeHistory{};

  static KeywordDashboardDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const KeywordDashboardDto&) const = default;
};

// ---- measurement-update jobs ----

// The body of POST dashboard/update-data/; every key is always written.
struct UpdateRequestDto {
  QString marketContextUuid;
  QString scope;  // the name of an UpdateScopeBo value
  QStringList keywordUuids;
  bool confirmPaused = false;

  static UpdateRequestDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const UpdateRequestDto&) const = default;
};

// Both update-data endpoints and the cached job.
struct UpdateJobDto {
  QString uuid;
  QString scope;
  QString marketContextUuid;
  QString status;
  std::int64_t keywordCount = 0;
  bool appQueued = false;
  bool duplicate = false;
  Instant createdAt{};
  Instant updatedAt{};
  std::int64_t completedCount = 0;
  std::int64_t failedCount = 0;
  std::int64_t totalCount = 0;
  double progress = 0;
  std::optional<QString> detail{};

  static UpdateJobDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const UpdateJobDto&) const = default;
};

// ---- visibility overview ----

// The body of POST dashboard/overview/visibility/jobs/.
struct AppOverviewRequestDto {
  QString app;  // the store app id
  QString storefront;

  static AppOverviewRequestDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AppOverviewRequestDto&) const = default;
};

// One day of the app's global visibility.
struct AppVisibilityPointDto {
  Instant registeredAt{};
  double value = 0;
  std::int64_t keywordCount = 0;
  std::int64_t scoredKeywordCount = 0;
  std::int64_t position1Count = 0;
  std::int64_t positions2To3Count = 0;
  std::int64_t positions4To10Count = 0;
  std::int64_t beyond10Count = 0;

  static AppVisibilityPointDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AppVisibilityPointDto&) const = default;
};

// One changed store-listing field.
struct MetadataChangeDto {
  QString field;
  QString label;
  std::optional<QString> before{};
  std::optional<QString> after{};
  QStringList beforeUrls{};
  QStringList afterUrls{};

  static MetadataChangeDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const MetadataChangeDto&) const = default;
};

// The store-listing changes seen on one day.
struct MetadataChangeEventDto {
  Instant registeredAt{};
  QList<MetadataChangeDto> changes{};

  static MetadataChangeEventDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const MetadataChangeEventDto&) const = default;
};

// An app that ranks for an opportunity's keyword.
struct OpportunityCompetitorDto {
  QString appUuid;
  std::optional<QString> storeAppId{};
  std::int64_t position = 0;

  static OpportunityCompetitorDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const OpportunityCompetitorDto&) const = default;
};

struct KeywordOpportunityDto {
  QString keywordUuid;
  QString keyword;
  double score = 0;
  double confidence = 0;
  std::int64_t popularity = 0;
  double difficulty = 0;
  std::optional<std::int64_t> currentPosition{};
  std::int64_t resultCount = 0;
  std::int64_t competitorCount = 0;
  QString category;
  QString recommendedAction;
  QStringList reasons{};
  std::optional<std::int64_t> previousPosition{};
  std::optional<std::int64_t> targetPosition{};
  std::optional<double> potentialVisibility{};
  // Lenient: an unreadable time reads as none.
  std::optional<Instant> scannedAt{};
  std::optional<Instant> popularityRegisteredAt{};
  std::optional<Instant> difficultyRegisteredAt{};
  QList<OpportunityCompetitorDto> competitorExamples{};
  // A day without a measured position is null.
  QList<std::optional<std::int64_t>> positionHistory{};

  static KeywordOpportunityDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const KeywordOpportunityDto&) const = default;
};

// The keyword opportunities found on one day.
struct OpportunityDayDto {
  Instant day{};
  std::int64_t count = 0;
  std::int64_t analyzedCount = 0;
  QList<KeywordOpportunityDto> items{};

  static OpportunityDayDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const OpportunityDayDto&) const = default;
};

// The overview a finished job carries, and the cached overview.
struct AppVisibilityOverviewDto {
  QString appUuid;
  std::optional<QString> storeAppId{};
  QString storefront;
  std::int64_t days = 0;
  Instant generatedAt{};
  Instant expiresAt{};  // the lifetime of the cached overview
  QList<AppVisibilityPointDto> points{};
  QList<MetadataChangeEventDto> metadataChanges{};
  std::int64_t opportunityCount = 0;
  QList<KeywordOpportunityDto> opportunities{};
  QList<OpportunityDayDto> opportunityDays{};
  QString opportunityAlgorithm{};

  static AppVisibilityOverviewDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AppVisibilityOverviewDto&) const = default;
};

// Both visibility-job endpoints.
struct AppOverviewJobDto {
  QString uuid;
  QString status;
  QString storeAppId;
  QString storefront;
  std::int64_t estimatedRemainingSeconds = 0;
  bool estimateBasedOnHistory = false;
  std::int64_t pollAfterSeconds = 0;
  std::optional<AppVisibilityOverviewDto> overview{};

  static AppOverviewJobDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AppOverviewJobDto&) const = default;
};

}  // namespace qv
