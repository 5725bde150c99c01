// Which keywords match a typed phrase in one market context, one server page at a time, with
// their popularity, difficulty, the selected app's recent rank trend, competitor previews and
// whether the keyword is tracked there already. The backend matches, scores and pages (20 a
// page); there is no cache and no demo implementation: the add-keywords sheet searches the
// backend in every mode. The operation never throws to its caller.
#pragma once

#include "core/result.h"
#include "core/task.h"
#include "entities/research/keyword_search_bo.h"

#include <QString>

namespace qv {

class KeywordSearchService {
 public:
  virtual ~KeywordSearchService() = default;

  // `ordering` is "keyword" (relevance) or "popularity", "trend", "difficulty", each optionally
  // preceded by "-" for descending; `page` is 1-based; `query` is already normalised.
  virtual Task<Result<KeywordSearchPageBo>> search(QString contextUuid, QString ordering, int page, QString query) = 0;
};

}  // namespace qv
