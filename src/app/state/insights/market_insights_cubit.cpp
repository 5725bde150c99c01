// Loading the market insights of the selected app: rankings history and ratings per load, the
// ranking apps of one keyword, and the one competitors calculation of the holder.
#include "state/insights/market_insights_cubit.h"

#include "config/link_hosts.h"
#include "entities/auth/normalized_email.h"
#include "entities/insights/chart_downsampler.h"
#include "state/insight_polling.h"

#include <QPointer>
#include <QUrl>

#include <exception>

namespace qv {
namespace {

// Each failure of the calculation that has no error of its own is an occurrence of its own.
AppError competitorsUnexpectedFailure() {
  return AppError(AppErrorCode::unknown, QStringLiteral("No hemos podido completar la operación. Inténtalo de nuevo."),
                  false);
}

}  // namespace

// The owner key is normalised once here, and both ratings requests of this class send that form.
MarketInsightsCubit::MarketInsightsCubit(std::shared_ptr<MarketInsightsService> service,
                                         std::shared_ptr<ExternalLinkService> externalLinks, const QString& ownerKey,
                                         const Clock& clock, Scheduler& scheduler, QObject* parent)
    : Cubit(MarketInsightsState(), parent),
      m_service(std::move(service)),
      m_links(std::move(externalLinks)),
      m_owner(normalizedEmail(ownerKey)),
      m_clock(clock),
      m_scheduler(scheduler) {}

// An empty storefront falls back to "us", which covers opening a page before any context is
// loaded. For example, storefront "ES" and id "123" give the path /es/app/id123.
QUrl MarketInsightsCubit::appStorePage(const QString& storeAppId, const QString& storefront) {
  const QString country = storefront.isEmpty() ? QStringLiteral("us") : storefront.toLower();
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  url.setHost(QString::fromLatin1(kAppStoreWebHost));
  // Server text: encoded so that it stays one segment and cannot move the path elsewhere.
  url.setPath(QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(country)) + QStringLiteral("/app/id") +
                  QString::fromLatin1(QUrl::toPercentEncoding(storeAppId)),
              QUrl::StrictMode);
  return url;
}

