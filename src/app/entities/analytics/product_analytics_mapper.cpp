// The product analytics mappers; the update-job mapping is the one that can refuse an answer.
#include "entities/analytics/product_analytics_mapper.h"

#include "core/format_error.h"
#include "core/mapped_list.h"

namespace qv {

// Copies analytics wire objects field by field into business objects that the rest of the client
// can use. Nested lists go through mappedList with a small converter for each element type, so the
// shape and order of the answer are kept. Converters build on one another: the overview job wraps
// the visibility overview, which reuses the opportunity converter for its main list and for each
// day's items. No state is held between calls. Apart from the scope check on update jobs, values
// pass through without being compared or corrected.
KeywordDashboardBo KeywordDashboardDtoMapper::toBo(const KeywordDashboardDto& dto) {
  const DashboardDistributionDto& bands = dto.distribution;
  const DashboardDeltasDto& deltas = dto.deltas;
  const DashboardSparklinesDto& lines = dto.sparklines;
  // Designated initializers must follow the declaration order of the struct, and a field left out
  // here silently takes its default. A new business field therefore needs its own line, or it
  // stays at that default.
  return {.keywordCount = dto.keywordCount,
          .top3Count = dto.top3Count,
          .top10Count = dto.top10Count,
          .estimatedDownloads = dto.estimatedDownloads,
          .generatedAt = dto.generatedAt,
          .distribution = {.positions1To3 = bands.positions1To3,
                           .positions4To10 = bands.positions4To10,
                           .positions11To50 = bands.positions11To50,
                           .positions51To100 = bands.positions51To100,
                           .beyond100 = bands.beyond100,
                           .unranked = bands.unranked},
          .deltas = {.top3 = deltas.top3,
                     .top10 = deltas.top10,
                     .popularity = deltas.popularity,
                     .visibility = deltas.visibility,
                     .estimatedDownloads = deltas.estimatedDownloads},
          .sparklines = {.top3 = lines.top3,
                         .top10 = lines.top10,
                         .popularity = lines.popularity,
                         .visibility = lines.visibility,
                         .estimatedDownloads = lines.estimatedDownloads},
          .volumeHistory = mappedList(dto.volumeHistory, [](const VolumePointDto& point) {
            // The type is spelled out because a lambda cannot deduce its return type from a bare
            // brace list.
            return VolumePointBo{.day = point.day, .value = point.value, .measuredKeywords = point.measuredKeywords};
          })};
}

// Checks the scope first and only then copies the rest. The result has no scope field, so a caller
// learns of an unknown scope only through the exception.
UpdateJobBo UpdateJobDtoMapper::toBo(const UpdateJobDto& dto) {
  // The received scope travels with the error, so the report can show which name was not
  // recognised.
  if (!updateScopeNamed(dto.scope)) throw FormatError(QStringLiteral("Unknown update scope."), dto.scope);
  return {.uuid = dto.uuid,
          .status = dto.status,
          .duplicate = dto.duplicate,
          .completedCount = dto.completedCount,
          .totalCount = dto.totalCount,
          .progress = dto.progress,
          .detail = dto.detail};
}

// Being static, this converts to a plain function pointer, which is how the overview mapper hands
// it to mappedList in two places; a change here affects both lists.
KeywordOpportunityBo OpportunityDtoMapper::toOpportunityBo(const KeywordOpportunityDto& dto) {
  return {.keywordUuid = dto.keywordUuid,
          .keyword = dto.keyword,
          .score = dto.score,
          .confidence = dto.confidence,
          .popularity = dto.popularity,
          .difficulty = dto.difficulty,
          .currentPosition = dto.currentPosition,
          .resultCount = dto.resultCount,
          .competitorCount = dto.competitorCount,
          .category = dto.category,
          .recommendedAction = dto.recommendedAction,
          .reasons = dto.reasons,
          .previousPosition = dto.previousPosition,
          .targetPosition = dto.targetPosition,
          .potentialVisibility = dto.potentialVisibility,
          .scannedAt = dto.scannedAt,
          .popularityRegisteredAt = dto.popularityRegisteredAt,
          .difficultyRegisteredAt = dto.difficultyRegisteredAt,
          .competitorExamples = mappedList(
              dto.competitorExamples,
              [](const OpportunityCompetitorDto& app) {
                return OpportunityCompetitorBo{.storeAppId = app.storeAppId, .position = app.position};
              }),
          .positionHistory = dto.positionHistory};
}

// Each list is converted on its own, so opportunityCount is the backend's number and is not
// recomputed from the opportunities list; the two may differ.
AppVisibilityOverviewBo AppVisibilityOverviewDtoMapper::toBo(const AppVisibilityOverviewDto& dto) {
  return {.storeAppId = dto.storeAppId,
          .storefront = dto.storefront,
          .generatedAt = dto.generatedAt,
          .points = mappedList(dto.points,
                               [](const AppVisibilityPointDto& point) {
                                 // The bands are cut differently from the dashboard's: position 1
                                 // has its own count and everything past 10 is a single one, so
                                 // the two sets do not match field by field.
                                 return AppVisibilityPointBo{.registeredAt = point.registeredAt,
                                                             .value = point.value,
                                                             .keywordCount = point.keywordCount,
                                                             .position1Count = point.position1Count,
                                                             .positions2To3Count = point.positions2To3Count,
                                                             .positions4To10Count = point.positions4To10Count,
                                                             .beyond10Count = point.beyond10Count};
                               }),
          .metadataChanges = mappedList(
              dto.metadataChanges,
              [](const MetadataChangeEventDto& event) {
                return MetadataChangeEventBo{
                    .registeredAt = event.registeredAt,
                    .changes = mappedList(event.changes, [](const MetadataChangeDto& change) {
                      // Text values and URL lists are both copied whichever of them the change
                      // uses; nothing here decides between them.
                      return MetadataChangeBo{.label = change.label,
                                              .before = change.before,
                                              .after = change.after,
                                              .beforeUrls = change.beforeUrls,
                                              .afterUrls = change.afterUrls};
                    })};
              }),
          .opportunityCount = dto.opportunityCount,
          .opportunities = mappedList(dto.opportunities, &OpportunityDtoMapper::toOpportunityBo),
          .opportunityDays = mappedList(dto.opportunityDays, [](const OpportunityDayDto& day) {
            // Each day carries its own analyzedCount, copied as received and not derived from the
            // number of items.
            return OpportunityDayBo{.day = day.day,
                                    .analyzedCount = day.analyzedCount,
                                    .items = mappedList(day.items, &OpportunityDtoMapper::toOpportunityBo)};
          })};
}

// The overview is optional and is not checked against the status: a job without one maps to an
// empty optional, whatever its status says.
AppOverviewJobBo AppOverviewJobDtoMapper::toBo(const AppOverviewJobDto& dto) {
  std::optional<AppVisibilityOverviewBo> overview;
  // The presence test must come before the dereference, since reading an empty optional is
  // undefined behaviour.
  if (dto.overview) overview = AppVisibilityOverviewDtoMapper::toBo(*dto.overview);
  return {.uuid = dto.uuid,
          .status = dto.status,
          .storeAppId = dto.storeAppId,
          .storefront = dto.storefront,
          .estimatedRemainingSeconds = dto.estimatedRemainingSeconds,
          .estimateBasedOnHistory = dto.estimateBasedOnHistory,
          .pollAfterSeconds = dto.pollAfterSeconds,
          .overview = std::move(overview)};
}

}  // namespace qv
