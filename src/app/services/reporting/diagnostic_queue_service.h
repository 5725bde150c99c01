// The persistent queue of error reports: kept as a JSON list in the preference store, sent a few
// at a time on a 30 s timer, retried with back-off that honours "Retry-After", and bound to the
// backend user who produced each report so nothing is ever sent for another user or session.
#pragma once

#include "core/clock.h"
#include "core/task.h"
#include "entities/reporting/reporting_dtos.h"
#include "services/reporting/reporting_api_service.h"
#include "services/reporting/session_callbacks.h"
#include "services/storage/preference_store.h"

#include <QMap>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace qv {

// Client event id → the backend's report id, for the reports one flush pass sent.
using SentReports = QMap<QString, std::int64_t>;

class DiagnosticQueueService {
 public:
  static constexpr int kMaxEntries = 128;
  static constexpr qsizetype kMaxBytes = 2'097'152;
  static constexpr int kReportsPerPass = 5;
  static constexpr std::chrono::seconds kFlushInterval{30};

  // Starts the flush timer and flushes once at once. `clock` and `scheduler` must outlive the
  // queue's work.
  DiagnosticQueueService(std::shared_ptr<ReportingApiService> api, const QString& environment,
                         SessionGenerationReader sessionGeneration, OwnerProvider owner,
                         std::shared_ptr<PreferenceStore> store, Clock& clock = systemClock(),
                         Scheduler& scheduler = systemScheduler());
  ~DiagnosticQueueService();
  DiagnosticQueueService(const DiagnosticQueueService&) = delete;
  DiagnosticQueueService& operator=(const DiagnosticQueueService&) = delete;

  // "qv.diagnostic_queue.v1." + environment.
  const QString& storageKey() const;

  // Stores the report for the current owner unless it is queued already. Throws
  // DiagnosticQueueError when the queue is closed or full, the session changed, or the store
  // refused the write.
  Task<void> enqueue(ErrorReportCreateDto payload, int sessionGeneration,
                     std::optional<std::int64_t> reportId = std::nullopt);

  // One pass over the due reports of the signed-in owner; concurrent callers share the running
  // pass. Never throws: a report missing from the answer was not sent by this pass.
  Task<SentReports> flush();

  // Closes the queue and stops its timer; a running pass stops before its next report. The
  // stored reports stay for the next queue.
  void dispose();

  // The queue's state, shared with its running work so a pass may outlive the object; defined in
  // the implementation.
  struct Core;

 private:
  std::shared_ptr<Core> m_core;
};

}  // namespace qv