// Publishes a loading state at once, then fetches history and ratings side by side and publishes
// both answers in one emit. Tickets taken before the first wait decide afterwards which parts of
// the answer still belong to this load.
Task<void> MarketInsightsCubit::loadFor(MarketContextBo context, std::optional<Instant> fromUtc, PortfolioItemBo item,
                                        std::optional<Instant> toUtc) {
  if (isClosed()) co_return;
  QPointer<MarketInsightsCubit> self(this);
  // Another app or context makes the running competitors calculation unwanted. Loading the same
  // pair again keeps its ticket, so that calculation may still deliver its result.
  if (!m_item || m_item->uuid != item.uuid || !m_context || m_context->uuid != context.uuid) {
    m_competitorsGeneration.next();
  }
  m_item = item;
  m_context = context;
  m_fromUtc = fromUtc;
  m_toUtc = toUtc;
  // Two tickets, because loadRatings advances only the request one: a ratings reload can take the
  // ratings away from this load without ending it. Another load or a reset advances both.
  const Generation::Ticket ticket = m_requestGeneration.next();
  const Generation::Ticket load = m_loadGeneration.next();
  m_operationGeneration.next();

  // The same context keeps the view switches and rating filters; another one starts afresh.
  const MarketInsightsState base = state().contextUuid == context.uuid ? state() : MarketInsightsState();
  // Built from a new state instead of a copy, so the charts, ratings, competitors and errors of
  // the previous load are dropped even when the context is the same. Only the view settings below
  // are carried over.
  MarketInsightsState loading;
  loading.status = MarketInsightsLoadStatus::loading;
  loading.temporaryApp = item.type == PortfolioItemType::temporary;
  loading.contextUuid = context.uuid;
  loading.tableMode = base.tableMode;
  loading.expandedChart = base.expandedChart;
  loading.hiddenSeries = base.hiddenSeries;
  loading.ratingSearch = base.ratingSearch;
  loading.ratingOrdering = base.ratingOrdering;
  loading.ratingMetric = base.ratingMetric;
  loading.ratingStorefront = base.ratingStorefront;
  loading.ratingFromUtc = fromUtc;
  loading.ratingToUtc = toUtc;
  emit(loading);

  // Comes after the emit above, which replaces the whole state and would wipe the competitors
  // status set by this call. It is detached, so history and ratings do not wait for a calculation
  // that may poll for minutes.
  if (m_competitorsVisible) detach(retryCompetitors());

  // A temporary app gets no history or ratings request; its load ends here as loaded. The ticket
  // is tested first so that a newer load is not marked as finished by this one.
  if (loading.temporaryApp) {
    if (self && !isClosed() && m_requestGeneration.isCurrent(ticket))
      emit(state().copyWith({.status = MarketInsightsLoadStatus::loaded}));
    co_return;
  }

  // Both requests start before either is awaited.
  const auto service = m_service;
  Task<Result<RankingChartBo>> history = service->rankingHistory(context.uuid, fromUtc, {}, toUtc);
  Task<Result<RatingsSummaryBo>> ratings =
      service->ratings(context.uuid, loading.ratingMetric, m_owner, loading.ratingStorefront, fromUtc,
                       loading.ratingOrdering, 1, loading.ratingSearch, toUtc);
  // Awaiting one after the other costs no extra time, since both are already under way. Nothing is
  // published until both have answered, so a quick answer waits for the slow one.
  Result<RankingChartBo> historyAnswer = co_await std::move(history);
  Result<RatingsSummaryBo> ratingsAnswer = co_await std::move(ratings);
  // After a wait the holder may be destroyed, so self is tested before any member is touched. The
  // load ticket is tested here, not the request ticket, which a ratings reload may have advanced
  // while this load still has to finish.
  if (!self || self->isClosed() || !self->m_loadGeneration.isCurrent(load)) co_return;
  // A ratings reload started meanwhile owns the ratings (and their error) from then on; the
  // history is still this load's, and the load must still end.
  const bool ownsRatings = self->m_requestGeneration.isCurrent(ticket);

  std::shared_ptr<const RankingChartBo> chart;
  if (historyAnswer.isSuccess()) chart = std::make_shared<const RankingChartBo>(historyAnswer.value());
  // Starts from the ratings in the state, which may come from a reload that finished during the
  // wait, and replaces them only if this load still owns them.
  std::shared_ptr<const RatingsSummaryBo> summary = self->state().ratings;
  if (ownsRatings) summary = ratingsAnswer.isSuccess() ? std::make_shared<const RatingsSummaryBo>(ratingsAnswer.value()) : nullptr;
  // A competitors calculation may have ended meanwhile.
  const bool nothing = !chart && !summary && !self->state().competitors;
  // The general error holds one failure, and history comes first. If both requests fail while this
  // load owns the ratings, it shows the history failure, while historyError and ratingsError each
  // keep their own.
  std::optional<AppError> error;
  if (historyAnswer.isFailure()) error = historyAnswer.error();
  else if (!ownsRatings) error = self->state().error;
  else if (ratingsAnswer.isFailure()) error = ratingsAnswer.error();
  std::shared_ptr<const RankingChartBo> presentation;
  if (chart) presentation = ChartDownsampler::rankings(chart);
  // The status is error only when there is no chart, no ratings and no competitors. If history
  // fails but ratings arrive, the load ends as loaded with historyError set. The state is read
  // again here because other calls may have changed it during the wait.
  self->emit(self->state().copyWith(
      {.status = nothing ? MarketInsightsLoadStatus::error : MarketInsightsLoadStatus::loaded,
       .chart = chart,
       .presentationChart = presentation,
       .ratings = summary,
       .error = error,
       .historyError = historyAnswer.isFailure() ? std::optional(historyAnswer.error()) : std::nullopt,
       .ratingsError = ownsRatings ? (ratingsAnswer.isFailure() ? std::optional(ratingsAnswer.error()) : std::nullopt)
                                   : self->state().ratingsError,
       .clearError = !error,
       .clearRankingApps = true}));
}

