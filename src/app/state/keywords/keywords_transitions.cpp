// The keyword table's state changes.
#include "state/keywords/keywords_transitions.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace qv {
namespace {

// The first load of a query and every query change go back to page 1 and drop the selection.
KeywordsState::Changes firstPageOfNewQuery() { return {.pageNumber = 1, .clearSelection = true}; }

// The first occurrence keeps its place, so the display order survives: keyword, rank, keyword
// becomes keyword, rank.
QList<KeywordColumnBo> withoutRepeats(const QList<KeywordColumnBo>& columns) {
  QList<KeywordColumnBo> once;
  for (const auto column : columns)
    if (!once.contains(column)) once.append(column);
  return once;
}

// A value that was not measured is not later than anything, and an equal instant does not count
// either.
bool laterThan(const std::optional<Instant>& measured, Instant generatedAt) {
  return measured && *measured > generatedAt;
}

}  // namespace

// 10 becomes 25, 30 stays 30 and 500 becomes 100, so a size the pagination does not offer can
// still be in use.
int clampedKeywordPageSize(int stored) { return std::clamp(stored, kMinKeywordPageSize, kMaxKeywordPageSize); }

KeywordsState initialKeywordsState(const std::optional<QString>& storedOrdering, int storedPageSize) {
  KeywordsState state;
  state.ordering = storedOrdering ? keywordSortFromWireText(*storedOrdering) : KeywordSortBo::createdDesc;
  state.pageSize = clampedKeywordPageSize(storedPageSize);
  return state;
}

// Clearing the page also makes `hasData()` false, so if this load fails before any copy is shown,
// `pageFailed` ends in `error` and not in `offline`. The ordering, search, filters and selected
// period are left as they are.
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

// The idle statuses are given one by one because an absent field keeps its value. For the same
// reason `destinations` is given an empty list: leaving it out would keep the other market's list.
KeywordsState marketForgotten(const KeywordsState& state) {
  KeywordsState next = state.copyWith({.status = KeywordsLoadStatus::initial,
                                       .pageNumber = 1,
                                       .stale = false,
                                       .dashboardStale = false,
                                       .dashboardFromCache = false,
                                       .batchStatus = KeywordBatchStatus::idle,
                                       .opportunityCheckStatus = KeywordOperationStatus::idle,
                                       .destinations = QList<MarketContextBo>{},
                                       .operationStatus = KeywordOperationStatus::idle,
                                       .updateStatus = DashboardUpdateStatus::idle,
                                       .clearPage = true,
                                       .clearDashboard = true,
                                       .clearError = true,
                                       .clearDashboardError = true,
                                       .clearOperationMessage = true,
                                       .clearSelection = true,
                                       .clearMigration = true,
                                       .clearUpdateJob = true});
  // `Changes` has no clear flag for these two fields, and an absent value would keep them, so they
  // are reset on the copy.
  next.contextUuid.reset();
  next.batchResult.reset();
  return next;
}

KeywordsState cachedDashboardShown(const KeywordsState& state, const CachedKeywordDashboardBo& cached,
                                   std::optional<int> periodDays) {
  // The period is assigned directly because `copyWith` reads an absent period as "keep". Here none
  // is a real choice, a load without a range, and has to replace the earlier number of days.
  KeywordsState selected = state;
  selected.periodDays = periodDays;
  // The one kept copy of the market may be another period's (a late answer for a period left
  // meanwhile is kept too): it never covers the figures of the period selected.
  const bool selectedShown = selected.dashboard && !selected.dashboardOfAnotherPeriod();
  // With 30 days selected and 30-day figures shown, a kept 7-day copy is skipped and only the
  // period is updated. If the figures shown are themselves of 7 days, or there are none, the 7-day
  // copy is taken and `dashboardOfAnotherPeriod()` tells the two apart.
  if (selectedShown && cached.dashboard.periodDays != periodDays) return selected;
  return selected.copyWith(
      {.dashboard = cached.dashboard, .dashboardStale = cached.stale, .dashboardFromCache = true});
}

