/*
 * Presents the demo catalogue as a portfolio of one folder holding the apps, and searches those
 * same apps. `cachedOverview` and `refresh` both build their answer through `demoOverview`, so the
 * two agree as long as the catalogue and the closed day stay the same. Searches go through
 * `matchingApps`, and the paged search awaits the plain one and cuts a page from its full result.
 * Calls that would change the portfolio, or weigh up a deletion, get the read-only failure without
 * their arguments being read.
 */
#include "services/demo/demo_portfolio_service.h"

#include "core/guarded.h"
#include "services/demo/demo_paging.h"

namespace qv {

namespace {

DiagnosticContext demoPortfolioServicePortfolioContext(DiagnosticAction action) {
  return {.area = DiagnosticArea::portfolio, .action = action};
}

// Builds the overview from nothing on each call. Its times derive from the repository's closed day
// and not from the clock, so repeated calls within the same closed day carry the same times.
PortfolioOverviewBo demoOverview(DemoFixtureRepository& repository) {
  const DemoCatalog& catalog = repository.catalog();
  const Instant closedDay = repository.closedDayUtc();
  // The folder and the items must carry this same id, as it is the only thing that places the
  // items in the folder.
  const QString folderUuid = QString::fromLatin1(DemoFixtureRepository::kDemoFolderUuid);
  PortfolioOverviewBo overview;
  overview.folders = {PortfolioFolderBo{.uuid = folderUuid,
                                        .name = QStringLiteral("Demo"),
                                        .sortOrder = 0,
                                        .appCount = static_cast<int>(catalog.apps.size()),
                                        .createdAt = closedDay,
                                        .updatedAt = closedDay}};
  for (qsizetype i = 0; i < catalog.apps.size(); ++i) {
    const DemoAppProfile& app = catalog.apps[i];
    // `uuid` identifies the portfolio entry and is the id the market contexts name as their owner,
    // while `appUuid` identifies the app itself; they must not be swapped. The creation time is
    // set 180 days before the closed day. The snapshot is the one for the "us" store, whichever
    // stores the app has.
    overview.items.append(PortfolioItemBo{.uuid = app.uuid,
                                          .type = PortfolioItemType::tracked,
                                          .name = app.name,
                                          .folderUuid = folderUuid,
                                          .platform = QStringLiteral("ios"),
                                          .sortOrder = static_cast<int>(i),
                                          .createdAt = closedDay - std::chrono::days(180),
                                          .updatedAt = closedDay,
                                          .appUuid = app.appUuid,
                                          .storeAppId = app.storeAppId,
                                          .snapshot = DemoFixtureRepository::snapshot(app, QStringLiteral("us")),
                                          .officialName = app.name});
  }
  overview.generatedAt = closedDay;
  return overview;
}

// Finds the apps whose name or developer contains the query, ignoring case, or whose store id is
// the query. Results keep the catalogue's order and are not ranked by how well they match.
QList<AppSearchResultBo> matchingApps(DemoFixtureRepository& repository, const QString& query,
                                      const QString& storefront) {
  const QString needle = query.trimmed().toLower();
  QList<AppSearchResultBo> results;
  for (const DemoAppProfile& app : repository.catalog().apps) {
    // An empty or blank query matches the whole catalogue. The store id must match in full, so an
    // app with id "123" is found by "123", but "12" finds it only if its name or developer
    // contains those digits.
    const bool matches = needle.isEmpty() || app.name.toLower().contains(needle) ||
                         app.developer.toLower().contains(needle) || app.storeAppId == needle;
    if (!matches) continue;
    // Ratings and artwork come from the snapshot of the requested storefront, while the title,
    // developer, version and genre come from the profile and do not vary by store. The storefront
    // does not limit which apps are found.
    const AppMetadataSnapshotBo snapshot = DemoFixtureRepository::snapshot(app, storefront);
    // `value(100)` yields a default value when there is no artwork under 100, so a missing picture
    // does not break the search.
    results.append(AppSearchResultBo{.appUuid = app.appUuid,
                                     .storeAppId = app.storeAppId,
                                     .title = app.name,
                                     .developerName = app.developer,
                                     .artworkUrl = snapshot.artworkUrls.value(100),
                                     .version = app.version,
                                     .primaryGenre = app.category,
                                     .averageUserRating = snapshot.averageUserRating,
                                     .userRatingCount = snapshot.userRatingCount,
                                     .storefront = storefront,
                                     .isBanned = false});
  }
  return results;
}

}  // namespace

DemoPortfolioService::DemoPortfolioService(std::shared_ptr<DemoFixtureRepository> repository)
    : m_repository(std::move(repository)) {}

// There is no cache behind this: the overview is built on the spot and is therefore marked as not
// stale. The optional is always filled when the call succeeds.
Task<Result<std::optional<CachedPortfolioBo>>> DemoPortfolioService::cachedOverview(QString) {
  return guarded(demoPortfolioServicePortfolioContext(DiagnosticAction::cachedOverview),
                 [repository = m_repository]() -> Task<std::optional<CachedPortfolioBo>> {
                   co_return CachedPortfolioBo{.overview = demoOverview(*repository), .stale = false};
                 });
}

Task<Result<PortfolioOverviewBo>> DemoPortfolioService::refresh(QString) {
  return guarded(demoPortfolioServicePortfolioContext(DiagnosticAction::refresh),
                 [repository = m_repository]() -> Task<PortfolioOverviewBo> { co_return demoOverview(*repository); });
}

Task<Result<PortfolioOverviewBo>> DemoPortfolioService::saveLayout(QList<PortfolioFolderBo>, QList<PortfolioItemBo>,
                                                                   CallContext) {
  return demoReadOnly<PortfolioOverviewBo>();
}

Task<Result<PortfolioFolderBo>> DemoPortfolioService::createFolder(QString, CallContext) {
  return demoReadOnly<PortfolioFolderBo>();
}

Task<Result<PortfolioFolderBo>> DemoPortfolioService::renameFolder(QString, QString, CallContext) {
  return demoReadOnly<PortfolioFolderBo>();
}

Task<Result<void>> DemoPortfolioService::deleteFolder(QString, CallContext) { return demoReadOnly<void>(); }

Task<Result<PortfolioItemBo>> DemoPortfolioService::createTemporaryApp(std::optional<QString>, std::optional<QString>,
                                                                       QString, CallContext) {
  return demoReadOnly<PortfolioItemBo>();
}

Task<Result<PortfolioItemBo>> DemoPortfolioService::updateItem(PortfolioItemBo, CallContext) {
  return demoReadOnly<PortfolioItemBo>();
}

Task<Result<void>> DemoPortfolioService::deleteItem(PortfolioItemBo, QString, CallContext) { return demoReadOnly<void>(); }

// Only asks what a deletion would affect, yet it is refused just like `deleteItem`, so no impact
// figures are ever produced.
Task<Result<TrackedAppDeleteImpactBo>> DemoPortfolioService::deleteImpact(PortfolioItemBo) {
  return demoReadOnly<TrackedAppDeleteImpactBo>();
}

Task<Result<PortfolioItemBo>> DemoPortfolioService::trackApp(std::optional<QString>, QString, QString, QString,
                                                             CallContext) {
  return demoReadOnly<PortfolioItemBo>();
}

// The search mode and the second argument are ignored, so each mode gives the same matches for a
// query. The query and storefront are copied into the lambda because the task may run after this
// call has returned.
Task<Result<QList<AppSearchResultBo>>> DemoPortfolioService::searchApps(AppSearchMode, QString, QString query,
                                                                        QString storefront) {
  return guarded(demoPortfolioServicePortfolioContext(DiagnosticAction::searchApps),
                 [repository = m_repository, query, storefront]() -> Task<QList<AppSearchResultBo>> {
                   co_return matchingApps(*repository, query, storefront);
                 });
}

// Accepts a cancellation and a phase but acts on neither. As a member coroutine it uses `this` to
// call `searchApps`, so the service must still exist when its body runs.
Task<Result<PageBo<AppSearchResultBo>>> DemoPortfolioService::searchAppsPage(AppSearchCancellation,
                                                                             AppSearchMode mode, int page,
                                                                             AppSearchPhase, QString query, QString,
                                                                             QString storefront) {
  Result<QList<AppSearchResultBo>> matches = co_await searchApps(mode, QStringLiteral("ios"), query, storefront);
  // Must come before `value()` is read. The error is passed on unchanged, so a caller sees the
  // same failure as from `searchApps`.
  if (!matches.isSuccess()) co_return Failure{matches.error()};
  // The full match list is computed again for each page, and the count is that of all matches, so
  // a page past the end is empty but still reports the total.
  co_return Success{demoPage(matches.value(), page, kSearchPageSize)};
}

}  // namespace qv
