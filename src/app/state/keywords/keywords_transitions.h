// The keyword table's state changes as pure functions of (state, event), so the state holder only
// sequences them around its service calls. A function answering none means the event changes
// nothing (a refused input): the holder then neither emits, stores nor loads.
#pragma once

#include "core/app_error.h"
#include "entities/analytics/product_analytics_bo.h"
#include "entities/catalog/page_bo.h"
#include "entities/research/cached_keyword_page_bo.h"
#include "entities/research/keyword_copy_result_bo.h"
#include "entities/research/keyword_migration_mapping_bo.h"
#include "entities/research/keyword_migration_result_bo.h"
#include "entities/research/keyword_column_bo.h"
#include "entities/research/keyword_filter_bo.h"
#include "entities/research/keyword_sort_bo.h"
#include "entities/research/market_context_bo.h"
#include "entities/research/tracked_keyword_bo.h"
#include "entities/research/user_tag_bo.h"
#include "state/keywords/keyword_table_settings.h"
#include "state/keywords/keywords_state.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace qv {

// ---- construction ----

// The stored size held to 25..100 (a size between the offered ones is kept).
int clampedKeywordPageSize(int stored);
// The ordering whose wire text was stored, else `createdDesc`; the page size clamped.
KeywordsState initialKeywordsState(const std::optional<QString>& storedOrdering, int storedPageSize);

// ---- the page load ----

// The dashboard's outcome of one load, when it still counts: a new dashboard or its error.
struct KeywordDashboardOutcome {
  std::optional<KeywordDashboardBo> dashboard{};
  std::optional<AppError> error{};
  std::optional<int> periodDays{};  // of the load: the period selected when it started
};

// The app shown has no market loaded: nothing of the market shown before stays, neither its
// rows, figures, selection, job nor operations; the query, layout and tags are kept.
KeywordsState marketForgotten(const KeywordsState& state);

// A load for another market context starts: nothing of the previous context stays shown.
KeywordsState contextLoadStarted(const KeywordsState& state, const QString& contextUuid, int page);
// The copy kept for the market, for a load of the period of `periodDays`; unless it is of another
// period while figures of that period are shown.
KeywordsState cachedDashboardShown(const KeywordsState& state, const CachedKeywordDashboardBo& cached,
                                   std::optional<int> periodDays);
// A temporary app or one without store app id has no dashboard.
KeywordsState dashboardWithdrawn(const KeywordsState& state);
KeywordsState cachedPageShown(const KeywordsState& state, const CachedKeywordPageBo& cached, int page,
                              const QString& contextUuid);
// No copy of the requested page: the previous query's rows stay on screen while it loads.
KeywordsState pageRequested(const KeywordsState& state, int page, const QString& contextUuid);
KeywordsState pageArrived(const KeywordsState& state, const PageBo<TrackedKeywordBo>& page, int pageNumber,
                          const KeywordDashboardOutcome& dashboard);
KeywordsState pageFailed(const KeywordsState& state, const AppError& error, const KeywordDashboardOutcome& dashboard);
// The rows of the page shown read once more: the dashboard stays, and so does the selection of
// the rows still listed.
KeywordsState rowsReread(const KeywordsState& state, const PageBo<TrackedKeywordBo>& page, int pageNumber);
// True when a measurement of a row of the page is strictly later than the dashboard's generation.
bool dashboardOlderThanPage(const KeywordDashboardBo& dashboard, const PageBo<TrackedKeywordBo>& page);
// Lists that failed to load are none and keep the current ones.
KeywordsState supportingDataArrived(const KeywordsState& state, const std::optional<QList<UserTagBo>>& tags,
                                    const std::optional<QList<MarketContextBo>>& destinations);

// ---- the query and the layout ----

