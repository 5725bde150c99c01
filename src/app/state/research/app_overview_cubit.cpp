// Following the visibility overview job of the selected app, one job at a time.
#include "state/research/app_overview_cubit.h"

#include "core/async_event.h"
#include "core/await_until.h"
#include "entities/auth/normalized_email.h"
#include "state/insight_polling.h"

#include <QPointer>

#include <algorithm>
#include <climits>

namespace qv {
namespace {

// A blank id counts as none, so loadFor requests no job for it.
bool hasStoreAppId(const PortfolioItemBo& item) { return item.storeAppId && !item.storeAppId->trimmed().isEmpty(); }

// Any other status, even an unknown one, ends the polling; showEnd then accepts nothing but a
// ready job that has an overview.
bool stillCalculating(const AppOverviewJobBo& job) {
  return job.status == QLatin1String("queued") || job.status == QLatin1String("running");
}

// The job is about this app in this market; servers spell storefronts in either case.
bool jobMatches(const AppOverviewJobBo& job, const PortfolioItemBo& item, const MarketContextBo& context) {
  return item.storeAppId && job.storeAppId == *item.storeAppId &&
         job.storefront.compare(context.storefront, Qt::CaseInsensitive) == 0;
}

// Clamped before the narrowing cast: -5 gives 0, and a value beyond the int range gives INT_MAX.
int secondsValue(std::int64_t seconds) { return static_cast<int>(std::clamp<std::int64_t>(seconds, 0, INT_MAX)); }

Duration pauseFor(const AppOverviewJobBo& job) {
  // The first clamp bounds the server's number before it is converted to Duration, where a huge
  // count could overflow; the second applies the cubit's own limits.
  const Duration asked = std::chrono::seconds(std::clamp<std::int64_t>(job.pollAfterSeconds, 0, 3600));
  return std::clamp(asked, AppOverviewCubit::kShortestPoll, AppOverviewCubit::kLongestPoll);
}

AppError calculationFailed() {
  return AppError(AppErrorCode::serviceUnavailable, QStringLiteral("No se pudo completar el cálculo. Puedes reintentarlo."),
                  true);
}

}  // namespace

// The clock and the scheduler are kept by reference and must outlive the cubit.
AppOverviewCubit::AppOverviewCubit(std::shared_ptr<ProductAnalyticsService> analytics, const QString& ownerUserId,
                                   const Clock& clock, Scheduler& scheduler, QObject* parent)
    : Cubit(AppOverviewState(), parent),
      m_analytics(std::move(analytics)),
      m_owner(normalizedEmail(ownerUserId)),
      m_clock(clock),
      m_scheduler(scheduler) {}

Task<void> AppOverviewCubit::loadFor(MarketContextBo context, PortfolioItemBo item) {
  if (isClosed()) co_return;
  // Remembered before any early return: a job running for another context compares itself with
  // these fields to learn what is on screen, and refresh repeats them.
  m_context = context;
  m_item = item;

  // There is no store app to ask about, so the context counts as loaded without an overview. A job
  // already running is not stopped.
  if (item.type == PortfolioItemType::temporary || !hasStoreAppId(item)) {
    emit(AppOverviewState{.status = AppOverviewLoadStatus::loaded, .contextUuid = context.uuid});
    co_return;
  }
  // One job is followed at a time. Returning to its context shows it loading again, while another
  // context waits. The estimate comes from the state on show until the next reading replaces it.
  if (m_running) {
    const AppOverviewState& shown = state();
    const bool own = m_running->contextUuid == context.uuid;
    emit(AppOverviewState{.status = own ? AppOverviewLoadStatus::loading : AppOverviewLoadStatus::waiting,
                          .contextUuid = context.uuid,
                          .calculating = true,
                          .runningAppName = m_running->appName,
                          .estimatedSeconds = shown.estimatedSeconds,
                          .estimateFromHistory = shown.estimateFromHistory,
                          .queued = shown.queued});
    co_return;
  }
  Task<void> running = runJob(std::move(context), std::move(item));
  co_await std::move(running);
}

Task<void> AppOverviewCubit::refresh() {
  if (isClosed() || !m_context || !m_item) co_return;
  Task<void> loading = loadFor(*m_context, *m_item);
  co_await std::move(loading);
}

void AppOverviewCubit::reset() {
  if (isClosed() || (!m_context && !m_item && state() == AppOverviewState())) return;
  // m_running is left alone: the loop goes on, its show methods emit nothing while no context is
  // remembered, and a later loadFor still finds the job running.
  m_context.reset();
  m_item.reset();
  emit(AppOverviewState());
}

void AppOverviewCubit::close() {
  if (isClosed()) return;
  // Makes the ticket of a running job stale.
  m_generation.next();
  // Closed before the pause ends, so the loop that wakes finds the holder closed and emits nothing.
  const std::shared_ptr<AsyncEvent> wake = std::exchange(m_wake, nullptr);
  Cubit::close();
  if (wake) wake->set();
}

// Requests a job and reads it again until it ends or fails, handing each answer to showProgress,
// showEnd or showFailure. Those compare the context the job was started for with the one
// remembered now, so a change of context does not cancel the job but decides how it is shown.
Task<void> AppOverviewCubit::runJob(MarketContextBo context, PortfolioItemBo item) {
  QPointer<AppOverviewCubit> self(this);
  // Set before the first emit and the first wait, so a loadFor that arrives meanwhile waits
  // instead of starting a second job.
  m_running = RunningJob{context.uuid, item.name};
  // The current ticket is used, not a new one, so switching contexts leaves the job valid.
  const Generation::Ticket ticket = m_generation.current();

  // A refresh of the context on screen keeps its charts while the new job runs.
  emit(AppOverviewState{.status = AppOverviewLoadStatus::loading,
                        .contextUuid = context.uuid,
                        .overview = overviewShownFor(context.uuid),
                        .calculating = true});

  const auto active = [self, ticket] { return self && self->isActive(ticket); };
  const auto analytics = m_analytics;
  const QString owner = m_owner;
  try {
    const QString storeAppId = item.storeAppId.value_or(QString());
    const QString storefront = context.storefront;
    // The request function owns copies of all it uses, so it can be called without touching the
    // cubit, which may be gone by then.
    Task<Result<AppOverviewJobBo>> requesting = pollInsight<AppOverviewJobBo>(
        [analytics, owner, storeAppId, storefront] { return analytics->requestOverview(owner, storeAppId, storefront); },
        active, m_clock, m_scheduler);
    Result<AppOverviewJobBo> answer = co_await std::move(requesting);
    // The condition covers the waits that produce an answer. The pause needs its own check below,
    // or a closed cubit would still send one more reading.
    while (active()) {
      if (answer.isFailure()) {
        self->showFailure(context, answer.error());
        break;
      }
      const AppOverviewJobBo job = answer.value();
      if (!stillCalculating(job)) {
        self->showEnd(context, item, job);
        break;
      }
      self->showProgress(context, item, job);
      Task<void> pausing = self->pauseBeforeReading(pauseFor(job));
      co_await std::move(pausing);
      if (!active()) break;
      Task<Result<AppOverviewJobBo>> reading = analytics->overviewJob(owner, job.uuid);
      answer = co_await std::move(reading);
    }
  } catch (...) {
    // An exception is shown as an error just for the context still on screen; one that waits is
    // handled after the block.
    if (active() && self->stillShowing(context.uuid)) {
      self->emit(AppOverviewState{
          .status = AppOverviewLoadStatus::error, .contextUuid = context.uuid, .error = AppError::genericFailure()});
    }
  }

  if (!self) co_return;
  // Every way out of the loop leads here while the cubit lives; without this, later loads would
  // wait for a job that has ended. It comes before the emit, so a listener that calls refresh in
  // response can start a job at once.
  self->m_running.reset();
  // The context that waited for this job may now start its own.
  if (!self->isClosed() && self->state().status == AppOverviewLoadStatus::waiting) {
    // Unlike the waiting state during a job, this one sets neither `calculating` nor a running
    // app's name. It does not start the next job; that takes another loadFor or refresh.
    self->emit(AppOverviewState{.status = AppOverviewLoadStatus::waiting, .contextUuid = self->state().contextUuid});
  }
}

Task<void> AppOverviewCubit::pauseBeforeReading(Duration pause) {
  // The local pointer keeps the event alive if the cubit goes during the pause, and m_wake lets
  // close() end the pause early. After the wait no member is used.
  auto wake = std::make_shared<AsyncEvent>();
  m_wake = wake;
  Task<WaitOutcome> waiting = awaitUntil(wake, Deadline::in(m_scheduler, pause));
  co_await std::move(waiting);
  // A pause that ran out leaves the wait's relay on the event: set, it ends and lets the event go.
  wake->set();
}

std::optional<AppVisibilityOverviewBo> AppOverviewCubit::overviewShownFor(const QString& contextUuid) const {
  // Charts belong to one context, so those of another market are not carried over.
  if (state().contextUuid != contextUuid) return std::nullopt;
  return state().overview;
}

bool AppOverviewCubit::rememberedTemporary() const {
  return m_item && m_item->type == PortfolioItemType::temporary;
}

bool AppOverviewCubit::stillShowing(const QString& contextUuid) const {
  return !rememberedTemporary() && m_context && m_context->uuid == contextUuid;
}

void AppOverviewCubit::showProgress(const MarketContextBo& context, const PortfolioItemBo& item,
                                    const AppOverviewJobBo& job) {
  if (rememberedTemporary() || !m_context) return;
  const bool matches = jobMatches(job, item, context);
  // `matches` says the answer is about the app and market this run asked for; `current` adds that
  // they are still on screen. A job that does not match is followed as well, but shown as waiting
  // and without an app name.
  const bool current = matches && m_context->uuid == context.uuid;
  // The charts of a refreshed context stay while its job runs.
  std::optional<AppVisibilityOverviewBo> kept;
  if (current) kept = overviewShownFor(context.uuid);
  std::optional<QString> runningAppName;
  if (matches) runningAppName = item.name;
  emit(AppOverviewState{.status = current ? AppOverviewLoadStatus::loading : AppOverviewLoadStatus::waiting,
                        .contextUuid = m_context->uuid,
                        .overview = kept,
                        .calculating = true,
                        .runningAppName = runningAppName,
                        .estimatedSeconds = secondsValue(job.estimatedRemainingSeconds),
                        .estimateFromHistory = job.estimateBasedOnHistory,
                        .queued = job.status == QLatin1String("queued")});
}

void AppOverviewCubit::showEnd(const MarketContextBo& context, const PortfolioItemBo& item,
                               const AppOverviewJobBo& job) {
  if (rememberedTemporary() || !m_context) return;
  const bool current = jobMatches(job, item, context) && m_context->uuid == context.uuid;
  // The result of a job for another app or market is dropped, even a ready one, and the context on
  // screen is told that it waits.
  if (!current) {
    emit(AppOverviewState{.status = AppOverviewLoadStatus::waiting, .contextUuid = m_context->uuid});
    return;
  }
  // A ready job without an overview falls through to the error below.
  if (job.status == QLatin1String("ready") && job.overview) {
    emit(AppOverviewState{.status = AppOverviewLoadStatus::loaded, .contextUuid = context.uuid, .overview = job.overview});
    return;
  }
  emit(AppOverviewState{
      .status = AppOverviewLoadStatus::error, .contextUuid = context.uuid, .error = calculationFailed()});
}

void AppOverviewCubit::showFailure(const MarketContextBo& context, const AppError& error) {
  if (rememberedTemporary() || !m_context) return;
  // A failed refresh keeps the charts already on show beside the error. The failure of a context
  // no longer on screen is not shown; the present one is set to waiting instead.
  if (m_context->uuid == context.uuid) {
    emit(AppOverviewState{.status = AppOverviewLoadStatus::error,
                          .contextUuid = context.uuid,
                          .overview = overviewShownFor(context.uuid),
                          .error = error});
    return;
  }
  emit(AppOverviewState{.status = AppOverviewLoadStatus::waiting, .contextUuid = m_context->uuid});
}

}  // namespace qv
