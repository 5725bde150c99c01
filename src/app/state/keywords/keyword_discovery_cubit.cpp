// Paged suggestion loads, the page selection and the batch add of keyword discovery.
#include "state/keywords/keyword_discovery_cubit.h"

#include <QPointer>

namespace qv {

namespace {

using DiscoveryStatus = KeywordDiscoveryStatus;

// Runs paged keyword suggestions, the selection on the current page and the adding of that
// selection as one batch. open and filter publish a fresh state and hand over to loadPage;
// addSelected sends the picks and then reloads the same page. These paths share the m_requests
// generation: a newer load, a reset or closing moves it, and an answer whose ticket is no longer
// current is dropped. While saving is set, opening, loading, filtering and selecting are refused,
// but reset and close still go through.
bool discoveryOutOfRange(double value) { return !(value >= 0.0 && value <= 100.0); }

// The suggestion of the current page with that keyword uuid, when there is one.
const KeywordSuggestionBo* discoverySuggestion(const KeywordDiscoveryState& state, const QString& keywordUuid) {
  // The pointer returned leads into the items of the given state, so use it before an emit
  // replaces that state.
  if (!state.page) return nullptr;
  for (const KeywordSuggestionBo& item : state.page->page.items)
    if (item.keywordUuid == keywordUuid) return &item;
  return nullptr;
}

// With 3 added, 1 duplicate and 0 rejected this reads "3 añadidas; 1 existentes; 0 rechazadas."
QString discoveryNotice(const BatchKeywordResultBo& result) {
  return QString::number(result.added) + QStringLiteral(" añadidas; ") + QString::number(result.duplicate) +
         QStringLiteral(" existentes; ") + QString::number(result.rejected) + QStringLiteral(" rechazadas.");
}

// A fresh state for the same context, source and tracked keyword.
KeywordDiscoveryState discoveryFreshState(const KeywordDiscoveryState& from, std::optional<int> minPopularity,
                                          std::optional<double> maxDifficulty, QString ordering) {
  // Whatever is not named here, such as the page and the selection, falls back to its default.
  return {.contextUuid = from.contextUuid,
          .sourceUuid = from.sourceUuid,
          .sourceName = from.sourceName,
          .trackedKeywordUuid = from.trackedKeywordUuid,
          .minPopularity = minPopularity,
          .maxDifficulty = maxDifficulty,
          .ordering = std::move(ordering)};
}

}  // namespace

KeywordDiscoveryCubit::KeywordDiscoveryCubit(std::shared_ptr<MarketInsightsService> insights,
                                             std::shared_ptr<PortfolioResearchService> research, QString ownerKey,
                                             QObject* parent)
    : Cubit(KeywordDiscoveryState{}, parent),
      m_insights(std::move(insights)),
      m_research(std::move(research)),
      m_ownerKey(std::move(ownerKey)) {}

AppError KeywordDiscoveryCubit::filterRangeError() {
  return AppError(AppErrorCode::validation, QStringLiteral("Utiliza valores entre 0 y 100."), false);
}

Task<void> KeywordDiscoveryCubit::open(QString contextUuid, QString sourceName, QString sourceUuid,
                                       std::optional<QString> trackedKeywordUuid) {
  if (isClosed() || state().saving) co_return;
  // Outdates a load still running for the previous source before the state it would have written
  // to is replaced.
  m_requests.next();
  emit(KeywordDiscoveryState{.contextUuid = std::move(contextUuid),
                             .sourceUuid = std::move(sourceUuid),
                             .sourceName = std::move(sourceName),
                             .trackedKeywordUuid = std::move(trackedKeywordUuid)});
  co_await loadPage(1);
}

void KeywordDiscoveryCubit::reset() {
  // Not held back by a running save: addSelected then finds its ticket outdated and returns false,
  // although the batch already sent may still be added.
  m_requests.next();
  emit(KeywordDiscoveryState{});
}

Task<void> KeywordDiscoveryCubit::loadPage(int page) {
  const KeywordDiscoveryState& now = state();
  if (isClosed() || !now.contextUuid || !now.sourceUuid || now.saving || page < 1) co_return;
  const Generation::Ticket ticket = m_requests.next();
  // The picks belong to the page being left, so they are emptied as soon as the load starts, not
  // when it succeeds.
  emit(now.copyWith({.status = DiscoveryStatus::loading, .selected = QList<QString>(), .clearError = true}));

  const KeywordDiscoveryState asked = state();
  const QPointer<KeywordDiscoveryCubit> self(this);
  std::optional<Result<SuggestionPageBo>> outcome;
  // With a tracked keyword the suggestions are extracted for it and the context is not passed;
  // without one they are asked for by context.
  if (asked.trackedKeywordUuid) {
    auto call = m_insights->extractKeywords(kPageSize, *asked.sourceUuid, *asked.trackedKeywordUuid,
                                            asked.maxDifficulty, asked.minPopularity, asked.ordering, page);
    outcome = co_await std::move(call);
  } else {
    auto call = m_insights->suggestions(*asked.contextUuid, kPageSize, *asked.sourceUuid, asked.maxDifficulty,
                                        asked.minPopularity, asked.ordering, page);
    outcome = co_await std::move(call);
  }
  // A newer load, reset or close has taken over, and whoever moved the generation is responsible
  // for the state from here on.
  if (!self || isClosed() || !m_requests.isCurrent(ticket)) co_return;
  if (outcome->isSuccess()) {
    emit(state().copyWith({.status = DiscoveryStatus::loaded, .page = outcome->value(), .clearError = true}));
  } else {
    emit(state().copyWith({.status = DiscoveryStatus::error, .error = outcome->error()}));
  }
}

Task<void> KeywordDiscoveryCubit::filter(std::optional<double> maxDifficulty, std::optional<int> minPopularity,
                                         QString ordering) {
  if (isClosed() || state().saving || !state().sourceUuid) co_return;
  // Both ends are allowed: 100.0 passes and 100.5 is refused. NaN fails both comparisons inside
  // the check and is refused too. A refusal sends no request and leaves the running one current.
  if ((minPopularity && discoveryOutOfRange(*minPopularity)) || (maxDifficulty && discoveryOutOfRange(*maxDifficulty))) {
    emit(state().copyWith({.error = filterRangeError()}));
    co_return;
  }
  m_requests.next();
  emit(discoveryFreshState(state(), minPopularity, maxDifficulty, std::move(ordering)));
  co_await loadPage(1);
}

void KeywordDiscoveryCubit::select(const QString& keywordUuid, bool selected) {
  const KeywordDiscoveryState& now = state();
  if (isClosed() || now.saving || now.status != DiscoveryStatus::loaded) return;
  const KeywordSuggestionBo* suggestion = discoverySuggestion(now, keywordUuid);
  // Keeps the selection to keywords of this page that can still be added; an unknown uuid changes
  // nothing.
  if (!suggestion || suggestion->alreadyTracked) return;
  QList<QString> picked = now.selected;
  if (selected && !picked.contains(keywordUuid)) picked.append(keywordUuid);
  if (!selected) picked.removeAll(keywordUuid);
  emit(now.copyWith({.selected = picked}));
}

void KeywordDiscoveryCubit::selectPage(bool selected) {
  const KeywordDiscoveryState& now = state();
  if (isClosed() || now.saving || now.status != DiscoveryStatus::loaded) return;
  // Starts empty, so the call replaces the earlier selection instead of adding to it, and false
  // just clears it.
  QList<QString> picked;
  if (selected && now.page) {
    for (const KeywordSuggestionBo& item : now.page->page.items) {
      // Counts picked items only: tracked suggestions that are skipped do not use up the batch.
      if (picked.size() >= kMaxBatch) break;
      if (!item.alreadyTracked && !picked.contains(item.keywordUuid)) picked.append(item.keywordUuid);
    }
  }
  emit(now.copyWith({.selected = picked}));
}

Task<bool> KeywordDiscoveryCubit::addSelected() {
  const KeywordDiscoveryState& now = state();
  if (isClosed() || now.saving || now.status != DiscoveryStatus::loaded || !now.page || !now.contextUuid)
    co_return false;
  // Walks the page and not the selection, so the texts go out in page order whatever the order of
  // picking.
  QList<QString> keywords;
  for (const KeywordSuggestionBo& item : now.page->page.items) {
    if (keywords.size() >= kMaxBatch) break;
    if (!item.alreadyTracked && now.selected.contains(item.keywordUuid)) keywords.append(item.keyword);
  }
  if (keywords.isEmpty()) co_return false;

  // Takes the current ticket without moving it: saving keeps new loads out, so only reset or close
  // can outdate it.
  const Generation::Ticket ticket = m_requests.current();
  // Copied out before the emit below, which replaces the state that now was read from.
  const QString contextUuid = *now.contextUuid;
  const int pageNumber = now.page->page.page;
  emit(now.copyWith({.saving = true, .clearError = true}));
  const QPointer<KeywordDiscoveryCubit> self(this);
  auto call = m_research->addKeywords(contextUuid, keywords, m_ownerKey);
  const Result<BatchKeywordResultBo> outcome = co_await std::move(call);
  if (!self || isClosed() || !m_requests.isCurrent(ticket)) co_return false;

  if (!outcome.isSuccess()) {
    // The selection is kept, so the same picks can be sent again.
    emit(state().copyWith({.saving = false, .error = outcome.error()}));
    co_return false;
  }
  // saving has to be cleared before the reload, because loadPage returns at once while it is set.
  emit(state().copyWith({.selected = QList<QString>(), .saving = false, .notice = discoveryNotice(outcome.value())}));
  auto reload = loadPage(pageNumber);
  co_await std::move(reload);
  // Tells that the batch request succeeded, even if keywords were rejected or the reload failed.
  // No member is touched after the wait, so the holder needs no further check.
  co_return true;
}

void KeywordDiscoveryCubit::close() {
  // Outdates the ticket of a pending load or save before the base class closes.
  m_requests.next();
  CubitBase::close();
}

}  // namespace qv
