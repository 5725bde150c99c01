/*
 * Turns each portfolio or app-search operation into one HTTP request and the answer into a DTO. A
 * method picks a path constant, fills in an id through idPath where the path holds {}, and builds
 * the request with getRequest or writeRequest. exchange() then sends it and has the parse-error
 * logger read the answer as the wanted type; the two deletes that answer nothing await the client
 * directly. Nothing is kept between calls beyond the two shared pointers, so the methods need no
 * particular order.
 */
#include "services/portfolio/portfolio_api_service.h"

#include "services/http/call_context_request.h"
#include "services/http/http_path.h"

namespace qv {
namespace {

const QString kOverviewPath = QStringLiteral("/api/v1/desktop/portfolio/");
const QString kTrackedAppsPath = QStringLiteral("/api/v1/desktop/portfolio/apps/");
// The {} is where idPath puts the encoded uuid, so a pattern has to pass through idPath while the
// plain paths go to the request builders as they are. The uuid "ab-1" gives
// /api/v1/desktop/portfolio/apps/ab-1/ here.
const QString kTrackedAppPattern = QStringLiteral("/api/v1/desktop/portfolio/apps/{}/");
const QString kDeleteImpactPattern = QStringLiteral("/api/v1/desktop/portfolio/apps/{}/delete-impact/");
const QString kTemporaryAppsPath = QStringLiteral("/api/v1/desktop/portfolio/temporary-apps/");
const QString kTemporaryAppPattern = QStringLiteral("/api/v1/desktop/portfolio/temporary-apps/{}/");
const QString kFoldersPath = QStringLiteral("/api/v1/desktop/portfolio/folders/");
const QString kFolderPattern = QStringLiteral("/api/v1/desktop/portfolio/folders/{}/");
const QString kLayoutPath = QStringLiteral("/api/v1/desktop/portfolio/layout/");
const QString kPreviewSearchPath = QStringLiteral("/api/v1/desktop/apps/search/preview/");
const QString kLocalSearchPath = QStringLiteral("/api/v1/desktop/apps/search/local/");
const QString kRefreshSearchPath = QStringLiteral("/api/v1/desktop/apps/search/refresh/preview/");

// Requests are built here rather than inside the coroutines: GCC 12 miscompiles braced lists there.
QString idPath(const QString& pattern, const QString& uuid) { return encodedPath(pattern, {uuid}); }

// Free of the client object, so a call needs nothing of it once it waits.
template <typename T>
Task<T> exchange(std::shared_ptr<HttpClient> client, std::shared_ptr<const ConsoleParseErrorLogger> parseErrors,
                 HttpRequest request) {
  // An exception from the send leaves through this line, so the answer is read only when there is
  // a response.
  const HttpResponse response = co_await client->send(std::move(request));
  // T appears in no parameter and cannot be deduced, so callers name it; it alone decides how the
  // answer is read.
  co_return parseErrors->read<T>(response);
}

void addIfPresent(HttpQuery& query, const QString& name, const std::optional<QString>& value) {
  // Tests whether a value was given, not whether it holds text: std::nullopt leaves the parameter
  // out, while an empty string is still added.
  if (value) query.add(name, *value);
}

}  // namespace

// Both pointers are dereferenced later without a check, so neither may be null.
PortfolioApiService::PortfolioApiService(std::shared_ptr<HttpClient> client,
                                         std::shared_ptr<const ConsoleParseErrorLogger> parseErrors)
    : m_client(std::move(client)), m_parseErrors(std::move(parseErrors)) {}

Task<PortfolioOverviewDto> PortfolioApiService::overview() {
  co_return co_await exchange<PortfolioOverviewDto>(m_client, m_parseErrors, getRequest(kOverviewPath));
}

Task<TrackedAppDto> PortfolioApiService::trackApp(TrackedAppWriteDto body, CallContext context) {
  co_return co_await exchange<TrackedAppDto>(m_client, m_parseErrors,
                                             writeRequest(QStringLiteral("POST"), kTrackedAppsPath, body.toJson(), context));
}

Task<TrackedAppDto> PortfolioApiService::updateTrackedApp(QString uuid, TrackedAppUpdateDto body, CallContext context) {
  co_return co_await exchange<TrackedAppDto>(
      m_client, m_parseErrors,
      writeRequest(QStringLiteral("PUT"), idPath(kTrackedAppPattern, uuid), body.toJson(), context));
}

Task<void> PortfolioApiService::deleteTrackedApp(QString uuid, CallContext context) {
  // The local copy keeps the HTTP client alive while the send is pending, even if this service is
  // destroyed meanwhile. exchange() gets the same effect from its by-value parameters.
  const auto client = m_client;
  // The DELETE carries no body, and the response is dropped: success here means that the send did
  // not throw.
  co_await client->send(writeRequest(QStringLiteral("DELETE"), idPath(kTrackedAppPattern, uuid), std::nullopt, context));
}

Task<TrackedAppDeleteImpactDto> PortfolioApiService::trackedAppDeleteImpact(QString uuid) {
  co_return co_await exchange<TrackedAppDeleteImpactDto>(m_client, m_parseErrors,
                                                         getRequest(idPath(kDeleteImpactPattern, uuid)));
}

Task<TemporaryAppDto> PortfolioApiService::createTemporaryApp(TemporaryAppWriteDto body, CallContext context) {
  co_return co_await exchange<TemporaryAppDto>(
      m_client, m_parseErrors, writeRequest(QStringLiteral("POST"), kTemporaryAppsPath, body.toJson(), context));
}

Task<TemporaryAppDto> PortfolioApiService::updateTemporaryApp(QString uuid, Json body, CallContext context) {
  // The body is JSON already, so it is moved in without a toJson() step and the caller decides
  // which fields the PATCH names.
  co_return co_await exchange<TemporaryAppDto>(
      m_client, m_parseErrors,
      writeRequest(QStringLiteral("PATCH"), idPath(kTemporaryAppPattern, uuid), std::move(body), context));
}

Task<void> PortfolioApiService::deleteTemporaryApp(QString uuid, CallContext context) {
  const auto client = m_client;
  co_await client->send(writeRequest(QStringLiteral("DELETE"), idPath(kTemporaryAppPattern, uuid), std::nullopt, context));
}

Task<PortfolioFolderDto> PortfolioApiService::createFolder(FolderWriteDto body, CallContext context) {
  co_return co_await exchange<PortfolioFolderDto>(m_client, m_parseErrors,
                                                  writeRequest(QStringLiteral("POST"), kFoldersPath, body.toJson(), context));
}

Task<PortfolioFolderDto> PortfolioApiService::renameFolder(QString uuid, FolderWriteDto body, CallContext context) {
  co_return co_await exchange<PortfolioFolderDto>(
      m_client, m_parseErrors,
      writeRequest(QStringLiteral("PUT"), idPath(kFolderPattern, uuid), body.toJson(), context));
}

Task<FolderDeleteDto> PortfolioApiService::deleteFolder(QString uuid, CallContext context) {
  // Unlike the other two deletes, this one goes through exchange(), so an answer that cannot be
  // read as FolderDeleteDto fails the call although the backend has responded.
  co_return co_await exchange<FolderDeleteDto>(
      m_client, m_parseErrors,
      writeRequest(QStringLiteral("DELETE"), idPath(kFolderPattern, uuid), std::nullopt, context));
}

Task<PortfolioOverviewDto> PortfolioApiService::saveLayout(PortfolioLayoutDto body, CallContext context) {
  // The answer has the same type as that of overview(), so a caller can take over the saved
  // arrangement without a second request.
  co_return co_await exchange<PortfolioOverviewDto>(m_client, m_parseErrors,
                                                    writeRequest(QStringLiteral("PUT"), kLayoutPath, body.toJson(), context));
}

Task<AppSearchPageDto> PortfolioApiService::searchApps(QString mode, QString platform, QString q, QString storefront) {
  HttpQuery query;
  // All six parameters are added whatever they hold, in contrast to searchLocalApps, which leaves
  // out the missing ones.
  query.add(QStringLiteral("q"), q);
  query.add(QStringLiteral("mode"), mode);
  query.add(QStringLiteral("storefront"), storefront);
  query.add(QStringLiteral("platform"), platform);
  query.add(QStringLiteral("page"), QStringLiteral("1"));
  query.add(QStringLiteral("page_size"), QString::number(kSearchPageSize));
  co_return co_await exchange<AppSearchPageDto>(m_client, m_parseErrors,
                                                getRequest(kPreviewSearchPath, std::move(query)));
}

Task<AppSearchPageDto> PortfolioApiService::searchLocalApps(std::optional<CancelToken> cancelToken,
                                                            std::optional<QString> mode, std::optional<int> page,
                                                            std::optional<QString> q,
                                                            std::optional<QString> storefront) {
  HttpQuery query;
  addIfPresent(query, QStringLiteral("q"), q);
  addIfPresent(query, QStringLiteral("mode"), mode);
  addIfPresent(query, QStringLiteral("storefront"), storefront);
  // The platform is fixed here and is not the caller's choice, unlike in searchApps.
  query.add(QStringLiteral("platform"), QStringLiteral("ios"));
  // Without a page only page_size=50 is sent; with page 3 the query holds both page=3 and
  // page_size=50.
  if (page) query.add(QStringLiteral("page"), QString::number(*page));
  query.add(QStringLiteral("page_size"), QString::number(kSearchPageSize));
  co_return co_await exchange<AppSearchPageDto>(
      m_client, m_parseErrors,
      getRequest(kLocalSearchPath, std::move(query), std::move(cancelToken)));
}

Task<AppSearchPageDto> PortfolioApiService::refreshSearchApps(AppSearchRequestDto body,
                                                              std::optional<CancelToken> cancelToken) {
  // Starts from getRequest because that takes the cancel token directly; the method and body are
  // then set by hand. Both must be in place before the request is moved into exchange(). As
  // writeRequest is not involved, this POST takes no CallContext.
  HttpRequest request = getRequest(kRefreshSearchPath, HttpQuery(), std::move(cancelToken));
  request.method = QStringLiteral("POST");
  request.body = body.toJson();
  co_return co_await exchange<AppSearchPageDto>(m_client, m_parseErrors, std::move(request));
}

}  // namespace qv
