// The portfolio of the demo workspace: one "Demo" folder holding every catalogue app as a tracked
// app, generated on every call; app search runs over the catalogue. Every write is refused with
// the read-only failure and changes nothing.
#pragma once

#include "services/demo/demo_fixture_repository.h"
#include "services/portfolio/portfolio_service.h"

#include <memory>

namespace qv {

class DemoPortfolioService final : public PortfolioService {
 public:
  explicit DemoPortfolioService(std::shared_ptr<DemoFixtureRepository> repository);

  // Never stale: the demo has nothing cached, the copy is the generated portfolio itself.
  Task<Result<std::optional<CachedPortfolioBo>>> cachedOverview(QString ownerKey) override;
  Task<Result<PortfolioOverviewBo>> refresh(QString ownerKey) override;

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

  // An empty query matches every app; otherwise the trimmed, lower-cased query must be part of
  // the lower-cased name or developer, or equal the store app id. Catalogue order.
  Task<Result<QList<AppSearchResultBo>>> searchApps(AppSearchMode mode, QString platform, QString query,
                                                    QString storefront) override;
  // Pages of 50 over searchApps; both phases get the same page.
  Task<Result<PageBo<AppSearchResultBo>>> searchAppsPage(AppSearchCancellation cancellation, AppSearchMode mode,
                                                         int page, AppSearchPhase phase, QString query,
                                                         QString searchSessionId, QString storefront) override;

  static constexpr int kSearchPageSize = 50;

 private:
  std::shared_ptr<DemoFixtureRepository> m_repository;
};

}  // namespace qv