// A page of the page shown, within 1..its last page; never while no page is shown.
bool pageReachable(const KeywordsState& state, int page);
// 25, 50 or 100 and not the current size; back to page 1.
std::optional<KeywordsState> pageSizeChanged(const KeywordsState& state, int size);
std::optional<KeywordsState> orderingChanged(const KeywordsState& state, KeywordSortBo ordering);
// Trimmed; none when it equals the current search.
std::optional<KeywordsState> searchChanged(const KeywordsState& state, const QString& text);
KeywordsState filterAdded(const KeywordsState& state, const KeywordFilterBo& filter);
std::optional<KeywordsState> filterRemoved(const KeywordsState& state, int index);
// Filters, tag filters and the favourites switch; the search stays.
KeywordsState filtersCleared(const KeywordsState& state);
// Moves the tag out of the other set, then toggles it in the chosen one.
KeywordsState tagFilterToggled(const KeywordsState& state, const QString& tagUuid, bool exclude);
KeywordsState favoriteOnlyChanged(const KeywordsState& state, bool value);
// Only a list with the keyword column; a column listed twice is shown once.
std::optional<KeywordsState> visibleColumnsChanged(const KeywordsState& state, const QList<KeywordColumnBo>& columns);
// None for a width that is not a finite number.
std::optional<KeywordsState> columnResized(const KeywordsState& state, KeywordColumnBo column, double width);
KeywordsState columnsReset(const KeywordsState& state);
// After keywords were added elsewhere: the newest first, page 1, nothing narrowing the list.
KeywordsState resetAfterAdding(const KeywordsState& state);
KeywordsState tableSettingsRestored(const KeywordsState& state, const KeywordTableSettings& settings);

// ---- edits of one row ----

// The row of that uuid in the page shown; none without a page or such a row.
std::optional<TrackedKeywordBo> shownRow(const KeywordsState& state, const QString& uuid);
// That row replaced in the page shown, which keeps its count, number and size; without the row
// the state is unchanged, so an answer for a row no longer shown touches no other page.
KeywordsState rowReplaced(const KeywordsState& state, const TrackedKeywordBo& row);
// The local copy of a note edit: a note of blanks clears it. The row carries `typedOver`, the
// server's `updatedAt` the note was typed over, so a note typed again over this copy starts from
// the same version.
TrackedKeywordBo noteEdited(const TrackedKeywordBo& row, const QString& note, Instant typedOver);

// ---- the user's tags ----

// By name, comparing UTF-16 code units: upper case before lower case, no locale rules.
QList<UserTagBo> tagsSortedByName(QList<UserTagBo> tags);
// The new tag replaces any of its uuid.
KeywordsState tagCreated(const KeywordsState& state, const UserTagBo& tag);
KeywordsState tagUpdated(const KeywordsState& state, const QString& tagUuid, const UserTagBo& tag);
// Also leaves the include and exclude filters.
KeywordsState tagDeleted(const KeywordsState& state, const QString& tagUuid);
// What a creation of the tag `name` says when its answer never came, or the server refused it as
// a name taken (`refused`), once the tag list was read again (`listRead`): `found` the tag of that
// name it lists. None where the server's refusal says it all.
std::optional<QString> unsettledTagCreationReport(const QString& name, const std::optional<UserTagBo>& found,
                                                  bool refused, bool listRead);

// ---- the selection ----

// A range adds the rows from the anchor to `uuid` (nothing when either is not on the page);
// otherwise `uuid` is toggled. `additive` false starts from an empty selection.
KeywordsState selectionToggled(const KeywordsState& state, const QString& uuid, bool additive, bool range);
// Every row of the page, or none when all of them are selected already; the anchor stays.
KeywordsState visibleRowsSelected(const KeywordsState& state);
// "3 copiadas; 2 ya existían"
QString copyReport(const KeywordCopyResultBo& result);
// The server was asked how many of the `asked` keywords it still tracks (`remaining`): after a
// delete of them whose answer never came (`unanswered`), or, with none left, before a delete asked
// again. The message says what went; with none left the delete counts as done and they leave the
// selection, otherwise it ends in error.
KeywordsState keywordDeleteSettled(const KeywordsState& state, const QStringList& asked, int remaining,
                                   bool unanswered);

// ---- data updates ----

// The message of a finished job; none while it is not terminal.
std::optional<QString> finishedJobMessage(const UpdateJobBo& job);
// Another market context is shown: the previous context's job and pending checks end there.
KeywordsState contextSwitched(const KeywordsState& state);

// ---- the migration ----

// One mapping per compatible previewed context with a destination, in preview order; with
// `kept`, only the source contexts in it.
QList<KeywordMigrationMappingBo> migrationMappings(const KeywordMigrationPreviewBo& preview,
                                                   const std::optional<QSet<QString>>& kept);
QString migrationReport(const KeywordMigrationResultBo& result);

}  // namespace qv
