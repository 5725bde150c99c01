// Unsent text in the local cache, one operation at a time.
#include "services/storage/draft_store.h"

#include <utility>

namespace qv {

DraftStore::DraftStore(std::shared_ptr<LocalCacheService> cache, const Clock& clock)
    : m_cache(std::move(cache)), m_clock(clock) {}

Task<void> DraftStore::put(QString owner, QString key, QString text) {
  return m_operations.run([cache = m_cache, clock = &m_clock, owner = std::move(owner), key = std::move(key),
                           text = std::move(text)]() -> Task<void> {
    LocalCacheEntryBo entry;
    entry.cacheNamespace = kUnsentDraftNamespace;
    entry.resourceKey = resourceKey(key);
    entry.payload = text.left(kMaxTextLength);
    entry.ownerUserId = owner;
    entry.cachedAt = clock->now();
    entry.expiresAt = entry.cachedAt + kLifetime;
    try {
      co_await cache->put(std::move(entry));
    } catch (...) {
      // The copy is missing; the text is still on screen and on its way to the server.
    }
  });
}

Task<std::optional<QString>> DraftStore::take(QString owner, QString key) {
  return m_operations.run([cache = m_cache, owner = std::move(owner),
                           key = std::move(key)]() -> Task<std::optional<QString>> {
    std::optional<QString> text;
    try {
      const LocalCacheReadBo found = co_await cache->read(kUnsentDraftNamespace, owner, resourceKey(key), false);
      if (found.entry) text = found.entry->payload.left(kMaxTextLength);
    } catch (...) {
      text.reset();
    }
    co_return text;
  });
}

Task<void> DraftStore::remove(QString owner, QString key) {
  return m_operations.run([cache = m_cache, owner = std::move(owner), key = std::move(key)]() -> Task<void> {
    try {
      co_await cache->remove(kUnsentDraftNamespace, owner, resourceKey(key));
    } catch (...) {
      // A copy left behind is overwritten by the next edit, or outlives its 30 days.
    }
  });
}

Task<void> DraftStore::removeIf(QString owner, QString key, QString text) {
  return removeIf(std::move(owner), QMap<QString, QString>{{std::move(key), std::move(text)}}, {});
}

Task<void> DraftStore::removeIf(QString owner, QMap<QString, QString> confirmed, QStringList alongside) {
  return m_operations.run([cache = m_cache, owner = std::move(owner), confirmed = std::move(confirmed),
                           alongside = std::move(alongside)]() -> Task<void> {
    try {
      bool newerLeft = false;
      for (auto each = confirmed.cbegin(); each != confirmed.cend(); ++each) {
        const QString stored = resourceKey(each.key());
        const LocalCacheReadBo found = co_await cache->read(kUnsentDraftNamespace, owner, stored, false);
        if (!found.entry) continue;
        if (found.entry->payload.left(kMaxTextLength) != each.value().left(kMaxTextLength)) {
          newerLeft = true;
          continue;
        }
        co_await cache->remove(kUnsentDraftNamespace, owner, stored);
      }
      if (newerLeft) co_return;
      for (const QString& key : alongside) co_await cache->remove(kUnsentDraftNamespace, owner, resourceKey(key));
    } catch (...) {
      // What could not be compared or removed stays: the next edit overwrites it, or it outlives
      // its 30 days.
    }
  });
}

}  // namespace qv
