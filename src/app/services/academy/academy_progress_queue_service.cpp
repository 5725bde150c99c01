// The queue's read-modify-write of its one cache entry per owner, serialised on a chain so two
// operations never interleave within the process.
#include "services/academy/academy_progress_queue_service.h"

#include "core/json.h"

#include <algorithm>

namespace qv {
namespace {

// An expired entry counts as absent; unreadable text, a value that is not a list and records
// that do not fit read as nothing.
Task<QList<AcademyPendingProgress>> academyProgressQueueServiceReadStored(std::shared_ptr<LocalCacheService> cache, QString owner) {
  const LocalCacheReadBo found = co_await cache->read(LocalCacheNamespace::histories, owner,
                                                      kAcademyProgressResourceKey, false);
  QList<AcademyPendingProgress> records;
  if (!found.entry || found.entry->payload.isEmpty()) co_return records;
  Json list;
  try {
    list = parseJson(found.entry->payload.toUtf8());
  } catch (const FormatError&) {
    co_return records;
  }
  if (!list.is_array()) co_return records;
  const std::size_t examined = std::min<std::size_t>(list.size(), AcademyProgressQueueService::kMaxRecords);
  for (std::size_t i = 0; i < examined; ++i) {
    if (auto record = AcademyPendingProgress::fromStored(list[i])) records.append(std::move(*record));
  }
  co_return records;
}

// Every write replaces the whole entry, which renews its 30 days.
Task<void> writeStored(std::shared_ptr<LocalCacheService> cache, Instant now, QString owner,
                       QList<AcademyPendingProgress> records) {
  Json list = Json::array();
  for (const AcademyPendingProgress& record : records) list.push_back(record.toStored());
  LocalCacheEntryBo entry;
  entry.cacheNamespace = LocalCacheNamespace::histories;
  entry.resourceKey = kAcademyProgressResourceKey;
  entry.payload = QString::fromUtf8(jsonText(list));
  entry.ownerUserId = std::move(owner);
  entry.cachedAt = now;
  entry.expiresAt = now + AcademyProgressQueueService::kLifetime;
  co_await cache->put(std::move(entry));
}

}  // namespace

AcademyProgressQueueService::AcademyProgressQueueService(std::shared_ptr<LocalCacheService> cache, const Clock& clock)
    : m_cache(std::move(cache)), m_clock(clock) {}

Task<void> AcademyProgressQueueService::put(QString owner, AcademyPendingProgress record) {
  return m_operations.run([cache = m_cache, clock = &m_clock, owner = std::move(owner),
                           record = std::move(record)]() -> Task<void> {
    QList<AcademyPendingProgress> records = co_await academyProgressQueueServiceReadStored(cache, owner);
    records.removeIf([&](const AcademyPendingProgress& stored) { return stored.uuid == record.uuid; });
    records.append(record);
    if (records.size() > kMaxRecords) records.remove(0, records.size() - kMaxRecords);
    co_await writeStored(cache, clock->now(), owner, std::move(records));
  });
}

Task<QList<AcademyPendingProgress>> AcademyProgressQueueService::read(QString owner) {
  return m_operations.run([cache = m_cache, owner = std::move(owner)] { return academyProgressQueueServiceReadStored(cache, owner); });
}

Task<void> AcademyProgressQueueService::acknowledge(QString owner, AcademyPendingProgress sent, std::int64_t revision,
                                                    bool removeIfUnchanged) {
  return m_operations.run([cache = m_cache, clock = &m_clock, owner = std::move(owner), sent = std::move(sent),
                           revision, removeIfUnchanged]() -> Task<void> {
    QList<AcademyPendingProgress> records = co_await academyProgressQueueServiceReadStored(cache, owner);
    const auto stored = std::find_if(records.begin(), records.end(),
                                     [&](const AcademyPendingProgress& record) { return record.uuid == sent.uuid; });
    if (stored == records.end() || stored->version != sent.version) co_return;
    if (removeIfUnchanged && stored->progress.sameValues(sent.progress)) {
      records.erase(stored);
    } else {
      // Changed since it was sent: it goes again with the server's revision.
      stored->progress.revision = std::max(stored->progress.revision, revision);
    }
    co_await writeStored(cache, clock->now(), owner, std::move(records));
  });
}

Task<void> AcademyProgressQueueService::discard(QString owner, QString uuid, QString version) {
  return m_operations.run([cache = m_cache, clock = &m_clock, owner = std::move(owner), uuid = std::move(uuid),
                           version = std::move(version)]() -> Task<void> {
    QList<AcademyPendingProgress> records = co_await academyProgressQueueServiceReadStored(cache, owner);
    records.removeIf([&](const AcademyPendingProgress& record) {
      return record.uuid == uuid && record.version == version;
    });
    co_await writeStored(cache, clock->now(), owner, std::move(records));
  });
}

}  // namespace qv
