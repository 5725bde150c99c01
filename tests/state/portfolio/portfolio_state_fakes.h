// Scripted stand-ins for the services behind the portfolio state holder: answers set per
// operation, calls recorded, gates that hold calls until the test lets them go, and a
// connectivity monitor whose status the test announces.
#pragma once

#include "services/connectivity/connectivity_service.h"
#include "services/portfolio/portfolio_service.h"

#include "support/call_gate.h"

#include <QMetaMethod>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace qv::test {

inline PortfolioItemBo portfolioItem(QString uuid, std::optional<QString> folderUuid = std::nullopt) {
  return {.uuid = uuid, .type = PortfolioItemType::tracked, .name = QStringLiteral("App ") + uuid,
          .folderUuid = std::move(folderUuid), .platform = QStringLiteral("ios"), .officialName = uuid};
}

// A temporary research entry: its own name, nothing from a store.
inline PortfolioItemBo temporaryItem(QString uuid, std::optional<QString> folderUuid = std::nullopt) {
  return {.uuid = uuid, .type = PortfolioItemType::temporary, .name = QStringLiteral("Idea ") + uuid,
          .folderUuid = std::move(folderUuid), .platform = QStringLiteral("ios"),
          .officialName = QStringLiteral("Idea ") + uuid};
}

inline PortfolioFolderBo portfolioFolder(QString uuid, int sortOrder = 0) {
  return {.uuid = uuid, .name = QStringLiteral("Folder ") + uuid, .sortOrder = sortOrder};
}

// An overview of top-level tracked entries and folders with the given uuids.
inline PortfolioOverviewBo overviewOf(const QStringList& items, const QStringList& folders = {}) {
  PortfolioOverviewBo overview;
  for (const auto& uuid : items) overview.items << portfolioItem(uuid);
  for (const auto& uuid : folders) overview.folders << portfolioFolder(uuid, overview.folders.size());
  return overview;
}

// A store app found by a search, known by its store app id.
inline AppSearchResultBo searchRow(const QString& storeAppId, const QString& storefront = QStringLiteral("us")) {
  return {.storeAppId = storeAppId, .title = QStringLiteral("App ") + storeAppId, .storefront = storefront};
}

// A page of rows with the given store app ids, 50 rows a page.
inline PageBo<AppSearchResultBo> searchPage(const QStringList& storeAppIds, int count = -1, int page = 1) {
  PageBo<AppSearchResultBo> answer{.count = count < 0 ? int(storeAppIds.size()) : count, .page = page, .pageSize = 50};
  for (const auto& id : storeAppIds) answer.items << searchRow(id);
  return answer;
}

inline AppError retryableError(std::optional<std::chrono::seconds> retryAfter = std::nullopt) {
  return AppError(AppErrorFields{.code = AppErrorCode::serviceUnavailable,
                                 .message = QStringLiteral("El servicio no está disponible."),
                                 .retryable = true,
                                 .retryAfter = retryAfter});
}

