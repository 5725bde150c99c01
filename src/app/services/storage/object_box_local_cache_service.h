// The local cache kept in the local database; also forgets owned entries during session recovery.
#pragma once

#include "core/clock.h"
#include "services/storage/local_cache_service.h"
#include "services/storage/local_database_service.h"
#include "services/storage/safe_draft_persistence.h"

#include <memory>

namespace qv {

class ObjectBoxLocalCacheService final : public LocalCacheService, public SafeDraftPersistence {
 public:
  explicit ObjectBoxLocalCacheService(std::shared_ptr<LocalDatabaseService> database, const Clock& clock = systemClock());

  Task<void> put(LocalCacheEntryBo entry) override;
  Task<LocalCacheReadBo> read(LocalCacheNamespace cacheNamespace, std::optional<QString> ownerUserId,
                              QString resourceKey, bool includeStale = true) override;
  Task<void> remove(LocalCacheNamespace cacheNamespace, QString ownerUserId, QString resourceKey) override;
  Task<void> invalidate(LocalCacheNamespace cacheNamespace, QString ownerUserId) override;
  Task<void> clearPrivateData() override;
  Task<void> removeOtherOwners(QString ownerUserId) override;

  // clearPrivateData(), except unsent drafts (kUnsentDraftKeyPrefix).
  Task<void> clearProtectedData() override;
  // The cache holds no drafts; completes at once.
  Task<void> preserveAllowedDrafts() override;

 private:
  // Removes every owned entry but queued academy progress and drafts under a non-empty
  // `keptDraftPrefix`, then empties the database's log.
  void removeOwnedEntries(const QString& keptDraftPrefix);

  std::shared_ptr<LocalDatabaseService> m_database;
  const Clock& m_clock;
};

}  // namespace qv
