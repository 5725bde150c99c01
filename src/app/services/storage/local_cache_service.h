// The expiring local cache of JSON payloads. Operations fail by throwing from their task: an
// ownership violation (StorageArgumentError), a closed database (StorageStateError), a stored row
// that cannot be read back (StorageFormatError) or an engine failure (StorageEngineError).
#pragma once

#include "core/clock.h"
#include "core/task.h"
#include "entities/storage/local_cache_entry_bo.h"
#include "entities/storage/local_cache_read_bo.h"

#include <QString>

#include <optional>

namespace qv {

// The academy's progress not yet sent to the server, one entry per owner in `histories`. It is
// the user's own work rather than a copy of server data, so invalidating the namespace keeps it.
inline const QString kAcademyProgressResourceKey = QStringLiteral("academy-progress-v1");
// Text typed but not yet confirmed by the server (DraftStore): resource keys under this prefix in
// this namespace survive invalidation and sign-out, like the academy's progress.
inline constexpr LocalCacheNamespace kUnsentDraftNamespace = LocalCacheNamespace::histories;
inline const QString kUnsentDraftKeyPrefix = QStringLiteral("unsent-draft/");

class LocalCacheService {
 public:
  virtual ~LocalCacheService() = default;

  // Stores the entry, replacing the one with the same namespace, owner and resource key.
  virtual Task<void> put(LocalCacheEntryBo entry) = 0;
  // An expired entry reads as stale, and comes without its entry unless `includeStale`.
  virtual Task<LocalCacheReadBo> read(LocalCacheNamespace cacheNamespace, std::optional<QString> ownerUserId,
                                      QString resourceKey, bool includeStale = true) = 0;
  // Removes the one entry, if there is one. A cache without deletion lets it expire instead (an
  // expired, empty entry, which a read without stale entries does not return).
  virtual Task<void> remove(LocalCacheNamespace cacheNamespace, QString ownerUserId, QString resourceKey);
  // Removes every entry of the namespace owned by the owner (compared trimmed and lower-cased),
  // except the academy's unsent progress (kAcademyProgressResourceKey in `histories`) and unsent
  // drafts (kUnsentDraftKeyPrefix).
  virtual Task<void> invalidate(LocalCacheNamespace cacheNamespace, QString ownerUserId) = 0;
  // Removes the entries of every user except their academy's unsent progress; global catalog
  // entries stay. Nothing of the removed entries stays readable in the database's files.
  virtual Task<void> clearPrivateData() = 0;
  // Removes the entries of every owner but `ownerUserId` (compared trimmed and lower-cased; its
  // "#"-scopes, such as its demo data, are its own), except the academy's unsent progress, as
  // clearPrivateData() does; global catalog entries stay. Run at every sign-in, so that nothing
  // cached for an earlier user survives into another's session, also across restarts.
  virtual Task<void> removeOtherOwners(QString ownerUserId) = 0;
};

inline Task<void> LocalCacheService::remove(LocalCacheNamespace cacheNamespace, QString ownerUserId,
                                            QString resourceKey) {
  LocalCacheEntryBo expired;
  expired.cacheNamespace = cacheNamespace;
  expired.resourceKey = std::move(resourceKey);
  expired.ownerUserId = std::move(ownerUserId);
  expired.cachedAt = Instant{};
  expired.expiresAt = Instant{};
  co_await put(std::move(expired));
}

}  // namespace qv