// The selected period is kept; only the figures, their two flags and their error go.
KeywordsState dashboardWithdrawn(const KeywordsState& state) {
  return state.copyWith({.dashboardStale = false,
                         .dashboardFromCache = false,
                         .clearDashboard = true,
                         .clearDashboardError = true});
}

// The selection is left alone here; `pageArrived` drops it once the network's rows replace these.
// If the request fails instead, these rows make `pageFailed` answer `offline`.
KeywordsState cachedPageShown(const KeywordsState& state, const CachedKeywordPageBo& cached, int page,
                              const QString& contextUuid) {
  return state.copyWith({.status = KeywordsLoadStatus::loadingWithData,
                         .page = cached.page,
                         .contextUuid = contextUuid,
                         .pageNumber = page,
                         .stale = cached.stale,
                         .clearError = true});
}

// `page` and `stale` are deliberately not in the changes: the rows on screen still belong to the
// previous query and keep their own age mark.
KeywordsState pageRequested(const KeywordsState& state, int page, const QString& contextUuid) {
  return state.copyWith({.status = KeywordsLoadStatus::loading,
                         .contextUuid = contextUuid,
                         .pageNumber = page,
                         .clearError = true});
}

KeywordsState pageArrived(const KeywordsState& state, const PageBo<TrackedKeywordBo>& page, int pageNumber,
                          const KeywordDashboardOutcome& dashboard) {
  // `dashboardError` and `clearDashboardError` come from the same optional, so a load either sets
  // its own error or removes the earlier one. A load without a period leaves the selected one in
  // place, since an absent field is kept.
  KeywordsState::Changes changes{
      .status = page.items.isEmpty() ? KeywordsLoadStatus::empty : KeywordsLoadStatus::loaded,
      .page = page,
      .pageNumber = pageNumber,
      .stale = false,
      .periodDays = dashboard.periodDays,
      .dashboardError = dashboard.error,
      .clearError = true,
      .clearDashboardError = !dashboard.error,
      .clearSelection = true};
  // Without a new dashboard the one shown stays with its flags, next to the error if there is one.
  // This way a failed dashboard does not take away figures already on screen.
  if (dashboard.dashboard) {
    changes.dashboard = dashboard.dashboard;
    // The comparison uses the page that has just arrived, not the one still in `state`, because
    // its rows may carry newer measurements than the dashboard counted.
    changes.dashboardStale = dashboardOlderThanPage(*dashboard.dashboard, page);
    changes.dashboardFromCache = false;
  }
  return state.copyWith(changes);
}

KeywordsState pageFailed(const KeywordsState& state, const AppError& error, const KeywordDashboardOutcome& dashboard) {
  // Read from the state before the change. A page without rows counts as nothing shown, so its
  // failed reload is an `error`. Rows that are kept become `stale`, even those of a cached copy
  // that had not expired.
  const bool rowsShown = state.hasData();
  // The page number stays the one requested, although the rows kept may be of another page. A
  // dashboard that did arrive is taken even though the page failed.
  return state.copyWith({.status = rowsShown ? KeywordsLoadStatus::offline : KeywordsLoadStatus::error,
                         .dashboard = dashboard.dashboard,
                         .stale = rowsShown,
                         .periodDays = dashboard.periodDays,
                         .error = error,
                         .dashboardError = dashboard.error});
}

KeywordsState rowsReread(const KeywordsState& state, const PageBo<TrackedKeywordBo>& page, int pageNumber) {
  const auto listed = [&page](const QString& uuid) {
    return std::any_of(page.items.cbegin(), page.items.cend(), [&](const TrackedKeywordBo& row) { return row.uuid == uuid; });
  };
  KeywordsState next = state.copyWith({.status = page.items.isEmpty() ? KeywordsLoadStatus::empty : KeywordsLoadStatus::loaded,
                                       .page = page,
                                       .pageNumber = pageNumber,
                                       .stale = false,
                                       .clearError = true});
  // Removing in place keeps the order in which the rows were selected: with A, B, C selected and
  // only A and C listed, A, C remain.
  next.selectedIds.removeIf([&](const QString& uuid) { return !listed(uuid); });
  // The anchor needs its own check because it can be a row that is not selected:
  // `selectionToggled` also sets it when it deselects a row.
  if (next.selectionAnchor && !listed(*next.selectionAnchor)) next.selectionAnchor.reset();
  return next;
}

