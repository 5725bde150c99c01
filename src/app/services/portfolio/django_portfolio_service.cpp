/*
 * Carries out portfolio reads, edits and app searches against the backend and hands each outcome
 * back as a Result. Each call builds its request body and a diagnostic context, then runs a
 * coroutine inside guarded that awaits the API client and, where a value is returned, maps the DTO
 * to a business object. The local cache takes part in three calls: cachedOverview reads it,
 * refresh rewrites it and deleteItem clears it. The other edits leave it alone, so a caller that
 * wants the cached copy to follow them has to refresh.
 */
#include "services/portfolio/django_portfolio_service.h"

#include "core/guarded.h"
#include "core/type_name.h"
#include "entities/portfolio/portfolio_dto_mapper.h"
#include "entities/research/tracked_app_delete_impact_dto_mapper.h"

#include <QLoggingCategory>

#include <array>

namespace qv {
namespace {

Q_LOGGING_CATEGORY(lcPortfolio, "quorvanta.portfolio")

using Name = DiagnosticVariableName;

// Contexts, entries and bodies are built outside the coroutines: GCC 12 miscompiles braced lists
// there.
DiagnosticContext djangoPortfolioServicePortfolioContext(DiagnosticAction action, QList<DiagnosticVariable> variables = {}) {
  // Area and action are set for every call; the variables carry counts, flags or a page number,
  // and no names, ids or search text.
  return {.area = DiagnosticArea::portfolio, .action = action, .variables = std::move(variables)};
}

DiagnosticContext itemContext(DiagnosticAction action, const PortfolioItemBo& item) {
  // Records only which kind of entry was involved, since that decides the endpoint used; the uuid
  // and name stay out of the report.
  return djangoPortfolioServicePortfolioContext(action, {DiagnosticVariable(Name::temporary, item.type == PortfolioItemType::temporary)});
}

DiagnosticContext folderContext(DiagnosticAction action, const std::optional<QString>& folderUuid) {
  // Tells an app placed in a folder from one without, and keeps the folder's uuid out of the
  // report.
  return djangoPortfolioServicePortfolioContext(action, {DiagnosticVariable(Name::folderPresent, folderUuid.has_value())});
}

LocalCacheEntryBo overviewEntry(const PortfolioOverviewDto& dto, const QString& ownerKey, Instant now) {
  // The payload is the DTO's own JSON, not the mapped object, so cachedOverview can send it
  // through the same parser and mapper as a backend answer. A change to the DTO's fields therefore
  // also affects copies already stored. With a lifetime of 900 seconds, an entry written at
  // 10:00:00 expires at 10:15:00. Expiry follows the local clock; the backend's generatedAt is
  // kept only as the source time.
  return {.cacheNamespace = LocalCacheNamespace::apps,
          .resourceKey = DjangoPortfolioService::kOverviewResourceKey,
          .payload = QString::fromUtf8(jsonText(dto.toJson())),
          .ownerUserId = ownerKey,
          .cachedAt = now,
          .expiresAt = now + DjangoPortfolioService::kOverviewLifetime,
          .syncToken = std::nullopt,
          .sourceUpdatedAt = dto.generatedAt};
}

PortfolioLayoutDto layoutBody(const QList<PortfolioFolderBo>& folders, const QList<PortfolioItemBo>& items) {
  // Folders and apps express their order differently: a folder's place is its position in the
  // list, while an app carries its own sortOrder. Reordering the items list without updating
  // sortOrder sends the old order.
  PortfolioLayoutDto layout;
  layout.folderUuids.reserve(folders.size());
  for (const auto& folder : folders) layout.folderUuids.append(folder.uuid);
  layout.apps.reserve(items.size());
  for (const auto& item : items)
    layout.apps.append({.uuid = item.uuid, .type = valueName(item.type), .folderUuid = item.folderUuid, .sortOrder = item.sortOrder});
  return layout;
}

// A temporary entry keeps its own name and platform; the backend takes the object as it is.
Json temporaryAppUpdateBody(const PortfolioItemBo& item) {
  // Alias, paused and favorite are not sent for a temporary entry, so changes to them on the item
  // do not reach the backend.
  return JsonOut().put("name", item.name).put("platform", item.platform).put("folder_uuid", item.folderUuid).json();
}

TrackedAppUpdateDto trackedAppUpdateBody(const PortfolioItemBo& item) {
  // Counterpart of the temporary body: name and platform are left out here, and a changed display
  // name travels as the alias. Each field is sent from the item as it stands, so the caller must
  // pass a complete item, not just the changed part.
  return {.folderUuid = item.folderUuid, .alias = item.alias, .paused = item.paused, .favorite = item.favorite};
}

TemporaryAppWriteDto temporaryAppBody(const std::optional<QString>& folderUuid, const std::optional<QString>& name,
                                      const QString& storefront) {
  // Platform and icon style are fixed here because createTemporaryApp takes neither from its
  // caller. Folder and name may be absent and are passed on that way.
  return {.name = name,
          .platform = QStringLiteral("ios"),
          .iconStyle = QStringLiteral("default"),
          .folderUuid = folderUuid,
          .storefront = storefront};
}

AppSearchRequestDto refreshSearchBody(AppSearchMode mode, int page, const QString& query,
                                      const QString& searchSessionId, const QString& storefront) {
  // The page size comes from the API service's constant, so it is defined in one place. The
  // session id is passed through unchanged, and the platform is fixed because searchAppsPage has
  // no parameter for it.
  return {.q = query,
          .mode = appSearchModeName(mode),
          .storefront = storefront,
          .platform = QStringLiteral("ios"),
          .page = page,
          .pageSize = PortfolioApiService::kSearchPageSize,
          .searchSession = searchSessionId};
}

// What the owner's cache may hold about a deleted entry, cleared in this order.
constexpr std::array kNamespacesOfADeletedEntry{LocalCacheNamespace::apps, LocalCacheNamespace::appContexts,
                                                LocalCacheNamespace::trackedKeywords, LocalCacheNamespace::metrics,
                                                LocalCacheNamespace::histories};

// The entry is gone on the backend by now: a cache that cannot be cleared must not report the
// deletion as failed (the screen would restore an entry that no longer exists). Each namespace
// is tried; a failure is logged without the owner or any id, and the stale copies simply expire.
Task<void> forgetDeletedEntry(std::shared_ptr<LocalCacheService> cache, QString ownerKey) {
  // One namespace at a time, each awaited before the next, which keeps the order of the array.
  for (LocalCacheNamespace cacheNamespace : kNamespacesOfADeletedEntry) {
    // Declared inside the loop so it starts empty for each namespace; kept outside, one failure
    // would be logged again for every namespace after it.
    std::exception_ptr failure;
    try {
      co_await cache->invalidate(cacheNamespace, ownerKey);
    } catch (...) {
      // Nothing is rethrown, so the loop goes on to the next namespace and deleteItem still
      // succeeds.
      failure = std::current_exception();
    }
    if (failure) {
      qCWarning(lcPortfolio).noquote() << "after deleting a portfolio entry the cached"
                                       << LocalCacheNamespaceStorage::name(cacheNamespace)
                                       << "could not be cleared:" << thrownTypeName(failure);
    }
  }
}

}  // namespace

// The clock is held by reference, not owned: it must outlive the service and also any refresh
// still running, which keeps a pointer to it.
DjangoPortfolioService::DjangoPortfolioService(std::shared_ptr<PortfolioApiService> api,
                                               std::shared_ptr<LocalCacheService> cache, const Clock& clock)
    : m_api(std::move(api)), m_cache(std::move(cache)), m_clock(clock) {}

// Every body holds its own references to the client and the cache, so a call does not depend on
// this object once it started.

Task<Result<std::optional<CachedPortfolioBo>>> DjangoPortfolioService::cachedOverview(QString ownerKey) {
  // Three outcomes: a failed Result, a success without a value when nothing is cached, and a
  // success with the overview and its stale flag.
  return guarded(djangoPortfolioServicePortfolioContext(DiagnosticAction::cachedOverview),
                 [cache = m_cache, ownerKey]() -> Task<std::optional<CachedPortfolioBo>> {
                   const LocalCacheReadBo read =
                       co_await cache->read(LocalCacheNamespace::apps, ownerKey, kOverviewResourceKey, true);
                   // An empty cache is normal on a first run, so it is a success without a value
                   // rather than an error.
                   if (!read.entry) co_return std::nullopt;
                   // Anything thrown while parsing or mapping a stored copy reaches guarded and
                   // becomes a failed Result, not an empty one.
                   const Json payload = parseJson(read.entry->payload.toUtf8());
                   const PortfolioOverviewBo overview =
                       PortfolioDtoMapper::toBo(fromJsonValue<PortfolioOverviewDto>(payload));
                   // A stale copy is still returned, with true in the flag, so the caller can show
                   // it while a refresh is under way.
                   co_return CachedPortfolioBo{overview, read.status == LocalCacheReadStatus::stale};
                 });
}

Task<Result<PortfolioOverviewBo>> DjangoPortfolioService::refresh(QString ownerKey) {
  // Since m_clock is a reference, its address is that of the clock itself, not of a member, so the
  // pointer stays good after this service is gone.
  return guarded(djangoPortfolioServicePortfolioContext(DiagnosticAction::refresh),
                 [api = m_api, cache = m_cache, clock = &m_clock, ownerKey]() -> Task<PortfolioOverviewBo> {
                   const PortfolioOverviewDto dto = co_await api->overview();
                   // The time is read after the backend has answered, so a slow request does not
                   // use up part of the copy's lifetime. The write is awaited before the result is
                   // returned: a caller that sees success can read the new copy.
                   co_await cache->put(overviewEntry(dto, ownerKey, clock->now()));
                   co_return PortfolioDtoMapper::toBo(dto);
                 });
}

Task<Result<PortfolioOverviewBo>> DjangoPortfolioService::saveLayout(QList<PortfolioFolderBo> folders,
                                                                     QList<PortfolioItemBo> items,
                                                                     CallContext context) {
  // The body is built in the capture, before the coroutine starts, which keeps its construction
  // out of the coroutine. The report gets the two list sizes only.
  return guarded(djangoPortfolioServicePortfolioContext(DiagnosticAction::saveLayout, {DiagnosticVariable(Name::folderCount, folders.size()),
                                                                 DiagnosticVariable(Name::itemCount, items.size())}),
                 [api = m_api, body = layoutBody(folders, items), context]() -> Task<PortfolioOverviewBo> {
                   co_return PortfolioDtoMapper::toBo(co_await api->saveLayout(body, context));
                 });
}

Task<Result<PortfolioFolderBo>> DjangoPortfolioService::createFolder(QString name, CallContext context) {
  // The braced body sits in the capture for the reason given at the helpers; moving it into the
  // coroutine would bring back what they avoid.
  return guarded(djangoPortfolioServicePortfolioContext(DiagnosticAction::createFolder),
                 [api = m_api, body = FolderWriteDto{name}, context]() -> Task<PortfolioFolderBo> {
                   co_return PortfolioDtoMapper::toBo(co_await api->createFolder(body, context));
                 });
}

Task<Result<PortfolioFolderBo>> DjangoPortfolioService::renameFolder(QString folderUuid, QString name,
                                                                     CallContext context) {
  // The uuid selects the folder and travels beside the body, which holds nothing but the new name.
  return guarded(djangoPortfolioServicePortfolioContext(DiagnosticAction::renameFolder),
                 [api = m_api, folderUuid, body = FolderWriteDto{name}, context]() -> Task<PortfolioFolderBo> {
                   co_return PortfolioDtoMapper::toBo(co_await api->renameFolder(folderUuid, body, context));
                 });
}

Task<Result<void>> DjangoPortfolioService::deleteFolder(QString folderUuid, CallContext context) {
  // The cached overview is not touched, so it can still list the folder until the next refresh.
  return guarded(djangoPortfolioServicePortfolioContext(DiagnosticAction::deleteFolder), [api = m_api, folderUuid, context]() -> Task<void> {
    co_await api->deleteFolder(folderUuid, context);  // how many apps moved is not needed
  });
}

Task<Result<PortfolioItemBo>> DjangoPortfolioService::createTemporaryApp(std::optional<QString> folderUuid,
                                                                         std::optional<QString> name,
                                                                         QString storefront, CallContext context) {
  // Folder, name and storefront are all packed into the body here, so the coroutine has only the
  // finished request to send.
  return guarded(folderContext(DiagnosticAction::createTemporaryApp, folderUuid),
                 [api = m_api, body = temporaryAppBody(folderUuid, name, storefront), context]() -> Task<PortfolioItemBo> {
                   co_return PortfolioDtoMapper::toBo(co_await api->createTemporaryApp(body, context));
                 });
}

Task<Result<PortfolioItemBo>> DjangoPortfolioService::updateItem(PortfolioItemBo item, CallContext context) {
  return guarded(itemContext(DiagnosticAction::updateItem, item), [api = m_api, item, context]() -> Task<PortfolioItemBo> {
    // The item's type picks both endpoint and body. A temporary entry sends name, platform and
    // folder; a tracked one sends folder, alias, paused and favorite. Both answers map to the same
    // item type, so the caller need not tell them apart.
    if (item.type == PortfolioItemType::temporary)
      co_return PortfolioDtoMapper::toBo(co_await api->updateTemporaryApp(item.uuid, temporaryAppUpdateBody(item), context));
    co_return PortfolioDtoMapper::toBo(co_await api->updateTrackedApp(item.uuid, trackedAppUpdateBody(item), context));
  });
}

Task<Result<void>> DjangoPortfolioService::deleteItem(PortfolioItemBo item, QString ownerKey, CallContext context) {
  return guarded(itemContext(DiagnosticAction::deleteItem, item),
                 [api = m_api, cache = m_cache, item, ownerKey, context]() -> Task<void> {
                   // The backend comes first: if the deletion throws, the line that clears the
                   // cache is not reached and the owner's copies stay as they were.
                   if (item.type == PortfolioItemType::temporary) co_await api->deleteTemporaryApp(item.uuid, context);
                   else co_await api->deleteTrackedApp(item.uuid, context);
                   // Clearing goes by owner and namespace, not by entry, so cached data of the
                   // owner's other apps in those namespaces goes as well and has to be fetched
                   // again.
                   co_await forgetDeletedEntry(cache, ownerKey);
                 });
}

Task<Result<TrackedAppDeleteImpactBo>> DjangoPortfolioService::deleteImpact(PortfolioItemBo item) {
  return guarded(itemContext(DiagnosticAction::deleteImpact, item), [api = m_api, item]() -> Task<TrackedAppDeleteImpactBo> {
    // A temporary app has no markets, keywords or drafts on the backend to lose.
    if (item.type == PortfolioItemType::temporary) co_return TrackedAppDeleteImpactBo();
    // Only tracked apps ask the backend. The check above answers a temporary one with a default
    // impact and no request.
    co_return TrackedAppDeleteImpactDtoMapper::toBo(co_await api->trackedAppDeleteImpact(item.uuid));
  });
}

Task<Result<PortfolioItemBo>> DjangoPortfolioService::trackApp(std::optional<QString> folderUuid, QString platform,
                                                               QString storeAppId, QString storefront,
                                                               CallContext context) {
  // A named local keeps the braced list out of the coroutine; it is then moved into the lambda, so
  // body must not be used after the capture.
  TrackedAppWriteDto body{.storeAppId = storeAppId, .folderUuid = folderUuid, .storefront = storefront, .platform = platform};
  return guarded(folderContext(DiagnosticAction::trackApp, folderUuid),
                 [api = m_api, body = std::move(body), context]() -> Task<PortfolioItemBo> {
                   co_return PortfolioDtoMapper::toBo(co_await api->trackApp(body, context));
                 });
}

Task<Result<QList<AppSearchResultBo>>> DjangoPortfolioService::searchApps(AppSearchMode mode, QString platform,
                                                                          QString query, QString storefront) {
  // Whether there was a query is recorded, not its text, so a report does not show what the user
  // searched for.
  return guarded(djangoPortfolioServicePortfolioContext(DiagnosticAction::searchApps, {DiagnosticVariable(Name::queryPresent, !query.isEmpty())}),
                 [api = m_api, mode, platform, query, storefront]() -> Task<QList<AppSearchResultBo>> {
                   const AppSearchPageDto page =
                       co_await api->searchApps(appSearchModeName(mode), platform, query, storefront);
                   // Only the items are handed on and the page's other data is dropped; a caller
                   // that needs to page through results uses searchAppsPage.
                   co_return PortfolioDtoMapper::toBo(page).items;
                 });
}

Task<Result<PageBo<AppSearchResultBo>>> DjangoPortfolioService::searchAppsPage(
    AppSearchCancellation cancellation, AppSearchMode mode, int page, AppSearchPhase phase, QString query,
    QString searchSessionId, QString storefront) {
  // The cancellation is captured by value together with the search values, and its token is taken
  // only once the coroutine runs.
  return guarded(
      djangoPortfolioServicePortfolioContext(DiagnosticAction::searchAppsPage, {DiagnosticVariable(Name::page, page),
                                                          DiagnosticVariable(Name::queryPresent, !query.isEmpty())}),
      [api = m_api, cancellation, mode, page, phase, query, searchSessionId,
       storefront]() -> Task<PageBo<AppSearchResultBo>> {
        // The search's own token: a cancellation fired before this call aborts the request at once.
        const CancelToken token = cancellation.token();
        // The local phase passes its values one by one and leaves the session id unused; every
        // other phase sends a body that includes it. Both hand over the same token, so one
        // cancellation covers whichever request is running.
        if (phase == AppSearchPhase::local) {
          co_return PortfolioDtoMapper::toBo(
              co_await api->searchLocalApps(token, appSearchModeName(mode), page, query, storefront));
        }
        // Unlike searchApps, the whole page is mapped and returned, so the caller keeps the paging
        // data along with the items.
        co_return PortfolioDtoMapper::toBo(
            co_await api->refreshSearchApps(refreshSearchBody(mode, page, query, searchSessionId, storefront), token));
      });
}

}  // namespace qv
