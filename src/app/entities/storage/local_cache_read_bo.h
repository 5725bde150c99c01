// What a cache read found: nothing, a fresh entry, or an expired one (with or without the entry).
#pragma once

#include "entities/storage/local_cache_entry_bo.h"

#include <optional>

namespace qv {

enum class LocalCacheReadStatus { missing, fresh, stale };

struct LocalCacheReadBo {
  LocalCacheReadStatus status = LocalCacheReadStatus::missing;
  std::optional<LocalCacheEntryBo> entry;  // never set when missing

  bool operator==(const LocalCacheReadBo&) const = default;
};

}  // namespace qv