// One newer rank, popularity or difficulty on a single row is enough. A page without rows gives
// false.
bool dashboardOlderThanPage(const KeywordDashboardBo& dashboard, const PageBo<TrackedKeywordBo>& page) {
  return std::any_of(page.items.cbegin(), page.items.cend(), [&](const TrackedKeywordBo& keyword) {
    return laterThan(keyword.rankRegisteredAt, dashboard.generatedAt) ||
           laterThan(keyword.popularityRegisteredAt, dashboard.generatedAt) ||
           laterThan(keyword.difficultyRegisteredAt, dashboard.generatedAt);
  });
}

KeywordsState supportingDataArrived(const KeywordsState& state, const std::optional<QList<UserTagBo>>& tags,
                                    const std::optional<QList<MarketContextBo>>& destinations) {
  // The two lists are independent: one may be replaced while the other failed and is kept. An
  // empty list that did load replaces the current one.
  return state.copyWith({.tags = tags, .destinations = destinations});
}

bool pageReachable(const KeywordsState& state, int page) {
  // The size check also protects the division below from zero.
  if (!state.page || state.page->pageSize <= 0 || page < 1) return false;
  // Widened to 64 bits because the sum below could overflow an int when the count is near its
  // maximum. The size is the page's own, which may differ from `state.pageSize` while a load with
  // a new size is under way.
  const std::int64_t pageSize = state.page->pageSize;
  // Rounds up: 100 rows at 50 a page give (100 + 49) / 50 = 2, and 101 rows give 3. With no rows
  // it is 49 / 50 = 0, so not even page 1 is reachable.
  const std::int64_t lastPage = (static_cast<std::int64_t>(state.page->count) + pageSize - 1) / pageSize;
  return page <= lastPage;
}

std::optional<KeywordsState> pageSizeChanged(const KeywordsState& state, int size) {
  const bool offered = std::find(std::begin(kKeywordPageSizes), std::end(kKeywordPageSizes), size) !=
                       std::end(kKeywordPageSizes);
  // Stricter than the clamping of a stored size: 75 is kept when read from storage but refused
  // here.
  if (!offered || size == state.pageSize) return std::nullopt;
  return state.copyWith({.pageNumber = 1, .pageSize = size});
}

std::optional<KeywordsState> orderingChanged(const KeywordsState& state, KeywordSortBo ordering) {
  if (ordering == state.ordering) return std::nullopt;
  // The selection is not dropped here; it goes when `pageArrived` shows the rows in the new order.
  return state.copyWith({.ordering = ordering, .pageNumber = 1});
}

std::optional<KeywordsState> searchChanged(const KeywordsState& state, const QString& text) {
  const QString search = text.trimmed();
  // The comparison works because `state.search` is itself kept trimmed: typing a space after
  // "chess" changes nothing, while a text of blanks becomes empty and clears the search.
  if (search == state.search) return std::nullopt;
  KeywordsState::Changes changes = firstPageOfNewQuery();
  changes.search = search;
  return state.copyWith(changes);
}

KeywordsState filterAdded(const KeywordsState& state, const KeywordFilterBo& filter) {
  KeywordsState::Changes changes = firstPageOfNewQuery();
  // Appended to a copy, so the state passed in stays untouched. An equal filter is not looked for:
  // added twice, it is listed twice and each entry is removed by its own index.
  changes.filters = QList<KeywordFilterBo>(state.filters) << filter;
  return state.copyWith(changes);
}

std::optional<KeywordsState> filterRemoved(const KeywordsState& state, int index) {
  // The index is a position in the order the filters were added. It is checked first because
  // `removeAt` requires a valid one.
  if (index < 0 || index >= state.filters.size()) return std::nullopt;
  QList<KeywordFilterBo> filters = state.filters;
  filters.removeAt(index);
  KeywordsState::Changes changes = firstPageOfNewQuery();
  changes.filters = filters;
  return state.copyWith(changes);
}

