/*
 * Keeps error reports in the preference store until the backend has taken them, and sends them in
 * passes. enqueue() adds a report to the stored list; a pass, started by the constructor, the
 * timer or flush(), reads the list, sends the due reports of the current owner one by one, and
 * removes or reschedules each. Every change to the list is a read-modify-write under Core's lock,
 * while the sends run outside it, so results are applied to a freshly read list. The session
 * generation is compared around waits, so that work begun in one session does not carry on in the
 * next.
 */
#include "services/reporting/diagnostic_queue_service.h"

#include "core/serial_chain.h"
#include "core/single_flight.h"
#include "entities/reporting/diagnostic_queue_entry.h"
#include "services/http/http_error_mapper.h"
#include "services/http/http_failure.h"
#include "services/reporting/diagnostic_queue_error.h"
#include "services/storage/preference_values.h"

#include <QList>
#include <QLoggingCategory>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace qv {
namespace {

Q_LOGGING_CATEGORY(lcReportQueue, "quorvanta.reporting")

using Entries = QList<DiagnosticQueueEntry>;

// Caps the counter, not the number of tries: an entry that failed ten times stays queued. The cap
// also limits the shift in afterFailure to 9 places.
constexpr int kMaxAttempts = 10;
constexpr std::int64_t kFirstDelaySeconds = 30;
constexpr std::int64_t kMaxBackOffSeconds = 3600;
constexpr std::int64_t kMaxRetryAfterSeconds = 86'400;

QByteArray diagnosticQueueServiceEncode(const Entries& entries) {
  Json list = Json::array();
  for (const DiagnosticQueueEntry& entry : entries) list.push_back(entry.toJson());
  return jsonText(list);
}

struct StoredQueue {
  Entries entries;
  QString problem;  // empty when the stored value read cleanly
};

// What the store holds under `key`. A value that cannot be read must not stop error reporting
// for good, so it gives an empty queue (and unreadable entries are left out) with the reason.
StoredQueue diagnosticQueueServiceReadStored(const PreferenceStore& store, const QString& key) {
  std::optional<QString> text;
  try {
    text = store.getString(key);
  } catch (const PreferenceTypeError&) {
    return {{}, QStringLiteral("Invalid diagnostic queue")};
  }
  // Nothing stored yet is a normal start, so no problem is reported.
  if (!text) return {};
  const QByteArray bytes = text->toUtf8();
  // Measured in UTF-8 bytes, the same unit enqueueLocked uses for its limit. A text above it is
  // given up whole, without parsing.
  if (bytes.size() > DiagnosticQueueService::kMaxBytes) return {{}, QStringLiteral("Diagnostic queue exceeds limit")};
  Json list;
  try {
    list = parseJson(bytes);
  } catch (const FormatError&) {
    return {{}, QStringLiteral("Invalid diagnostic queue")};
  }
  if (!list.is_array()) return {{}, QStringLiteral("Invalid diagnostic queue")};

  StoredQueue stored;
  int unreadable = 0;
  for (const Json& element : list) {
    // Caught per element, so one bad entry does not cost the others: five elements with two
    // unreadable ones give three entries and a problem text naming 2.
    try {
      stored.entries.append(DiagnosticQueueEntry::fromJson(element));
    } catch (const FormatError&) {
      ++unreadable;
    }
  }
  if (unreadable > 0) stored.problem = QStringLiteral("Diagnostic queue holds %1 unreadable entries").arg(unreadable);
  return stored;
}

// Rethrows the stored exception to learn its type. A failure without an HTTP response gives
// nothing, which refusedForGood treats as worth retrying.
std::optional<int> diagnosticQueueServiceStatusOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpFailure& http) {
    if (http.response() && http.response()->statusCode > 0) return http.response()->statusCode;
  } catch (...) {
  }
  return std::nullopt;
}

std::optional<std::chrono::seconds> retryAfterOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpFailure& http) {
    if (http.response()) return HttpErrorMapper::retryAfter(http.response()->headers);
  } catch (...) {
  }
  return std::nullopt;
}

