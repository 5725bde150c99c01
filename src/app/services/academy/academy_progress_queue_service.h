// Lesson progress kept on this machine until the server has it: per owner, an ordered list of at
// most 100 records (one per lesson) in one local-cache entry that lives 30 days from its last
// write. Operations run one at a time in call order; a failed one does not stop the next.
//
// The same entry keeps what the owner has heard of each audio lesson not yet completed (at most
// 100 lessons, the oldest go), so listening adds up across openings and restarts. The server never
// sees it; an acknowledged record leaves it in place. Stored as {"records": [...], "listening":
// [...]}; a bare list of records (written before listening was kept) still reads.
#pragma once

#include "core/clock.h"
#include "core/serial_chain.h"
#include "entities/academy/academy_pending_progress.h"
#include "services/storage/local_cache_service.h"

#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace qv {

class AcademyProgressQueueService {
 public:
  static constexpr int kMaxRecords = 100;
  static constexpr std::chrono::seconds kLifetime{2'592'000};  // 30 days

  // Cache failures fail the operation's task; stored data that cannot be read never does (it
  // reads as empty, or loses the records that do not fit, and the next write replaces it).
  explicit AcademyProgressQueueService(std::shared_ptr<LocalCacheService> cache, const Clock& clock = systemClock());
  virtual ~AcademyProgressQueueService() = default;

  // Replaces the owner's record of that lesson (of any version) by `record`, at the end; beyond
  // kMaxRecords the oldest go. With `heard`, what was heard of the lesson is replaced too (and
  // dropped once the record is completed or nothing was heard).
  virtual Task<void> put(QString owner, AcademyPendingProgress record,
                         std::optional<QList<ListenedInterval>> heard = std::nullopt);
  // What the owner has heard of that lesson's version; empty when nothing is kept.
  virtual Task<QList<ListenedInterval>> heard(QString owner, QString uuid, QString version);
  // The owner's records, oldest first.
  virtual Task<QList<AcademyPendingProgress>> read(QString owner);
  // After `sent` was saved with the server's `revision`: removes the stored record when
  // `removeIfUnchanged` and its position, page and completed flag are still those sent, else
  // raises its revision to at least `revision`. No stored record of that lesson and version:
  // nothing is written.
  virtual Task<void> acknowledge(QString owner, AcademyPendingProgress sent, std::int64_t revision,
                                 bool removeIfUnchanged);
  // Removes the records of that lesson and version, and what was heard of it.
  virtual Task<void> discard(QString owner, QString uuid, QString version);

 private:
  std::shared_ptr<LocalCacheService> m_cache;
  const Clock& m_clock;
  SerialChain m_operations;
};

}  // namespace qv
