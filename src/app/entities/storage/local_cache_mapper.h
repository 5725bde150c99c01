// Between cache entries and their stored rows, and the storage key that makes a row unique.
#pragma once

#include "entities/storage/local_cache_entry_bo.h"
#include "entities/storage/local_cache_entry_dbo.h"

#include <cstdint>
#include <optional>

namespace qv {

class LocalCacheMapper {
 public:
  // "<owner trimmed, lower-cased, or _global>|<namespace>|<resource key trimmed>".
  static QString storageKey(LocalCacheNamespace ns, const std::optional<QString>& ownerUserId, const QString& resourceKey);
  // The owner as rows keep it: trimmed and lower-cased.
  static QString normalizeOwner(const QString& ownerUserId);

  static LocalCacheEntryDbo toDbo(const LocalCacheEntryBo& entry, std::int64_t id);
  // Throws StorageFormatError for an unknown namespace name or an epoch value out of range.
  static LocalCacheEntryBo toBo(const LocalCacheEntryDbo& row);
};

}  // namespace qv
