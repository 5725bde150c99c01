// One request per endpoint; the calls hold the client, never this object, once they have started.
#include "services/research/portfolio_research_api_service.h"

#include "services/http/call_context_request.h"
#include "services/http/http_path.h"

namespace qv {
namespace {

QString endpoint(const char* path) { return QStringLiteral("/api/v1/desktop/portfolio/") + QLatin1String(path); }

// `pattern` under the common beginning, with its one {} filled by the encoded uuid.
QString endpointOf(const char* pattern, const QString& uuid) { return encodedPath(endpoint(pattern), {uuid}); }

HttpRequest read(QString path, HttpQuery query = {}) {
  return {.method = QStringLiteral("GET"), .path = std::move(path), .query = std::move(query)};
}

HttpRequest write(const char* method, QString path, std::optional<Json> body, const CallContext& context) {
  HttpRequest request{.method = QLatin1String(method), .path = std::move(path)};
  if (body) request.body = std::move(*body);
  return withCallContext(std::move(request), context);
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

HttpQuery keywordListQuery(const TrackedKeywordQueryDto& query) {
  HttpQuery values;
  values.add(QStringLiteral("market_context_uuid"), query.marketContextUuid);
  values.add(QStringLiteral("ordering"), query.ordering);
  values.add(QStringLiteral("page"), QString::number(query.page));
  values.add(QStringLiteral("page_size"), QString::number(query.pageSize));
  if (query.search) values.add(QStringLiteral("search"), *query.search);
  if (query.filters) values.add(QStringLiteral("filters"), *query.filters);
  if (query.includeTags) values.add(QStringLiteral("include_tags"), *query.includeTags);
  if (query.excludeTags) values.add(QStringLiteral("exclude_tags"), *query.excludeTags);
  if (query.isFavorite) values.add(QStringLiteral("is_favorite"), boolText(*query.isFavorite));
  return values;
}

// Free of the client object, so a call needs nothing of it once it waits. An answer without a body
// reads as null, which is neither an object nor a list: the call fails with the reader's error.
template <typename Answer>
Task<Answer> answerOf(std::shared_ptr<HttpClient> client, HttpRequest request) {
  const HttpResponse response = co_await client->send(std::move(request));
  co_return fromJsonValue<Answer>(response.json());
}

}  // namespace

PortfolioResearchApiService::PortfolioResearchApiService(std::shared_ptr<HttpClient> client,
                                                         std::shared_ptr<const ConsoleParseErrorLogger> parseErrors)
    : m_client(std::move(client)), m_parseErrors(std::move(parseErrors)) {}

Task<TrackedKeywordPageDto> PortfolioResearchApiService::keywords(TrackedKeywordQueryDto query) {
  co_return co_await answerOf<TrackedKeywordPageDto>(m_client, read(endpoint("keywords/"), keywordListQuery(query)));
}

Task<DiscoveredKeywordPageDto> PortfolioResearchApiService::discoveredKeywords(QString marketContextUuid, int page) {
  HttpQuery query;
  query.add(QStringLiteral("market_context_uuid"), marketContextUuid);
  query.add(QStringLiteral("page"), QString::number(page));
  co_return co_await answerOf<DiscoveredKeywordPageDto>(m_client, read(endpoint("keywords/discovered/"), query));
}

Task<KeywordSearchPageDto> PortfolioResearchApiService::searchKeywords(QString marketContextUuid, QString query,
                                                                       int page, QString ordering) {
  HttpQuery values;
  values.add(QStringLiteral("market_context_uuid"), marketContextUuid);
  values.add(QStringLiteral("query"), query);
  values.add(QStringLiteral("page"), QString::number(page));
  values.add(QStringLiteral("ordering"), ordering);
  co_return co_await answerOf<KeywordSearchPageDto>(m_client, read(endpoint("keywords/search/"), values));
}

Task<BatchKeywordResultDto> PortfolioResearchApiService::addKeywords(KeywordBatchWriteDto body, CallContext context) {
  co_return co_await answerOf<BatchKeywordResultDto>(m_client,
                                                     write("POST", endpoint("keywords/"), body.toJson(), context));
}

Task<TrackedKeywordDto> PortfolioResearchApiService::updateKeyword(QString uuid, TrackedKeywordUpdateDto body,
                                                                   CallContext context) {
  co_return co_await answerOf<TrackedKeywordDto>(
      m_client, write("PATCH", endpointOf("keywords/{}/", uuid), body.toJson(), context));
}

Task<BatchKeywordResultDto> PortfolioResearchApiService::deleteKeywords(KeywordSelectionDto body, CallContext context) {
  co_return co_await answerOf<BatchKeywordResultDto>(
      m_client, write("POST", endpoint("keywords/bulk-delete/"), body.toJson(), context));
}

Task<KeywordDeleteImpactDto> PortfolioResearchApiService::keywordDeleteImpact(KeywordSelectionDto body,
                                                                              CallContext context) {
  co_return co_await answerOf<KeywordDeleteImpactDto>(
      m_client, write("POST", endpoint("keywords/delete-impact/"), body.toJson(), context));
}

Task<AffectedDto> PortfolioResearchApiService::clearKeywordNotes(IdentifierBatchDto body, CallContext context) {
  co_return co_await answerOf<AffectedDto>(
      m_client, write("PATCH", endpoint("keywords/notes/bulk-clear/"), body.toJson(), context));
}

Task<KeywordCopyResultDto> PortfolioResearchApiService::copyKeywords(KeywordCopyWriteDto body, CallContext context) {
  co_return co_await answerOf<KeywordCopyResultDto>(m_client,
                                                    write("POST", endpoint("keywords/copy/"), body.toJson(), context));
}

Task<KeywordMigrationPreviewDto> PortfolioResearchApiService::previewKeywordMigration(
    KeywordMigrationPreviewRequestDto body, CallContext context) {
  co_return co_await answerOf<KeywordMigrationPreviewDto>(
      m_client, write("POST", endpoint("keywords/migration/preview/"), body.toJson(), context));
}

Task<KeywordMigrationResultDto> PortfolioResearchApiService::migrateKeywords(KeywordMigrationRequestDto body,
                                                                             CallContext context) {
  co_return co_await answerOf<KeywordMigrationResultDto>(
      m_client, write("POST", endpoint("keywords/migration/"), body.toJson(), context));
}

Task<QList<MarketContextDto>> PortfolioResearchApiService::contexts(QString ownerType, QString ownerUuid) {
  HttpQuery query;
  query.add(QStringLiteral("owner_type"), ownerType);
  query.add(QStringLiteral("owner_uuid"), ownerUuid);
  co_return co_await answerOf<QList<MarketContextDto>>(m_client, read(endpoint("contexts/"), query));
}

Task<MarketContextDto> PortfolioResearchApiService::createContext(MarketContextWriteDto body, CallContext context) {
  co_return co_await answerOf<MarketContextDto>(m_client, write("POST", endpoint("contexts/"), body.toJson(), context));
}

Task<MarketContextDto> PortfolioResearchApiService::selectContext(QString uuid, CallContext context) {
  co_return co_await answerOf<MarketContextDto>(
      m_client, write("POST", endpointOf("contexts/{}/select/", uuid), std::nullopt, context));
}

Task<QList<UserTagDto>> PortfolioResearchApiService::tags() {
  co_return co_await answerOf<QList<UserTagDto>>(m_client, read(endpoint("tags/")));
}

Task<UserTagDto> PortfolioResearchApiService::createTag(TagWriteDto body, CallContext context) {
  co_return co_await answerOf<UserTagDto>(m_client, write("POST", endpoint("tags/"), body.toJson(), context));
}

Task<UserTagDto> PortfolioResearchApiService::updateTag(QString uuid, TagWriteDto body, CallContext context) {
  co_return co_await answerOf<UserTagDto>(m_client, write("PUT", endpointOf("tags/{}/", uuid), body.toJson(), context));
}

Task<TagDeleteResultDto> PortfolioResearchApiService::deleteTag(QString uuid, CallContext context) {
  co_return co_await answerOf<TagDeleteResultDto>(m_client,
                                                  write("DELETE", endpointOf("tags/{}/", uuid), std::nullopt, context));
}

Task<BatchKeywordResultDto> PortfolioResearchApiService::updateTagRelations(TagRelationWriteDto body,
                                                                            CallContext context) {
  co_return co_await answerOf<BatchKeywordResultDto>(m_client,
                                                     write("PUT", endpoint("tags/relations/"), body.toJson(), context));
}

}  // namespace qv
