// Wire-to-business mapping of the market insights answers.
#include "entities/insights/market_insights_mapper.h"

#include "core/mapped_list.h"

namespace qv {

namespace {

// An address that does not parse is as good as none.
std::optional<QUrl> marketInsightsMapperUrlOf(const std::optional<QString>& text) {
  // Three inputs end as absent: no text, an empty text, and a text that strict parsing rejects.
  // Strict mode matters, since the tolerant default would repair "a b.png" by encoding the space.
  // A relative text such as "logo.png" still counts as valid, so a result need not have a scheme
  // or host.
  if (!text) return std::nullopt;
  const QUrl url(*text, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

KeywordSuggestionBo suggestionOf(const KeywordSuggestionDto& dto) {
  // Filled by position, so the order must match the member order of the business object.
  return {dto.keywordUuid, dto.keyword, dto.popularity, dto.difficulty, dto.frequency, dto.sources, dto.alreadyTracked};
}

RankingAppBo rankingAppOf(const RankingAppDto& dto) {
  RankingAppBo app{.appUuid = dto.appUuid,
                   .storeAppId = dto.storeAppId,
                   .position = dto.position,
                   .trackedAppUuid = dto.trackedAppUuid,
                   .quality = dto.quality};
  // Without a snapshot these four members keep the defaults of RankingAppBo; the row itself stays
  // in the list, so the rows still match the page.
  if (dto.snapshot) {
    app.name = dto.snapshot->trackName;
    app.artworkUrl = marketInsightsMapperUrlOf(dto.snapshot->artworkUrl100);
    app.averageRating = dto.snapshot->averageUserRating;
    app.ratingCount = dto.snapshot->userRatingCount;
  }
  return app;
}

CompetitorInsightBo competitorOf(const CompetitorInsightDto& dto) {
  // The last three values are all optional doubles. Swapping two of them would compile without a
  // complaint and show, for instance, a quality as a rating.
  return {dto.appUuid,      dto.storeAppId,       dto.name,   marketInsightsMapperUrlOf(dto.artworkUrl), dto.overlapCount,
          dto.rankingFrequency, dto.averageRating, dto.quality};
}

RankingSeriesBo seriesOf(const RankingSeriesDto& dto) { return {dto.trackedKeywordUuid, dto.keyword, dto.positions}; }

RatingStoreBo storeOf(const RatingStoreDto& dto) {
  // An optional double converts implicitly to an optional int, so an average of 4.7 put in a
  // count's place could compile and become 4.
  return {dto.storefront, dto.displayName, dto.ratingCount, dto.averageRating, dto.ratingChange, dto.lastUpdatedAt};
}

RatingHistoryPointBo pointOf(const RatingHistoryPointDto& dto) { return {dto.registeredAt, dto.value, dto.storefront}; }

RatingVersionMarkerBo markerOf(const RatingVersionMarkerDto& dto) { return {dto.releasedAt, dto.version}; }

}  // namespace

SuggestionPageBo SuggestionPageMapper::toBo(const SuggestionPageDto& dto) {
  // Count, page and page size are three plain ints in a row, and the compiler cannot notice a
  // change in their order. Count is copied from the answer, not taken from the mapped items.
  return {PageBo<KeywordSuggestionBo>{dto.count, dto.page, dto.pageSize, mappedList(dto.items, suggestionOf)}};
}

RankingAppsPanelBo RankingAppsPanelMapper::toBo(const RankingAppsPanelDto& dto) {
  return {dto.trackedKeywordUuid, dto.keyword, dto.storefront, dto.registeredAt,
          PageBo<RankingAppBo>{dto.count, dto.page, dto.pageSize, mappedList(dto.items, rankingAppOf)}};
}

CompetitorDashboardBo CompetitorDashboardMapper::toBo(const CompetitorDashboardDto& dto) {
  return {dto.storefront, dto.keywordCount, mappedList(dto.competitors, competitorOf)};
}

RankingChartBo RankingChartMapper::toBo(const RankingChartDto& dto) {
  // Dates and positions are both passed on whole, absent positions included, which keeps their
  // indices lined up.
  return {dto.generatedAt, dto.dates, mappedList(dto.series, seriesOf), dto.maxSeries};
}

RatingsSummaryBo RatingsSummaryMapper::toBo(const RatingsSummaryDto& dto) {
  // Only the stores are wrapped in a page, with the summary's own paging numbers; history and
  // markers go over as plain lists.
  return {dto.appUuid,
          dto.storeAppId,
          dto.ratingTotal,
          dto.averageRating,
          dto.ratingChange,
          dto.storefrontCount,
          dto.stale,
          dto.metric,
          mappedList(dto.history, pointOf),
          mappedList(dto.versionMarkers, markerOf),
          PageBo<RatingStoreBo>{dto.count, dto.page, dto.pageSize, mappedList(dto.stores, storeOf)}};
}

}  // namespace qv
