// The expiring local cache of JSON payloads. Operations fail by throwing from their task: an
// ownership violation (StorageArgumentError), a closed database (StorageStateError), a stored row
// that cannot be read back (StorageFormatError) or an engine failure (StorageEngineError).
#pragma once

#include "core/task.h"
#include "entities/storage/local_cache_entry_bo.h"
#include "entities/storage/local_cache_read_bo.h"

#include <QString>

#include <optional>

namespace qv {

// The academy's progress not yet sent to the server, one entry per owner in `histories`. It is
// the user's own work rather than a copy of server data, so invalidating the namespace keeps it.
inline const QString kAcademyProgressResourceKey = QStringLiteral("academy-progress-v1");

class LocalCacheService {
 public:
  virtual ~LocalCacheService() = default;

  // Stores the entry, replacing the one with the same namespace, owner and resource key.
  virtual Task<void> put(LocalCacheEntryBo entry) = 0;
  // An expired entry reads as stale, and comes without its entry unless `includeStale`.
  virtual Task<LocalCacheReadBo> read(LocalCacheNamespace cacheNamespace, std::optional<QString> ownerUserId,
                                      QString resourceKey, bool includeStale = true) = 0;
  // Removes every entry of the namespace owned by the owner (compared trimmed and lower-cased),
  // except the academy's unsent progress (kAcademyProgressResourceKey in `histories`).
  virtual Task<void> invalidate(LocalCacheNamespace cacheNamespace, QString ownerUserId) = 0;
  // Removes the entries of every user except their academy's unsent progress; global catalog
  // entries stay.
  virtual Task<void> clearPrivateData() = 0;
};

}  // namespace qv
