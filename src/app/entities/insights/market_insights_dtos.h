// Wire objects of the market insights answers. Readers are strict: a missing or mistyped required
// key fails the whole answer, also a key the business object drops. Only the ratings family has
// writers, for the local copy of the last ratings answer.
#pragma once

#include "core/clock.h"
#include "core/json.h"
#include "entities/catalog/catalog_dtos.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

// Holds the answers as plain aggregates that the readers fill and the mappers then take apart. A
// page, panel, dashboard, chart or summary is the outer object and owns its rows by value in
// lists, so a copy stands on its own. Members in std::optional may be absent from an answer; the
// others must be there. The readers name members in designated initializers, so moving a member
// here means moving it in its fromJson as well, and adding a constructor would stop that form from
// compiling.
struct KeywordSuggestionDto {
  QString keywordUuid{};
  QString keyword{};
  std::optional<int> popularity{};
  std::optional<double> difficulty{};
  int frequency = 0;
  QList<QString> sources{};
  bool alreadyTracked = false;

  static KeywordSuggestionDto fromJson(const Json& json);
  // Compares member by member, including the exact double values. An absent popularity and a
  // popularity of 0 are different, and the order of sources counts.
  bool operator==(const KeywordSuggestionDto&) const = default;
};

// The mapper passes on the rows and the paging numbers only; generatedAt and sourceAppUuid end
// here, although the reader insists on both.
struct SuggestionPageDto {
  Instant generatedAt{};
  QString sourceAppUuid{};
  QList<KeywordSuggestionDto> items{};
  int count = 0;
  int page = 0;
  int pageSize = 0;

  static SuggestionPageDto fromJson(const Json& json);
  bool operator==(const SuggestionPageDto&) const = default;
};

struct RankingAppDto {
  QString appUuid{};
  std::optional<QString> storeAppId{};
  // Absent is distinct from 0; code that needs a number has to test for it first.
  std::optional<int> position{};
  Instant registeredAt{};
  bool alreadyTracked = false;
  std::optional<QString> trackedAppUuid{};
  std::optional<AppMetadataSnapshotDto> snapshot{};
  std::optional<double> quality{};

  static RankingAppDto fromJson(const Json& json);
  // Defaulted, so it relies on AppMetadataSnapshotDto having its own equality; without one this
  // operator would be deleted.
  bool operator==(const RankingAppDto&) const = default;
};

struct RankingAppsPanelDto {
  QString trackedKeywordUuid{};
  QString keyword{};
  QString storefront{};
  std::optional<Instant> registeredAt{};
  QList<RankingAppDto> items{};
  int count = 0;
  int page = 0;
  int pageSize = 0;

  static RankingAppsPanelDto fromJson(const Json& json);
  bool operator==(const RankingAppsPanelDto&) const = default;
};

struct CompetitorInsightDto {
  // Two identifiers of the same type sit side by side: the mapper keeps appUuid and drops
  // trackedAppUuid, so swapping them would compile and hand on the wrong one.
  QString trackedAppUuid{};
  QString appUuid{};
  std::optional<QString> storeAppId{};
  QString name{};
  std::optional<QString> artworkUrl{};
  int overlapCount = 0;
  std::optional<double> rankingFrequency{};
  std::optional<double> averageRating{};
  std::optional<double> quality{};
  std::optional<Instant> lastUpdatedAt{};

  static CompetitorInsightDto fromJson(const Json& json);
  bool operator==(const CompetitorInsightDto&) const = default;
};

struct CompetitorDashboardDto {
  Instant generatedAt{};
  QString marketContextUuid{};
  QString storefront{};
  int keywordCount = 0;
  QList<CompetitorInsightDto> competitors{};

  static CompetitorDashboardDto fromJson(const Json& json);
  bool operator==(const CompetitorDashboardDto&) const = default;
};

struct RankingSeriesDto {
  QString trackedKeywordUuid{};
  QString keyword{};
  QList<std::optional<int>> positions{};  // not checked against the chart's date count

  static RankingSeriesDto fromJson(const Json& json);
  bool operator==(const RankingSeriesDto&) const = default;
};

struct RankingChartDto {
  Instant generatedAt{};
  // Entry i of a series' positions belongs to dates[i]. Code that walks the two together must
  // bound the index by both lengths.
  QList<Instant> dates{};
  QList<RankingSeriesDto> series{};
  int maxSeries = 0;

  static RankingChartDto fromJson(const Json& json);
  bool operator==(const RankingChartDto&) const = default;
};

struct RatingStoreDto {
  QString storefront{};
  QString displayName{};
  std::optional<int> ratingCount{};
  std::optional<double> averageRating{};
  std::optional<int> ratingChange{};
  std::optional<Instant> lastUpdatedAt{};

  static RatingStoreDto fromJson(const Json& json);
  // Must write each required key of fromJson, since the saved summary is read back through it.
  Json toJson() const;
  bool operator==(const RatingStoreDto&) const = default;
};

struct RatingHistoryPointDto {
  Instant registeredAt{};
  std::optional<double> value{};
  std::optional<QString> storefront{};

  static RatingHistoryPointDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const RatingHistoryPointDto&) const = default;
};

struct RatingVersionMarkerDto {
  Instant releasedAt{};
  QString version{};

  static RatingVersionMarkerDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const RatingVersionMarkerDto&) const = default;
};

struct RatingsSummaryDto {
  Instant generatedAt{};
  QString appUuid{};
  std::optional<QString> storeAppId{};
  std::optional<int> ratingTotal{};
  std::optional<double> averageRating{};
  std::optional<int> ratingChange{};
  int storefrontCount = 0;
  std::optional<Instant> latestDataAt{};
  // Taken from the answer as sent, not worked out from latestDataAt, so changing one does not
  // update the other.
  bool stale = false;
  QString metric{};
  std::optional<QString> selectedStorefront{};
  QList<RatingHistoryPointDto> history{};
  QList<RatingVersionMarkerDto> versionMarkers{};
  QList<RatingStoreDto> stores{};
  int count = 0;
  int page = 0;
  int pageSize = 0;

  static RatingsSummaryDto fromJson(const Json& json);
  // All 17 keys in reading order, absent values as null, date-times as whole-second UTC text.
  Json toJson() const;
  bool operator==(const RatingsSummaryDto&) const = default;
};

}  // namespace qv
