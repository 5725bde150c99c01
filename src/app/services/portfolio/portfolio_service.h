// The portfolio as the state holders and the local assistant tools reach it; the REST and the
// demo portfolios implement it. Every operation answers a Result and never throws. The owner key
// scopes the local cache (it is compared trimmed and lower-cased). Writes take a CallContext, so
// an idempotency key chosen by the caller reaches the backend.
#pragma once

#include "core/call_context.h"
#include "core/result.h"
#include "core/task.h"
#include "entities/catalog/page_bo.h"
#include "entities/portfolio/app_search_cancellation.h"
#include "entities/portfolio/app_search_mode.h"
#include "entities/portfolio/app_search_result_bo.h"
#include "entities/portfolio/cached_portfolio_bo.h"
#include "entities/portfolio/portfolio_folder_bo.h"
#include "entities/portfolio/portfolio_item_bo.h"
#include "entities/portfolio/portfolio_overview_bo.h"
#include "entities/research/tracked_app_delete_impact_bo.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

// The two phases of an app search, sent at once and merged by the state holder.
enum class AppSearchPhase {
  local,    // the backend's fast search of apps it already knows
  refresh,  // the authoritative search that refreshes results from the store
};

class PortfolioService {
 public:
  virtual ~PortfolioService() = default;

  // The overview the last refresh cached for the owner, stale once 900 s old; none when nothing
  // is cached. An unreadable cached copy is a Failure (the caller waits for the refresh).
  virtual Task<Result<std::optional<CachedPortfolioBo>>> cachedOverview(QString ownerKey) = 0;
  // The overview from the backend, cached for the owner before it is answered.
  virtual Task<Result<PortfolioOverviewBo>> refresh(QString ownerKey) = 0;

  // Stores the whole arrangement: every folder and every entry, in display order. Answers the
  // overview as the backend keeps it afterwards.
  virtual Task<Result<PortfolioOverviewBo>> saveLayout(QList<PortfolioFolderBo> folders, QList<PortfolioItemBo> items,
                                                       CallContext context = {}) = 0;

  virtual Task<Result<PortfolioFolderBo>> createFolder(QString name, CallContext context = {}) = 0;
  virtual Task<Result<PortfolioFolderBo>> renameFolder(QString folderUuid, QString name, CallContext context = {}) = 0;
  virtual Task<Result<void>> deleteFolder(QString folderUuid, CallContext context = {}) = 0;

  // A new temporary app; without a name the backend names it.
  virtual Task<Result<PortfolioItemBo>> createTemporaryApp(std::optional<QString> folderUuid,
                                                           std::optional<QString> name, QString storefront,
                                                           CallContext context = {}) = 0;
  // Stores the entry's folder and, by its type, its name or its alias, paused and favourite flags.
  virtual Task<Result<PortfolioItemBo>> updateItem(PortfolioItemBo item, CallContext context = {}) = 0;
  // Removes the entry, then clears the owner's cached apps, market contexts, tracked keywords,
  // metrics and histories. Once the backend has removed it the call succeeds, even when clearing
  // the cache fails (that is logged).
  virtual Task<Result<void>> deleteItem(PortfolioItemBo item, QString ownerKey, CallContext context = {}) = 0;
  // What deleting the entry would remove; a temporary entry removes nothing and asks no one.
  virtual Task<Result<TrackedAppDeleteImpactBo>> deleteImpact(PortfolioItemBo item) = 0;

  // Adds a store app as a tracked entry.
  virtual Task<Result<PortfolioItemBo>> trackApp(std::optional<QString> folderUuid, QString platform,
                                                 QString storeAppId, QString storefront,
                                                 CallContext context = {}) = 0;

  // The first page of the preview search, rows only.
  virtual Task<Result<QList<AppSearchResultBo>>> searchApps(AppSearchMode mode, QString platform, QString query,
                                                            QString storefront) = 0;
  // One page (1-based, 50 rows) of one search phase. Firing the cancellation aborts the request,
  // also when it fired before the call; an aborted phase is a Failure.
  virtual Task<Result<PageBo<AppSearchResultBo>>> searchAppsPage(AppSearchCancellation cancellation,
                                                                 AppSearchMode mode, int page, AppSearchPhase phase,
                                                                 QString query, QString searchSessionId,
                                                                 QString storefront) = 0;
};

}  // namespace qv
