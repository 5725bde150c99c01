// A tracked-keyword page read back from the local cache.
#pragma once

#include "entities/catalog/page_bo.h"
#include "entities/research/tracked_keyword_bo.h"

namespace qv {

struct CachedKeywordPageBo {
  PageBo<TrackedKeywordBo> page{};
  bool stale = false;  // the cache entry has passed its lifetime

  bool operator==(const CachedKeywordPageBo&) const = default;
};

}  // namespace qv
