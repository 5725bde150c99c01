// The keyword table's state changes.
#include "state/keywords/keywords_transitions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qv {
namespace {

// The first load of a query and every query change go back to page 1 and drop the selection.
KeywordsState::Changes firstPageOfNewQuery() { return {.pageNumber = 1, .clearSelection = true}; }

QList<KeywordColumnBo> withoutRepeats(const QList<KeywordColumnBo>& columns) {
  QList<KeywordColumnBo> once;
  for (const auto column : columns)
    if (!once.contains(column)) once.append(column);
  return once;
}

bool laterThan(const std::optional<Instant>& measured, Instant generatedAt) {
  return measured && *measured > generatedAt;
}

}  // namespace

int clampedKeywordPageSize(int stored) { return std::clamp(stored, kMinKeywordPageSize, kMaxKeywordPageSize); }

KeywordsState initialKeywordsState(const std::optional<QString>& storedOrdering, int storedPageSize) {
  KeywordsState state;
  state.ordering = storedOrdering ? keywordSortFromWireText(*storedOrdering) : KeywordSortBo::createdDesc;
  state.pageSize = clampedKeywordPageSize(storedPageSize);
  return state;
}

KeywordsState contextLoadStarted(const KeywordsState& state, const QString& contextUuid, int page) {
  return state.copyWith({.status = KeywordsLoadStatus::loading,
                         .contextUuid = contextUuid,
                         .pageNumber = page,
                         .dashboardStale = false,
                         .dashboardFromCache = false,
                         .clearPage = true,
                         .clearDashboard = true,
                         .clearError = true,
                         .clearDashboardError = true});
}

KeywordsState cachedDashboardShown(const KeywordsState& state, const CachedKeywordDashboardBo& cached) {
  return state.copyWith(
      {.dashboard = cached.dashboard, .dashboardStale = cached.stale, .dashboardFromCache = true});
}

KeywordsState dashboardWithdrawn(const KeywordsState& state) {
  return state.copyWith({.dashboardStale = false,
                         .dashboardFromCache = false,
                         .clearDashboard = true,
                         .clearDashboardError = true});
}

KeywordsState cachedPageShown(const KeywordsState& state, const CachedKeywordPageBo& cached, int page,
                              const QString& contextUuid) {
  return state.copyWith({.status = KeywordsLoadStatus::loadingWithData,
                         .page = cached.page,
                         .contextUuid = contextUuid,
                         .pageNumber = page,
                         .stale = cached.stale,
                         .clearError = true});
}

KeywordsState pageRequested(const KeywordsState& state, int page, const QString& contextUuid) {
  return state.copyWith({.status = KeywordsLoadStatus::loading,
                         .contextUuid = contextUuid,
                         .pageNumber = page,
                         .clearError = true});
}

KeywordsState pageArrived(const KeywordsState& state, const PageBo<TrackedKeywordBo>& page, int pageNumber,
                          const KeywordDashboardOutcome& dashboard) {
  KeywordsState::Changes changes{
      .status = page.items.isEmpty() ? KeywordsLoadStatus::empty : KeywordsLoadStatus::loaded,
      .page = page,
      .pageNumber = pageNumber,
      .stale = false,
      .dashboardError = dashboard.error,
      .clearError = true,
      .clearDashboardError = !dashboard.error,
      .clearSelection = true};
  if (dashboard.dashboard) {
    changes.dashboard = dashboard.dashboard;
    changes.dashboardStale = dashboardOlderThanPage(*dashboard.dashboard, page);
    changes.dashboardFromCache = false;
  }
  return state.copyWith(changes);
}

KeywordsState pageFailed(const KeywordsState& state, const AppError& error, const KeywordDashboardOutcome& dashboard) {
  const bool rowsShown = state.hasData();
  return state.copyWith({.status = rowsShown ? KeywordsLoadStatus::offline : KeywordsLoadStatus::error,
                         .dashboard = dashboard.dashboard,
                         .stale = rowsShown,
                         .error = error,
                         .dashboardError = dashboard.error});
}

bool dashboardOlderThanPage(const KeywordDashboardBo& dashboard, const PageBo<TrackedKeywordBo>& page) {
  return std::any_of(page.items.cbegin(), page.items.cend(), [&](const TrackedKeywordBo& keyword) {
    return laterThan(keyword.rankRegisteredAt, dashboard.generatedAt) ||
           laterThan(keyword.popularityRegisteredAt, dashboard.generatedAt) ||
           laterThan(keyword.difficultyRegisteredAt, dashboard.generatedAt);
  });
}

KeywordsState supportingDataArrived(const KeywordsState& state, const std::optional<QList<UserTagBo>>& tags,
                                    const std::optional<QList<MarketContextBo>>& destinations) {
  return state.copyWith({.tags = tags, .destinations = destinations});
}