KeywordsState filtersCleared(const KeywordsState& state) {
  KeywordsState::Changes changes = firstPageOfNewQuery();
  // The values must be present but empty: leaving them out would make `copyWith` keep the current
  // filters.
  changes.filters = QList<KeywordFilterBo>();
  changes.includeTagIds = QStringList();
  changes.excludeTagIds = QStringList();
  changes.favoriteOnly = false;
  return state.copyWith(changes);
}

// With include {a} and exclude {b}, toggling b for inclusion gives include {a, b} and exclude {};
// toggling it again gives include {a}. Removing the tag from the other list first keeps it from
// being required and forbidden at once, which no row could satisfy.
KeywordsState tagFilterToggled(const KeywordsState& state, const QString& tagUuid, bool exclude) {
  QStringList chosen = exclude ? state.excludeTagIds : state.includeTagIds;
  QStringList other = exclude ? state.includeTagIds : state.excludeTagIds;
  other.removeAll(tagUuid);
  if (chosen.contains(tagUuid)) chosen.removeAll(tagUuid);
  else chosen.append(tagUuid);
  KeywordsState::Changes changes = firstPageOfNewQuery();
  // `chosen` and `other` are put back under the names they were read from; both are written
  // because both may have changed.
  changes.includeTagIds = exclude ? other : chosen;
  changes.excludeTagIds = exclude ? chosen : other;
  return state.copyWith(changes);
}

// Setting the value it already has is not refused: it still goes back to page 1 and drops the
// selection.
KeywordsState favoriteOnlyChanged(const KeywordsState& state, bool value) {
  KeywordsState::Changes changes = firstPageOfNewQuery();
  changes.favoriteOnly = value;
  return state.copyWith(changes);
}

std::optional<KeywordsState> visibleColumnsChanged(const KeywordsState& state, const QList<KeywordColumnBo>& columns) {
  // This refuses an empty list too, so the table cannot be left without the column that names its
  // rows.
  if (!columns.contains(KeywordColumnBo::keyword)) return std::nullopt;
  return state.copyWith({.visibleColumns = withoutRepeats(columns)});
}

std::optional<KeywordsState> columnResized(const KeywordsState& state, KeywordColumnBo column, double width) {
  // Checked before the width is adjusted, so a NaN or infinite value does not reach the stored
  // widths.
  if (!std::isfinite(width)) return std::nullopt;
  QMap<KeywordColumnBo, double> widths = state.columnWidths;
  // What is kept is the width `resizedKeywordColumnWidth` answers for this column, not the raw
  // one. `insert` replaces an earlier width of the same column.
  widths.insert(column, resizedKeywordColumnWidth(column, width));
  return state.copyWith({.columnWidths = widths});
}

KeywordsState columnsReset(const KeywordsState& state) {
  // The empty map is given explicitly, since it is what removes the widths the user set.
  return state.copyWith(
      {.visibleColumns = defaultVisibleKeywordColumns(), .columnWidths = QMap<KeywordColumnBo, double>()});
}

KeywordsState resetAfterAdding(const KeywordsState& state) {
  // `filtersCleared` already brings page 1 and an empty selection; the ordering and search it
  // leaves alone are added on top. Page size and columns stay.
  return filtersCleared(state).copyWith({.ordering = KeywordSortBo::createdDesc, .search = QString()});
}

KeywordsState tableSettingsRestored(const KeywordsState& state, const KeywordTableSettings& settings) {
  // The page number, the selection and the search are not touched, unlike in the changes of filter
  // above.
  return state.copyWith({.filters = settings.filters,
                         .includeTagIds = settings.includeTagIds,
                         .excludeTagIds = settings.excludeTagIds,
                         .favoriteOnly = settings.favoriteOnly,
                         .visibleColumns = settings.visibleColumns,
                         .columnWidths = settings.columnWidths});
}

