// Copying the keyword-table state with changes.
#include "state/keywords/keywords_state.h"

namespace qv {

// Builds the next keyword-table state from the current one, and decides which operation message a
// step between two states brings up. State changes go through a copy: the caller names what
// differs, and the rest carries over. The message is then judged by comparing the state before
// with the state after, so both must be consecutive for a repeat to be recognised.
QList<KeywordColumnBo> defaultVisibleKeywordColumns() {
  return {KeywordColumnBo::keyword,    KeywordColumnBo::rank,  KeywordColumnBo::change,
          KeywordColumnBo::popularity, KeywordColumnBo::difficulty, KeywordColumnBo::trend,
          KeywordColumnBo::competitors, KeywordColumnBo::tags};
}

// An unset member of `c` means "keep", so it cannot empty an optional field; that takes the
// matching clear flag. Each flag is tested after its value, so the flag wins when a change carries
// both.
KeywordsState KeywordsState::copyWith(const Changes& c) const {
  KeywordsState next = *this;
  if (c.status) next.status = *c.status;
  if (c.page) next.page = c.page;
  if (c.clearPage) next.page.reset();
  if (c.dashboard) next.dashboard = c.dashboard;
  if (c.clearDashboard) next.dashboard.reset();
  if (c.periodDays) next.periodDays = c.periodDays;
  if (c.contextUuid) next.contextUuid = c.contextUuid;
  if (c.ordering) next.ordering = *c.ordering;
  if (c.pageNumber) next.pageNumber = *c.pageNumber;
  if (c.pageSize) next.pageSize = *c.pageSize;
  if (c.stale) next.stale = *c.stale;
  if (c.dashboardStale) next.dashboardStale = *c.dashboardStale;
  if (c.dashboardFromCache) next.dashboardFromCache = *c.dashboardFromCache;
  if (c.batchStatus) next.batchStatus = *c.batchStatus;
  if (c.opportunityCheckStatus) next.opportunityCheckStatus = *c.opportunityCheckStatus;
  if (c.batchResult) next.batchResult = c.batchResult;
  if (c.error) next.error = c.error;
  if (c.clearError) next.error.reset();
  if (c.dashboardError) next.dashboardError = c.dashboardError;
  if (c.clearDashboardError) next.dashboardError.reset();
  if (c.search) next.search = *c.search;
  if (c.filters) next.filters = *c.filters;
  if (c.includeTagIds) next.includeTagIds = *c.includeTagIds;
  if (c.excludeTagIds) next.excludeTagIds = *c.excludeTagIds;
  if (c.favoriteOnly) next.favoriteOnly = *c.favoriteOnly;
  if (c.selectedIds) next.selectedIds = *c.selectedIds;
  // New `selectedIds` alone leave the old anchor in place; only a new anchor or `clearSelection`
  // changes it.
  if (c.selectionAnchor) next.selectionAnchor = c.selectionAnchor;
  if (c.clearSelection) {
    next.selectedIds.clear();
    next.selectionAnchor.reset();
  }
  if (c.tags) next.tags = *c.tags;
  if (c.destinations) next.destinations = *c.destinations;
  if (c.visibleColumns) next.visibleColumns = *c.visibleColumns;
  if (c.columnWidths) next.columnWidths = *c.columnWidths;
  if (c.operationStatus) next.operationStatus = *c.operationStatus;
  if (c.operationMessage) next.operationMessage = c.operationMessage;
  if (c.clearOperationMessage) next.operationMessage.reset();
  if (c.updateStatus) next.updateStatus = *c.updateStatus;
  if (c.updateJob) next.updateJob = c.updateJob;
  if (c.clearUpdateJob) next.updateJob.reset();
  if (c.migrationStatus) next.migrationStatus = *c.migrationStatus;
  if (c.migrationPreview) next.migrationPreview = c.migrationPreview;
  // Overrides a `migrationStatus` or preview given in the same change, since both were applied
  // just above.
  if (c.clearMigration) {
    next.migrationStatus = KeywordMigrationStatus::idle;
    next.migrationPreview.reset();
  }
  return next;
}

std::optional<QString> keywordsOutcomeMessage(const KeywordsState& before, const KeywordsState& now) {
  if (!now.operationMessage) return std::nullopt;
  // Lets the same text through twice: from loading with "Saved" to loaded with "Saved" the message
  // is unchanged, yet `ended` is true and it is returned. A later step that stays loaded returns
  // none.
  const bool ended = before.operationStatus != now.operationStatus && now.operationStatus == KeywordOperationStatus::loaded;
  if (before.operationMessage == now.operationMessage && !ended) return std::nullopt;
  const bool migrationEnded = before.migrationStatus != now.migrationStatus &&
                              (now.migrationStatus == KeywordMigrationStatus::loaded ||
                               now.migrationStatus == KeywordMigrationStatus::error);
  // Holds back whatever message is present on the step where a migration ends, even a newly set
  // one.
  if (migrationEnded) return std::nullopt;
  // Only an error that changed in this step silences an equal text; an older error left in the
  // state does not.
  if (now.error && before.error != now.error && now.error->message() == *now.operationMessage) return std::nullopt;
  return now.operationMessage;
}

}  // namespace qv