// A 4xx status means that sending the same report again would not help, so 400 or 422 blocks it.
// 401, 408 and 429 can pass with time or a new sign-in, and 5xx or no status is retried too.
bool refusedForGood(std::optional<int> status) {
  return status && *status >= 400 && *status <= 499 && *status != 401 && *status != 408 && *status != 429;
}

// The entry after a failed send: blocked when the backend refused it as invalid, otherwise
// scheduled again after an exponential back-off that a longer "Retry-After" overrides.
DiagnosticQueueEntry afterFailure(DiagnosticQueueEntry entry, const std::exception_ptr& failure, std::int64_t now) {
  if (refusedForGood(diagnosticQueueServiceStatusOf(failure))) {
    entry.blocked = true;
    return entry;
  }
  entry.attempts = std::min(entry.attempts + 1, kMaxAttempts);
  // The delay doubles with each failure: 30 s, 60 s, 120 s and so on up to 1920 s at the seventh,
  // then 3600 s, since 30 << 7 = 3840 exceeds the cap.
  std::int64_t delay = std::min(kFirstDelaySeconds << (entry.attempts - 1), kMaxBackOffSeconds);
  // With a delay of 30 s, a Retry-After of 20 changes nothing, 120 gives 120, and 100000 is cut to
  // 86400.
  if (const auto retryAfter = retryAfterOf(failure); retryAfter && retryAfter->count() > delay) {
    delay = std::min<std::int64_t>(retryAfter->count(), kMaxRetryAfterSeconds);
  }
  entry.next = now + delay;
  return entry;
}

// Used for a report the backend already has an id for: only the additional information is passed
// on, and the main information stays unset.
ErrorReportUpdateDto completion(const ErrorReportCreateDto& payload) {
  return {.information = std::nullopt, .additionalInformation = payload.additionalInformation};
}

DiagnosticQueueEntry newEntry(const ErrorReportCreateDto& payload, const std::optional<QString>& owner,
                              std::optional<std::int64_t> reportId, const Entries& entries) {
  // A new report waits behind any back-off already imposed on its owner.
  std::int64_t next = 0;
  // With entries of this owner due at 1000 and 1600, the new one starts at 1600. Blocked entries
  // are ignored, as they are not sent again; without any other entry, next stays 0 and the report
  // is due at once.
  for (const DiagnosticQueueEntry& entry : entries) {
    if (entry.owner == owner && !entry.blocked) next = std::max(next, entry.next);
  }
  return {.id = payload.clientEventId, .owner = owner, .report = reportId, .payload = payload, .attempts = 0, .next = next};
}

}  // namespace

// Tasks and lambdas hold this state by shared pointer, so work already under way can finish after
// the service object is gone.
struct DiagnosticQueueService::Core {
  std::shared_ptr<ReportingApiService> api;
  SessionGenerationReader sessionGeneration;
  OwnerProvider owner;
  std::shared_ptr<PreferenceStore> store;
  // Not owned: the clock must outlive the service and any pass still running after it.
  Clock* clock;
  QString storageKey;
  bool closed = false;
  // Every read-modify-write of the stored list runs here, one after another.
  SerialChain lock;
  SingleFlight<SentReports> flushing;
  TimerHandle timer;

  std::int64_t nowSeconds() const {
    return std::chrono::floor<std::chrono::seconds>(clock->now()).time_since_epoch().count();
  }
};