// Repeats the last load with the range now held, which loadRatings may have moved since; does
// nothing before the first load or after a reset.
Task<void> MarketInsightsCubit::refresh() {
  if (!m_item || !m_context) co_return;
  // loadFor takes its arguments by value, so its assignments to the members passed here cannot
  // change them under it.
  Task<void> loading = loadFor(*m_context, m_fromUtc, *m_item, m_toUtc);
  co_await std::move(loading);
}

// Returns early when there is nothing to forget, which avoids emitting an identical empty state.
void MarketInsightsCubit::reset() {
  if (isClosed() || (!m_context && !m_item && state() == MarketInsightsState())) return;
  // Advancing all four counters makes every answer still on its way stale. The running
  // calculation's record is left in place until its polling returns, and the visibility flag is
  // kept, so the next load starts the competitors again if they are visible.
  m_requestGeneration.next();
  m_loadGeneration.next();
  m_operationGeneration.next();
  m_competitorsGeneration.next();
  m_item.reset();
  m_context.reset();
  emit(MarketInsightsState());
}

// Asked by the polling between attempts and again before a result is published. It turns false
// when the holder closes, the app or context changes, the competitors are hidden or shown, or a
// reset happens.
bool MarketInsightsCubit::competitorsWanted(const QString& contextUuid, Generation::Ticket generation) const {
  return !isClosed() && m_context && m_context->uuid == contextUuid && m_competitorsGeneration.isCurrent(generation);
}