// ---- edits of one row ----

std::optional<TrackedKeywordBo> shownRow(const KeywordsState& state, const QString& uuid) {
  if (!state.page) return std::nullopt;
  for (const auto& row : state.page->items)
    if (row.uuid == uuid) return row;
  // The row found is answered as a copy, so it stays valid when the state it came from is
  // replaced.
  return std::nullopt;
}

KeywordsState rowReplaced(const KeywordsState& state, const TrackedKeywordBo& row) {
  // This check also guarantees that `state.page` holds a value for the dereference below.
  if (!shownRow(state, row.uuid)) return state;
  PageBo<TrackedKeywordBo> page = *state.page;
  // The row is changed where it stands. It is neither moved nor removed if its new values no
  // longer suit the ordering or the filters; the next rows read settle that.
  for (auto& item : page.items)
    if (item.uuid == row.uuid) item = row;
  return state.copyWith({.page = page});
}

TrackedKeywordBo noteEdited(const TrackedKeywordBo& row, const QString& note, Instant typedOver) {
  const QString trimmed = note.trimmed();
  // A note of blanks goes through the clear flag, so the row ends up with no note and not with an
  // empty text.
  if (trimmed.isEmpty()) return row.copyWith({.updatedAtUtc = typedOver, .clearNote = true});
  return row.copyWith({.note = trimmed, .updatedAtUtc = typedOver});
}

// ---- the user's tags ----

QList<UserTagBo> tagsSortedByName(QList<UserTagBo> tags) {
  // QString's operator< compares UTF-16 code units.
  std::stable_sort(tags.begin(), tags.end(), [](const UserTagBo& a, const UserTagBo& b) { return a.name < b.name; });
  return tags;
}

KeywordsState tagCreated(const KeywordsState& state, const UserTagBo& tag) {
  QList<UserTagBo> tags;
  for (const auto& existing : state.tags)
    if (existing.uuid != tag.uuid) tags.append(existing);
  // Appended last, and since the sort is stable it also comes after existing tags with exactly the
  // same name.
  tags.append(tag);
  return state.copyWith({.tags = tagsSortedByName(tags)});
}

// The tag to replace is found by `tagUuid`, the one asked for, and not by the uuid inside `tag`.
// An unknown uuid replaces nothing. The list is sorted again because a new name can change its
// place.
KeywordsState tagUpdated(const KeywordsState& state, const QString& tagUuid, const UserTagBo& tag) {
  QList<UserTagBo> tags = state.tags;
  for (auto& existing : tags)
    if (existing.uuid == tagUuid) existing = tag;
  return state.copyWith({.tags = tagsSortedByName(tags)});
}

KeywordsState tagDeleted(const KeywordsState& state, const QString& tagUuid) {
  QList<UserTagBo> tags;
  for (const auto& existing : state.tags)
    if (existing.uuid != tagUuid) tags.append(existing);
  // A filter left on the deleted tag would go on narrowing the list by a tag the user can no
  // longer see among their own. The remaining tags need no sorting, as removing one keeps their
  // order.
  QStringList include = state.includeTagIds;
  QStringList exclude = state.excludeTagIds;
  include.removeAll(tagUuid);
  exclude.removeAll(tagUuid);
  return state.copyWith({.includeTagIds = include, .excludeTagIds = exclude, .tags = tags});
}