namespace {

using CorePtr = std::shared_ptr<DiagnosticQueueService::Core>;

Task<void> writeEntries(CorePtr core, Entries entries) {
  const bool stored = co_await core->store->setString(core->storageKey, QString::fromUtf8(diagnosticQueueServiceEncode(entries)));
  // The store reports a refused write by its return value. Turning it into an exception keeps
  // enqueue() from succeeding with a report that was not saved.
  if (!stored) throw DiagnosticQueueError::notPersisted();
}

// Runs under the lock. A damaged stored value is replaced at once, so it is reported once and
// not on every pass.
Task<Entries> readEntries(CorePtr core) {
  StoredQueue stored = diagnosticQueueServiceReadStored(*core->store, core->storageKey);
  if (!stored.problem.isEmpty()) {
    qCWarning(lcReportQueue).noquote() << stored.problem << "- replaced by the readable entries";
    // A failed repair is only logged, and the readable entries are still returned, so the calling
    // operation goes on.
    try {
      co_await writeEntries(core, stored.entries);
    } catch (const std::exception& error) {
      qCWarning(lcReportQueue) << "The repaired diagnostic queue could not be stored:" << error.what();
    }
  }
  co_return stored.entries;
}

Task<void> enqueueLocked(CorePtr core, ErrorReportCreateDto payload, int generation,
                         std::optional<std::int64_t> reportId) {
  if (core->closed) throw DiagnosticQueueError::closed();
  if (core->sessionGeneration() != generation) throw DiagnosticQueueError::sessionChanged();
  const std::optional<QString> owner = co_await core->owner();
  // Checked again because the session may have changed while the owner was read; the report would
  // otherwise be filed under the wrong user.
  if (core->sessionGeneration() != generation) throw DiagnosticQueueError::sessionChanged();

  Entries entries = co_await readEntries(core);
  // Queueing the same event twice for one owner succeeds without a second entry, and the first
  // payload stays.
  for (const DiagnosticQueueEntry& entry : entries) {
    if (entry.id == payload.clientEventId && entry.owner == owner) co_return;
  }
  entries.append(newEntry(payload, owner, reportId, entries));
  // Tested on the list with the new entry included and before writing, so a refused report leaves
  // the queued ones in place.
  if (entries.size() > DiagnosticQueueService::kMaxEntries || diagnosticQueueServiceEncode(entries).size() > DiagnosticQueueService::kMaxBytes) {
    throw DiagnosticQueueError::full();
  }
  co_await writeEntries(core, entries);
}

Task<void> removeSent(CorePtr core, DiagnosticQueueEntry sent) {
  Entries entries = co_await readEntries(core);
  // Works on the list as it is now. Writing back the pass's own copy would lose reports queued
  // during the send.
  entries.removeIf([&](const DiagnosticQueueEntry& entry) { return entry.sameReport(sent); });
  co_await writeEntries(core, entries);
}

Task<void> recordFailure(CorePtr core, DiagnosticQueueEntry updated, bool rateLimited) {
  Entries entries = co_await readEntries(core);
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const DiagnosticQueueEntry& entry) { return entry.sameReport(updated); });
  if (found == entries.end()) co_return;  // removed meanwhile
  *found = updated;
  if (rateLimited) {
    // The backend throttles the user, not the report: the owner's other reports wait as long.
    for (DiagnosticQueueEntry& entry : entries) {
      // Waits are only lengthened: if the failed report is due at 5000, one due at 4000 moves to
      // 5000 and one due at 6000 stays.
      if (entry.owner == updated.owner && entry.next < updated.next) entry.next = updated.next;
    }
  }
  co_await writeEntries(core, entries);
}

// The backend's report id; an id below 1 is no acknowledgement.
Task<std::int64_t> send(CorePtr core, DiagnosticQueueEntry entry, int generation) {
  std::int64_t reportId = 0;
  // An entry with a report id completes an existing report, and that id is the result; otherwise
  // the report is created and the backend supplies the id.
  if (entry.report) {
    co_await core->api->updateError(*entry.report, completion(entry.payload), ReportingApiService::pinnedTo(generation));
    reportId = *entry.report;
  } else {
    const ErrorReportResponseDto response = co_await core->api->createError(entry.payload, ReportingApiService::pinnedTo(generation));
    reportId = response.reportId;
  }
  // This error carries no HTTP status, so afterFailure schedules the report again rather than
  // blocking it.
  if (reportId < 1) throw std::runtime_error("Invalid report acknowledgement");
  co_return reportId;
}