// Every answer is returned through std::as_const: co_return of a plain member would move it out.
// Refreshes take the queued answers first, then the standing one.
class ScriptedPortfolioService final : public PortfolioService {
 public:
  Task<Result<std::optional<CachedPortfolioBo>>> cachedOverview(QString ownerKey) override {
    calls << QStringLiteral("cached ") + ownerKey;
    co_await cachedGate.pass();
    co_return std::as_const(cachedAnswer);
  }
  Task<Result<PortfolioOverviewBo>> refresh(QString ownerKey) override {
    calls << QStringLiteral("refresh ") + ownerKey;
    std::optional<Result<PortfolioOverviewBo>> queued;
    if (!refreshQueue.empty()) {
      queued.emplace(refreshQueue.front());
      refreshQueue.pop_front();
    }
    co_await refreshGate.pass();
    if (queued) co_return *std::as_const(queued);
    co_return std::as_const(refreshAnswer);
  }
  Task<Result<PortfolioOverviewBo>> saveLayout(QList<PortfolioFolderBo> folders, QList<PortfolioItemBo> items,
                                               CallContext) override {
    calls << QStringLiteral("saveLayout %1 %2").arg(folders.size()).arg(items.size());
    savedLayouts.push_back({.folders = folders, .items = items});
    co_await writeGate.pass();
    co_return std::as_const(layoutAnswer);
  }
  Task<Result<PortfolioFolderBo>> createFolder(QString name, CallContext) override {
    calls << QStringLiteral("createFolder ") + name;
    co_await writeGate.pass();
    co_return std::as_const(folderAnswer);
  }
  Task<Result<PortfolioFolderBo>> renameFolder(QString folderUuid, QString name, CallContext) override {
    calls << QStringLiteral("renameFolder %1 %2").arg(folderUuid, name);
    co_await writeGate.pass();
    co_return std::as_const(folderAnswer);
  }
  Task<Result<void>> deleteFolder(QString folderUuid, CallContext) override {
    calls << QStringLiteral("deleteFolder ") + folderUuid;
    co_await writeGate.pass();
    co_return std::as_const(voidAnswer);
  }
  Task<Result<PortfolioItemBo>> createTemporaryApp(std::optional<QString> folderUuid, std::optional<QString> name,
                                                   QString storefront, CallContext) override {
    calls << QStringLiteral("createTemporaryApp %1 %2 %3")
                 .arg(folderUuid.value_or(QStringLiteral("-")), name.value_or(QStringLiteral("-")), storefront);
    co_await writeGate.pass();
    co_return std::as_const(itemAnswer);
  }
  Task<Result<PortfolioItemBo>> updateItem(PortfolioItemBo item, CallContext) override {
    calls << QStringLiteral("updateItem ") + item.uuid;
    updatedItems << item;
    co_await writeGate.pass();
    co_return std::as_const(itemAnswer);
  }
  Task<Result<void>> deleteItem(PortfolioItemBo item, QString ownerKey, CallContext) override {
    calls << QStringLiteral("deleteItem %1 %2").arg(item.uuid, ownerKey);
    co_await writeGate.pass();
    co_return std::as_const(voidAnswer);
  }
  Task<Result<TrackedAppDeleteImpactBo>> deleteImpact(PortfolioItemBo item) override {
    calls << QStringLiteral("deleteImpact ") + item.uuid;
    const Result<TrackedAppDeleteImpactBo> answer = impactAnswer;  // as set when called
    co_await writeGate.pass();
    co_return answer;
  }
  Task<Result<PortfolioItemBo>> trackApp(std::optional<QString> folderUuid, QString platform, QString storeAppId,
                                         QString storefront, CallContext) override {
    calls << QStringLiteral("trackApp %1 %2 %3 %4")
                 .arg(folderUuid.value_or(QStringLiteral("-")), platform, storeAppId, storefront);
    co_await writeGate.pass();
    co_return std::as_const(itemAnswer);
  }
  Task<Result<QList<AppSearchResultBo>>> searchApps(AppSearchMode mode, QString, QString query,
                                                    QString storefront) override {
    calls << QStringLiteral("searchApps %1 %2 %3").arg(appSearchModeName(mode), query, storefront);
    co_await searchGate.pass();
    co_return std::as_const(searchAnswer);
  }
  // Each phase answers what was set for it when it was called, after its own gate, so a test
  // decides in which order the two phases of one search arrive.
  Task<Result<PageBo<AppSearchResultBo>>> searchAppsPage(AppSearchCancellation cancellation, AppSearchMode mode,
                                                         int page, AppSearchPhase phase, QString query,
                                                         QString searchSessionId, QString storefront) override {
    const bool local = phase == AppSearchPhase::local;
    calls << QStringLiteral("searchAppsPage %1 %2 %3 %4 %5")
                 .arg(local ? QStringLiteral("local") : QStringLiteral("refresh"), appSearchModeName(mode),
                      QString::number(page), query, storefront);
    searchCancellations.push_back(cancellation);
    searchSessionIds << searchSessionId;
    const Result<PageBo<AppSearchResultBo>> answer = local ? localPageAnswer : refreshPageAnswer;
    const bool throws = throwingSearchPhase == phase;
    co_await (local ? localSearchGate : refreshSearchGate).pass();
    if (throws) throw std::runtime_error("search phase broke");
    co_return answer;
  }

  int count(const QString& prefix) const {
    int n = 0;
    for (const auto& call : calls) n += call.startsWith(prefix) ? 1 : 0;
    return n;
  }

  QStringList calls;
  QList<PortfolioItemBo> updatedItems;             // as sent, in call order
  std::vector<PortfolioOverviewBo> savedLayouts;   // folders and entries as sent, in call order
  CallGate cachedGate;
  CallGate refreshGate;
  CallGate writeGate;
  CallGate searchGate;  // the preview search
  CallGate localSearchGate;
  CallGate refreshSearchGate;
  std::vector<AppSearchCancellation> searchCancellations;  // of every phase call, in call order
  QStringList searchSessionIds;                             // likewise
  std::optional<AppSearchPhase> throwingSearchPhase;        // that phase throws instead of answering

  Result<std::optional<CachedPortfolioBo>> cachedAnswer = Success{std::optional<CachedPortfolioBo>()};
  std::deque<Result<PortfolioOverviewBo>> refreshQueue;
  Result<PortfolioOverviewBo> refreshAnswer = Success{PortfolioOverviewBo{}};
  Result<PortfolioOverviewBo> layoutAnswer = Failure{AppError::genericFailure()};
  Result<PortfolioFolderBo> folderAnswer = Failure{AppError::genericFailure()};
  Result<PortfolioItemBo> itemAnswer = Failure{AppError::genericFailure()};
  Result<void> voidAnswer = Failure{AppError::genericFailure()};
  Result<TrackedAppDeleteImpactBo> impactAnswer = Failure{AppError::genericFailure()};
  Result<QList<AppSearchResultBo>> searchAnswer = Success{QList<AppSearchResultBo>{}};
  Result<PageBo<AppSearchResultBo>> localPageAnswer = Failure{AppError::genericFailure()};
  Result<PageBo<AppSearchResultBo>> refreshPageAnswer = Failure{AppError::genericFailure()};
};

// Connectivity the test drives: probes are counted and answered with the current status;
// `announce` delivers a status to the listeners at once.
class FakeConnectivityService final : public ConnectivityService {
 public:
  ConnectivityStatusBo status() const override { return m_status; }
  Task<ConnectivityStatusBo> probe() override {
    ++probes;
    co_return m_status;
  }
  void markOnline() override { announce(ConnectivityStatusBo::online); }
  void markOffline() override { announce(ConnectivityStatusBo::offline); }
  Task<void> dispose() override { co_return; }

  void announce(ConnectivityStatusBo status) {
    m_status = status;
    Q_EMIT statusChanges(status);
  }
  bool heard() const { return isSignalConnected(QMetaMethod::fromSignal(&ConnectivityService::statusChanges)); }

  int probes = 0;

 private:
  ConnectivityStatusBo m_status = ConnectivityStatusBo::unknown;
};

}  // namespace qv::test
