// The portfolio from the backend. Keeps the owner's last overview in the local cache for a quick
// first paint and clears the owner's cached data after an entry is deleted.
#pragma once

#include "core/clock.h"
#include "services/portfolio/portfolio_api_service.h"
#include "services/portfolio/portfolio_service.h"
#include "services/storage/local_cache_service.h"

#include <memory>

namespace qv {

class DjangoPortfolioService final : public PortfolioService {
 public:
  // The cached overview's resource key in the `apps` namespace, and how long it counts as fresh.
  static inline const QString kOverviewResourceKey = QStringLiteral("overview-v1");
  static constexpr std::chrono::seconds kOverviewLifetime{900};

  DjangoPortfolioService(std::shared_ptr<PortfolioApiService> api, std::shared_ptr<LocalCacheService> cache,
                         const Clock& clock = systemClock());

  Task<Result<std::optional<CachedPortfolioBo>>> cachedOverview(QString ownerKey) override;
  // A failing cache write fails the refresh.
  Task<Result<PortfolioOverviewBo>> refresh(QString ownerKey) override;
  // Leaves the cached overview alone; the next refresh rewrites it.
  Task<Result<PortfolioOverviewBo>> saveLayout(QList<PortfolioFolderBo> folders, QList<PortfolioItemBo> items,
                                               CallContext context = {}) override;
  Task<Result<PortfolioFolderBo>> createFolder(QString name, CallContext context = {}) override;
  Task<Result<PortfolioFolderBo>> renameFolder(QString folderUuid, QString name, CallContext context = {}) override;
  Task<Result<void>> deleteFolder(QString folderUuid, CallContext context = {}) override;
  Task<Result<PortfolioItemBo>> createTemporaryApp(std::optional<QString> folderUuid, std::optional<QString> name,
                                                   QString storefront, CallContext context = {}) override;
  Task<Result<PortfolioItemBo>> updateItem(PortfolioItemBo item, CallContext context = {}) override;
  Task<Result<void>> deleteItem(PortfolioItemBo item, QString ownerKey, CallContext context = {}) override;
  Task<Result<TrackedAppDeleteImpactBo>> deleteImpact(PortfolioItemBo item) override;
  Task<Result<PortfolioItemBo>> trackApp(std::optional<QString> folderUuid, QString platform, QString storeAppId,
                                         QString storefront, CallContext context = {}) override;
  Task<Result<QList<AppSearchResultBo>>> searchApps(AppSearchMode mode, QString platform, QString query,
                                                    QString storefront) override;
  Task<Result<PageBo<AppSearchResultBo>>> searchAppsPage(AppSearchCancellation cancellation, AppSearchMode mode,
                                                         int page, AppSearchPhase phase, QString query,
                                                         QString searchSessionId, QString storefront) override;

 private:
  std::shared_ptr<PortfolioApiService> m_api;
  std::shared_ptr<LocalCacheService> m_cache;
  const Clock& m_clock;
};

}  // namespace qv
