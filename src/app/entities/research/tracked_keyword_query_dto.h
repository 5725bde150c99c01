// The query values of one tracked-keyword list request. Absent values are not sent; `of` builds
// them from the list's choices, leaving out a search, filters and tag sets that are empty.
#pragma once

#include "entities/research/keyword_filter_bo.h"
#include "entities/research/keyword_sort_bo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

struct TrackedKeywordQueryDto {
  QString marketContextUuid{};
  QString ordering{};  // a KeywordSortBo wire text
  int page = 1;        // 1-based
  int pageSize = 0;
  std::optional<QString> search{};
  std::optional<QString> filters{};      // one JSON array text of KeywordFilterBo::toJson objects
  std::optional<QString> includeTags{};  // tag uuids joined with ","
  std::optional<QString> excludeTags{};
  std::optional<bool> isFavorite{};

  // A search of blanks is still a search; the favourite flag is sent whenever it is given, false
  // included. Tags are joined in the order given.
  static TrackedKeywordQueryDto of(QString marketContextUuid, KeywordSortBo ordering, int page, int pageSize,
                                   const QString& search, const QList<KeywordFilterBo>& filters,
                                   const QStringList& includeTags, const QStringList& excludeTags,
                                   std::optional<bool> favorite);

  // No search, filters, tags or favourite flag: the plain list, the only one worth caching.
  bool isUnfiltered() const;

  bool operator==(const TrackedKeywordQueryDto&) const = default;
};

}  // namespace qv