// Keeps at most one competitors calculation running per holder. A call made during one only
// updates the state; otherwise it records the calculation, polls for the answer and publishes it
// if it is still wanted.
Task<void> MarketInsightsCubit::retryCompetitors() {
  if (isClosed() || !m_item || !m_context) co_return;
  if (m_runningCompetitors) {
    // The running calculation counts as the same only if both context and ticket match. Otherwise
    // the state is waiting, and the app name published with it tells which calculation is in the
    // way.
    const bool same = m_runningCompetitors->contextUuid == m_context->uuid &&
                      m_competitorsGeneration.isCurrent(m_runningCompetitors->generation);
    emit(state().copyWith({.competitorsStatus = same ? CompetitorsLoadStatus::loading : CompetitorsLoadStatus::waiting,
                           .competitorsBusy = true,
                           .competitorsBlockingAppName = m_runningCompetitors->appName,
                           .clearCompetitorsError = true}));
    co_return;
  }

  QPointer<MarketInsightsCubit> self(this);
  // Copied because m_context can be replaced or reset while the polling waits.
  const QString contextUuid = m_context->uuid;
  // Reads the ticket without advancing it: starting a calculation cancels nothing, and the ticket
  // goes stale only through the calls that make the result unwanted.
  const Generation::Ticket generation = m_competitorsGeneration.current();
  // Recorded before the emit and the first wait, so that a call arriving from then on finds it and
  // does not start a second calculation.
  m_runningCompetitors = RunningCompetitors{contextUuid, m_item->name, generation};
  emit(state().copyWith(
      {.competitorsStatus = CompetitorsLoadStatus::loading, .competitorsBusy = true, .clearCompetitorsError = true}));

  const auto service = m_service;
  const auto wanted = [self, contextUuid, generation] { return self && self->competitorsWanted(contextUuid, generation); };
  std::exception_ptr thrown;
  try {
    // The range is read again at each attempt: a ratings reload may have moved it meanwhile.
    Task<Result<CompetitorDashboardBo>> polling = pollInsight<CompetitorDashboardBo>(
        [self, service, contextUuid] {
          std::optional<Instant> from;
          std::optional<Instant> to;
          if (self) {
            from = self->m_fromUtc;
            to = self->m_toUtc;
          }
          return service->competitors(contextUuid, from, to);
        },
        wanted, m_clock, m_scheduler);
    // When the time limit stops the polling, the last "service unavailable" answer comes back and
    // is shown as an error. With 250 seconds passed and a wait of 60 asked for, 310 reaches the
    // limit of 300, so that wait is not started.
    Result<CompetitorDashboardBo> answer = co_await std::move(polling);
    // An unwanted answer is dropped without an emit, so it cannot overwrite the state of the app
    // or context now shown.
    if (wanted()) {
      if (answer.isSuccess()) {
        self->emit(self->state().copyWith(
            {.competitors = std::make_shared<const CompetitorDashboardBo>(answer.value()),
             .competitorsStatus = CompetitorsLoadStatus::loaded,
             .competitorsBusy = false,
             .clearCompetitorsError = true}));
      } else {
        self->emit(self->state().copyWith({.competitorsStatus = CompetitorsLoadStatus::error,
                                           .competitorsBusy = false,
                                           .competitorsError = answer.error()}));
      }
    }
  } catch (...) {
    // Kept instead of rethrown at once, because the record of the running calculation must be
    // cleared first.
    thrown = std::current_exception();
    if (wanted()) {
      self->emit(self->state().copyWith({.competitorsStatus = CompetitorsLoadStatus::error,
                                         .competitorsBusy = false,
                                         .competitorsError = competitorsUnexpectedFailure()}));
    }
  }

  if (self) {
    // Reached after success, failure and exception alike. While this record is set,
    // retryCompetitors starts nothing, so it has to be cleared before any new start.
    self->m_runningCompetitors.reset();
    // The request that waited for this calculation.
    if (!self->isClosed() && self->state().competitorsStatus == CompetitorsLoadStatus::waiting) {
      self->emit(self->state().copyWith({.competitorsBusy = false}));
      if (self->m_competitorsVisible && self->m_context && self->m_context->uuid == contextUuid)
        detach(self->retryCompetitors());
    }
  }
  // The state already shows a generic error if the result was still wanted; the exception itself
  // goes on to whoever awaits or detached this call.
  if (thrown) std::rethrow_exception(thrown);
}

// Setting the current value again does nothing, so a repeated call neither cancels nor restarts a
// calculation.
void MarketInsightsCubit::setCompetitorsVisible(bool visible) {
  if (isClosed() || visible == m_competitorsVisible) return;
  m_competitorsVisible = visible;
  // A running calculation is no longer wanted.
  m_competitorsGeneration.next();
  // Hiding and showing again while a calculation runs finds it with an old ticket, so the state
  // becomes waiting instead of loading.
  if (visible) detach(retryCompetitors());
}

