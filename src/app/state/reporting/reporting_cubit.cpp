/*
 * Sends error reports, added details and feedback through a ReportingService and emits the
 * progress as ReportingState. An error first gets a stable incident id and time, from which a key
 * for the current session generation is built; calls with the same key share one PendingReport and
 * so one request. Each operation takes a Guard before it awaits the service and checks it
 * afterwards, so an answer that arrives after the cubit is gone or closed, or in another session,
 * changes nothing.
 */
#include "state/reporting/reporting_cubit.h"

#include "core/async_event.h"
#include "core/close_waits.h"
#include "services/observability/console_error_logging.h"

#include <QPointer>

#include <algorithm>
#include <functional>

namespace qv {

// One report, shared by the call that sends it and the calls that wait for it. Each holds a
// shared_ptr, so it outlives its removal from m_memo. reportId must be written before done is set,
// because the waiters read it as soon as they wake.
struct ReportingCubit::PendingReport {
  AsyncEvent done;
  std::optional<std::int64_t> reportId;
};

bool ReportingCubit::Guard::holds() const {
  // The order matters: self is null once the cubit is destroyed, and isClosed() may be called only
  // after that test.
  return self && !self->isClosed() && sessionGeneration() == generation;
}

// The generation is passed in, not read here, so report() can guard with the one its caller
// captured earlier.
ReportingCubit::Guard ReportingCubit::guardFor(int generation) {
  return {QPointer<ReportingCubit>(this), m_sessionGeneration, generation};
}

namespace {

// The text the user typed is kept nowhere else: a close of the window waits until the backend has
// it or has answered.
CloseWaits::Hold holdCloseWhileSending() {
  return closeWaits().hold({.title = QStringLiteral("Enviando tu mensaje…"),
                            .detail = QStringLiteral("Quorvanta se cerrará cuando el servidor reciba lo que has "
                                                     "escrito.")});
}

// The service's answer. Services do not throw, but if one does, the holder still ends its
// operation, with the generic failure.
template <typename T>
Task<Result<T>> reportingCubitAnswerOf(std::function<Task<Result<T>>()> call) {
  // Catches a throw from call() itself as well as one from its awaited task, then falls through to
  // the failure below. call is taken by value so that its captures live in this coroutine until
  // the answer is there.
  try {
    co_return co_await call();
  } catch (...) {
  }
  co_return Failure{AppError::genericFailure()};
}

}  // namespace

// The clock is kept as a pointer, so it must outlive the cubit. console must not be null, as it is
// dereferenced without a check.
ReportingCubit::ReportingCubit(std::shared_ptr<ReportingService> service, std::shared_ptr<ConsoleLogService> console,
                               SessionGenerationReader sessionGeneration, Clock& clock, QObject* parent)
    : Cubit(ReportingState(), parent),
      m_service(std::move(service)),
      m_console(std::move(console)),
      m_sessionGeneration(std::move(sessionGeneration)),
      m_clock(&clock) {}

// Takes the error's own id, then one remembered for it, and only then makes one: request id "abc"
// gives "fl-abc", and without a request id it is built from time, counter and error code. A made
// id is remembered, since a different one next time would give a different key and a second
// report.
QString ReportingCubit::incidentIdFor(const AppError& error) {
  if (error.incidentId()) return *error.incidentId();
  if (const QString* known = m_incidents.find(error)) return *known;
  QString incident;
  if (error.diagnostics() && error.diagnostics()->requestId) {
    incident = QStringLiteral("fl-") + *error.diagnostics()->requestId;
  } else {
    // The counter keeps two errors of the same microsecond apart.
    incident = QString::number(m_clock->now().time_since_epoch().count()) + QLatin1Char('-') +
               QString::number(m_counter++) + QLatin1Char('-') + valueName(error.code());
  }
  m_incidents.remember(error, incident);
  return incident;
}

// The error's own time wins over the capture time of its diagnostics, and the current time is the
// last resort. The choice is remembered, so a repeated attempt still states the first moment.
Instant ReportingCubit::occurrenceOf(const AppError& error) {
  if (const Instant* known = m_occurrences.find(error)) return *known;
  Instant occurredAt = m_clock->now();
  if (error.occurredAt()) {
    occurredAt = *error.occurredAt();
  } else if (error.diagnostics() && error.diagnostics()->capturedAt) {
    occurredAt = *error.diagnostics()->capturedAt;
  }
  m_occurrences.remember(error, occurredAt);
  return occurredAt;
}

std::shared_ptr<ReportingCubit::PendingReport> ReportingCubit::remembered(const QString& key) const {
  const auto found = std::find_if(m_memo.begin(), m_memo.end(), [&](const auto& entry) { return entry.first == key; });
  return found == m_memo.end() ? nullptr : found->second;
}

// Compares the pointer as well as the key, so a call can remove only its own entry and not a newer
// one under the same key.
void ReportingCubit::forget(const QString& key, const std::shared_ptr<PendingReport>& pending) {
  std::erase_if(m_memo, [&](const auto& entry) { return entry.first == key && entry.second == pending; });
}

Task<std::optional<std::int64_t>> ReportingCubit::ensureErrorReported(AppError error, QString supportCode) {
  if (isClosed()) co_return std::nullopt;
  try {
    ConsoleErrorLogging::appError(*m_console, error, supportCode);
  } catch (...) {
  }
  // These errors are written to the console above but never sent to the service.
  if (error.isExpectedInterruption() || error.isPortfolioLimit()) co_return std::nullopt;

  // Read once and used for both the key and the guard. In generation 3 an error with report id 42
  // gets the key "3:server-42", so a later session does not reuse the entry.
  const int generation = m_sessionGeneration();
  const QString incident = incidentIdFor(error);
  // Errors the backend reported itself share its report, whatever incident ids they carry.
  const QString key = QString::number(generation) + QLatin1Char(':') +
                      (error.reportId() ? QStringLiteral("server-") + QString::number(*error.reportId()) : incident);
  // Waits for the earlier call instead of sending again, and gets the same result, including none
  // when that report failed.
  if (std::shared_ptr<PendingReport> earlier = remembered(key)) {
    co_await earlier->done.wait();
    const std::optional<std::int64_t> shared = earlier->reportId;  // a copy: co_return would move
    co_return shared;
  }

  const Instant occurredAt = occurrenceOf(error);
  auto pending = std::make_shared<PendingReport>();
  // Stored before the first suspension, so that a second call made during the sending finds it.
  // New entries go to the back, which lets the trimming below drop the oldest first.
  m_memo.emplace_back(key, pending);
  QPointer<ReportingCubit> self(this);
  AppError occurrence = error.withIncident(incident, occurredAt);
  const std::optional<std::int64_t> reportId = co_await report(std::move(occurrence), supportCode, generation);
  pending->reportId = reportId;
  // Set before the check of self, so the waiting calls are released even when the cubit was
  // destroyed meanwhile. After that check members may be used again.
  pending->done.set();
  if (!self) co_return reportId;
  // A report that did not go through is tried again the next time the error is shown.
  if (!reportId) forget(key, pending);
  while (m_memo.size() > kMaxRemembered) m_memo.erase(m_memo.begin());
  co_return reportId;
}

Task<std::optional<std::int64_t>> ReportingCubit::report(AppError error, QString supportCode, int generation) {
  emit(ReportingState::loading());
  // The generation is compared again after the emit, so nothing is sent once the session has moved
  // on.
  if (m_sessionGeneration() != generation) co_return std::nullopt;

  const Guard guard = guardFor(generation);
  // The local copy and the one captured by the lambda keep the service alive even if the cubit is
  // destroyed during the wait.
  const std::shared_ptr<ReportingService> service = m_service;
  // The call is named before it is awaited: GCC 12 mishandles a lambda inside a co_await operand.
  auto answer = reportingCubitAnswerOf<std::int64_t>([service, error, supportCode] { return service->reportError(error, supportCode); });
  const Result<std::int64_t> result = co_await std::move(answer);
  // Having no id here also makes ensureErrorReported() forget the key, so the error can be sent
  // again.
  if (!guard.holds()) co_return std::nullopt;
  if (result.isFailure()) {
    failed(result.error());
    co_return std::nullopt;
  }
  reported(result.value());
  co_return result.value();
}

Task<void> ReportingCubit::addInformation(std::int64_t reportId, QString text) {
  if (isClosed()) co_return;
  const Guard guard = guardFor(m_sessionGeneration());
  // The loading state already carries the report id, and success emits the same id again; a
  // failure state has none.
  emit(ReportingState(ReportingStatus::loading, reportId));
  // A local of the coroutine, so the hold lasts across the await and until every return path
  // below.
  const CloseWaits::Hold sending = holdCloseWhileSending();

  const std::shared_ptr<ReportingService> service = m_service;
  auto answer = reportingCubitAnswerOf<void>([service, reportId, text] { return service->addErrorInformation(reportId, text); });
  const Result<void> result = co_await std::move(answer);
  if (!guard.holds()) co_return;
  if (result.isFailure()) {
    failed(result.error());
  } else {
    reported(reportId);
  }
}

Task<void> ReportingCubit::sendFeedback(QString text) {
  if (isClosed()) co_return;
  const Guard guard = guardFor(m_sessionGeneration());
  emit(ReportingState::loading());
  const CloseWaits::Hold sending = holdCloseWhileSending();

  const std::shared_ptr<ReportingService> service = m_service;
  auto answer = reportingCubitAnswerOf<std::int64_t>([service, text] { return service->sendFeedback(text); });
  const Result<std::int64_t> result = co_await std::move(answer);
  if (!guard.holds()) co_return;
  if (result.isFailure()) {
    failed(result.error());
  } else {
    // The feedback's id goes into the third argument and the report id stays empty, which keeps it
    // apart from the state reported() emits.
    emit(ReportingState(ReportingStatus::loaded, std::nullopt, result.value()));
  }
}

void ReportingCubit::reported(std::int64_t reportId) {
  emit(ReportingState(ReportingStatus::loaded, reportId));
}

void ReportingCubit::failed(const AppError& error) {
  emit(ReportingState(ReportingStatus::error, std::nullopt, std::nullopt, error));
}

}  // namespace qv
