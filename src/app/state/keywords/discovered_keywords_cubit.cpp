// Page loads with the recomputed-list check, and one-keyword tracking.
#include "state/keywords/discovered_keywords_cubit.h"

#include "state/insight_polling.h"

#include <QPointer>

namespace qv {

namespace {

using DiscoveredStatus = DiscoveredKeywordsStatus;

// Loads discovered keywords page by page and tracks single ones, building a whole new state at
// each step. load publishes the loading status, awaits poll and ends in loaded or error; track
// marks one keyword as in flight, sends it as a batch of one and folds the outcome into the state.
// Each refuses to start while the other runs: the loading status blocks track, and trackingUuid
// blocks load. After each await they check that the holder still exists and is open before they
// touch a member.
AppError discoveredTrackRejectedError() {
  return AppError(AppErrorFields{.code = AppErrorCode::validation,
                                 .message = QStringLiteral("No se ha podido añadir esta keyword. Inténtalo de nuevo."),
                                 .retryable = true});
}

// Built outside the coroutine: GCC 12 mishandles initialiser lists there.
QList<QString> discoveredSingleKeyword(const QString& keyword) {
  QList<QString> keywords;
  keywords.append(keyword);
  return keywords;
}

}  // namespace

DiscoveredKeywordsCubit::DiscoveredKeywordsCubit(std::shared_ptr<DiscoveredKeywordService> discovered,
                                                 std::shared_ptr<PortfolioResearchService> research,
                                                 QString contextUuid, QString ownerKey, const Clock& clock,
                                                 Scheduler& scheduler, QObject* parent)
    : Cubit(DiscoveredKeywordsState{}, parent),
      m_discovered(std::move(discovered)),
      m_research(std::move(research)),
      m_contextUuid(std::move(contextUuid)),
      m_ownerKey(std::move(ownerKey)),
      m_clock(clock),
      m_scheduler(scheduler) {}

Task<Result<DiscoveredKeywordPageBo>> DiscoveredKeywordsCubit::poll(int page) {
  // Becomes null when the holder is destroyed, so the check passed below can answer false without
  // touching a dead object.
  const QPointer<DiscoveredKeywordsCubit> self(this);
  // The request holds its own reference to the service: it may outlive this holder.
  return pollInsight<DiscoveredKeywordPageBo>(
      [service = m_discovered, context = m_contextUuid, page] { return service->load(context, page); },
      [self] { return self && !self->isClosed(); }, m_clock, m_scheduler);
}

Task<void> DiscoveredKeywordsCubit::load(std::optional<int> page) {
  if (isClosed() || state().status == DiscoveredStatus::loading || state().trackingUuid) co_return;
  // Set before the request and kept if it fails, so a later load() without an argument asks for
  // the same page again.
  if (page) m_page = *page;
  const std::optional<DiscoveredKeywordPageBo> shown = state().page;
  emit({.status = DiscoveredStatus::loading, .page = shown, .trackedUuids = state().trackedUuids});
  std::optional<Instant> shownDataAsOf;
  if (shown) shownDataAsOf = shown->dataAsOf;

  const QPointer<DiscoveredKeywordsCubit> self(this);
  auto first = poll(m_page);
  Result<DiscoveredKeywordPageBo> outcome = co_await std::move(first);
  if (!self || isClosed()) co_return;

  // The list was computed again since the shown page was read: its pages no longer line up, so
  // the new list starts over at page 1.
  if (m_page > 1 && shownDataAsOf && outcome.isSuccess() && outcome.value().dataAsOf != *shownDataAsOf) {
    // Example: page 1 is shown with dataAsOf 10:00 and page 2 answers with 10:05. That answer is
    // discarded unpublished and page 1 is read instead. The number goes back before the wait, so a
    // retry after a failure here also reads page 1.
    m_page = 1;
    auto again = poll(1);
    outcome = co_await std::move(again);
    if (!self || isClosed()) co_return;
  }

  if (outcome.isSuccess()) {
    emit({.status = DiscoveredStatus::loaded, .page = outcome.value(), .trackedUuids = state().trackedUuids});
  } else {
    // The old page stays visible, but track needs the loaded status and so refuses until a load
    // succeeds.
    emit({.status = DiscoveredStatus::error, .page = shown, .error = outcome.error(),
          .trackedUuids = state().trackedUuids});
  }
}

Task<void> DiscoveredKeywordsCubit::track(DiscoveredKeywordBo keyword) {
  const DiscoveredKeywordsState& now = state();
  if (isClosed() || now.status != DiscoveredStatus::loaded || now.trackingUuid || !now.page ||
      now.isTracked(keyword))
    co_return;
  bool onPage = false;
  for (const DiscoveredKeywordBo& item : now.page->items) onPage = onPage || item.keywordUuid == keyword.keywordUuid;
  // Matched by uuid against the page now shown, so a keyword from a page since replaced is
  // ignored.
  if (!onPage) co_return;

  // Leaving out error drops the previous failure as the new attempt starts.
  emit({.status = now.status, .page = now.page, .trackingUuid = keyword.keywordUuid, .trackedUuids = now.trackedUuids});
  const QPointer<DiscoveredKeywordsCubit> self(this);
  auto call = m_research->addKeywords(m_contextUuid, discoveredSingleKeyword(keyword.keyword), m_ownerKey);
  const Result<BatchKeywordResultBo> outcome = co_await std::move(call);
  if (!self || isClosed()) co_return;

  // trackingUuid is left out, so success and failure alike unblock the next load or track.
  DiscoveredKeywordsState next{.status = state().status, .page = state().page, .trackedUuids = state().trackedUuids};
  if (!outcome.isSuccess()) {
    next.error = outcome.error();
  } else if (outcome.value().rejected != 0) {
    // Only one keyword was sent, so a count other than zero can only mean this one.
    next.error = discoveredTrackRejectedError();
  } else {
    next.trackedUuids.insert(keyword.keywordUuid);
  }
  emit(std::move(next));
}

}  // namespace qv