// Fetches one page of the apps ranking for a keyword, either in general or for an opportunity on a
// given day. Page 1 starts a new panel and later pages are appended to the one held.
Task<void> MarketInsightsCubit::openRankingApps(QString trackedKeywordUuid,
                                                std::optional<QString> opportunityContextUuid,
                                                std::optional<Instant> opportunityDay, int page) {
  if (isClosed() || !m_context) co_return;
  // An opportunity request needs its day and must belong to the loaded context; otherwise it is
  // ignored without an error.
  if (opportunityContextUuid && (*opportunityContextUuid != m_context->uuid || !opportunityDay)) co_return;
  // A further page is refused while an operation runs, so asking twice for page 2 does not append
  // it twice. Page 1 is let through and makes the earlier request stale.
  if (page >= 2 && state().operationLoading) co_return;
  QPointer<MarketInsightsCubit> self(this);
  // The request ticket is only read, so opening this panel does not cancel a ratings request. The
  // operation ticket is advanced, so only the latest panel request counts.
  const Generation::Ticket request = m_requestGeneration.current();
  const Generation::Ticket operation = m_operationGeneration.next();
  emit(state().copyWith({.operationLoading = true, .clearError = true, .clearRankingApps = page == 1}));

  const auto service = m_service;
  // A starting value only; both branches below replace it with the real answer.
  Result<RankingAppsPanelBo> answer = Failure{AppError::genericFailure()};
  if (opportunityContextUuid) {
    Task<Result<RankingAppsPanelBo>> call =
        service->opportunityRankingApps(*opportunityContextUuid, *opportunityDay, trackedKeywordUuid, page);
    answer = co_await std::move(call);
  } else {
    Task<Result<RankingAppsPanelBo>> call = service->rankingApps(page, trackedKeywordUuid);
    answer = co_await std::move(call);
  }
  // Leaves operationLoading alone: whichever call advanced a ticket has published its own state
  // since, and clearing the flag here could end that call's loading display early.
  if (!self || self->isClosed() || !self->m_requestGeneration.isCurrent(request) ||
      !self->m_operationGeneration.isCurrent(operation))
    co_return;
  // The panel is not touched, so a failed page 2 leaves the apps of page 1 on show.
  if (answer.isFailure()) {
    self->emit(self->state().copyWith({.error = answer.error(), .operationLoading = false}));
    co_return;
  }
  RankingAppsPanelBo panel = answer.value();
  const std::shared_ptr<const RankingAppsPanelBo>& held = self->state().rankingApps;
  // Appends only to a panel of the same keyword. With 20 apps held and 20 more on page 2, the new
  // panel has 40 and takes its other fields from the page 2 answer.
  if (page > 1 && held && held->trackedKeywordUuid == panel.trackedKeywordUuid) {
    // The held panel is shared and const, so its list is copied before it is extended.
    QList<RankingAppBo> items = held->page.items;
    items.append(panel.page.items);
    panel.page.items = std::move(items);
  }
  self->emit(self->state().copyWith({.rankingApps = std::make_shared<const RankingAppsPanelBo>(std::move(panel)),
                                     .operationLoading = false,
                                     .clearError = true}));
}

// Reloads only the ratings with changed filters; a filter missing from the query keeps the value
// shown. Temporary apps have no ratings request, here as in loadFor.
Task<void> MarketInsightsCubit::loadRatings(RatingsQuery query) {
  if (isClosed() || !m_context || !m_item || m_item->type == PortfolioItemType::temporary) co_return;
  QPointer<MarketInsightsCubit> self(this);
  const MarketInsightsState& shown = state();
  const QString search = query.search.value_or(shown.ratingSearch);
  const QString ordering = query.ordering.value_or(shown.ratingOrdering);
  const QString metric = query.metric.value_or(shown.ratingMetric);
  std::optional<QString> storefront;
  // allStorefronts wins over a storefront given in the same query and leaves none set.
  if (!query.allStorefronts) storefront = query.storefront ? query.storefront : shown.ratingStorefront;
  // The resolved range also serves later competitors calculations and refreshes.
  if (query.fromUtc) m_fromUtc = query.fromUtc;
  // A missing bound keeps the one held, so a query can move the range but not remove it.
  if (query.toUtc) m_toUtc = query.toUtc;
  const std::optional<Instant> fromUtc = m_fromUtc;
  const std::optional<Instant> toUtc = m_toUtc;
  // Makes older ratings and ranking apps answers stale. A load in progress goes on, but leaves the
  // ratings to this call.
  const Generation::Ticket ticket = m_requestGeneration.next();
  // The filters are published before the answer arrives and stay after a failure. The clear flag
  // is set when no storefront applies, so that the previous one does not remain.
  emit(shown.copyWith({.operationLoading = true,
                       .ratingSearch = search,
                       .ratingOrdering = ordering,
                       .ratingMetric = metric,
                       .ratingStorefront = storefront,
                       .ratingFromUtc = fromUtc,
                       .ratingToUtc = toUtc,
                       .clearRatingStorefront = !storefront}));

  const auto service = m_service;
  Task<Result<RatingsSummaryBo>> call =
      service->ratings(m_context->uuid, metric, m_owner, storefront, fromUtc, ordering, query.page, search, toUtc);
  Result<RatingsSummaryBo> answer = co_await std::move(call);
  if (!self || self->isClosed() || !self->m_requestGeneration.isCurrent(ticket)) co_return;
  if (answer.isSuccess()) {
    // A load that found nothing else ends with these ratings after all.
    const bool rescued = self->state().status == MarketInsightsLoadStatus::error;
    self->emit(self->state().copyWith(
        {.status = rescued ? std::optional(MarketInsightsLoadStatus::loaded) : std::nullopt,
         .ratings = std::make_shared<const RatingsSummaryBo>(answer.value()),
         .ratingsError = std::optional<AppError>(),
         .operationLoading = false,
         .clearError = true}));
  } else {
    // The ratings already shown stay.
    self->emit(
        self->state().copyWith({.error = answer.error(), .ratingsError = answer.error(), .operationLoading = false}));
  }
}

