// The add-app search of the portfolio: the debounced two-phase search with its merge, paging and
// retry, the search history, and adding a chosen row or a competitor as a tracked app.
#include "state/portfolio/portfolio_cubit.h"
#include "state/portfolio/portfolio_notice.h"

#include "core/format_error.h"
#include "services/portfolio/app_search_query.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>

namespace qv {
namespace {

// Runs the app search in two phases, a local one and a store refresh, and folds both answers into
// one state. A typed query first stops the search before it, then waits out the debounce, enters
// the history and starts both phases under one generation and one cancellation. Paging and retry
// start a single phase under a new generation, and an answer whose generation has passed is
// dropped. The store's answer outranks the local one, but rows already on screen hold their place
// until the new order is applied. Adding a row or a competitor goes through one creation path that
// can also recognise an app that landed without a reply.
const QString kSearchPlatform = QStringLiteral("ios");
constexpr qsizetype kSearchHistoryLimit = 50;

// 16 bytes of the secure generator as 32 lower-case hexadecimal digits.
QString newSearchSessionId() {
  std::array<quint32, 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  // The size is given explicitly, so zero bytes among the random ones do not cut the data short:
  // four words of four bytes give 16 bytes and 32 digits.
  const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
  return QString::fromLatin1(bytes.toHex());
}

// The validation code matters beyond the message: retrySearchRefresh reads it to refuse a retry of
// text that could not be searched.
AppError invalidQueryError() {
  return AppError(AppErrorCode::validation, QStringLiteral("Introduce una búsqueda válida de hasta 256 caracteres."));
}

// Raised by addTrackedApp when the chosen row or the target folder is no longer in the state at
// the moment of adding.
AppError staleChoiceError() {
  return AppError(AppErrorCode::conflict, QStringLiteral("Los resultados o la carpeta han cambiado. Revisa la selección."));
}

// Turns the parser's exception into a yes or no. Only a format error counts as no; other
// exceptions pass through.
bool parses(const QString& query, AppSearchMode mode) {
  try {
    AppSearchQuery::parse(query, mode);
    return true;
  } catch (const FormatError&) {
    return false;
  }
}

// A compact form of the row order. Two lists give the same string when they hold the same keys in
// the same sequence, whatever else in the rows differs.
QString joinedKeys(const QList<AppSearchResultBo>& rows) {
  QStringList keys;
  keys.reserve(rows.size());
  for (const auto& row : rows) keys << row.searchKey();
  return keys.join(QLatin1Char(','));
}

// The refresh answer `answered` for the page on screen: rows already shown keep their place
// (with the refreshed content), rows new to the screen follow in the answer's order.
QList<AppSearchResultBo> keepShownInPlace(const QList<AppSearchResultBo>& shown,
                                          const QList<AppSearchResultBo>& answered) {
  // The pointers refer into the answered list, which stays unchanged for the whole call. For a key
  // that occurs twice, the first row wins.
  QHash<QString, const AppSearchResultBo*> byKey;
  for (const auto& row : answered)
    if (const QString key = row.searchKey(); !byKey.contains(key)) byKey.insert(key, &row);

  QList<AppSearchResultBo> rows;
  QSet<QString> kept;
  // Shown rows that the answer no longer has are left out. With A, B, C shown and C, A, D
  // answered, the result is A, C, D.
  for (const auto& row : shown) {
    const QString key = row.searchKey();
    if (const auto found = byKey.constFind(key); found != byKey.cend()) {
      rows << **found;
      kept.insert(key);
    }
  }
  for (const auto& row : answered)
    if (!kept.contains(row.searchKey())) rows << row;
  return rows;
}

// Both phases together: rows shown; else still waiting for a phase that may answer; else failed
// when both failed; else nothing found.
PortfolioSearchStatus overallSearchStatus(const PortfolioState& state) {
  using S = PortfolioSearchStatus;
  if (!state.searchResults.isEmpty()) return S::loaded;
  // Once the store has answered without rows, a local phase still running cannot add any, so the
  // status goes to empty without waiting for it.
  if (!state.searchAuthoritative && (state.localSearchStatus == S::loading || state.refreshSearchStatus == S::loading))
    return S::loading;
  if (state.localSearchStatus == S::error && state.refreshSearchStatus == S::error) return S::error;
  return S::empty;
}

// An empty, idle panel; the query's mode and storefront are left as they are.
PortfolioState::Changes searchReset() {
  // searchOpen is not named either, so the same reset serves a new query in an open panel and the
  // closing of it.
  PortfolioState::Changes reset;
  reset.searchStatus = PortfolioSearchStatus::idle;
  reset.searchResults = QList<AppSearchResultBo>();
  reset.searchOrderingChanged = false;
  reset.searchQuery = QString();
  reset.localSearchStatus = PortfolioSearchStatus::idle;
  reset.refreshSearchStatus = PortfolioSearchStatus::idle;
  reset.searchPage = 1;
  reset.searchCount = 0;
  reset.searchAuthoritative = false;
  reset.clearSearchErrors = true;
  return reset;
}

// Held for as long as the write runs, which may outlive the state holder.
Task<void> saveHistory(std::shared_ptr<AppSearchHistoryService> history, QString owner,
                       QList<AppSearchHistoryEntry> entries) {
  co_await history->save(owner, entries);
}

}  // namespace

// Ends whatever stage the search is in: the generation covers answers on their way, the debounce a
// search not yet started, and the cancellation a running request.
void PortfolioCubit::stopRunningSearch() {
  // The generation moves first: an abort that answers at once is then already dropped.
  m_searchGeneration.next();
  m_searchDebounce.cancel();
  if (m_searchCancellation) m_searchCancellation->cancel();
}

// The old request is cancelled before its handle is replaced; afterwards there would be nothing
// left to cancel it with.
AppSearchCancellation PortfolioCubit::renewSearchCancellation() {
  if (m_searchCancellation) m_searchCancellation->cancel();
  m_searchCancellation = AppSearchCancellation();
  return *m_searchCancellation;
}

// Paging and retry ask this first. A waiting time imposed by the store counts as busy too: an
// answer asking for 30 seconds blocks both until those have passed.
bool PortfolioCubit::searchPhasesBusy() const {
  const PortfolioState& s = state();
  if (s.searchRetryAtUtc && *s.searchRetryAtUtc > m_clock.now()) return true;
  return s.localSearchStatus == PortfolioSearchStatus::loading ||
         s.refreshSearchStatus == PortfolioSearchStatus::loading;
}

// The list is shown first and then moved into the detached write, so the panel does not wait for
// storage.
void PortfolioCubit::rememberSearchHistory(QList<AppSearchHistoryEntry> entries) {
  emitChanges({.searchHistory = entries});
  detach(saveHistory(m_searchHistory, m_owner, std::move(entries)));
}

void PortfolioCubit::openSearch() {
  if (!isActive()) return;
  // Goes through the close path, so that the panel opens empty and no earlier search can still
  // fill it.
  closeSearch();
  emitChanges({.searchOpen = true, .clearError = true});
}

void PortfolioCubit::closeSearch() {
  if (!isActive()) return;
  stopRunningSearch();
  PortfolioState::Changes closed = searchReset();
  closed.searchOpen = false;
  emitChanges(closed);
}

void PortfolioCubit::searchApps(const QString& text, const QString& storefront, AppSearchMode mode) {
  if (!isActive()) return;
  const QString query = text.trimmed();
  // Whatever the text, the search before it is over.
  stopRunningSearch();
  // Read after stopRunningSearch has moved the generation on. Any later stop makes this ticket
  // stale, and the debounced start then does nothing.
  const Generation::Ticket generation = m_searchGeneration.current();

  // Refused text is still kept as the query, and all three statuses go to error, so neither phase
  // appears to be waiting.
  if (!parses(query, mode)) {
    PortfolioState::Changes refused = searchReset();
    refused.searchQuery = query;
    refused.searchStatus = PortfolioSearchStatus::error;
    refused.localSearchStatus = PortfolioSearchStatus::error;
    refused.refreshSearchStatus = PortfolioSearchStatus::error;
    // The clear flag would win over a value in the same changes: the error goes in afterwards.
    emit(state().copyWith(refused).copyWith({.localSearchError = invalidQueryError()}));
    return;
  }

  m_searchMode = mode;
  m_searchStorefront = storefront;
  // One id per typed search. Later pages and retries reuse it, because only this method sets it.
  m_searchSessionId = newSearchSessionId();

  if (query.isEmpty()) {
    PortfolioState::Changes cleared = searchReset();
    cleared.clearError = true;
    emitChanges(cleared);
    return;
  }

  // Starting from the reset removes the rows, page and authority of the previous query, so the
  // merge in runSearchPhase cannot mix two searches.
  PortfolioState::Changes starting = searchReset();
  starting.searchStatus = PortfolioSearchStatus::loading;
  starting.localSearchStatus = PortfolioSearchStatus::loading;
  starting.refreshSearchStatus = PortfolioSearchStatus::loading;
  starting.searchQuery = query;
  starting.searchMode = mode;
  starting.searchStorefront = storefront;
  starting.clearError = true;
  emitChanges(starting);

  // The handle is kept so that the next keystroke can cancel the timer. The callback checks the
  // guarded pointer because the cubit may be gone when it fires.
  m_searchDebounce = m_scheduler.singleShot(
      kAppSearchDebounce, [self = QPointer<PortfolioCubit>(this), generation, query, mode, storefront] {
        if (self) detach(self->runSearch(generation, query, mode, storefront));
      });
}

Task<void> PortfolioCubit::runSearch(Generation::Ticket generation, QString query, AppSearchMode mode,
                                     QString storefront) {
  // Cancelling the timer alone is not relied on; the ticket also stops a callback that comes after
  // a newer search began.
  if (!isActive() || !m_searchGeneration.isCurrent(generation)) co_return;

  // Checked when typed; the history keeps the normalised form, so a repeat in other letter case
  // or spacing replaces its entry instead of adding one.
  const AppSearchQuery parsed = AppSearchQuery::parse(query, mode);
  const QString repeated = parsed.query.toLower();
  QList<AppSearchHistoryEntry> history{
      {.query = parsed.query, .mode = parsed.mode, .storefront = storefront, .at = m_clock.now()}};
  for (const auto& entry : state().searchHistory) {
    const bool same = entry.query.trimmed().toLower() == repeated && entry.mode == parsed.mode &&
                      entry.storefront == storefront;
    if (!same) history << entry;
  }
  // The new entry is at the front, so the limit drops the oldest: 50 stored entries and one new
  // query make 51, and the last one goes.
  rememberSearchHistory(history.mid(0, kSearchHistoryLimit));

  const AppSearchCancellation cancellation = renewSearchCancellation();
  // Both phases get the trimmed text as typed, not the normalised form that went into the history.
  // They share the ticket and cancellation, so stopping the search ends both.
  auto local = runSearchPhase(generation, query, mode, storefront, AppSearchPhase::local, cancellation, 1);
  auto refreshed = runSearchPhase(generation, query, mode, storefront, AppSearchPhase::refresh, cancellation, 1);
  co_await std::move(local);
  co_await std::move(refreshed);
}

// Each phase writes only its own status and error, plus the rows when it is entitled to them. It
// reads the state after its answer has come, so the other phase's result is taken into account
// whichever finishes first.
Task<void> PortfolioCubit::runSearchPhase(Generation::Ticket generation, QString query, AppSearchMode mode,
                                          QString storefront, AppSearchPhase phase,
                                          AppSearchCancellation cancellation, int page) {
  QPointer<PortfolioCubit> self(this);
  const auto service = m_service;
  Result<PageBo<AppSearchResultBo>> answer = Failure{AppError::genericFailure()};
  // An exception becomes an ordinary failure. If it escaped, the phase would remain loading and
  // searchPhasesBusy would block paging and retry.
  try {
    answer = co_await service->searchAppsPage(cancellation, mode, page, phase, query, m_searchSessionId, storefront);
  } catch (...) {
    answer = Failure{AppError::genericFailure()};
  }
  if (!self || !isActive() || !m_searchGeneration.isCurrent(generation)) co_return;

  const bool authoritative = phase == AppSearchPhase::refresh;
  const PortfolioState& current = state();
  PortfolioState::Changes changes;
  if (answer.isSuccess()) {
    const PageBo<AppSearchResultBo>& answered = answer.value();
    const auto status = answered.items.isEmpty() ? PortfolioSearchStatus::empty : PortfolioSearchStatus::loaded;
    if (authoritative) {
      changes.refreshSearchStatus = status;
      changes.searchAuthoritative = true;
    } else {
      changes.localSearchStatus = status;
    }
    // A local answer never overrides what the store already answered.
    if (authoritative || !current.searchAuthoritative) {
      // The answer's own order is kept beside the merged rows, so applySearchOrdering can switch
      // to it without another request.
      m_authoritativeOrder = answered.items;
      // Merging makes sense only for the page on screen. When the user has asked for another page,
      // the state still holds the old number, so the numbers differ and the answer replaces the
      // rows as a whole.
      const QList<AppSearchResultBo> rows = authoritative && current.searchPage == answered.page
                                                ? keepShownInPlace(current.searchResults, answered.items)
                                                : answered.items;
      // True when holding rows in place made the screen differ from the answer. A, C, D on screen
      // against C, A, D answered sets it; a local answer is taken as it is and does not.
      changes.searchOrderingChanged = joinedKeys(rows) != joinedKeys(answered.items);
      changes.searchResults = rows;
      changes.searchCount = answered.count;
      changes.searchPage = answered.page;
      changes.searchPageSize = answered.pageSize;
    }
  } else if (authoritative) {
    changes.refreshSearchStatus = PortfolioSearchStatus::error;
    changes.refreshSearchError = answer.error();
    // Turned from a delay into a moment, so that later checks only compare it with the clock.
    if (const auto& delay = answer.error().retryAfter()) changes.searchRetryAtUtc = m_clock.now() + *delay;
  } else {
    changes.localSearchStatus = PortfolioSearchStatus::error;
    changes.localSearchError = answer.error();
  }
  // One state with the overall status, so no listener sees the rows without it.
  const PortfolioState next = current.copyWith(changes);
  emit(next.copyWith({.searchStatus = overallSearchStatus(next)}));
}

// The current rows and page number stay until the answer arrives, and a failed request therefore
// leaves the old page in place.
Task<void> PortfolioCubit::changeSearchPage(int page) {
  if (!isActive() || page < 1) co_return;
  const PortfolioState& s = state();
  // Refuses pages that begin past the last result: with 20 per page and 40 results, page 3 starts
  // at 40 and is refused, while 41 results allow it. The 64-bit product keeps a large page number
  // from overflowing.
  if (page == s.searchPage || qint64(page - 1) * s.searchPageSize >= s.searchCount) co_return;
  if (searchPhasesBusy()) co_return;

  const Generation::Ticket generation = m_searchGeneration.next();
  const AppSearchCancellation cancellation = renewSearchCancellation();
  // The next page comes from the same source as the rows now shown, so local and store orderings
  // are not mixed between pages.
  const AppSearchPhase phase = s.searchAuthoritative ? AppSearchPhase::refresh : AppSearchPhase::local;
  PortfolioState::Changes loading{.searchStatus = PortfolioSearchStatus::loading, .clearSearchErrors = true};
  if (phase == AppSearchPhase::refresh) loading.refreshSearchStatus = PortfolioSearchStatus::loading;
  else loading.localSearchStatus = PortfolioSearchStatus::loading;
  // Copied before the emit, since s refers to the state that is about to be replaced.
  const QString query = s.searchQuery;
  emitChanges(loading);

  auto running = runSearchPhase(generation, query, m_searchMode, m_searchStorefront, phase, cancellation, page);
  co_await std::move(running);
}

// Repeats only the store phase, for the page on screen. Rows from the local phase stay visible
// meanwhile and are merged with the answer.
Task<void> PortfolioCubit::retrySearchRefresh() {
  if (!isActive() || state().searchQuery.isEmpty()) co_return;
  const PortfolioState& s = state();
  // Repeating a query that failed validation would fail in the same way, so the user has to change
  // the text first.
  if (s.localSearchError && s.localSearchError->code() == AppErrorCode::validation) co_return;
  if (searchPhasesBusy()) co_return;

  const Generation::Ticket generation = m_searchGeneration.next();
  const AppSearchCancellation cancellation = renewSearchCancellation();
  const QString query = s.searchQuery;
  const int page = s.searchPage;
  emitChanges({.refreshSearchStatus = PortfolioSearchStatus::loading, .clearSearchErrors = true});

  auto running =
      runSearchPhase(generation, query, m_searchMode, m_searchStorefront, AppSearchPhase::refresh, cancellation, page);
  co_await std::move(running);
}

// Shows the order of the last accepted answer and drops the flag with it in one state, so a second
// call has no effect.
void PortfolioCubit::applySearchOrdering() {
  if (!isActive() || !state().searchOpen || !state().searchOrderingChanged) return;
  emitChanges({.searchResults = m_authoritativeOrder, .searchOrderingChanged = false});
}

// Fills in the query, mode and storefront of the entry but starts nothing; the search itself
// begins with searchApps.
void PortfolioCubit::prepareHistoricalSearch(const AppSearchHistoryEntry& entry) {
  if (!isActive()) return;
  stopRunningSearch();
  PortfolioState::Changes prepared = searchReset();
  prepared.searchQuery = entry.query;
  prepared.searchMode = entry.mode;
  prepared.searchStorefront = entry.storefront;
  emitChanges(prepared);
}

// No index clears the whole history. An index out of range returns before the save, so nothing is
// written for it.
void PortfolioCubit::removeSearchHistory(std::optional<int> index) {
  if (!isActive()) return;
  QList<AppSearchHistoryEntry> entries = state().searchHistory;
  if (!index) entries.clear();
  else if (*index >= 0 && *index < entries.size()) entries.removeAt(*index);
  else return;
  rememberSearchHistory(std::move(entries));
}

// Gives back the tracked entry, or nothing when the add was refused, failed or was left
// unconfirmed. A row without a store id, or a banned one, is refused without a message.
Task<std::optional<PortfolioItemBo>> PortfolioCubit::addTrackedApp(AppSearchResultBo result,
                                                                   AddTrackedAppOptions options) {
  if (!canStartEdit() || !result.storeAppId || result.isBanned) co_return std::nullopt;
  if (options.keepSearchOpen) {
    // With the panel left open, the results and folders can change between the choice and the add.
    // Both are checked against the current state before a request is made.
    const PortfolioState& s = state();
    const bool folderThere =
        !options.folderUuid || std::any_of(s.overview.folders.cbegin(), s.overview.folders.cend(),
                                           [&](const PortfolioFolderBo& f) { return f.uuid == *options.folderUuid; });
    const QString key = result.searchKey();
    const bool rowThere = std::any_of(s.searchResults.cbegin(), s.searchResults.cend(), [&](const AppSearchResultBo& r) {
      return r.searchKey() == key && !r.isBanned;
    });
    if (!folderThere || !rowThere) {
      emitChanges({.operationStatus = PortfolioOperationStatus::error, .error = staleChoiceError()});
      co_return std::nullopt;
    }
  }

  // Comes after the checks, so a refused choice does not end the watch for an earlier add that is
  // still unconfirmed.
  stopLandingWatch();
  QPointer<PortfolioCubit> self(this);
  const bool keepOpen = options.keepSearchOpen;
  // The store id identifies the app here and is known to be set, so two entries without an id
  // cannot match. Temporary entries are passed over.
  const LandedFinder<PortfolioItemBo> find = [storeAppId = result.storeAppId](const PortfolioOverviewBo& overview)
      -> std::optional<PortfolioItemBo> {
    for (const auto& item : overview.items)
      if (item.type == PortfolioItemType::tracked && item.storeAppId == storeAppId) return item;
    return std::nullopt;
  };
  auto adding = waitingEdit<Landed<PortfolioItemBo>>(
      {.clearNotice = true},
      [self, service = m_service, folder = options.folderUuid, storeAppId = *result.storeAppId,
       storefront = result.storefront, find] {
        return createdOrFound<PortfolioItemBo>(self, service->trackApp(folder, kSearchPlatform, storeAppId, storefront),
                                               find);
      },
      [keepOpen](const PortfolioState&, const Result<Landed<PortfolioItemBo>>&) {
        PortfolioState::Changes changes{.notice = QString(portfolio_notice::kAppAdded)};
        // Set only when closing is wanted; otherwise the field is left out and the panel keeps its
        // present state.
        if (!keepOpen) changes.searchOpen = false;
        return changes;
      },
      {.answered = [](const Result<Landed<PortfolioItemBo>>& answer) { return puttingItem(answer.value().value); }},
      unconfirmedCreate(portfolio_notice::kAppUnconfirmed));
  const std::optional<Result<Landed<PortfolioItemBo>>> answer = co_await std::move(adding);
  if (!self || !answer) co_return std::nullopt;
  if (answer->isFailure()) {
    if (answer->error().outcomeUnknown())
      watchForLanding([find](const PortfolioOverviewBo& overview) { return find(overview).has_value(); },
                      QString(portfolio_notice::kAppAdded));
    co_return std::nullopt;
  }
  // Copied before the refresh, so the caller receives the entry from the creation answer whatever
  // the refresh brings.
  const PortfolioItemBo added = answer->value().value;
  auto refreshing = refresh();
  co_await std::move(refreshing);
  co_return added;
}

// Returns the existing entry when the competitor is already tracked, so asking twice does not send
// a second add.
Task<std::optional<PortfolioItemBo>> PortfolioCubit::trackCompetitor(CompetitorInsightBo competitor,
                                                                     std::optional<QString> folderUuid,
                                                                     QString storefront) {
  if (!isActive() || state().refreshing || state().operationStatus == PortfolioOperationStatus::loading)
    co_return std::nullopt;
  for (const auto& item : state().overview.items) {
    if (item.type != PortfolioItemType::tracked) continue;
    // Both identifiers are compared only when the competitor has them. Without these guards two
    // empty uuids, or two missing store ids, would count as the same app.
    const bool sameApp = !competitor.appUuid.isEmpty() && item.appUuid == competitor.appUuid;
    const bool sameStoreApp = competitor.storeAppId && item.storeAppId == competitor.storeAppId;
    if (sameApp || sameStoreApp) co_return item;
  }

  // The competitor is recast as a search row to reuse the normal add path. Without a store id,
  // that path refuses it and the result is nothing.
  AppSearchResultBo row{.appUuid = competitor.appUuid,
                        .storeAppId = competitor.storeAppId,
                        .title = competitor.name,
                        .primaryGenre = QString(),
                        .averageUserRating = competitor.averageRating,
                        .storefront = storefront,
                        .isBanned = false};
  if (competitor.artworkUrl) row.artworkUrl = competitor.artworkUrl->toString();
  auto adding = addTrackedApp(std::move(row), {.folderUuid = std::move(folderUuid)});
  co_return co_await std::move(adding);
}

}  // namespace qv
