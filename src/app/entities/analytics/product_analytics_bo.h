// Business objects of the product analytics service: the KPI dashboard of a market context, the
// measurement-update jobs, and the visibility overview jobs with their points, store-listing
// changes and keyword opportunities. Immutable values; their lists are copies.
#pragma once

#include "core/clock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace qv {

// ---- keyword dashboard ----

struct RankingDistributionBo {
  std::int64_t positions1To3 = 0;
  std::int64_t positions4To10 = 0;
  std::int64_t positions11To50 = 0;
  std::int64_t positions51To100 = 0;
  std::int64_t beyond100 = 0;
  std::int64_t unranked = 0;
  bool operator==(const RankingDistributionBo&) const = default;
};

struct DashboardDeltasBo {
  std::optional<double> top3{};
  std::optional<double> top10{};
  std::optional<double> popularity{};
  std::optional<double> visibility{};
  std::optional<double> estimatedDownloads{};
  bool operator==(const DashboardDeltasBo&) const = default;
};

struct DashboardSparklinesBo {
  QList<double> top3{};
  QList<double> top10{};
  QList<double> popularity{};
  QList<double> visibility{};
  QList<double> estimatedDownloads{};
  bool operator==(const DashboardSparklinesBo&) const = default;
};

struct VolumePointBo {
  Instant day{};  // UTC
  std::optional<std::int64_t> value{};
  std::int64_t measuredKeywords = 0;
  bool operator==(const VolumePointBo&) const = default;
};

struct KeywordDashboardBo {
  std::int64_t keywordCount = 0;
  std::int64_t top3Count = 0;
  std::int64_t top10Count = 0;
  std::optional<std::int64_t> estimatedDownloads{};
  Instant generatedAt{};
  RankingDistributionBo distribution{};
  DashboardDeltasBo deltas{};
  DashboardSparklinesBo sparklines{};
  QList<VolumePointBo> volumeHistory{};
  // Days of the period it was asked for (periodDaysOf); none when not known: asked without a
  // range, or a copy kept before copies recorded their period. The server does not say it.
  std::optional<int> periodDays{};
  bool operator==(const KeywordDashboardBo&) const = default;
};

// The days a period covers, counting its first and last day; none without both ends.
std::optional<int> periodDaysOf(const std::optional<Instant>& fromUtc, const std::optional<Instant>& toUtc);

// A dashboard read from the local cache; `stale` once the entry had passed its lifetime.
struct CachedKeywordDashboardBo {
  KeywordDashboardBo dashboard{};
  bool stale = false;
  bool operator==(const CachedKeywordDashboardBo&) const = default;
};

// ---- measurement-update jobs ----

// What a measurement update covers.
enum class UpdateScopeBo { app, context, keywords, ratings };

// The wire name of a scope: "app", "context", "keywords", "ratings".
QString updateScopeName(UpdateScopeBo scope);
// The scope of exactly that name (case matters); none for anything else.
std::optional<UpdateScopeBo> updateScopeNamed(const QString& name);

struct UpdateJobBo {
  QString uuid;
  QString status;
  bool duplicate = false;  // the same update was already queued
  std::int64_t completedCount = 0;
  std::int64_t totalCount = 0;
  double progress = 0;  // percent, 0 to 100
  std::optional<QString> detail{};

  // "queued" or "running": the workspace keeps polling.
  bool active() const;
  // "completed", "partial" or "failed": polling stops and the data is reloaded. Any other
  // status is neither active nor terminal.
  bool terminal() const;

  bool operator==(const UpdateJobBo&) const = default;
};

// ---- visibility overview ----

// One day of the app's global visibility.
struct AppVisibilityPointBo {
  Instant registeredAt{};  // UTC, the day of the point
  double value = 0;
  std::int64_t keywordCount = 0;  // searches in which the app was found
  std::int64_t position1Count = 0;
  std::int64_t positions2To3Count = 0;
  std::int64_t positions4To10Count = 0;
  std::int64_t beyond10Count = 0;
  bool operator==(const AppVisibilityPointBo&) const = default;
};

struct MetadataChangeBo {
  QString label;  // the field's display name
  std::optional<QString> before{};
  std::optional<QString> after{};
  QStringList beforeUrls{};  // image addresses before the change
  QStringList afterUrls{};
  bool operator==(const MetadataChangeBo&) const = default;
};

struct MetadataChangeEventBo {
  Instant registeredAt{};  // UTC
  QList<MetadataChangeBo> changes{};
  bool operator==(const MetadataChangeEventBo&) const = default;
};

struct OpportunityCompetitorBo {
  std::optional<QString> storeAppId{};
  std::int64_t position = 0;
  bool operator==(const OpportunityCompetitorBo&) const = default;
};

struct KeywordOpportunityBo {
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
  std::optional<Instant> scannedAt{};
  std::optional<Instant> popularityRegisteredAt{};
  std::optional<Instant> difficultyRegisteredAt{};
  QList<OpportunityCompetitorBo> competitorExamples{};
  QList<std::optional<std::int64_t>> positionHistory{};  // null: no position that day
  bool operator==(const KeywordOpportunityBo&) const = default;
};

struct OpportunityDayBo {
  Instant day{};  // UTC
  std::int64_t analyzedCount = 0;
  QList<KeywordOpportunityBo> items{};
  bool operator==(const OpportunityDayBo&) const = default;
};

struct AppVisibilityOverviewBo {
  std::optional<QString> storeAppId{};
  QString storefront;
  Instant generatedAt{};  // UTC
  QList<AppVisibilityPointBo> points{};
  QList<MetadataChangeEventBo> metadataChanges{};
  std::int64_t opportunityCount = 0;
  QList<KeywordOpportunityBo> opportunities{};
  QList<OpportunityDayBo> opportunityDays{};
  bool operator==(const AppVisibilityOverviewBo&) const = default;
};

// A visibility overview calculation on the server. "queued" and "running" are still calculating
// (read the job again after `pollAfterSeconds`); "ready" carries the overview; any other status
// ended without one.
struct AppOverviewJobBo {
  QString uuid;
  QString status;
  QString storeAppId;
  QString storefront;
  std::int64_t estimatedRemainingSeconds = 0;
  bool estimateBasedOnHistory = false;
  std::int64_t pollAfterSeconds = 0;
  std::optional<AppVisibilityOverviewBo> overview{};
  bool operator==(const AppOverviewJobBo&) const = default;
};

}  // namespace qv