bool pageReachable(const KeywordsState& state, int page) {
  if (!state.page || state.page->pageSize <= 0 || page < 1) return false;
  const std::int64_t pageSize = state.page->pageSize;
  const std::int64_t lastPage = (static_cast<std::int64_t>(state.page->count) + pageSize - 1) / pageSize;
  return page <= lastPage;
}

std::optional<KeywordsState> pageSizeChanged(const KeywordsState& state, int size) {
  const bool offered = std::find(std::begin(kKeywordPageSizes), std::end(kKeywordPageSizes), size) !=
                       std::end(kKeywordPageSizes);
  if (!offered || size == state.pageSize) return std::nullopt;
  return state.copyWith({.pageNumber = 1, .pageSize = size});
}

std::optional<KeywordsState> orderingChanged(const KeywordsState& state, KeywordSortBo ordering) {
  if (ordering == state.ordering) return std::nullopt;
  return state.copyWith({.ordering = ordering, .pageNumber = 1});
}

std::optional<KeywordsState> searchChanged(const KeywordsState& state, const QString& text) {
  const QString search = text.trimmed();
  if (search == state.search) return std::nullopt;
  KeywordsState::Changes changes = firstPageOfNewQuery();
  changes.search = search;
  return state.copyWith(changes);
}

KeywordsState filterAdded(const KeywordsState& state, const KeywordFilterBo& filter) {
  KeywordsState::Changes changes = firstPageOfNewQuery();
  changes.filters = QList<KeywordFilterBo>(state.filters) << filter;
  return state.copyWith(changes);
}

std::optional<KeywordsState> filterRemoved(const KeywordsState& state, int index) {
  if (index < 0 || index >= state.filters.size()) return std::nullopt;
  QList<KeywordFilterBo> filters = state.filters;
  filters.removeAt(index);
  KeywordsState::Changes changes = firstPageOfNewQuery();
  changes.filters = filters;
  return state.copyWith(changes);
}

KeywordsState filtersCleared(const KeywordsState& state) {
  KeywordsState::Changes changes = firstPageOfNewQuery();
  changes.filters = QList<KeywordFilterBo>();
  changes.includeTagIds = QStringList();
  changes.excludeTagIds = QStringList();
  changes.favoriteOnly = false;
  return state.copyWith(changes);
}

KeywordsState tagFilterToggled(const KeywordsState& state, const QString& tagUuid, bool exclude) {
  QStringList chosen = exclude ? state.excludeTagIds : state.includeTagIds;
  QStringList other = exclude ? state.includeTagIds : state.excludeTagIds;
  other.removeAll(tagUuid);
  if (chosen.contains(tagUuid)) chosen.removeAll(tagUuid);
  else chosen.append(tagUuid);
  KeywordsState::Changes changes = firstPageOfNewQuery();
  changes.includeTagIds = exclude ? other : chosen;
  changes.excludeTagIds = exclude ? chosen : other;
  return state.copyWith(changes);
}

KeywordsState favoriteOnlyChanged(const KeywordsState& state, bool value) {
  KeywordsState::Changes changes = firstPageOfNewQuery();
  changes.favoriteOnly = value;
  return state.copyWith(changes);
}

std::optional<KeywordsState> visibleColumnsChanged(const KeywordsState& state, const QList<KeywordColumnBo>& columns) {
  if (!columns.contains(KeywordColumnBo::keyword)) return std::nullopt;
  return state.copyWith({.visibleColumns = withoutRepeats(columns)});
}

std::optional<KeywordsState> columnResized(const KeywordsState& state, KeywordColumnBo column, double width) {
  if (!std::isfinite(width)) return std::nullopt;
  QMap<KeywordColumnBo, double> widths = state.columnWidths;
  widths.insert(column, resizedKeywordColumnWidth(column, width));
  return state.copyWith({.columnWidths = widths});
}

KeywordsState columnsReset(const KeywordsState& state) {
  return state.copyWith(
      {.visibleColumns = defaultVisibleKeywordColumns(), .columnWidths = QMap<KeywordColumnBo, double>()});
}

KeywordsState resetAfterAdding(const KeywordsState& state) {
  return filtersCleared(state).copyWith({.ordering = KeywordSortBo::createdDesc, .search = QString()});
}

KeywordsState tableSettingsRestored(const KeywordsState& state, const KeywordTableSettings& settings) {
  return state.copyWith({.filters = settings.filters,
                         .includeTagIds = settings.includeTagIds,
                         .excludeTagIds = settings.excludeTagIds,
                         .favoriteOnly = settings.favoriteOnly,
                         .visibleColumns = settings.visibleColumns,
                         .columnWidths = settings.columnWidths});
}

}  // namespace qv
