// Row mapping of the local cache.
#include "entities/storage/local_cache_mapper.h"

#include "entities/auth/normalized_email.h"
#include "entities/storage/object_box_utc_date_time_mapper.h"

namespace qv {

QString LocalCacheMapper::normalizeOwner(const QString& ownerUserId) { return normalizedEmail(ownerUserId); }

QString LocalCacheMapper::storageKey(LocalCacheNamespace ns, const std::optional<QString>& ownerUserId,
                                     const QString& resourceKey) {
  // Only an absent owner becomes _global; an empty one is normalised like any other.
  const QString owner = ownerUserId ? normalizeOwner(*ownerUserId) : QStringLiteral("_global");
  // Owner " User-7 ", namespace ratings and key " 42 " give "user-7|ratings|42".
  return owner + u'|' + LocalCacheNamespaceStorage::name(ns) + u'|' + resourceKey.trimmed();
}

LocalCacheEntryDbo LocalCacheMapper::toDbo(const LocalCacheEntryBo& entry, std::int64_t id) {
  LocalCacheEntryDbo row;
  row.id = id;
  row.storageKey = storageKey(entry.cacheNamespace, entry.ownerUserId, entry.resourceKey);
  row.cacheNamespace = LocalCacheNamespaceStorage::name(entry.cacheNamespace);
  // Kept untrimmed, unlike in the storage key, so " 42 " and "42" are different resource keys
  // under one storage key.
  row.resourceKey = entry.resourceKey;
  // Same normalisation as in the storage key, so the row's owner and its key agree.
  if (entry.ownerUserId) row.ownerUserId = normalizeOwner(*entry.ownerUserId);
  row.payload = entry.payload;
  row.cachedAtEpochSeconds = ObjectBoxUtcDateTimeMapper::toEpochSeconds(entry.cachedAt);
  // Fractions of a second are dropped: an expiry at 100.7 s is stored as 100, and the entry read
  // back goes stale that much earlier.
  row.expiresAtEpochSeconds = ObjectBoxUtcDateTimeMapper::toEpochSeconds(entry.expiresAt);
  row.syncToken = entry.syncToken;
  if (entry.sourceUpdatedAt) {
    row.sourceUpdatedAtEpochSeconds = ObjectBoxUtcDateTimeMapper::toEpochSeconds(*entry.sourceUpdatedAt);
  }
  return row;
}

LocalCacheEntryBo LocalCacheMapper::toBo(const LocalCacheEntryDbo& row) {
  LocalCacheEntryBo entry;
  // Throws on an unknown name before the other fields are read, so no half-filled entry is
  // returned.
  entry.cacheNamespace = LocalCacheNamespaceStorage::parse(row.cacheNamespace);
  entry.resourceKey = row.resourceKey;
  entry.payload = row.payload;
  entry.ownerUserId = row.ownerUserId;
  entry.cachedAt = ObjectBoxUtcDateTimeMapper::fromEpochSeconds(row.cachedAtEpochSeconds);
  entry.expiresAt = ObjectBoxUtcDateTimeMapper::fromEpochSeconds(row.expiresAtEpochSeconds);
  entry.syncToken = row.syncToken;
  // An absent time stays absent; reading it as 0 would mean 1970.
  if (row.sourceUpdatedAtEpochSeconds) {
    entry.sourceUpdatedAt = ObjectBoxUtcDateTimeMapper::fromEpochSeconds(*row.sourceUpdatedAtEpochSeconds);
  }
  return entry;
}

}  // namespace qv
