// Loading the tracked-keyword table cache first, then from the network, and changing its query
// and layout.
#include "state/keywords/keywords_cubit.h"

#include "entities/auth/normalized_email.h"
#include "services/storage/preference_store.h"
#include "state/keywords/keyword_table_settings.h"
#include "state/keywords/keywords_transitions.h"

#include <QPointer>

#include <utility>

namespace qv {
namespace {

// Nothing acts on a preference write's outcome: a refused or failed write only means the choice
// is not remembered next time, and the table goes on as chosen.
Task<void> rememberQuietly(std::shared_ptr<DesktopPreferencesService> preferences, Task<bool> write) {
  (void)preferences;  // kept alive until the write ends
  try {
    co_await std::move(write);
  } catch (...) {
  }
}

KeywordListFilter listFilterOf(const KeywordsState& state) {
  return {.search = state.search,
          .filters = state.filters,
          .includeTags = state.includeTagIds,
          .excludeTags = state.excludeTagIds,
          .favorite = state.favoriteOnly ? std::optional<bool>(true) : std::nullopt};
}

// Only a tracked app known in the store has a KPI dashboard.
bool hasDashboard(const PortfolioItemBo& item) {
  return item.type == PortfolioItemType::tracked && item.storeAppId && !item.storeAppId->isEmpty();
}

}  // namespace

KeywordsCubit::KeywordsCubit(std::shared_ptr<PortfolioResearchService> research,
                             std::shared_ptr<ProductAnalyticsService> analytics,
                             std::shared_ptr<DesktopPreferencesService> preferences, const QString& owner,
                             QObject* parent)
    : Cubit(initialKeywordsState(preferences->readKeywordOrdering(normalizedEmail(owner)),
                                 preferences->readKeywordPageSize(normalizedEmail(owner))),
            parent),
      m_research(std::move(research)),
      m_analytics(std::move(analytics)),
      m_preferences(std::move(preferences)),
      m_owner(normalizedEmail(owner)) {}

// ---- driven by the home page ----

Task<void> KeywordsCubit::loadFor(MarketContextBo context, std::optional<Instant> fromUtc, PortfolioItemBo item,
                                  std::optional<Instant> toUtc) {
  if (isClosed()) co_return;
  if (!m_context || m_context->uuid != context.uuid) m_contextGeneration.next();
  m_item = item;
  m_context = context;
  m_fromUtc = fromUtc;
  m_toUtc = toUtc;
  if (state().contextUuid != context.uuid) restoreTableSettings(context.uuid);
  detach(loadSupportingData(item));
  Task<void> loading = load(1, state().contextUuid != context.uuid);
  co_await std::move(loading);
}

Task<void> KeywordsCubit::refresh() {
  if (isClosed()) co_return;
  Task<void> loading = load(state().pageNumber);
  co_await std::move(loading);
}

Task<void> KeywordsCubit::refreshAfterAdding() {
  if (isClosed()) co_return;
  emit(resetAfterAdding(state()));
  Task<void> storing = persistTableSettings();
  Task<void> loading = load(1, true);
  co_await std::move(loading);
  co_await std::move(storing);
}

void KeywordsCubit::restoreTableSettings(const QString& contextUuid) {
  const std::optional<QString> stored = m_preferences->readKeywordTableSettings(m_owner, contextUuid);
  if (!stored) return;
  const std::optional<KeywordTableSettings> settings = decodeKeywordTableSettings(*stored);
  if (!settings) {
    // Replaced by the next change of this context's filters or layout.
    qCWarning(lcPreferences) << "stored keyword table settings are unusable; keeping the current ones";
    return;
  }
  emit(tableSettingsRestored(state(), *settings));
}

Task<void> KeywordsCubit::loadSupportingData(PortfolioItemBo item) {
  if (isClosed()) co_return;
  const Generation::Ticket ticket = m_supportGeneration.next();
  const Generation::Ticket tagTicket = m_tagGeneration.current();
  QPointer<KeywordsCubit> self(this);
  const auto research = m_research;

  Task<Result<QList<UserTagBo>>> tagsCall = research->tags();
  const Result<QList<UserTagBo>> tags = co_await std::move(tagsCall);
  if (!self || isClosed() || !m_supportGeneration.isCurrent(ticket)) co_return;
  Task<Result<QList<MarketContextBo>>> contextsCall = research->contexts(valueName(item.type), item.uuid);
  const Result<QList<MarketContextBo>> contexts = co_await std::move(contextsCall);
  if (!self || isClosed() || !m_supportGeneration.isCurrent(ticket)) co_return;
  if (!m_item || m_item->uuid != item.uuid) co_return;

  // A tag list asked for before a local tag edit would undo the edit.
  std::optional<QList<UserTagBo>> newTags;
  if (tags.isSuccess() && m_tagGeneration.isCurrent(tagTicket)) newTags = tags.value();
  std::optional<QList<MarketContextBo>> destinations;
  if (contexts.isSuccess()) destinations = contexts.value();
  emit(supportingDataArrived(state(), newTags, destinations));
}

// ---- the page load ----

Task<void> KeywordsCubit::load(int page, bool clearForContext) {
  if (isClosed() || !m_item || !m_context) co_return;
  const PortfolioItemBo item = *m_item;
  const MarketContextBo context = *m_context;
  const std::optional<Instant> fromUtc = m_fromUtc;
  const std::optional<Instant> toUtc = m_toUtc;
  const bool dashboardApplies = hasDashboard(item);
  const Generation::Ticket loadTicket = m_loadGeneration.next();
  const Generation::Ticket dashboardTicket = m_dashboardGeneration.next();
  QPointer<KeywordsCubit> self(this);
  const auto research = m_research;
  const auto analytics = m_analytics;
  const QString owner = m_owner;
  const auto stillCurrent = [&] { return self && !isClosed() && m_loadGeneration.isCurrent(loadTicket); };

  if (clearForContext) emit(contextLoadStarted(state(), context.uuid, page));

  if (dashboardApplies) {
    Task<Result<std::optional<CachedKeywordDashboardBo>>> reading =
        analytics->cachedKeywordDashboard(context.uuid, owner);
    const Result<std::optional<CachedKeywordDashboardBo>> cached = co_await std::move(reading);
    if (!stillCurrent()) co_return;
    if (cached.isSuccess() && cached.value()) emit(cachedDashboardShown(state(), *cached.value()));
  } else {
    emit(dashboardWithdrawn(state()));
  }

  {
    const KeywordsState& query = state();
    Task<Result<std::optional<CachedKeywordPageBo>>> reading =
        research->cachedKeywords(context.uuid, query.ordering, owner, page, query.pageSize, listFilterOf(query));
    const Result<std::optional<CachedKeywordPageBo>> cached = co_await std::move(reading);
    if (!stillCurrent()) co_return;
    // A cache that cannot be read counts as holding no copy.
    if (cached.isSuccess() && cached.value()) emit(cachedPageShown(state(), *cached.value(), page, context.uuid));
    else if (!clearForContext) emit(pageRequested(state(), page, context.uuid));
  }

  // The page and the dashboard are asked for together, with the query as it is now.
  const KeywordsState& query = state();
  Task<Result<PageBo<TrackedKeywordBo>>> pageCall =
      research->keywords(context.uuid, query.ordering, owner, page, query.pageSize, listFilterOf(query));
  std::optional<Task<Result<KeywordDashboardBo>>> dashboardCall;
  if (dashboardApplies)
    dashboardCall.emplace(
        analytics->keywordDashboard(context.uuid, fromUtc, owner, *item.storeAppId, context.storefront, toUtc));
  const Result<PageBo<TrackedKeywordBo>> received = co_await std::move(pageCall);
  std::optional<Result<KeywordDashboardBo>> dashboard;
  if (dashboardCall) dashboard.emplace(co_await std::move(*dashboardCall));
  if (!stillCurrent()) co_return;

  // A dashboard refresh started meanwhile supersedes this load's dashboard.
  KeywordDashboardOutcome outcome;
  if (dashboard && m_dashboardGeneration.isCurrent(dashboardTicket)) {
    if (dashboard->isSuccess()) outcome.dashboard = dashboard->value();
    else outcome.error = dashboard->error();
  }
  if (received.isSuccess()) emit(pageArrived(state(), received.value(), page, outcome));
  else emit(pageFailed(state(), received.error(), outcome));
}

// ---- the query and the layout ----

Task<void> KeywordsCubit::goToPage(int page) {
  if (isClosed() || !pageReachable(state(), page)) co_return;
  Task<void> loading = load(page);
  co_await std::move(loading);
}

Task<void> KeywordsCubit::changePageSize(int size) {
  if (isClosed()) co_return;
  const std::optional<KeywordsState> next = pageSizeChanged(state(), size);
  if (!next) co_return;
  emit(*next);
  Task<void> storing = rememberQuietly(m_preferences, m_preferences->saveKeywordPageSize(m_owner, size));
  Task<void> loading = load(1, true);
  co_await std::move(loading);
  co_await std::move(storing);
}

Task<void> KeywordsCubit::changeOrdering(KeywordSortBo ordering) {
  if (isClosed()) co_return;
  const std::optional<KeywordsState> next = orderingChanged(state(), ordering);
  if (!next) co_return;
  emit(*next);
  Task<void> storing = rememberQuietly(m_preferences, m_preferences->saveKeywordOrdering(m_owner, wireText(ordering)));
  Task<void> loading = load(1, true);
  co_await std::move(loading);
  co_await std::move(storing);
}

Task<void> KeywordsCubit::changeSearch(QString text) {
  if (isClosed()) co_return;
  const std::optional<KeywordsState> next = searchChanged(state(), text);
  if (!next) co_return;
  emit(*next);
  Task<void> loading = load(1);
  co_await std::move(loading);
}

Task<void> KeywordsCubit::addFilter(KeywordFilterBo filter) {
  Task<void> applying = applyQuery(filterAdded(state(), filter), true);
  co_await std::move(applying);
}

Task<void> KeywordsCubit::removeFilterAt(int index) {
  const std::optional<KeywordsState> next = filterRemoved(state(), index);
  if (!next) co_return;
  Task<void> applying = applyQuery(*next, true);
  co_await std::move(applying);
}

Task<void> KeywordsCubit::clearFilters() {
  Task<void> applying = applyQuery(filtersCleared(state()), true);
  co_await std::move(applying);
}

Task<void> KeywordsCubit::setTagFilter(QString tagUuid, bool exclude) {
  Task<void> applying = applyQuery(tagFilterToggled(state(), tagUuid, exclude), true);
  co_await std::move(applying);
}

Task<void> KeywordsCubit::setFavoriteOnly(bool value) {
  Task<void> applying = applyQuery(favoriteOnlyChanged(state(), value), true);
  co_await std::move(applying);
}

Task<void> KeywordsCubit::setVisibleColumns(QList<KeywordColumnBo> columns) {
  const std::optional<KeywordsState> next = visibleColumnsChanged(state(), columns);
  if (!next) co_return;
  Task<void> applying = applyQuery(*next, false);
  co_await std::move(applying);
}

Task<void> KeywordsCubit::resizeColumn(KeywordColumnBo column, double width) {
  const std::optional<KeywordsState> next = columnResized(state(), column, width);
  if (!next) co_return;
  Task<void> applying = applyQuery(*next, false);
  co_await std::move(applying);
}

Task<void> KeywordsCubit::resetColumns() {
  Task<void> applying = applyQuery(columnsReset(state()), false);
  co_await std::move(applying);
}

Task<void> KeywordsCubit::applyQuery(KeywordsState next, bool reload) {
  if (isClosed()) co_return;
  emit(std::move(next));
  Task<void> storing = persistTableSettings();
  if (reload) {
    Task<void> loading = load(1);
    co_await std::move(loading);
  }
  co_await std::move(storing);
}

Task<void> KeywordsCubit::persistTableSettings() {
  if (!state().contextUuid) co_return;
  Task<void> writing = rememberQuietly(
      m_preferences, m_preferences->saveKeywordTableSettings(m_owner, *state().contextUuid,
                                                             encodeKeywordTableSettings(tableSettingsOf(state()))));
  co_await std::move(writing);  // nothing of the holder is touched after the write
}

}  // namespace qv
