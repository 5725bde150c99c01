// The state holder through which screens report errors and send feedback. One occurrence of an
// error is reported at most once per session generation however often it is shown, and every
// occurrence keeps one incident id that toasts, logs and reports share.
#pragma once

#include "core/clock.h"
#include "core/cubit.h"
#include "core/error_object_table.h"
#include "core/task.h"
#include "services/observability/console_log_service.h"
#include "services/reporting/reporting_service.h"
#include "services/reporting/session_callbacks.h"
#include "state/reporting/reporting_state.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

class ReportingCubit final : public Cubit<ReportingState> {
 public:
  // Reports remembered per session generation and occurrence; the oldest is forgotten first.
  static constexpr std::size_t kMaxRemembered = 128;

  ReportingCubit(std::shared_ptr<ReportingService> service, std::shared_ptr<ConsoleLogService> console,
                 SessionGenerationReader sessionGeneration, Clock& clock = systemClock(), QObject* parent = nullptr);

  // The error's own incident id, else the one this holder gave the same error object, else a new
  // one: "fl-" + the request id when known, otherwise "<UTC µs>-<counter>-<code>".
  QString incidentIdFor(const AppError& error);

  // Logs the error, then reports it unless it is an expected interruption or the portfolio
  // limit. `supportCode` is the code the user was shown. Gives the backend's report id, or
  // nothing when it was not (or not yet) reported.
  Task<std::optional<std::int64_t>> ensureErrorReported(AppError error, QString supportCode);
  // Both send text the user typed: a close of the window waits for their answer
  // (core/close_waits.h).
  Task<void> addInformation(std::int64_t reportId, QString text);
  Task<void> sendFeedback(QString text);

 private:
  // A report in flight or done, shared by every caller that reports the same occurrence.
  struct PendingReport;
  // Whether an operation's result may still be shown: the holder lives, is open, and the session
  // is the one the operation started in.
  struct Guard {
    QPointer<ReportingCubit> self;
    SessionGenerationReader sessionGeneration;
    int generation;
    bool holds() const;
  };
  Guard guardFor(int generation);

  Task<std::optional<std::int64_t>> report(AppError error, QString supportCode, int generation);
  void reported(std::int64_t reportId);
  void failed(const AppError& error);
  Instant occurrenceOf(const AppError& error);
  std::shared_ptr<PendingReport> remembered(const QString& key) const;
  void forget(const QString& key, const std::shared_ptr<PendingReport>& pending);

  std::shared_ptr<ReportingService> m_service;
  std::shared_ptr<ConsoleLogService> m_console;
  SessionGenerationReader m_sessionGeneration;
  Clock* m_clock;
  ErrorObjectTable<Instant> m_occurrences;
  ErrorObjectTable<QString> m_incidents;
  std::vector<std::pair<QString, std::shared_ptr<PendingReport>>> m_memo;  // oldest first
  std::uint64_t m_counter = 0;
};

}  // namespace qv
