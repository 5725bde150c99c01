// Tracked keywords and their competitor previews from the wire to the business objects.
#include "entities/research/tracked_keyword_dto_mapper.h"

#include "core/mapped_list.h"

#include <QUrl>

namespace qv {
namespace {

// Tolerant parsing repairs small mistakes instead of rejecting them: a space in the path, as in "a
// b.png", is kept as "a%20b.png".
std::optional<QUrl> artworkAddress(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  QUrl url(*text, QUrl::TolerantMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

}  // namespace

// The values are matched by position, so their order must follow the members of the preview. The
// app uuid, ratings, quality and ban flag are dropped, which means that a banned competitor is
// mapped like any other.
KeywordCompetitorPreviewBo KeywordCompetitorPreviewDtoMapper::toBo(const KeywordCompetitorPreviewDto& dto) {
  return {dto.storeAppId, dto.position, dto.name, artworkAddress(dto.artworkUrl)};
}

// Each metric and its time are copied independently. A rank time without a rank therefore reaches
// `metricState`, which reports it as partialError.
TrackedKeywordBo TrackedKeywordDtoMapper::toBo(const TrackedKeywordDto& dto) {
  return {.uuid = dto.uuid,
          .marketContextUuid = dto.marketContextUuid,
          .keywordUuid = dto.keywordUuid,
          .keyword = dto.keyword,
          .state = dto.state,
          .note = dto.note,
          .isFavorite = dto.isFavorite,
          .updatedAt = dto.updatedAt,
          .tags = mappedList(dto.tags, [](const KeywordTagDto& tag) { return KeywordTagBo{tag.uuid}; }),
          .rank = dto.rank,
          .rankChange = dto.rankChange,
          .rankRegisteredAt = dto.rankRegisteredAt,
          .popularity = dto.popularity,
          .popularityRegisteredAt = dto.popularityRegisteredAt,
          .difficulty = dto.difficulty,
          .difficultyConfidence = dto.difficultyConfidence,
          .difficultyRegisteredAt = dto.difficultyRegisteredAt,
          .trend = dto.trend,
          .competitorTotal = dto.competitorTotal,
          .competitors = mappedList(dto.competitors, &KeywordCompetitorPreviewDtoMapper::toBo)};
}

// Count, page and page size are passed on as answered; none is worked out from the number of
// results.
PageBo<TrackedKeywordBo> TrackedKeywordPageDtoMapper::toBo(const TrackedKeywordPageDto& dto) {
  return {dto.count, dto.page, dto.pageSize, mappedList(dto.results, &TrackedKeywordDtoMapper::toBo)};
}

}  // namespace qv
