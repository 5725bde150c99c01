// The queue's read-modify-write of its one cache entry per owner, serialised on a chain so two
// operations never interleave within the process.
#include "services/academy/academy_progress_queue_service.h"

#include "core/json.h"

#include <algorithm>

namespace qv {
namespace {

// Each operation loads the owner's whole entry into this pair of lists, edits it in memory and, if
// it changes anything stored, writes both lists back together. Running every operation through the
// one chain keeps another from slipping between a read and its write, which would lose an update.
// The queued work holds the cache by shared pointer and the clock by plain address, not the
// service itself, so the clock must outlive it. Both lists run from oldest to newest, because
// additions go to the end and trimming takes from the front.
struct StoredAcademyQueue {
  QList<AcademyPendingProgress> records;
  QList<AcademyListeningRecord> listening;
};

template <typename Item>
QList<Item> academyProgressQueueServiceReadList(const Json& list) {
  QList<Item> items;
  if (!list.is_array()) return items;
  // The cap counts items looked at, not items kept: with 150 stored and 10 misfits among the first
  // 100, the result is 90 items and the last 50 are never tried.
  const std::size_t examined = std::min<std::size_t>(list.size(), AcademyProgressQueueService::kMaxRecords);
  for (std::size_t i = 0; i < examined; ++i) {
    if (auto item = Item::fromStored(list[i])) items.append(std::move(*item));
  }
  return items;
}

// An expired entry counts as absent; unreadable text, a value of another shape and items that do
// not fit read as nothing.
Task<StoredAcademyQueue> academyProgressQueueServiceReadStored(std::shared_ptr<LocalCacheService> cache, QString owner) {
  const LocalCacheReadBo found = co_await cache->read(LocalCacheNamespace::histories, owner,
                                                      kAcademyProgressResourceKey, false);
  StoredAcademyQueue stored;
  if (!found.entry || found.entry->payload.isEmpty()) co_return stored;
  Json value;
  try {
    // Only the parsing is covered by the catch. A failure of the cache read above passes through
    // to the operation's task, so it cannot be mistaken for an empty queue and then overwritten.
    value = parseJson(found.entry->payload.toUtf8());
  } catch (const FormatError&) {
    co_return stored;
  }
  // A bare list leaves listening empty; the next write turns the entry into the object form.
  if (value.is_array()) {
    stored.records = academyProgressQueueServiceReadList<AcademyPendingProgress>(value);
  } else if (value.is_object()) {
    // Each key is looked up on its own, so a missing or misshapen one empties its own list and
    // leaves the other intact.
    if (const auto records = value.find("records"); records != value.end())
      stored.records = academyProgressQueueServiceReadList<AcademyPendingProgress>(*records);
    if (const auto listening = value.find("listening"); listening != value.end())
      stored.listening = academyProgressQueueServiceReadList<AcademyListeningRecord>(*listening);
  }
  co_return stored;
}

// Every write replaces the whole entry, which renews its 30 days.
Task<void> writeStored(std::shared_ptr<LocalCacheService> cache, Instant now, QString owner, StoredAcademyQueue stored) {
  Json records = Json::array();
  for (const AcademyPendingProgress& record : stored.records) records.push_back(record.toStored());
  Json listening = Json::array();
  for (const AcademyListeningRecord& heard : stored.listening) listening.push_back(heard.toStored());
  LocalCacheEntryBo entry;
  entry.cacheNamespace = LocalCacheNamespace::histories;
  entry.resourceKey = kAcademyProgressResourceKey;
  entry.payload = QString::fromUtf8(jsonText(JsonOut().put("records", records).put("listening", listening).json()));
  entry.ownerUserId = std::move(owner);
  entry.cachedAt = now;
  // Counted from the same instant as cachedAt: 2,592,000 seconds is 30 days of 86,400.
  entry.expiresAt = now + AcademyProgressQueueService::kLifetime;
  co_await cache->put(std::move(entry));
}

}  // namespace

AcademyProgressQueueService::AcademyProgressQueueService(std::shared_ptr<LocalCacheService> cache, const Clock& clock)
    : m_cache(std::move(cache)), m_clock(clock) {}

Task<void> AcademyProgressQueueService::put(QString owner, AcademyPendingProgress record,
                                            std::optional<QList<ListenedInterval>> heard) {
  return m_operations.run([cache = m_cache, clock = &m_clock, owner = std::move(owner), record = std::move(record),
                           heard = std::move(heard)]() -> Task<void> {
    StoredAcademyQueue stored = co_await academyProgressQueueServiceReadStored(cache, owner);
    QList<AcademyPendingProgress>& records = stored.records;
    // Removing before appending moves a lesson saved again to the newest place: A, B, C becomes B,
    // C, A after a put of A. It also keeps one record per lesson, which acknowledge relies on when
    // it takes the first match.
    records.removeIf([&](const AcademyPendingProgress& kept) { return kept.uuid == record.uuid; });
    records.append(record);
    // Reading yields at most 100 records, so the append makes 101 at worst and one goes from the
    // front.
    if (records.size() > kMaxRecords) records.remove(0, records.size() - kMaxRecords);
    // No value and an empty list differ: without a value the stored listening stays untouched,
    // while an empty list removes the lesson's entry.
    if (heard) {
      QList<AcademyListeningRecord>& listening = stored.listening;
      listening.removeIf([&](const AcademyListeningRecord& kept) { return kept.uuid == record.uuid; });
      // A completed lesson has nothing left to count.
      if (!record.progress.completed && !heard->isEmpty()) listening.append({record.uuid, record.version, *heard});
      if (listening.size() > kMaxRecords) listening.remove(0, listening.size() - kMaxRecords);
    }
    co_await writeStored(cache, clock->now(), owner, std::move(stored));
  });
}

Task<QList<AcademyPendingProgress>> AcademyProgressQueueService::read(QString owner) {
  // Reading goes through the chain too, so it sees the result of every put called before it. It
  // writes nothing and so does not extend the entry's life.
  return m_operations.run([cache = m_cache, owner = std::move(owner)]() -> Task<QList<AcademyPendingProgress>> {
    StoredAcademyQueue stored = co_await academyProgressQueueServiceReadStored(cache, owner);
    co_return std::move(stored.records);
  });
}

Task<QList<ListenedInterval>> AcademyProgressQueueService::heard(QString owner, QString uuid, QString version) {
  return m_operations.run([cache = m_cache, owner = std::move(owner), uuid = std::move(uuid),
                           version = std::move(version)]() -> Task<QList<ListenedInterval>> {
    const StoredAcademyQueue stored = co_await academyProgressQueueServiceReadStored(cache, owner);
    for (const AcademyListeningRecord& kept : stored.listening) {
      // The version must match as well, so intervals heard in an earlier file are not counted
      // towards a replaced one.
      if (kept.uuid == uuid && kept.version == version) co_return kept.intervals;
    }
    co_return QList<ListenedInterval>();
  });
}

Task<void> AcademyProgressQueueService::acknowledge(QString owner, AcademyPendingProgress sent, std::int64_t revision,
                                                    bool removeIfUnchanged) {
  return m_operations.run([cache = m_cache, clock = &m_clock, owner = std::move(owner), sent = std::move(sent),
                           revision, removeIfUnchanged]() -> Task<void> {
    StoredAcademyQueue kept = co_await academyProgressQueueServiceReadStored(cache, owner);
    QList<AcademyPendingProgress>& records = kept.records;
    const auto stored = std::find_if(records.begin(), records.end(),
                                     [&](const AcademyPendingProgress& record) { return record.uuid == sent.uuid; });
    // The record may have been discarded, or replaced by one of another version, while the request
    // was under way; the answer then says nothing about what is stored now.
    if (stored == records.end() || stored->version != sent.version) co_return;
    // If position 5000 was sent and 9000 has been stored since, the record stays with 9000 and
    // takes the server's revision for its next save.
    if (removeIfUnchanged && stored->progress.sameValues(sent.progress)) {
      records.erase(stored);
    } else {
      // Changed since it was sent: it goes again with the server's revision.
      stored->progress.revision = std::max(stored->progress.revision, revision);
    }
    co_await writeStored(cache, clock->now(), owner, std::move(kept));
  });
}

Task<void> AcademyProgressQueueService::discard(QString owner, QString uuid, QString version) {
  return m_operations.run([cache = m_cache, clock = &m_clock, owner = std::move(owner), uuid = std::move(uuid),
                           version = std::move(version)]() -> Task<void> {
    StoredAcademyQueue stored = co_await academyProgressQueueServiceReadStored(cache, owner);
    // Records of the lesson under another version stay. The entry is written back even when
    // nothing matched, which also renews its lifetime.
    stored.records.removeIf([&](const AcademyPendingProgress& record) {
      return record.uuid == uuid && record.version == version;
    });
    stored.listening.removeIf([&](const AcademyListeningRecord& heard) {
      return heard.uuid == uuid && heard.version == version;
    });
    co_await writeStored(cache, clock->now(), owner, std::move(stored));
  });
}

}  // namespace qv
