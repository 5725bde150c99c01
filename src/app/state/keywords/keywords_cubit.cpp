// Loading the tracked-keyword table cache first, then from the network, and changing its query
// and layout.
#include "state/keywords/keywords_cubit.h"

#include "entities/auth/normalized_email.h"
#include "services/http/write_after_renewal.h"
#include "services/storage/draft_keeper.h"
#include "services/storage/preference_store.h"
#include "state/keywords/keyword_table_settings.h"
#include "state/keywords/keywords_transitions.h"

#include <QPointer>

#include <algorithm>

#include <utility>

namespace qv {
namespace {

// The server's row with a note still waiting to go out kept on screen over it.
TrackedKeywordBo withWaitingNote(const TrackedKeywordBo& row, const std::optional<QString>& note) {
  return row.copyWith(note ? TrackedKeywordBo::Changes{.note = *note} : TrackedKeywordBo::Changes{.clearNote = true});
}

// A change of the row of `uuid` alone, as a page patch.
OwnWrites<PageBo<TrackedKeywordBo>>::Patch onRow(QString uuid,
                                                 std::function<TrackedKeywordBo(const TrackedKeywordBo&)> change) {
  return [uuid = std::move(uuid), change = std::move(change)](const PageBo<TrackedKeywordBo>& page) {
    PageBo<TrackedKeywordBo> patched = page;
    for (TrackedKeywordBo& row : patched.items)
      if (row.uuid == uuid) row = change(row);
    return patched;
  };
}

// A write's answer over a page that may have been read before it landed: a row read later than
// the answer holds the write already, or a newer change over it, and stays.
OwnWrites<PageBo<TrackedKeywordBo>>::Patch answeredRow(TrackedKeywordBo answer) {
  QString uuid = answer.uuid;
  return onRow(std::move(uuid), [answer = std::move(answer)](const TrackedKeywordBo& row) {
    return row.updatedAt > answer.updatedAt ? row : answer;
  });
}

// A note change refused because the row's version moved on.
bool noteSaveRefused(const AppError& error) {
  const std::optional<ErrorDiagnostics>& diagnostics = error.diagnostics();
  return error.code() == AppErrorCode::conflict || (diagnostics && diagnostics->status == 409);
}

// Refused over a version that moved on (by another writer, or by this very note landing after
// its answer was given up on), or never answered: what the server holds is not known.
bool noteSaveOutcomeOpen(const AppError& error) {
  return noteSaveRefused(error) || error.outcomeUnknown();
}

// The row of `keywordUuid` as the server holds it now, found among the context's rows by its
// keyword (a narrowed list, never cached); none when it cannot be read or is not within the
// first pages.
Task<std::optional<TrackedKeywordBo>> serverKeywordRow(std::shared_ptr<PortfolioResearchService> research,
                                                       QString contextUuid, QString owner, QString keyword,
                                                       QString keywordUuid) {
  constexpr int kRowReadPageSize = 100;
  constexpr int kRowReadPages = 10;
  for (int page = 1; page <= kRowReadPages; ++page) {
    Task<Result<PageBo<TrackedKeywordBo>>> call = research->keywords(
        contextUuid, KeywordSortBo::createdDesc, owner, page, kRowReadPageSize, {.search = keyword});
    const Result<PageBo<TrackedKeywordBo>> rows = co_await std::move(call);
    if (!rows.isSuccess()) co_return std::nullopt;
    const auto& items = rows.value().items;
    const auto found = std::find_if(items.cbegin(), items.cend(),
                                    [&](const TrackedKeywordBo& row) { return row.uuid == keywordUuid; });
    if (found != items.cend()) co_return *found;
    if (items.isEmpty() || static_cast<qint64>(page) * kRowReadPageSize >= rows.value().count) co_return std::nullopt;
  }
  co_return std::nullopt;
}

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

// The page asked for is past the end of the list.
bool keywordPageGone(const AppError& error) {
  return error.code() == AppErrorCode::notFound && error.hasDetail(u"invalid_page");
}

// The number of a page found and its answer.
using KeywordPageFound = std::pair<int, Result<PageBo<TrackedKeywordBo>>>;

// The last page of the list as it stands, read from page 1's count. When that page is gone too
// by the time it is asked for (deletions going on), page 1 stands: it always exists.
Task<KeywordPageFound> lastKeywordPage(std::shared_ptr<PortfolioResearchService> research, QString contextUuid,
                                       KeywordSortBo ordering, QString owner, int pageSize, KeywordListFilter filter) {
  Task<Result<PageBo<TrackedKeywordBo>>> asking = research->keywords(contextUuid, ordering, owner, 1, pageSize, filter);
  Result<PageBo<TrackedKeywordBo>> first = co_await std::move(asking);
  if (first.isFailure() || pageSize <= 0) co_return std::make_pair(1, std::move(first));
  const qint64 count = first.value().count;
  const int last = static_cast<int>(std::max<qint64>(1, (count + pageSize - 1) / pageSize));
  if (last == 1) co_return std::make_pair(1, std::move(first));
  Task<Result<PageBo<TrackedKeywordBo>>> askingLast =
      research->keywords(contextUuid, ordering, owner, last, pageSize, filter);
  Result<PageBo<TrackedKeywordBo>> lastPage = co_await std::move(askingLast);
  if (lastPage.isFailure() && keywordPageGone(lastPage.error())) co_return std::make_pair(1, std::move(first));
  co_return std::make_pair(last, std::move(lastPage));
}

}  // namespace

KeywordsCubit::KeywordsCubit(std::shared_ptr<PortfolioResearchService> research,
                             std::shared_ptr<ProductAnalyticsService> analytics,
                             std::shared_ptr<DesktopPreferencesService> preferences, const QString& owner,
                             const Clock& clock, Scheduler& scheduler, QObject* parent)
    : Cubit(initialKeywordsState(preferences->readKeywordOrdering(normalizedEmail(owner)),
                                 preferences->readKeywordPageSize(normalizedEmail(owner))),
            parent),
      m_research(std::move(research)),
      m_analytics(std::move(analytics)),
      m_preferences(std::move(preferences)),
      m_owner(normalizedEmail(owner)),
      m_texts(std::make_shared<DraftKeeper>(nullptr, m_owner)),
      m_clock(clock),
      m_scheduler(scheduler) {}

void KeywordsCubit::close() {
  stopJobPolling();
  Cubit::close();
}

// ---- driven by the home page ----

Task<void> KeywordsCubit::loadFor(MarketContextBo context, std::optional<Instant> fromUtc, PortfolioItemBo item,
                                  std::optional<Instant> toUtc, std::optional<QList<MarketContextBo>> itemContexts) {
  if (isClosed()) co_return;
  const bool contextChanged = !m_context || m_context->uuid != context.uuid;
  if (contextChanged) m_contextGeneration.next();
  m_item = item;
  m_context = context;
  m_fromUtc = fromUtc;
  m_toUtc = toUtc;
  if (state().contextUuid != context.uuid) restoreTableSettings(context.uuid);
  // Figures shown of another period are marked as such at once, until this period's arrive; the
  // load's steps bring the period otherwise.
  if (const std::optional<int> days = periodDaysOf(fromUtc, toUtc); state().dashboard && days != state().periodDays) {
    KeywordsState selected = state();
    selected.periodDays = days;
    emit(std::move(selected));
  }
  if (contextChanged) {
    stopJobPolling();
    // No row of another context is saved from the table shown.
    m_ownRowWrites.clear();
    emit(contextSwitched(state()));
    detach(restoreUpdateJob(context.uuid, m_contextGeneration.current()));
  }
  detach(loadSupportingData(item, std::move(itemContexts)));
  Task<void> loading = load(1, state().contextUuid != context.uuid);
  co_await std::move(loading);
}

void KeywordsCubit::reset() {
  if (isClosed() || (!m_context && state() == marketForgotten(state()))) return;
  // Every answer still due for the market forgotten is dropped.
  m_contextGeneration.next();
  m_loadGeneration.next();
  m_dashboardGeneration.next();
  m_supportGeneration.next();
  m_migrationGeneration.next();
  m_pageWrites.readsDropped();
  stopJobPolling();
  m_ownRowWrites.clear();
  m_item.reset();
  m_context.reset();
  emit(marketForgotten(state()));
}

Task<void> KeywordsCubit::refresh() {
  if (isClosed()) co_return;
  // Tags change elsewhere too (the assistant, another device): the list comes again with the page.
  Task<void> tags = reloadTags();
  Task<void> loading = load(state().pageNumber);
  co_await std::move(loading);
  co_await std::move(tags);
}

Task<void> KeywordsCubit::reloadTags() {
  if (isClosed() || !m_item) co_return;
  Task<std::optional<QList<UserTagBo>>> reading = readTags();
  co_await std::move(reading);
}

Task<std::optional<QList<UserTagBo>>> KeywordsCubit::readTags() {
  const TagWrites::Ticket read = m_tagWrites.readStarted();
  QPointer<KeywordsCubit> self(this);
  const auto research = m_research;
  Task<Result<QList<UserTagBo>>> call = research->tags();
  const Result<QList<UserTagBo>> tags = co_await std::move(call);
  if (!self || isClosed()) co_return std::nullopt;
  if (!tags.isSuccess()) {
    m_tagWrites.readEnded(read);
    co_return std::nullopt;
  }
  showTagList(read, tags.value());
  co_return tags.value();
}

void KeywordsCubit::showTagList(TagWrites::Ticket read, QList<UserTagBo> tags,
                                std::optional<QList<MarketContextBo>> destinations) {
  // None when a newer read has begun: this older list would replace its answer.
  const std::optional<QList<UserTagBo>> shown = m_tagWrites.readAnswered(read, std::move(tags));
  emit(supportingDataArrived(state(), shown, destinations));
  if (m_tagWrites.takeReread()) detach(reloadTags());
}

void KeywordsCubit::settleTagWrite(TagWrites::Ticket write, TagWrites::Patch patch) {
  m_tagWrites.writeAnswered(write, std::move(patch));
  if (m_tagWrites.takeReread()) detach(reloadTags());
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

Task<void> KeywordsCubit::loadSupportingData(PortfolioItemBo item, std::optional<QList<MarketContextBo>> known) {
  if (isClosed()) co_return;
  const Generation::Ticket ticket = m_supportGeneration.next();
  const TagWrites::Ticket read = m_tagWrites.readStarted();
  QPointer<KeywordsCubit> self(this);
  const auto research = m_research;

  Task<Result<QList<UserTagBo>>> tagsCall = research->tags();
  const Result<QList<UserTagBo>> tags = co_await std::move(tagsCall);
  if (!self || isClosed()) co_return;
  // A newer load of the lists, or another item, has taken over.
  const auto superseded = [&] {
    const bool over = !m_supportGeneration.isCurrent(ticket) || !m_item || m_item->uuid != item.uuid;
    if (over) m_tagWrites.readEnded(read);
    return over;
  };
  if (superseded()) co_return;
  std::optional<Result<QList<MarketContextBo>>> asked;
  if (!known) {
    Task<Result<QList<MarketContextBo>>> contextsCall = research->contexts(valueName(item.type), item.uuid);
    asked.emplace(co_await std::move(contextsCall));
    if (!self || isClosed() || superseded()) co_return;
  }

  std::optional<QList<MarketContextBo>> destinations = std::move(known);
  if (asked && asked->isSuccess()) destinations = asked->value();
  // The tags shown with the holder's tag edits that list may have been read without.
  if (tags.isSuccess()) {
    showTagList(read, tags.value(), std::move(destinations));
  } else {
    m_tagWrites.readEnded(read);
    emit(supportingDataArrived(state(), std::nullopt, destinations));
  }
}

// ---- the page load ----

Task<void> KeywordsCubit::load(int page, bool clearForContext, bool rowsOnly) {
  if (isClosed() || !m_item || !m_context) co_return;
  const PortfolioItemBo item = *m_item;
  const MarketContextBo context = *m_context;
  const std::optional<Instant> fromUtc = m_fromUtc;
  const std::optional<Instant> toUtc = m_toUtc;
  const bool dashboardApplies = hasDashboard(item) && !rowsOnly;
  const std::optional<int> periodDays = periodDaysOf(fromUtc, toUtc);
  const Generation::Ticket loadTicket = m_loadGeneration.next();
  const Generation::Ticket dashboardTicket = rowsOnly ? m_dashboardGeneration.current() : m_dashboardGeneration.next();
  QPointer<KeywordsCubit> self(this);
  const auto research = m_research;
  const auto analytics = m_analytics;
  const QString owner = m_owner;
  const auto stillCurrent = [&] { return self && !isClosed() && m_loadGeneration.isCurrent(loadTicket); };
  // A load is open from its start, so no second reading of the rows overtakes it.
  PageWrites::Ticket read = m_pageWrites.readStarted();

  if (clearForContext) emit(contextLoadStarted(state(), context.uuid, page));

  if (dashboardApplies) {
    Task<Result<std::optional<CachedKeywordDashboardBo>>> reading =
        analytics->cachedKeywordDashboard(context.uuid, owner);
    const Result<std::optional<CachedKeywordDashboardBo>> cached = co_await std::move(reading);
    if (!stillCurrent()) co_return;
    if (cached.isSuccess() && cached.value()) emit(cachedDashboardShown(state(), *cached.value(), periodDays));
  } else if (!rowsOnly) {
    emit(dashboardWithdrawn(state()));
  }

  if (!rowsOnly) {
    const KeywordsState& query = state();
    Task<Result<std::optional<CachedKeywordPageBo>>> reading =
        research->cachedKeywords(context.uuid, query.ordering, owner, page, query.pageSize, listFilterOf(query));
    const Result<std::optional<CachedKeywordPageBo>> cached = co_await std::move(reading);
    if (!stillCurrent()) co_return;
    // A cache that cannot be read counts as holding no copy. A copy kept before one of the
    // holder's row writes landed is shown with the write over it.
    std::optional<PageBo<TrackedKeywordBo>> kept;
    if (cached.isSuccess() && cached.value()) kept = m_pageWrites.readAnswered(read, cached.value()->page);
    else m_pageWrites.readEnded(read);
    if (kept) emit(cachedPageShown(state(), {.page = *kept, .stale = cached.value()->stale}, page, context.uuid));
    else if (!clearForContext) emit(pageRequested(state(), page, context.uuid));
    // The network's read follows at once: it begins after every answer shown so far.
    read = m_pageWrites.readStarted();
  }

  // The page and the dashboard are asked for together, with the query as it is now.
  const KeywordsState& query = state();
  const KeywordSortBo ordering = query.ordering;
  const int pageSize = query.pageSize;
  const KeywordListFilter filter = listFilterOf(query);
  Task<Result<PageBo<TrackedKeywordBo>>> pageCall =
      research->keywords(context.uuid, ordering, owner, page, pageSize, filter);
  std::optional<Task<Result<KeywordDashboardBo>>> dashboardCall;
  if (dashboardApplies)
    dashboardCall.emplace(
        analytics->keywordDashboard(context.uuid, fromUtc, owner, *item.storeAppId, context.storefront, toUtc));
  Result<PageBo<TrackedKeywordBo>> received = co_await std::move(pageCall);
  std::optional<Result<KeywordDashboardBo>> dashboard;
  if (dashboardCall) dashboard.emplace(co_await std::move(*dashboardCall));
  if (!stillCurrent()) co_return;
  if (page > 1 && received.isFailure() && keywordPageGone(received.error())) {
    // Rows were deleted elsewhere (the assistant, another device) and this page went with them:
    // the last page that still exists is shown instead, as after the user's own deletions.
    Task<KeywordPageFound> finding = lastKeywordPage(research, context.uuid, ordering, owner, pageSize, filter);
    KeywordPageFound found = co_await std::move(finding);
    if (!stillCurrent()) co_return;
    page = found.first;
    received = std::move(found.second);
  }

  // A dashboard refresh started meanwhile supersedes this load's dashboard.
  KeywordDashboardOutcome outcome{.periodDays = periodDays};
  if (dashboard && m_dashboardGeneration.isCurrent(dashboardTicket)) {
    if (dashboard->isSuccess()) outcome.dashboard = dashboard->value();
    else outcome.error = dashboard->error();
  }
  if (received.isFailure()) {
    m_pageWrites.readEnded(read);
    emit(pageFailed(state(), received.error(), rowsOnly ? KeywordDashboardOutcome{} : outcome));
    co_return;
  }
  // The rows with the holder's row writes they may not hold.
  const std::optional<PageBo<TrackedKeywordBo>> rows = m_pageWrites.readAnswered(read, received.value());
  if (!rows) co_return;
  emit(rowsOnly ? rowsReread(state(), *rows, page) : pageArrived(state(), *rows, page, outcome));
  settleRowReads();
}

void KeywordsCubit::settleRowReads() {
  if (!isClosed() && m_pageWrites.takeReread()) detach(load(state().pageNumber, false, true));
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

Task<void> KeywordsCubit::applyColumns(QList<KeywordColumnBo> columns, QMap<KeywordColumnBo, double> widths) {
  KeywordsState next = visibleColumnsChanged(state(), columns).value_or(state());
  for (auto it = widths.cbegin(); it != widths.cend(); ++it)
    next = columnResized(next, it.key(), it.value()).value_or(next);
  if (next == state()) co_return;
  Task<void> applying = applyQuery(std::move(next), false);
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

// ---- edits of one row ----

Task<void> KeywordsCubit::toggleFavorite(QString keywordUuid) {
  if (isClosed()) co_return;
  const std::optional<TrackedKeywordBo> row = shownRow(state(), keywordUuid);
  if (!row) co_return;
  const bool before = row->isFavorite;
  // From the click on, also while it waits for its turn, the mark stands over the rows read.
  const PageWrites::Ticket write = m_pageWrites.writeStarted(
      onRow(keywordUuid, [favorite = !before](const TrackedKeywordBo& row) { return row.copyWith({.favorite = favorite}); }));
  emit(rowReplaced(state(), row->copyWith({.favorite = !before})));
  QPointer<KeywordsCubit> self(this);
  // The answer is applied before the next row write starts, which sends the version it carries.
  Task<void> storing = m_rowWrites.run([self, keywordUuid, before, write]() -> Task<void> {
    if (!self || self->isClosed()) co_return;
    Task<void> sending = self->sendFavorite(keywordUuid, before, write);
    co_await std::move(sending);
  });
  co_await std::move(storing);
}

Task<void> KeywordsCubit::sendFavorite(QString keywordUuid, bool before, PageWrites::Ticket write) {
  QPointer<KeywordsCubit> self(this);
  const auto research = m_research;
  // The version the user sees as this write leaves, and the server's note at it: the answer's
  // version follows from it only while the answer still carries that note.
  const std::optional<TrackedKeywordBo> sentOver = shownRow(state(), keywordUuid);
  const std::optional<KeywordNoteBase> leftOver = sentOver ? std::optional(noteBase(*sentOver)) : std::nullopt;
  Task<Result<TrackedKeywordBo>> storing = repeatedOnceAfterRenewal<TrackedKeywordBo>(
      [research, keywordUuid, favorite = !before] { return research->updateKeywordFavorite(keywordUuid, favorite); });
  const Result<TrackedKeywordBo> stored = co_await std::move(storing);
  if (!self || isClosed()) co_return;
  if (stored.isSuccess() && leftOver && sameKeywordNote(*leftOver, noteBaseOf(stored.value())))
    rememberOwnRowWrite(keywordUuid, leftOver->version, stored.value().updatedAt);
  const std::optional<TrackedKeywordBo> shown = shownRow(state(), keywordUuid);
  if (stored.isSuccess()) {
    m_pageWrites.writeAnswered(write, answeredRow(stored.value()));
    // The server's row, with the version the next note save sends back; a note still waiting to
    // go out stays on screen.
    const auto waiting = m_pendingNotes.constFind(keywordUuid);
    showAnsweredRow(stored.value(), waiting == m_pendingNotes.cend() ? nullptr : &*waiting);
    settleRowReads();
    co_return;
  }
  // Without an answer the mark may have landed all the same: the rows are read again.
  if (stored.error().outcomeUnknown()) m_pageWrites.writeUnsettled(write);
  else m_pageWrites.writeAnswered(write, {});
  // Only the mark goes back, in whatever page is shown now, under the marks still waiting.
  KeywordsState next = state().copyWith({.error = stored.error()});
  if (shown) next = rowReplaced(next, withRunningWrites(shown->copyWith({.favorite = before})));
  emit(std::move(next));
  settleRowReads();
}

TrackedKeywordBo KeywordsCubit::withOwnNote(const TrackedKeywordBo& row, const QString& keywordUuid,
                                            const std::optional<QString>& note) const {
  // The version under the text is the one it is sent over, never one a reload brought.
  const auto base = m_localNoteBases.constFind(keywordUuid);
  const TrackedKeywordBo mine = withWaitingNote(row, note);
  return base == m_localNoteBases.cend() ? mine : mine.copyWith({.updatedAtUtc = base->version});
}

TrackedKeywordBo KeywordsCubit::withRunningWrites(const TrackedKeywordBo& row) const {
  const PageBo<TrackedKeywordBo> alone = m_pageWrites.overRunning({.count = 1, .items = {row}});
  return alone.items.value(0, row);
}

void KeywordsCubit::showAnsweredRow(const TrackedKeywordBo& answer, const PendingNote* waiting,
                                    KeywordsState::Changes changes) {
  // What a note stands over is a fact about the server, true whether or not the row is shown.
  if (waiting) {
    m_localNoteBases.insert(answer.uuid, noteBaseOf(answer));
  } else {
    m_localNoteBases.remove(answer.uuid);
  }
  const TrackedKeywordBo shown = waiting ? withWaitingNote(answer, waiting->note) : answer;
  emit(rowReplaced(state(), withRunningWrites(shown)).copyWith(changes));
}

KeywordNoteBase KeywordsCubit::noteBase(const TrackedKeywordBo& row) const {
  const auto local = m_localNoteBases.constFind(row.uuid);
  if (local != m_localNoteBases.cend() && local->version == row.updatedAt) return *local;
  return noteBaseOf(row);
}

Task<KeywordNoteOpening> KeywordsCubit::openNote(TrackedKeywordBo row) {
  // What the editor shows the row as is what the user types over, whatever comes behind it.
  const KeywordNoteBase base = noteBase(row);
  Task<std::optional<KeptKeywordNote>> reading = unsavedNote(row.uuid);
  const std::optional<KeptKeywordNote> kept = co_await std::move(reading);
  co_return keywordNoteOpening(base, kept);
}

Task<void> KeywordsCubit::saveNote(QString keywordUuid, QString note, std::optional<KeywordNoteBase> typedOver) {
  const std::optional<TrackedKeywordBo> row = isClosed() ? std::nullopt : shownRow(state(), keywordUuid);
  // The row may have been reloaded behind the editor: its version now is not one the user saw.
  const std::optional<KeywordNoteBase> over = typedOver ? typedOver : row ? std::optional(noteBase(*row)) : std::nullopt;
  // Kept before anything else: until the server has it, this text exists only here.
  m_texts->asked(keywordNoteDraftKey(keywordUuid), note);
  if (over) m_texts->asked(keywordNoteBaseDraftKey(keywordUuid), encodeKeywordNoteBase(note, *over));
  if (!row || !over) co_return;
  const KeywordNoteBase base = *over;
  const TrackedKeywordBo edited = noteEdited(*row, note, base.version);
  // A row showing a note of the user's own is not the server's.
  const bool serverRow = noteBase(*row) == noteBaseOf(*row);
  // A note typed before and not sent yet is never sent: this one takes its turn.
  if (const auto replaced = m_pendingNotes.constFind(keywordUuid); replaced != m_pendingNotes.cend())
    m_pageWrites.writeAnswered(replaced->write, {});
  // Until its answer the text stands over the rows read.
  const PageWrites::Ticket write = m_pageWrites.writeStarted(
      onRow(keywordUuid, [this, keywordUuid, text = edited.note](const TrackedKeywordBo& shown) {
        return withOwnNote(shown, keywordUuid, text);
      }));
  m_pendingNotes.insert(keywordUuid, PendingNote{.note = edited.note,
                                                 .typedOver = base,
                                                 .typed = note,
                                                 .contextUuid = state().contextUuid.value_or(QString()),
                                                 .keyword = row->keyword,
                                                 .shownBefore = serverRow ? row : std::nullopt,
                                                 .write = write});
  m_localNoteBases.insert(keywordUuid, base);
  // The outcome of an earlier save would not be told again if this one ended with the same words.
  emit(rowReplaced(state(), edited).copyWith({.operationStatus = KeywordOperationStatus::loading,
                                              .clearError = true,
                                              .clearOperationMessage = true}));
  QPointer<KeywordsCubit> self(this);
  Task<void> sending = m_rowWrites.run([self, keywordUuid]() -> Task<void> {
    if (!self || self->isClosed()) co_return;
    Task<void> note = self->sendPendingNote(keywordUuid);
    co_await std::move(note);
  });
  co_await std::move(sending);
}

Task<void> KeywordsCubit::sendPendingNote(QString keywordUuid) {
  // An earlier turn already sent the latest note of this row.
  if (!m_pendingNotes.contains(keywordUuid)) co_return;
  const PendingNote pending = m_pendingNotes.take(keywordUuid);
  const Instant expected = afterOwnRowWrites(keywordUuid, pending.typedOver.version);
  QPointer<KeywordsCubit> self(this);
  const auto research = m_research;
  const std::shared_ptr<DraftKeeper> texts = m_texts;
  const QString owner = m_owner;
  const QString note = pending.note.value_or(QString());
  // Confirmed, the local copy has served, unless a newer text was asked for meanwhile (the holder
  // may be gone by then).
  Task<Result<TrackedKeywordBo>> storing = DraftKeeper::confirming<TrackedKeywordBo>(
      texts, keywordNoteDraftKey(keywordUuid), pending.typed,
      repeatedOnceAfterRenewal<TrackedKeywordBo>(
          [research, keywordUuid, note, expected] { return research->updateKeywordNote(keywordUuid, note, expected); }),
      {keywordNoteBaseDraftKey(keywordUuid)});
  Result<TrackedKeywordBo> stored = co_await std::move(storing);
  if (!self || isClosed()) co_return;
  std::optional<TrackedKeywordBo> read;
  if (stored.isFailure() && noteSaveOutcomeOpen(stored.error())) {
    // A save that timed out may have landed, and its retry is refused over the version it made:
    // the server's row tells. It is read before anything is offered again.
    Task<std::optional<TrackedKeywordBo>> reading =
        serverKeywordRow(research, pending.contextUuid, owner, pending.keyword, keywordUuid);
    read = co_await std::move(reading);
    // The copy is let go even when the workspace went meanwhile: the server has the text.
    if (read && read->note.value_or(QString()) == note) {
      texts->confirmed(keywordNoteDraftKey(keywordUuid), pending.typed, {keywordNoteBaseDraftKey(keywordUuid)});
      stored = Success{*read};
    }
    if (!self || isClosed()) co_return;
  }
  if (stored.isSuccess()) {
    rememberOwnRowWrite(keywordUuid, expected, stored.value().updatedAt);
    m_pageWrites.writeAnswered(pending.write, answeredRow(stored.value()));
  } else {
    // A failure leaves the text on screen until the next read of the rows, which shows the
    // server's note; the text stays kept.
    m_pageWrites.writeAnswered(pending.write, {});
  }
  const auto newer = m_pendingNotes.constFind(keywordUuid);
  if (newer != m_pendingNotes.cend()) {
    // A newer note waits for its turn: it stays on screen, over the version this answer gives.
    if (stored.isFailure()) co_return;
    showAnsweredRow(stored.value(), &*newer);
    co_return;
  }
  if (stored.isSuccess()) {
    showAnsweredRow(stored.value(), nullptr,
                    {.operationStatus = KeywordOperationStatus::loaded, .operationMessage = "Nota guardada"});
  } else {
    showUnsavedNote(keywordUuid, pending, stored.error(), read);
  }
  settleRowReads();
}

void KeywordsCubit::showUnsavedNote(const QString& keywordUuid, const PendingNote& pending, const AppError& error,
                                    const std::optional<TrackedKeywordBo>& read) {
  KeywordsState::Changes failed{.error = error,
                                .operationStatus = KeywordOperationStatus::error,
                                .operationMessage = "No se pudo guardar; el borrador sigue visible."};
  // The server's row as read, else, for a refusal, the newer one shown when the save was asked.
  std::optional<TrackedKeywordBo> server = read;
  if (!server && noteSaveRefused(error)) server = pending.shownBefore;
  const std::optional<TrackedKeywordBo> shown = shownRow(state(), keywordUuid);
  if (!server || (shown && shown->updatedAt > server->updatedAt)) {
    emit(state().copyWith(failed));
    return;
  }
  if (sameKeywordNote(noteBaseOf(*server), pending.typedOver)) {
    // Nothing the user has not seen stands in the way: the text stays on screen, over the
    // server's version, and asking again is not refused for it.
    showAnsweredRow(*server, &pending, failed);
    return;
  }
  // Another writer's note: the row shows it, and the next opening of the editor shows it beside
  // the text kept.
  failed.operationMessage = QStringLiteral("La nota cambió en otro lugar; tu texto sigue en «Editar nota».");
  showAnsweredRow(*server, nullptr, failed);
}

void KeywordsCubit::rememberOwnRowWrite(const QString& keywordUuid, Instant from, Instant to) {
  if (m_ownRowWrites.size() == kOwnRowWritesKept) m_ownRowWrites.removeFirst();
  m_ownRowWrites.append({keywordUuid, from, to});
}

Instant KeywordsCubit::afterOwnRowWrites(const QString& keywordUuid, Instant version) const {
  // Each write of a row leaves over the version the one before it returned and is remembered
  // after it, so one pass in order follows the whole chain.
  for (const OwnRowWrite& write : m_ownRowWrites)
    if (write.keywordUuid == keywordUuid && write.from == version) version = write.to;
  return version;
}

void KeywordsCubit::setDraftStore(std::shared_ptr<DraftStore> drafts) {
  m_texts = std::make_shared<DraftKeeper>(std::move(drafts), m_owner);
}

// The draft store never fails its caller: a copy it cannot write is only missing.
Task<void> KeywordsCubit::keepUnsavedNote(QString keywordUuid, KeptKeywordNote copy) {
  const std::shared_ptr<DraftKeeper> texts = m_texts;
  Task<void> keeping = texts->keep(keywordNoteDraftKey(keywordUuid), copy.text);
  // Without a known version the text's record goes: a record of an earlier text never passes
  // for this one's anyway, but nothing stale is left beside it.
  Task<void> recording = copy.typedOver ? texts->keep(keywordNoteBaseDraftKey(keywordUuid),
                                                      encodeKeywordNoteBase(copy.text, *copy.typedOver))
                                        : texts->forget(keywordNoteBaseDraftKey(keywordUuid));
  co_await std::move(keeping);
  co_await std::move(recording);
}

Task<std::optional<KeptKeywordNote>> KeywordsCubit::unsavedNote(QString keywordUuid) {
  const std::shared_ptr<DraftKeeper> texts = m_texts;
  Task<std::optional<QString>> readingText = texts->kept(keywordNoteDraftKey(keywordUuid));
  Task<std::optional<QString>> readingBase = texts->kept(keywordNoteBaseDraftKey(keywordUuid));
  const std::optional<QString> text = co_await std::move(readingText);
  const std::optional<QString> base = co_await std::move(readingBase);
  if (!text) co_return std::nullopt;
  co_return keptKeywordNote(*text, base);
}

Task<void> KeywordsCubit::forgetUnsavedNote(QString keywordUuid) {
  const std::shared_ptr<DraftKeeper> texts = m_texts;
  Task<void> forgetting = texts->forget(keywordNoteDraftKey(keywordUuid));
  Task<void> forgettingBase = texts->forget(keywordNoteBaseDraftKey(keywordUuid));
  co_await std::move(forgetting);
  co_await std::move(forgettingBase);
}

// ---- tags on rows and the user's tags ----

Task<void> KeywordsCubit::setTagOnKeyword(QString keywordUuid, QString tagUuid, bool assign) {
  if (isClosed()) co_return;
  // A message of an earlier operation would be shown again when this one ends.
  emit(state().copyWith({.operationStatus = KeywordOperationStatus::loading, .clearOperationMessage = true}));
  QPointer<KeywordsCubit> self(this);
  const auto research = m_research;
  Task<Result<BatchKeywordResultBo>> call = repeatedOnceAfterRenewal<BatchKeywordResultBo>(
      [research, tagUuid, keywordUuid, assign] { return research->updateTagRelations(tagUuid, {keywordUuid}, assign); });
  const Result<BatchKeywordResultBo> result = co_await std::move(call);
  if (!self || isClosed()) co_return;
  if (!result.isSuccess()) {
    emit(state().copyWith({.error = result.error(), .operationStatus = KeywordOperationStatus::error}));
    // Without an answer the tag may be on the row all the same: the rows show what the server holds.
    if (result.error().outcomeUnknown()) {
      Task<void> loading = load(state().pageNumber);
      co_await std::move(loading);
    }
    co_return;
  }
  emit(state().copyWith({.operationStatus = KeywordOperationStatus::loaded}));
  Task<void> loading = load(state().pageNumber);
  co_await std::move(loading);
}

Task<void> KeywordsCubit::setTagOnSelection(QStringList keywordUuids, QString tagUuid, bool assign) {
  if (isClosed() || keywordUuids.isEmpty()) co_return;
  Task<void> running = runBulk<BatchKeywordResultBo>(
      m_research->updateTagRelations(tagUuid, keywordUuids, assign),
      [](const KeywordsState& s, const BatchKeywordResultBo& result) {
        return s.copyWith({.operationMessage = QString::number(result.affected) + " relaciones actualizadas"});
      },
      state().pageNumber);
  co_await std::move(running);
}

QString KeywordsCubit::tagNameDraftKey(const std::optional<QString>& tagUuid) {
  return tagUuid ? QStringLiteral("tag-name/") + *tagUuid : QStringLiteral("tag-new");
}

Task<void> KeywordsCubit::createTag(QString name, QString color) {
  const QString key = tagNameDraftKey(std::nullopt);
  m_texts->asked(key, name);
  if (isClosed() || state().operationStatus == KeywordOperationStatus::loading) co_return;
  const QString wanted = name.trimmed();
  TagEdit<UserTagBo> edit{
      .apply = [](const KeywordsState& s, const UserTagBo& tag) { return tagCreated(s, tag); },
      .message = QStringLiteral("Etiqueta creada"),
      // The server takes a name for another that differs only in case.
      .landedIn = [wanted](const QList<UserTagBo>& tags) -> std::optional<UserTagBo> {
        for (const UserTagBo& tag : tags)
          if (QString::compare(tag.name, wanted, Qt::CaseInsensitive) == 0) return tag;
        return std::nullopt;
      },
      .refusedAsDone = AppErrorCode::duplicate,
      .report = [wanted](const std::optional<UserTagBo>& found, bool refused, bool listRead) {
        return unsettledTagCreationReport(wanted, found, refused, listRead);
      },
      .draftKey = key,
      .typed = name};
  Task<void> editing = editTags<UserTagBo>(
      DraftKeeper::confirming<UserTagBo>(m_texts, key, name, m_research->createTag(name, color)), std::move(edit));
  co_await std::move(editing);
}

Task<void> KeywordsCubit::updateTag(QString tagUuid, QString name, QString color) {
  const QString key = tagNameDraftKey(tagUuid);
  m_texts->asked(key, name);
  if (isClosed() || state().operationStatus == KeywordOperationStatus::loading) co_return;
  TagEdit<UserTagBo> edit{
      .apply = [tagUuid](const KeywordsState& s, const UserTagBo& tag) { return tagUpdated(s, tagUuid, tag); },
      .message = QStringLiteral("Etiqueta actualizada"),
      // As the server keeps them: without blanks around.
      .landedIn = [tagUuid, name = name.trimmed(), color = color.trimmed()](
                      const QList<UserTagBo>& tags) -> std::optional<UserTagBo> {
        for (const UserTagBo& tag : tags)
          if (tag.uuid == tagUuid && tag.name == name && tag.color == color) return tag;
        return std::nullopt;
      },
      .refusedAsDone = AppErrorCode::duplicate,
      .draftKey = key,
      .typed = name,
      .reload = true};
  Task<void> editing = editTags<UserTagBo>(
      DraftKeeper::confirming<UserTagBo>(m_texts, key, name, m_research->updateTag(tagUuid, name, color)),
      std::move(edit));
  co_await std::move(editing);
}

Task<void> KeywordsCubit::deleteTag(QString tagUuid) {
  if (isClosed() || state().operationStatus == KeywordOperationStatus::loading) co_return;
  TagEdit<int> edit{.apply = [tagUuid](const KeywordsState& s, const int&) { return tagDeleted(s, tagUuid); },
                    .message = QStringLiteral("Etiqueta eliminada"),
                    .landedIn = [tagUuid](const QList<UserTagBo>& tags) -> std::optional<int> {
                      const bool listed = std::any_of(tags.cbegin(), tags.cend(),
                                                      [&](const UserTagBo& tag) { return tag.uuid == tagUuid; });
                      if (listed) return std::nullopt;
                      return 0;
                    },
                    .refusedAsDone = AppErrorCode::notFound,
                    .storeSettings = true,
                    .reload = true};
  Task<void> editing = editTags<int>(m_research->deleteTag(tagUuid), std::move(edit));
  co_await std::move(editing);
}

// The caller has checked the refusals before starting the service call it passes.
template <typename T>
Task<void> KeywordsCubit::editTags(Task<Result<T>> call, TagEdit<T> edit) {
  // A tag list read before this edit landed is shown with the edit applied over it.
  const TagWrites::Ticket write = m_tagWrites.writeStarted();
  emit(state().copyWith(
      {.operationStatus = KeywordOperationStatus::loading, .clearError = true, .clearOperationMessage = true}));
  QPointer<KeywordsCubit> self(this);
  const Result<T> result = co_await std::move(call);
  if (!self || isClosed()) co_return;
  std::optional<T> done;
  QString message = edit.message;
  if (result.isSuccess()) {
    done = result.value();
  } else {
    const AppError error = result.error();
    const bool unanswered = error.outcomeUnknown();
    const bool refused = edit.refusedAsDone == error.code();
    std::optional<QString> said;
    bool listRead = false;
    if (!unanswered && !refused) {
      settleTagWrite(write, {});
    } else {
      // The read below begins after every answer: it serves as the read a list shown meanwhile
      // may be owed.
      m_tagWrites.writeAnswered(write, {});
      // Whether it was applied all the same shows in the server's list, which is shown too.
      Task<std::optional<QList<UserTagBo>>> reading = readTags();
      const std::optional<QList<UserTagBo>> listed = co_await std::move(reading);
      if (!self || isClosed()) co_return;
      listRead = listed.has_value();
      if (listed) done = edit.landedIn(*listed);
      if (edit.report) said = edit.report(done, refused, listRead);
      if (done && edit.draftKey) m_texts->confirmed(*edit.draftKey, edit.typed);
    }
    if (!done) {
      // A lost answer the list has explained needs no error of its own.
      const bool explained = unanswered && listRead && said;
      emit(state().copyWith({.error = explained ? std::nullopt : std::optional<AppError>(error),
                             .operationStatus = KeywordOperationStatus::error,
                             .operationMessage = said}));
      co_return;
    }
    if (said) message = *said;
  }
  emit(edit.apply(state(), *done).copyWith({.operationStatus = KeywordOperationStatus::loaded, .operationMessage = message}));
  if (result.isSuccess()) {
    const auto apply = edit.apply;
    settleTagWrite(write, [apply, answer = *done](const QList<UserTagBo>& tags) {
      KeywordsState listed;
      listed.tags = tags;
      return apply(listed, answer).tags;
    });
  }
  if (edit.storeSettings) {
    Task<void> storing = persistTableSettings();
    co_await std::move(storing);
    if (!self || isClosed()) co_return;
  }
  if (edit.reload) {
    Task<void> loading = load(state().pageNumber);
    co_await std::move(loading);
  }
}

// ---- the selection and bulk actions ----

void KeywordsCubit::toggleSelection(const QString& uuid, bool additive, bool range) {
  emit(selectionToggled(state(), uuid, additive, range));
}

void KeywordsCubit::selectVisible() { emit(visibleRowsSelected(state())); }

void KeywordsCubit::clearSelection() { emit(state().copyWith({.clearSelection = true})); }

Task<std::optional<KeywordDeleteImpactBo>> KeywordsCubit::selectedDeleteImpact(QStringList keywordUuids) {
  if (isClosed()) co_return std::nullopt;
  const auto research = m_research;
  Task<Result<KeywordDeleteImpactBo>> call = research->keywordDeleteImpact(keywordUuids);
  const Result<KeywordDeleteImpactBo> impact = co_await std::move(call);
  if (!impact.isSuccess()) co_return std::nullopt;
  co_return impact.value();
}

Task<void> KeywordsCubit::deleteSelected(QStringList keywordUuids) {
  if (isClosed() || keywordUuids.isEmpty()) co_return;
  Task<void> running = runBulk<BatchKeywordResultBo>(
      m_research->deleteKeywords(keywordUuids, m_owner),
      [keywordUuids](const KeywordsState& s, const BatchKeywordResultBo& result) {
        // Rows selected since the confirmation opened stay selected.
        QStringList remaining = s.selectedIds;
        for (const QString& uuid : keywordUuids) remaining.removeAll(uuid);
        return s.copyWith({.selectedIds = remaining,
                           .operationMessage = QString::number(result.affected) + " keywords retiradas",
                           .clearSelection = remaining.isEmpty()});
      },
      1,
      [self = QPointer<KeywordsCubit>(this), keywordUuids](AppError error) {
        return self->settleUnansweredDelete(keywordUuids, std::move(error));
      });
  co_await std::move(running);
}

Task<void> KeywordsCubit::settleUnansweredDelete(QStringList keywordUuids, AppError error) {
  QPointer<KeywordsCubit> self(this);
  const auto research = m_research;
  // A retry would meet keywords already gone: what is left of them tells what went.
  Task<Result<KeywordDeleteImpactBo>> asking = research->keywordDeleteImpact(keywordUuids);
  const Result<KeywordDeleteImpactBo> impact = co_await std::move(asking);
  if (!self || isClosed()) co_return;
  // Said even when an earlier delete ended with the same words.
  emit(state().copyWith({.clearOperationMessage = true}));
  int page = state().pageNumber;
  if (impact.isSuccess()) {
    emit(keywordDeleteSettled(state(), keywordUuids, impact.value().keywords, true));
    // All gone: as after a delete answered.
    if (state().operationStatus == KeywordOperationStatus::loaded) page = 1;
  } else {
    emit(state().copyWith(
        {.error = error,
         .operationStatus = KeywordOperationStatus::error,
         .operationMessage = QStringLiteral("No se pudo comprobar si se retiraron las keywords: revisa la lista antes "
                                            "de volver a intentarlo.")}));
  }
  Task<void> loading = load(page);
  co_await std::move(loading);
}

Task<void> KeywordsCubit::keywordsAlreadyGone(QStringList keywordUuids) {
  if (isClosed() || keywordUuids.isEmpty()) co_return;
  emit(state().copyWith({.operationStatus = KeywordOperationStatus::loading, .clearOperationMessage = true}));
  emit(keywordDeleteSettled(state(), keywordUuids, 0, false));
  Task<void> loading = load(state().pageNumber);
  co_await std::move(loading);
}

Task<void> KeywordsCubit::copySelected(QStringList keywordUuids, QString destinationContextUuid, bool copyNotes,
                                       bool copyTags, bool createMissingTags) {
  if (isClosed() || keywordUuids.isEmpty()) co_return;
  // The copies belong to another context: the selection and the page stay.
  Task<void> running = runBulk<KeywordCopyResultBo>(
      m_research->copyKeywords(keywordUuids, destinationContextUuid, copyNotes, copyTags, createMissingTags),
      [](const KeywordsState& s, const KeywordCopyResultBo& result) {
        return s.copyWith({.operationMessage = copyReport(result)});
      },
      std::nullopt);
  co_await std::move(running);
}

Task<void> KeywordsCubit::clearSelectedNotes(QStringList keywordUuids) {
  if (isClosed() || keywordUuids.isEmpty()) co_return;
  Task<void> running = runBulk<int>(
      m_research->clearKeywordNotes(keywordUuids),
      [](const KeywordsState& s, const int&) { return s.copyWith({.operationMessage = "Notas eliminadas"}); },
      state().pageNumber);
  co_await std::move(running);
}

template <typename T>
Task<void> KeywordsCubit::runBulk(Task<Result<T>> call,
                                  std::function<KeywordsState(const KeywordsState&, const T&)> apply,
                                  std::optional<int> reloadPage, std::function<Task<void>(AppError)> unanswered) {
  emit(state().copyWith({.operationStatus = KeywordOperationStatus::loading}));
  QPointer<KeywordsCubit> self(this);
  const Result<T> result = co_await std::move(call);
  if (!self || isClosed()) co_return;
  if (!result.isSuccess() && unanswered && result.error().outcomeUnknown()) {
    Task<void> settling = unanswered(result.error());
    co_await std::move(settling);
    co_return;
  }
  if (!result.isSuccess()) {
    emit(state().copyWith({.error = result.error(), .operationStatus = KeywordOperationStatus::error}));
    // Without an answer it may have landed all the same: the rows it touched show what the server
    // holds before it is asked again.
    if (reloadPage && result.error().outcomeUnknown()) {
      Task<void> loading = load(*reloadPage);
      co_await std::move(loading);
    }
    co_return;
  }
  emit(apply(state(), result.value()).copyWith({.operationStatus = KeywordOperationStatus::loaded}));
  if (reloadPage) {
    Task<void> loading = load(*reloadPage);
    co_await std::move(loading);
  }
}

// ---- data updates ----

Task<void> KeywordsCubit::requestDataUpdate(UpdateScopeBo scope, bool confirmPaused) {
  if (isClosed() || !m_context || state().updateStatus == DashboardUpdateStatus::loading) co_return;
  if (state().updateJob && state().updateJob->active()) co_return;
  const QStringList keywordUuids = scope == UpdateScopeBo::keywords ? state().selectedIds : QStringList();
  if (scope == UpdateScopeBo::keywords && keywordUuids.isEmpty()) {
    emit(state().copyWith(
        {.operationMessage = "Selecciona al menos una keyword.", .updateStatus = DashboardUpdateStatus::error}));
    co_return;
  }
  emit(state().copyWith({.updateStatus = DashboardUpdateStatus::loading, .clearOperationMessage = true}));
  const QString contextUuid = m_context->uuid;
  const Generation::Ticket contextTicket = m_contextGeneration.current();
  QPointer<KeywordsCubit> self(this);
  const auto analytics = m_analytics;
  Task<Result<UpdateJobBo>> call = analytics->requestUpdate(confirmPaused, contextUuid, keywordUuids, scope);
  const Result<UpdateJobBo> job = co_await std::move(call);
  // Another context meanwhile was shown with its own job (contextSwitched reset the status).
  if (!self || isClosed() || !m_contextGeneration.isCurrent(contextTicket)) co_return;
  if (!job.isSuccess()) {
    emit(state().copyWith({.error = job.error(),
                           .operationMessage = job.error().message(),
                           .updateStatus = DashboardUpdateStatus::error}));
    co_return;
  }
  emit(state().copyWith(
      {.operationMessage = job.value().duplicate ? "La actualización ya estaba en cola." : "Actualización en cola.",
       .updateStatus = DashboardUpdateStatus::loaded,
       .updateJob = job.value()}));
  startJobPolling(job.value().uuid, contextUuid, contextTicket);
}

Task<void> KeywordsCubit::restoreUpdateJob(QString contextUuid, Generation::Ticket contextTicket) {
  if (isClosed()) co_return;
  QPointer<KeywordsCubit> self(this);
  const auto analytics = m_analytics;
  Task<Result<std::optional<UpdateJobBo>>> reading = analytics->cachedUpdateJob(contextUuid, m_owner);
  const Result<std::optional<UpdateJobBo>> stored = co_await std::move(reading);
  if (!self || isClosed() || !m_contextGeneration.isCurrent(contextTicket)) co_return;
  if (!stored.isSuccess() || !stored.value()) co_return;
  const UpdateJobBo job = *stored.value();
  emit(state().copyWith({.updateJob = job}));
  if (job.active()) startJobPolling(job.uuid, contextUuid, contextTicket);
}

void KeywordsCubit::startJobPolling(const QString& jobUuid, const QString& contextUuid,
                                    Generation::Ticket contextTicket) {
  stopJobPolling();
  const Generation::Ticket pollTicket = m_pollGeneration.current();
  QPointer<KeywordsCubit> self(this);
  pollTick(jobUuid, contextUuid, contextTicket, pollTicket);
  if (!self || isClosed() || !m_pollGeneration.isCurrent(pollTicket)) return;  // ended by the first answer
  m_pollTimer = m_scheduler.repeating(std::chrono::seconds(10), [self, jobUuid, contextUuid, contextTicket, pollTicket] {
    if (self) self->pollTick(jobUuid, contextUuid, contextTicket, pollTicket);
  });
}

void KeywordsCubit::stopJobPolling() {
  m_pollTimer.cancel();
  m_pollGeneration.next();
  m_pollInFlight = false;
}

void KeywordsCubit::pollTick(const QString& jobUuid, const QString& contextUuid, Generation::Ticket contextTicket,
                             Generation::Ticket pollTicket) {
  // A late "running" after "completed" would leave the job shown as active with no poll.
  if (isClosed() || !m_pollGeneration.isCurrent(pollTicket) || m_pollInFlight) return;
  m_pollInFlight = true;
  detach(pollJob(jobUuid, contextUuid, contextTicket, pollTicket));
}

Task<void> KeywordsCubit::pollJob(QString jobUuid, QString contextUuid, Generation::Ticket contextTicket,
                                  Generation::Ticket pollTicket) {
  QPointer<KeywordsCubit> self(this);
  const auto analytics = m_analytics;
  Task<Result<UpdateJobBo>> call = analytics->updateJob(jobUuid, contextUuid, m_owner);
  const Result<UpdateJobBo> job = co_await std::move(call);
  if (!self || isClosed() || !m_pollGeneration.isCurrent(pollTicket)) co_return;
  m_pollInFlight = false;
  if (!m_contextGeneration.isCurrent(contextTicket) || !m_context || m_context->uuid != contextUuid) {
    stopJobPolling();
    co_return;
  }
  if (!job.isSuccess()) {
    // The timer runs on: the next tick asks again.
    emit(state().copyWith({.error = job.error(),
                           .operationMessage = job.error().message(),
                           .updateStatus = DashboardUpdateStatus::error}));
    co_return;
  }
  const std::optional<QString> finished = finishedJobMessage(job.value());
  emit(state().copyWith({.operationMessage = finished,
                         .updateStatus = DashboardUpdateStatus::loaded,
                         .updateJob = job.value(),
                         .clearOperationMessage = !finished}));
  if (!finished) co_return;
  stopJobPolling();
  Task<void> loading = load(state().pageNumber);
  co_await std::move(loading);
}

Task<void> KeywordsCubit::refreshDashboard() {
  if (isClosed() || !m_item || !m_context || !hasDashboard(*m_item)) co_return;
  const PortfolioItemBo item = *m_item;
  const MarketContextBo context = *m_context;
  const Generation::Ticket ticket = m_dashboardGeneration.next();
  emit(state().copyWith({.clearDashboardError = true}));
  QPointer<KeywordsCubit> self(this);
  const auto analytics = m_analytics;
  const std::optional<Instant> from = m_fromUtc;
  const std::optional<Instant> to = m_toUtc;
  Task<Result<KeywordDashboardBo>> call =
      analytics->keywordDashboard(context.uuid, from, m_owner, *item.storeAppId, context.storefront, to);
  const Result<KeywordDashboardBo> dashboard = co_await std::move(call);
  if (!self || isClosed() || !m_dashboardGeneration.isCurrent(ticket)) co_return;
  if (!m_context || m_context->uuid != context.uuid) co_return;
  if (!dashboard.isSuccess()) {
    emit(state().copyWith({.dashboardError = dashboard.error()}));
    co_return;
  }
  const bool stale = state().page && dashboardOlderThanPage(dashboard.value(), *state().page);
  emit(state().copyWith({.dashboard = dashboard.value(),
                         .dashboardStale = stale,
                         .dashboardFromCache = false,
                         .clearDashboardError = true}));
}

// ---- opportunities ----

Task<std::optional<bool>> KeywordsCubit::opportunityIsTracked(QString contextUuid, QString keyword,
                                                              QString keywordUuid) {
  if (isClosed() || !m_context || m_context->uuid != contextUuid) co_return std::nullopt;
  const Generation::Ticket contextTicket = m_contextGeneration.current();
  emit(state().copyWith({.opportunityCheckStatus = KeywordOperationStatus::loading, .clearError = true}));
  QPointer<KeywordsCubit> self(this);
  const auto research = m_research;
  const QString owner = m_owner;
  constexpr int kPageSize = 100;
  for (int page = 1;; ++page) {
    Task<Result<PageBo<TrackedKeywordBo>>> call =
        research->keywords(contextUuid, KeywordSortBo::createdDesc, owner, page, kPageSize, {.search = keyword});
    const Result<PageBo<TrackedKeywordBo>> rows = co_await std::move(call);
    // A context change has put the status back to idle already.
    if (!self || isClosed() || !m_contextGeneration.isCurrent(contextTicket)) co_return std::nullopt;
    if (!rows.isSuccess()) {
      emit(state().copyWith({.opportunityCheckStatus = KeywordOperationStatus::error, .error = rows.error()}));
      co_return std::nullopt;
    }
    const auto& items = rows.value().items;
    const bool found = std::any_of(items.cbegin(), items.cend(),
                                   [&](const TrackedKeywordBo& row) { return row.keywordUuid == keywordUuid; });
    const bool lastPage = items.isEmpty() || static_cast<qint64>(page) * kPageSize >= rows.value().count;
    if (found || lastPage) {
      emit(state().copyWith({.opportunityCheckStatus = KeywordOperationStatus::loaded}));
      co_return found;
    }
  }
}

Task<bool> KeywordsCubit::trackOpportunity(QString contextUuid, QString keyword) {
  const Generation::Ticket contextTicket = m_contextGeneration.current();
  if (isClosed() || !m_context || m_context->uuid != contextUuid) co_return false;
  if (state().batchStatus == KeywordBatchStatus::loading) co_return false;
  emit(state().copyWith({.batchStatus = KeywordBatchStatus::loading, .clearError = true}));
  QPointer<KeywordsCubit> self(this);
  const auto research = m_research;
  Task<Result<BatchKeywordResultBo>> call = research->addKeywords(contextUuid, {keyword}, m_owner);
  const Result<BatchKeywordResultBo> result = co_await std::move(call);
  if (!self || isClosed() || !m_contextGeneration.isCurrent(contextTicket)) co_return false;
  if (!result.isSuccess()) {
    emit(state().copyWith({.batchStatus = KeywordBatchStatus::error, .error = result.error()}));
    co_return false;
  }
  if (result.value().added <= 0 && result.value().duplicate <= 0) {
    emit(state().copyWith(
        {.batchStatus = KeywordBatchStatus::error,
         .batchResult = result.value(),
         .error = AppError(AppErrorCode::validation,
                           "No se pudo añadir esta keyword. Revisa los límites y permisos de tu cuenta e inténtalo "
                           "de nuevo.",
                           false)}));
    co_return false;
  }
  emit(state().copyWith({.batchStatus = KeywordBatchStatus::loaded, .batchResult = result.value()}));
  Task<void> loading = load(state().pageNumber);
  co_await std::move(loading);
  co_return true;
}

// ---- the migration ----

void KeywordsCubit::dropMigrationStep(Generation::Ticket migrationTicket) {
  // Otherwise the status would stay `loading` and the migration dialog could not be closed.
  if (m_migrationGeneration.isCurrent(migrationTicket)) emit(state().copyWith({.clearMigration = true}));
}

Task<std::optional<KeywordMigrationPreviewBo>> KeywordsCubit::previewMigration(QString destinationTrackedAppUuid) {
  if (isClosed() || !m_item || m_item->type != PortfolioItemType::temporary) co_return std::nullopt;
  const QString temporaryAppUuid = m_item->uuid;
  const Generation::Ticket ticket = m_migrationGeneration.next();
  emit(state().copyWith({.clearError = true, .clearMigration = true}));
  emit(state().copyWith({.migrationStatus = KeywordMigrationStatus::loading, .clearOperationMessage = true}));
  QPointer<KeywordsCubit> self(this);
  const auto research = m_research;
  Task<Result<KeywordMigrationPreviewBo>> call =
      research->previewKeywordMigration(temporaryAppUuid, destinationTrackedAppUuid);
  const Result<KeywordMigrationPreviewBo> preview = co_await std::move(call);
  if (!self || isClosed()) co_return std::nullopt;
  if (!m_item || m_item->uuid != temporaryAppUuid) {
    dropMigrationStep(ticket);
    co_return std::nullopt;
  }
  if (!preview.isSuccess()) {
    emit(state().copyWith({.error = preview.error(),
                           .operationMessage = preview.error().message(),
                           .migrationStatus = KeywordMigrationStatus::error}));
    co_return std::nullopt;
  }
  emit(state().copyWith({.migrationStatus = KeywordMigrationStatus::preview, .migrationPreview = preview.value()}));
  co_return preview.value();
}

Task<bool> KeywordsCubit::createMigrationMarket(QString sourceContextUuid) {
  if (isClosed() || !state().migrationPreview || state().migrationStatus == KeywordMigrationStatus::loading)
    co_return false;
  const KeywordMigrationPreviewBo preview = *state().migrationPreview;
  const auto source = std::find_if(preview.contexts.cbegin(), preview.contexts.cend(), [&](const auto& context) {
    return context.sourceContextUuid == sourceContextUuid;
  });
  if (source == preview.contexts.cend() || source->compatible || source->platform != QStringLiteral("ios"))
    co_return false;
  const Generation::Ticket ticket = m_migrationGeneration.next();
  emit(state().copyWith({.migrationStatus = KeywordMigrationStatus::loading}));
  QPointer<KeywordsCubit> self(this);
  const auto research = m_research;
  Task<Result<MarketContextBo>> call =
      research->createContext(valueName(PortfolioItemType::tracked), preview.destinationTrackedAppUuid, source->storefront);
  const Result<MarketContextBo> created = co_await std::move(call);
  if (!self || isClosed()) co_return false;
  if (!m_item || m_item->uuid != preview.temporaryAppUuid) {
    dropMigrationStep(ticket);
    co_return false;
  }
  if (!created.isSuccess()) {
    emit(state().copyWith({.error = created.error(),
                           .operationMessage = created.error().message(),
                           .migrationStatus = KeywordMigrationStatus::error}));
    co_return false;
  }
  Task<std::optional<KeywordMigrationPreviewBo>> previewing = previewMigration(preview.destinationTrackedAppUuid);
  co_await std::move(previewing);
  if (!self) co_return false;
  co_return state().migrationStatus == KeywordMigrationStatus::preview;
}

Task<bool> KeywordsCubit::migratePreview(bool copyNotes, bool copyTags, std::optional<QSet<QString>> sourceContextUuids) {
  if (isClosed() || !state().migrationPreview || state().migrationStatus == KeywordMigrationStatus::loading)
    co_return false;
  const KeywordMigrationPreviewBo preview = *state().migrationPreview;
  const QList<KeywordMigrationMappingBo> mappings = migrationMappings(preview, sourceContextUuids);
  if (mappings.isEmpty()) co_return false;
  const Generation::Ticket ticket = m_migrationGeneration.next();
  emit(state().copyWith({.migrationStatus = KeywordMigrationStatus::loading}));
  QPointer<KeywordsCubit> self(this);
  const auto research = m_research;
  Task<Result<KeywordMigrationResultBo>> call = research->migrateKeywords(
      preview.temporaryAppUuid, preview.destinationTrackedAppUuid, mappings, copyNotes, copyTags, m_owner);
  const Result<KeywordMigrationResultBo> result = co_await std::move(call);
  if (!self || isClosed()) co_return false;
  if (!m_item || m_item->uuid != preview.temporaryAppUuid) {
    dropMigrationStep(ticket);
    co_return false;
  }
  if (!result.isSuccess()) {
    emit(state().copyWith({.error = result.error(),
                           .operationMessage = result.error().message(),
                           .migrationStatus = KeywordMigrationStatus::error}));
    co_return false;
  }
  emit(state().copyWith(
      {.operationMessage = migrationReport(result.value()), .migrationStatus = KeywordMigrationStatus::loaded}));
  co_return true;
}

}  // namespace qv