// The order of the cases matters, since each relies on the ones before it having returned. Once
// both `found` cases are past, the tag is known not to be listed or the list could not be read,
// and `refused` with `listRead` tells the four remaining situations apart.
std::optional<QString> unsettledTagCreationReport(const QString& name, const std::optional<UserTagBo>& found,
                                                  bool refused, bool listRead) {
  const auto quoted = [](const QString& text) { return QStringLiteral("«") + text + QStringLiteral("»"); };
  // The name was taken and the tag that holds it is listed, so the message uses the name as
  // stored, which may differ from the one typed.
  if (found && refused)
    return QStringLiteral("La etiqueta ") + quoted(found->name) + QStringLiteral(" ya existía; ya aparece en la lista.");
  if (found)
    return QStringLiteral("La etiqueta ") + quoted(found->name) +
           QStringLiteral(" se creó, aunque el servidor no llegó a confirmarlo.");
  if (refused && listRead) return std::nullopt;  // the server's refusal is all there is to say
  if (refused)
    return QStringLiteral("Ya existe una etiqueta ") + quoted(name) +
           QStringLiteral(", pero no se pudo cargar la lista de etiquetas.");
  // Not being listed yet does not prove that the creation failed, as the request may still be in
  // progress; hence the advice to wait a few seconds.
  if (listRead)
    return QStringLiteral("El servidor no llegó a responder y la etiqueta ") + quoted(name) +
           QStringLiteral(" no aparece en la lista. Si no aparece en unos segundos, vuelve a crearla.");
  // Neither the answer nor the list is known here, so the message asks for the list to be
  // refreshed before a new attempt that could create the tag twice.
  return QStringLiteral("No se pudo comprobar si la etiqueta ") + quoted(name) +
         QStringLiteral(" se creó. Actualiza la lista antes de volver a crearla.");
}

// ---- the selection ----

KeywordsState selectionToggled(const KeywordsState& state, const QString& uuid, bool additive, bool range) {
  QStringList rows;
  if (state.page)
    for (const auto& row : state.page->items) rows.append(row.uuid);
  // Without `additive` the set starts empty, so a plain click on a row already selected leaves
  // just that row selected instead of deselecting it.
  QStringList selected = additive ? state.selectedIds : QStringList();
  // A range asked for before any row was toggled has no start and falls through to the plain
  // toggle.
  if (range && state.selectionAnchor) {
    // With rows A to E, anchor D and a click on B, the positions are 3 and 1, and the loop from 1
    // to 3 adds B, C and D in page order. With C already selected and `additive`, the result is C,
    // B, D.
    const qsizetype from = rows.indexOf(*state.selectionAnchor);
    const qsizetype to = rows.indexOf(uuid);
    if (from >= 0 && to >= 0)
      for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i)
        if (!selected.contains(rows[i])) selected.append(rows[i]);
  } else if (selected.contains(uuid)) {
    selected.removeAll(uuid);
  } else {
    selected.append(uuid);
  }
  // The anchor moves to the clicked row in every case, after a range or a deselection too, so the
  // next range starts at the last click.
  return state.copyWith({.selectedIds = selected, .selectionAnchor = uuid});
}

KeywordsState visibleRowsSelected(const KeywordsState& state) {
  QStringList visible;
  if (state.page)
    for (const auto& row : state.page->items) visible.append(row.uuid);
  // The check for no rows is needed because `all_of` is true on an empty list.
  const bool allSelected = !visible.isEmpty() && std::all_of(visible.cbegin(), visible.cend(), [&](const QString& uuid) {
    return state.selectedIds.contains(uuid);
  });
  // The selection is replaced, not extended, so uuids that are not on this page leave it either
  // way.
  return state.copyWith({.selectedIds = allSelected ? QStringList() : visible});
}

QString copyReport(const KeywordCopyResultBo& result) {
  return QString::number(result.added) + QStringLiteral(" copiadas; ") + QString::number(result.duplicate) +
         QStringLiteral(" ya existían");
}

