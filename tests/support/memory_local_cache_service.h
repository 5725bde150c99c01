// A local cache kept in memory, with the real one's key rules (owner compared trimmed and
// lower-cased, entries expire against the clock) and its keeping of unsent drafts on
// invalidation: enough for holders that keep text locally, shared between two holders to play a
// restart. `failing` makes every operation throw.
#pragma once

#include "entities/storage/local_cache_mapper.h"
#include "services/storage/local_cache_service.h"

#include <QMap>

#include <stdexcept>

namespace qv::test {

class MemoryLocalCacheService final : public LocalCacheService {
 public:
  explicit MemoryLocalCacheService(const Clock& clock = systemClock()) : m_clock(clock) {}

  QMap<QString, LocalCacheEntryBo> entries;  // by storage key
  bool failing = false;

  Task<void> put(LocalCacheEntryBo entry) override {
    check();
    entries.insert(LocalCacheMapper::storageKey(entry.cacheNamespace, entry.ownerUserId, entry.resourceKey), entry);
    co_return;
  }
  Task<LocalCacheReadBo> read(LocalCacheNamespace ns, std::optional<QString> owner, QString key,
                              bool includeStale) override {
    check();
    const auto found = entries.constFind(LocalCacheMapper::storageKey(ns, owner, key));
    if (found == entries.constEnd()) co_return LocalCacheReadBo{};
    if (found->isStaleAt(m_clock.now()))
      co_return LocalCacheReadBo{LocalCacheReadStatus::stale, includeStale ? std::optional(*found) : std::nullopt};
    co_return LocalCacheReadBo{LocalCacheReadStatus::fresh, *found};
  }
  Task<void> remove(LocalCacheNamespace ns, QString owner, QString key) override {
    check();
    entries.remove(LocalCacheMapper::storageKey(ns, owner, key));
    co_return;
  }
  Task<void> invalidate(LocalCacheNamespace ns, QString owner) override {
    check();
    entries.removeIf([&](const auto& item) {
      const LocalCacheEntryBo& entry = item.value();
      return entry.cacheNamespace == ns && entry.ownerUserId &&
             LocalCacheMapper::normalizeOwner(*entry.ownerUserId) == LocalCacheMapper::normalizeOwner(owner) &&
             !entry.resourceKey.startsWith(kUnsentDraftKeyPrefix);
    });
    co_return;
  }
  Task<void> clearPrivateData() override {
    check();
    entries.removeIf([](const auto& item) { return item.value().ownerUserId.has_value(); });
    co_return;
  }
  Task<void> removeOtherOwners(QString owner) override {
    check();
    const QString kept = LocalCacheMapper::normalizeOwner(owner);
    entries.removeIf([&](const auto& item) {
      const auto& entryOwner = item.value().ownerUserId;
      if (!entryOwner) return false;
      const QString normalized = LocalCacheMapper::normalizeOwner(*entryOwner);
      return normalized != kept && !normalized.startsWith(kept + QLatin1Char('#'));
    });
    co_return;
  }

 private:
  void check() const {
    if (failing) throw std::runtime_error("cache unavailable");
  }
  const Clock& m_clock;
};

}  // namespace qv::test