// Returns true only when the server accepted the competitor and the view was not reloaded
// meanwhile. It is refused while another operation is loading.
Task<bool> MarketInsightsCubit::addTrackedCompetitor(QString trackedAppUuid) {
  if (isClosed() || !m_context || state().operationLoading) co_return false;
  QPointer<MarketInsightsCubit> self(this);
  const Generation::Ticket ticket = m_requestGeneration.current();
  emit(state().copyWith({.operationLoading = true, .clearError = true}));
  const auto service = m_service;
  Task<Result<void>> call = service->addCompetitor(m_context->uuid, trackedAppUuid);
  Result<void> answer = co_await std::move(call);
  // A load or ratings reload started during the wait makes the result false, whatever the server
  // answered.
  if (!self || self->isClosed() || !self->m_requestGeneration.isCurrent(ticket)) co_return false;
  if (answer.isFailure()) {
    self->emit(self->state().copyWith({.error = answer.error(), .operationLoading = false}));
    co_return false;
  }
  self->emit(self->state().copyWith({.operationLoading = false}));
  // A calculation that fails shows only in the state and the result is still true; one that throws
  // reaches the caller instead.
  Task<void> recalculating = self->retryCompetitors();
  co_await std::move(recalculating);
  co_return true;
}

// Success changes nothing in the state; a failure to open the page becomes the general error.
// Without an id nothing happens.
Task<void> MarketInsightsCubit::openAppStore(std::optional<QString> storeAppId) {
  if (!storeAppId) co_return;
  QPointer<MarketInsightsCubit> self(this);
  const QUrl page = appStorePage(*storeAppId, m_context ? m_context->storefront : QString());
  const auto links = m_links;
  Task<Result<void>> opening = links->open(page);
  Result<void> answer = co_await std::move(opening);
  if (!self || self->isClosed() || answer.isSuccess()) co_return;
  self->emit(self->state().copyWith({.error = answer.error()}));
}

void MarketInsightsCubit::toggleSeries(const QString& trackedKeywordUuid) {
  QSet<QString> hidden = state().hiddenSeries;
  // remove() returns false when the keyword was not hidden, and only then is it inserted, so each
  // call flips one series.
  if (!hidden.remove(trackedKeywordUuid)) hidden.insert(trackedKeywordUuid);
  emit(state().copyWith({.hiddenSeries = std::move(hidden)}));
}

void MarketInsightsCubit::toggleExpanded() { emit(state().copyWith({.expandedChart = !state().expandedChart})); }

void MarketInsightsCubit::toggleTable() { emit(state().copyWith({.tableMode = !state().tableMode})); }

}  // namespace qv