KeywordsState keywordDeleteSettled(const KeywordsState& state, const QStringList& asked, int remaining,
                                   bool unanswered) {
  const int count = static_cast<int>(asked.size());
  // Keeps the counts consistent: with 3 asked and 5 reported, `remaining` becomes 3 and `removed`
  // 0 instead of -2.
  remaining = std::clamp(remaining, 0, count);
  const int removed = count - remaining;
  const bool one = count == 1;
  QString message;
  if (!unanswered) {
    message = one ? QStringLiteral("La keyword seleccionada ya no se seguía.")
                  : QStringLiteral("Las %1 keywords seleccionadas ya no se seguían.").arg(count);
  } else if (remaining == 0) {
    message = one ? QStringLiteral("El servidor no llegó a responder, pero la keyword se retiró.")
                  : QStringLiteral("El servidor no llegó a responder, pero se retiraron las %1 keywords.").arg(count);
  } else if (removed == 0) {
    message = one ? QStringLiteral("El servidor no llegó a responder y la keyword sigue en la lista; puede que se "
                                   "retire en unos segundos.")
                  : QStringLiteral("El servidor no llegó a responder y las %1 keywords siguen en la lista; puede que "
                                   "se retiren en unos segundos.")
                        .arg(count);
  } else {
    // With 5 asked and 2 remaining, it says that 3 of the 5 went and 2 "siguen". A single keyword
    // cannot get here, as it is either gone or still tracked, so only the verb for the remaining
    // ones needs a singular.
    message = QStringLiteral("El servidor no llegó a responder: se retiraron %1 de las %2 keywords y %3 %4 en la lista.")
                  .arg(removed)
                  .arg(count)
                  .arg(remaining)
                  .arg(remaining == 1 ? QStringLiteral("sigue") : QStringLiteral("siguen"));
  }
  KeywordsState::Changes changes{
      .operationStatus = remaining == 0 ? KeywordOperationStatus::loaded : KeywordOperationStatus::error,
      .operationMessage = message};
  // A count does not say which keywords went, so after a partial delete the selection stays whole.
  if (remaining == 0) {
    QStringList selected = state.selectedIds;
    for (const QString& uuid : asked) selected.removeAll(uuid);
    changes.selectedIds = selected;
    // Once nothing is left selected the flag drops the anchor too; otherwise the anchor stays for
    // the remaining selection.
    changes.clearSelection = selected.isEmpty();
  }
  return state.copyWith(changes);
}

// ---- data updates ----

std::optional<QString> finishedJobMessage(const UpdateJobBo& job) {
  if (!job.terminal()) return std::nullopt;
  // A completed job gets this fixed text even if it carries a detail; the detail is used for the
  // other terminal statuses.
  if (job.status == QStringLiteral("completed")) return QStringLiteral("Actualización completada.");
  if (job.detail) return job.detail;
  return QStringLiteral("Actualización finalizada parcialmente.");
}

KeywordsState contextSwitched(const KeywordsState& state) {
  KeywordsState::Changes changes{.updateStatus = DashboardUpdateStatus::idle, .clearUpdateJob = true};
  // Only checks still running go back to idle, so they do not show progress for a context that has
  // been left. One that already ended keeps its status.
  if (state.batchStatus == KeywordBatchStatus::loading) changes.batchStatus = KeywordBatchStatus::idle;
  if (state.opportunityCheckStatus == KeywordOperationStatus::loading)
    changes.opportunityCheckStatus = KeywordOperationStatus::idle;
  return state.copyWith(changes);
}

// ---- the migration ----

QList<KeywordMigrationMappingBo> migrationMappings(const KeywordMigrationPreviewBo& preview,
                                                   const std::optional<QSet<QString>>& kept) {
  QList<KeywordMigrationMappingBo> mappings;
  for (const auto& context : preview.contexts) {
    // A destination is required even for a compatible context, and the dereference below relies on
    // it.
    if (!context.compatible || !context.destinationContextUuid) continue;
    // No `kept` means every eligible context, while an empty set means none. It can only narrow: a
    // source in it that is incompatible was already skipped above.
    if (kept && !kept->contains(context.sourceContextUuid)) continue;
    mappings.append({.sourceContextUuid = context.sourceContextUuid,
                     .destinationContextUuid = *context.destinationContextUuid});
  }
  return mappings;
}

QString migrationReport(const KeywordMigrationResultBo& result) {
  // For 12 added, 3 duplicate and 1 rejected: "12 keywords migradas; 3 ya existían; 1 rechazadas.
  // La app temporal se conserva."
  return QString::number(result.added) + QStringLiteral(" keywords migradas; ") + QString::number(result.duplicate) +
         QStringLiteral(" ya existían; ") + QString::number(result.rejected) +
         QStringLiteral(" rechazadas. La app temporal se conserva.");
}

}  // namespace qv
