// Builds the tracked-keyword list's query values from the list's choices.
#include "entities/research/tracked_keyword_query_dto.h"

namespace qv {
namespace {

// Two uuids "a" and "b" give "a,b". An empty list gives no value rather than an empty text, which
// `isUnfiltered` would count as a filter.
std::optional<QString> joinedOrNone(const QStringList& uuids) {
  if (uuids.isEmpty()) return std::nullopt;
  return uuids.join(QLatin1Char(','));
}

}  // namespace

TrackedKeywordQueryDto TrackedKeywordQueryDto::of(QString marketContextUuid, KeywordSortBo ordering, int page,
                                                  int pageSize, const QString& search,
                                                  const QList<KeywordFilterBo>& filters, const QStringList& includeTags,
                                                  const QStringList& excludeTags, std::optional<bool> favorite) {
  // Search and filters stay absent here and are set below only when they are not empty.
  TrackedKeywordQueryDto query{.marketContextUuid = std::move(marketContextUuid),
                               .ordering = wireText(ordering),
                               .page = page,
                               .pageSize = pageSize,
                               .includeTags = joinedOrNone(includeTags),
                               .excludeTags = joinedOrNone(excludeTags),
                               .isFavorite = favorite};
  if (!search.isEmpty()) query.search = search;
  if (!filters.isEmpty()) query.filters = QString::fromUtf8(jsonText(toJsonValue(filters)));
  return query;
}

// Ordering, page and page size are not looked at: page 3 sorted by rank is still unfiltered, so a
// true answer does not identify one particular list.
bool TrackedKeywordQueryDto::isUnfiltered() const {
  return !search && !filters && !includeTags && !excludeTags && !isFavorite;
}

}  // namespace qv