Task<SentReports> pass(CorePtr core) {
  SentReports sent;
  if (core->closed) co_return sent;
  const int generation = core->sessionGeneration();
  const std::optional<QString> owner = co_await core->owner();
  // Without a known owner nothing can be matched, and a session change during the wait makes the
  // owner out of date.
  if (!owner || core->sessionGeneration() != generation) co_return sent;

  Entries entries;
  try {
    // The lock covers the reading only, so enqueue() need not wait for the network sends that
    // follow.
    auto reading = core->lock.run([core] { return readEntries(core); });
    entries = co_await std::move(reading);
  } catch (...) {
    co_return sent;
  }

  int sends = 0;
  for (const DiagnosticQueueEntry& entry : entries) {
    // Checked before each send, so closing the service or changing the session stops the pass
    // between reports. The reports already sent are still answered.
    if (core->closed || core->sessionGeneration() != generation || sends >= DiagnosticQueueService::kReportsPerPass) {
      co_return sent;
    }
    // An entry is due from the very second in next onwards. Skipped entries do not count towards
    // the pass limit.
    if (entry.owner != owner || entry.blocked || core->nowSeconds() < entry.next) continue;

    std::int64_t reportId = 0;
    // C++ allows no co_await inside a catch block, so the failure is kept here and handled after
    // it.
    std::exception_ptr failure;
    try {
      reportId = co_await send(core, entry, generation);
    } catch (...) {
      failure = std::current_exception();
    }

    if (failure) {
      // A pass stops at its first failed send; the later reports wait for the next pass.
      const DiagnosticQueueEntry updated = afterFailure(entry, failure, core->nowSeconds());
      const bool rateLimited = diagnosticQueueServiceStatusOf(failure) == 429;
      // If recording fails, the stored entry keeps its old schedule and the next pass may try it
      // again.
      try {
        auto recording = core->lock.run([core, updated, rateLimited] { return recordFailure(core, updated, rateLimited); });
        co_await std::move(recording);
      } catch (...) {
      }
      co_return sent;
    }

    try {
      auto removing = core->lock.run([core, entry] { return removeSent(core, entry); });
      co_await std::move(removing);
    } catch (...) {
      // The report reached the backend but its entry may still be stored, so the pass ends without
      // listing it as sent.
      co_return sent;
    }
    // After a session change the entry is still removed, but its id is not handed to a caller in
    // the new session.
    if (core->sessionGeneration() == generation) sent.insert(entry.id, reportId);
    ++sends;
  }
  co_return sent;
}

Task<SentReports> flushCore(CorePtr core) {
  // Timer, constructor and flush() all start their passes through this one SingleFlight.
  return core->flushing.run([core] { return pass(core); });
}

}  // namespace

DiagnosticQueueService::DiagnosticQueueService(std::shared_ptr<ReportingApiService> api, const QString& environment,
                                               SessionGenerationReader sessionGeneration, OwnerProvider owner,
                                               std::shared_ptr<PreferenceStore> store, Clock& clock,
                                               Scheduler& scheduler)
    : m_core(std::make_shared<Core>()) {
  m_core->api = std::move(api);
  m_core->sessionGeneration = std::move(sessionGeneration);
  m_core->owner = std::move(owner);
  m_core->store = std::move(store);
  m_core->clock = &clock;
  m_core->storageKey = QStringLiteral("qv.diagnostic_queue.v1.") + environment;
  // Core owns the timer, so a strong pointer in the callback would form a cycle that keeps both
  // alive.
  std::weak_ptr<Core> weak = m_core;
  m_core->timer = scheduler.repeating(kFlushInterval, [weak] {
    if (CorePtr core = weak.lock()) detach(flushCore(core));
  });
  // Reports left from an earlier run are tried at once instead of after the first interval.
  detach(flushCore(m_core));
}

DiagnosticQueueService::~DiagnosticQueueService() {
  dispose();
}

const QString& DiagnosticQueueService::storageKey() const {
  return m_core->storageKey;
}

Task<void> DiagnosticQueueService::enqueue(ErrorReportCreateDto payload, int sessionGeneration,
                                           std::optional<std::int64_t> reportId) {
  CorePtr core = m_core;
  return core->lock.run([core, payload = std::move(payload), sessionGeneration, reportId] {
    return enqueueLocked(core, payload, sessionGeneration, reportId);
  });
}

Task<SentReports> DiagnosticQueueService::flush() {
  return flushCore(m_core);
}

void DiagnosticQueueService::dispose() {
  // An enqueue still waiting for the lock will fail as closed, and a running pass stops before its
  // next send. A send already under way is not aborted, and its outcome is still recorded.
  m_core->closed = true;
  m_core->timer.cancel();
}

}  // namespace qv
