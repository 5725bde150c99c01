// Which keywords of one market context the backend has already seen the selected app rank for, 30
// to a page in the backend's fixed order. The backend computes the list (a calculation still
// running answers a retryable "service unavailable" with a retry-after, which callers poll); there
// is no cache and no demo implementation: the discovered-keywords sheet reads the backend in every
// mode. The operation never throws to its caller.
#pragma once

#include "core/result.h"
#include "core/task.h"
#include "entities/research/discovered_keyword_bo.h"

#include <QString>

namespace qv {

class DiscoveredKeywordService {
 public:
  virtual ~DiscoveredKeywordService() = default;

  // `page` is 1-based.
  virtual Task<Result<DiscoveredKeywordPageBo>> load(QString contextUuid, int page) = 0;
};

}  // namespace qv
