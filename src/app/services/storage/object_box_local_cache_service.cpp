// Cache operations over the local store, with the rule that only catalog entries are ownerless.
#include "services/storage/object_box_local_cache_service.h"

#include "entities/storage/local_cache_mapper.h"
#include "entities/storage/storage_errors.h"
#include "services/storage/local_store.h"

namespace qv {
namespace {

// Global catalog entries must not carry an owner (not even ""), private ones need a real one, so
// that clearing a user's data can never miss or over-reach.
void checkOwnership(LocalCacheNamespace ns, const std::optional<QString>& ownerUserId) {
  const QString name = QStringLiteral("ownerUserId");
  if (LocalCacheNamespaceStorage::isGlobal(ns)) {
    if (ownerUserId) {
      throw StorageArgumentError(name, ownerUserId, QStringLiteral("Global catalog entries cannot have a user owner."));
    }
    return;
  }
  if (!ownerUserId || ownerUserId->trimmed().isEmpty()) {
    throw StorageArgumentError(name, ownerUserId, QStringLiteral("Private cache entries require an owner user id."));
  }
}

}  // namespace

ObjectBoxLocalCacheService::ObjectBoxLocalCacheService(std::shared_ptr<LocalDatabaseService> database, const Clock& clock)
    : m_database(std::move(database)), m_clock(clock) {}

Task<void> ObjectBoxLocalCacheService::put(LocalCacheEntryBo entry) {
  checkOwnership(entry.cacheNamespace, entry.ownerUserId);
  LocalCacheEntryDbo row = LocalCacheMapper::toDbo(entry, 0);
  m_database->store().putCacheEntry(row);
  co_return;
}

Task<LocalCacheReadBo> ObjectBoxLocalCacheService::read(LocalCacheNamespace cacheNamespace,
                                                        std::optional<QString> ownerUserId, QString resourceKey,
                                                        bool includeStale) {
  checkOwnership(cacheNamespace, ownerUserId);
  const QString key = LocalCacheMapper::storageKey(cacheNamespace, ownerUserId, resourceKey);
  const std::optional<LocalCacheEntryDbo> row = m_database->store().findCacheEntry(key);
  if (!row) co_return LocalCacheReadBo{LocalCacheReadStatus::missing, std::nullopt};
  // Reading never deletes or refreshes: an expired row stays until it is overwritten or cleared.
  LocalCacheEntryBo entry = LocalCacheMapper::toBo(*row);
  if (entry.isStaleAt(m_clock.now())) {
    co_return LocalCacheReadBo{LocalCacheReadStatus::stale,
                               includeStale ? std::optional<LocalCacheEntryBo>(std::move(entry)) : std::nullopt};
  }
  co_return LocalCacheReadBo{LocalCacheReadStatus::fresh, std::move(entry)};
}

Task<void> ObjectBoxLocalCacheService::invalidate(LocalCacheNamespace cacheNamespace, QString ownerUserId) {
  checkOwnership(cacheNamespace, ownerUserId);
  // Refreshing what the server holds must not drop what it has not received yet.
  QStringList kept;
  if (cacheNamespace == LocalCacheNamespace::histories) {
    kept << LocalCacheMapper::storageKey(cacheNamespace, ownerUserId, kAcademyProgressResourceKey);
  }
  m_database->store().removeCacheEntries(LocalCacheNamespaceStorage::name(cacheNamespace),
                                         LocalCacheMapper::normalizeOwner(ownerUserId), kept,
                                         cacheNamespace == kUnsentDraftNamespace ? kUnsentDraftKeyPrefix : QString());
  co_return;
}

Task<void> ObjectBoxLocalCacheService::remove(LocalCacheNamespace cacheNamespace, QString ownerUserId,
                                              QString resourceKey) {
  checkOwnership(cacheNamespace, ownerUserId);
  m_database->store().removeCacheEntry(LocalCacheMapper::storageKey(cacheNamespace, ownerUserId, resourceKey));
  co_return;
}

void ObjectBoxLocalCacheService::removeOwnedEntries(const QString& keptDraftPrefix) {
  LocalStore& store = m_database->store();
  // As with invalidate: progress the server has not received yet is the user's, not a copy.
  store.removeOwnedCacheEntries(keptDraftPrefix, LocalCacheNamespaceStorage::name(LocalCacheNamespace::histories),
                                kAcademyProgressResourceKey);
  // The log still holds the pages the removed rows were on.
  store.truncateLog();
}

Task<void> ObjectBoxLocalCacheService::clearPrivateData() {
  removeOwnedEntries({});
  co_return;
}

Task<void> ObjectBoxLocalCacheService::removeOtherOwners(QString ownerUserId) {
  checkOwnership(LocalCacheNamespace::apps, ownerUserId);
  LocalStore& store = m_database->store();
  const int removed = store.removeOtherOwnersCacheEntries(LocalCacheMapper::normalizeOwner(ownerUserId),
                                                          LocalCacheNamespaceStorage::name(LocalCacheNamespace::histories),
                                                          kAcademyProgressResourceKey);
  if (removed > 0) store.truncateLog();
  co_return;
}

Task<void> ObjectBoxLocalCacheService::clearProtectedData() {
  // What the user typed or heard and the server never received (drafts, academy progress) comes
  // back when the same user signs in again; drafts go with the rest of the local data, never by a
  // sign-out. The log is emptied too, so the removed rows are not left readable for the next user.
  removeOwnedEntries(kUnsentDraftKeyPrefix);
  co_return;
}

Task<void> ObjectBoxLocalCacheService::preserveAllowedDrafts() { co_return; }

}  // namespace qv
