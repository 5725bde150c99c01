// What the Keywords tab shows for one market context: the page of tracked keywords with its query
// (ordering, page size, search, column, tag and favourite filters) and column layout, the KPI
// dashboard, the user's tags, the app's other markets, the selection, and the status of every long
// operation, each with its own status so they show progress independently.
#pragma once

#include "core/app_error.h"
#include "entities/analytics/product_analytics_bo.h"
#include "entities/catalog/page_bo.h"
#include "entities/research/batch_keyword_result_bo.h"
#include "entities/research/keyword_column_bo.h"
#include "entities/research/keyword_filter_bo.h"
#include "entities/research/keyword_migration_preview_bo.h"
#include "entities/research/keyword_sort_bo.h"
#include "entities/research/market_context_bo.h"
#include "entities/research/tracked_keyword_bo.h"
#include "entities/research/user_tag_bo.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

// The page load. `loading`: a load runs and no copy of the requested page is shown (rows on
// screen, if any, belong to the previous query); `loadingWithData`: a cached copy of the requested
// page is shown while the network answers; `offline`: the request failed while rows are shown.
enum class KeywordsLoadStatus { initial, loading, loadingWithData, loaded, empty, error, offline };

// Edits and bulk operations, the opportunity check and the data-update request.
enum class KeywordOperationStatus { idle, loading, loaded, error };
// Tracking a keyword from an opportunity.
enum class KeywordBatchStatus { idle, loading, loaded, error };
enum class DashboardUpdateStatus { idle, loading, loaded, error };
enum class KeywordMigrationStatus { idle, loading, preview, loaded, error };

// Rows per page the pagination offers; a stored size is only clamped to the first and last.
inline constexpr int kKeywordPageSizes[] = {25, 50, 100};
inline constexpr int kMinKeywordPageSize = 25;
inline constexpr int kMaxKeywordPageSize = 100;

// Keyword, rank, change, popularity, difficulty, trend, competitors, tags: every column but the note.
QList<KeywordColumnBo> defaultVisibleKeywordColumns();

struct KeywordsState {
  KeywordsLoadStatus status = KeywordsLoadStatus::initial;
  std::optional<PageBo<TrackedKeywordBo>> page{};  // the page shown in the table
  std::optional<KeywordDashboardBo> dashboard{};
  // The market context whose data the state holds; set when a page load first shows its context.
  std::optional<QString> contextUuid{};
  KeywordSortBo ordering = KeywordSortBo::createdDesc;
  int pageNumber = 1;  // requested last, 1-based
  int pageSize = 50;
  bool stale = false;               // an expired cached copy, or rows kept after a failed reload
  bool dashboardStale = false;      // expired cached copy, or older than a measurement on the page
  bool dashboardFromCache = false;  // read from the cache and not yet replaced by the network's
  // Days of the period selected (none without a range); the dashboard carries its own.
  std::optional<int> periodDays{};
  KeywordBatchStatus batchStatus = KeywordBatchStatus::idle;
  KeywordOperationStatus opportunityCheckStatus = KeywordOperationStatus::idle;
  std::optional<BatchKeywordResultBo> batchResult{};
  std::optional<AppError> error{};  // of the last load or operation
  std::optional<AppError> dashboardError{};
  QString search{};  // trimmed; never stored
  QList<KeywordFilterBo> filters{};  // in the order added
  // Tag uuids a row must carry / must not carry; no duplicates, in the order chosen.
  QStringList includeTagIds{};
  QStringList excludeTagIds{};
  bool favoriteOnly = false;
  QStringList selectedIds{};  // tracked-keyword uuids in the order selected, no repeats
  std::optional<QString> selectionAnchor{};  // the row toggled last, start of a range selection
  QList<UserTagBo> tags{};
  QList<MarketContextBo> destinations{};  // every market context of the current app
  QList<KeywordColumnBo> visibleColumns = defaultVisibleKeywordColumns();  // in display order
  QMap<KeywordColumnBo, double> columnWidths{};  // set by the user, logical pixels
  KeywordOperationStatus operationStatus = KeywordOperationStatus::idle;
  std::optional<QString> operationMessage{};
  DashboardUpdateStatus updateStatus = DashboardUpdateStatus::idle;
  std::optional<UpdateJobBo> updateJob{};
  KeywordMigrationStatus migrationStatus = KeywordMigrationStatus::idle;
  std::optional<KeywordMigrationPreviewBo> migrationPreview{};

  // A page is shown and it has rows.
  bool hasData() const { return page && !page->items.isEmpty(); }
  // The figures shown were made for another period than the one selected, or for one not known
  // (a copy kept before copies recorded their period): never shown as the selected period's.
  bool dashboardOfAnotherPeriod() const { return dashboard && dashboard->periodDays != periodDays; }

  // New values for some fields: an absent value keeps the field, and each clear flag wins over a
  // value given for the same field in the same call.
  struct Changes {
    std::optional<KeywordsLoadStatus> status = {};
    std::optional<PageBo<TrackedKeywordBo>> page = {};
    std::optional<KeywordDashboardBo> dashboard = {};
    std::optional<QString> contextUuid = {};
    std::optional<KeywordSortBo> ordering = {};
    std::optional<int> pageNumber = {};
    std::optional<int> pageSize = {};
    std::optional<bool> stale = {};
    std::optional<bool> dashboardStale = {};
    std::optional<bool> dashboardFromCache = {};
    std::optional<int> periodDays = {};
    std::optional<KeywordBatchStatus> batchStatus = {};
    std::optional<KeywordOperationStatus> opportunityCheckStatus = {};
    std::optional<BatchKeywordResultBo> batchResult = {};
    std::optional<AppError> error = {};
    std::optional<AppError> dashboardError = {};
    std::optional<QString> search = {};
    std::optional<QList<KeywordFilterBo>> filters = {};
    std::optional<QStringList> includeTagIds = {};
    std::optional<QStringList> excludeTagIds = {};
    std::optional<bool> favoriteOnly = {};
    std::optional<QStringList> selectedIds = {};
    std::optional<QString> selectionAnchor = {};
    std::optional<QList<UserTagBo>> tags = {};
    std::optional<QList<MarketContextBo>> destinations = {};
    std::optional<QList<KeywordColumnBo>> visibleColumns = {};
    std::optional<QMap<KeywordColumnBo, double>> columnWidths = {};
    std::optional<KeywordOperationStatus> operationStatus = {};
    std::optional<QString> operationMessage = {};
    std::optional<DashboardUpdateStatus> updateStatus = {};
    std::optional<UpdateJobBo> updateJob = {};
    std::optional<KeywordMigrationStatus> migrationStatus = {};
    std::optional<KeywordMigrationPreviewBo> migrationPreview = {};
    bool clearPage = false;
    bool clearDashboard = false;
    bool clearError = false;
    bool clearDashboardError = false;
    bool clearOperationMessage = false;
    bool clearSelection = false;  // no selected ids and no anchor
    bool clearMigration = false;  // migration idle, no preview
    bool clearUpdateJob = false;
  };
  KeywordsState copyWith(const Changes& changes) const;

  bool operator==(const KeywordsState&) const = default;
};

// The outcome message a change of state brings to the user, once: a message that appeared or
// changed, or the same text again on an operation that has just ended well. None for a
// migration's outcome (its dialog shows it) and for a failure whose message is the new error's
// own (the error is reported by itself).
std::optional<QString> keywordsOutcomeMessage(const KeywordsState& before, const KeywordsState& now);

}  // namespace qv
