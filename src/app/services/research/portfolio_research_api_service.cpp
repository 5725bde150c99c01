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

QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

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
  if (query.isFavorite) values.add(QStringLiteral("is_favorite"), text(*query.isFavorite));
  return values;
}

// The request is made inside the call, so a uuid that cannot be a path segment fails the returned
// task like any other failure instead of throwing at the caller. An answer without a body reads as
// null, which is neither an object nor a list: the call fails with the reader's error.
template <typename Answer>
Task<Answer> answerOf(std::shared_ptr<HttpClient> client, std::function<HttpRequest()> makeRequest) {
  const HttpResponse response = co_await client->send(makeRequest());
  co_return fromJsonValue<Answer>(response.json());
}

}  // namespace

PortfolioResearchApiService::PortfolioResearchApiService(std::shared_ptr<HttpClient> client,
                                                         std::shared_ptr<const ConsoleParseErrorLogger> parseErrors)
    : m_client(std::move(client)), m_parseErrors(std::move(parseErrors)) {}

template <typename Answer>
Task<Answer> PortfolioResearchApiService::answer(std::function<HttpRequest()> makeRequest) const {
  return answerOf<Answer>(m_client, std::move(makeRequest));
}

Task<TrackedKeywordPageDto> PortfolioResearchApiService::keywords(TrackedKeywordQueryDto query) {
  return answer<TrackedKeywordPageDto>([=] { return read(endpoint("keywords/"), keywordListQuery(query)); });
}

Task<DiscoveredKeywordPageDto> PortfolioResearchApiService::discoveredKeywords(QString marketContextUuid, int page) {
  HttpQuery query;
  query.add(QStringLiteral("market_context_uuid"), marketContextUuid);
  query.add(QStringLiteral("page"), QString::number(page));
  return answer<DiscoveredKeywordPageDto>([=] { return read(endpoint("keywords/discovered/"), query); });
}

Task<KeywordSearchPageDto> PortfolioResearchApiService::searchKeywords(QString marketContextUuid, QString query,
                                                                       int page, QString ordering) {
  HttpQuery values;
  values.add(QStringLiteral("market_context_uuid"), marketContextUuid);
  values.add(QStringLiteral("query"), query);
  values.add(QStringLiteral("page"), QString::number(page));
  values.add(QStringLiteral("ordering"), ordering);
  return answer<KeywordSearchPageDto>([=] { return read(endpoint("keywords/search/"), values); });
}

Task<BatchKeywordResultDto> PortfolioResearchApiService::addKeywords(KeywordBatchWriteDto body, CallContext context) {
  return answer<BatchKeywordResultDto>([=] { return write("POST", endpoint("keywords/"), body.toJson(), context); });
}

Task<TrackedKeywordDto> PortfolioResearchApiService::updateKeyword(QString uuid, TrackedKeywordUpdateDto body,
                                                                   CallContext context) {
  return answer<TrackedKeywordDto>(
      [=] { return write("PATCH", endpointOf("keywords/{}/", uuid), body.toJson(), context); });
}

Task<BatchKeywordResultDto> PortfolioResearchApiService::deleteKeywords(KeywordSelectionDto body, CallContext context) {
  return answer<BatchKeywordResultDto>(
      [=] { return write("POST", endpoint("keywords/bulk-delete/"), body.toJson(), context); });
}

Task<KeywordDeleteImpactDto> PortfolioResearchApiService::keywordDeleteImpact(KeywordSelectionDto body,
                                                                              CallContext context) {
  return answer<KeywordDeleteImpactDto>(
      [=] { return write("POST", endpoint("keywords/delete-impact/"), body.toJson(), context); });
}

Task<AffectedDto> PortfolioResearchApiService::clearKeywordNotes(IdentifierBatchDto body, CallContext context) {
  return answer<AffectedDto>(
      [=] { return write("PATCH", endpoint("keywords/notes/bulk-clear/"), body.toJson(), context); });
}

Task<KeywordCopyResultDto> PortfolioResearchApiService::copyKeywords(KeywordCopyWriteDto body, CallContext context) {
  return answer<KeywordCopyResultDto>(
      [=] { return write("POST", endpoint("keywords/copy/"), body.toJson(), context); });
}

Task<KeywordMigrationPreviewDto> PortfolioResearchApiService::previewKeywordMigration(
    KeywordMigrationPreviewRequestDto body, CallContext context) {
  return answer<KeywordMigrationPreviewDto>(
      [=] { return write("POST", endpoint("keywords/migration/preview/"), body.toJson(), context); });
}

Task<KeywordMigrationResultDto> PortfolioResearchApiService::migrateKeywords(KeywordMigrationRequestDto body,
                                                                             CallContext context) {
  return answer<KeywordMigrationResultDto>(
      [=] { return write("POST", endpoint("keywords/migration/"), body.toJson(), context); });
}

Task<QList<MarketContextDto>> PortfolioResearchApiService::contexts(QString ownerType, QString ownerUuid) {
  HttpQuery query;
  query.add(QStringLiteral("owner_type"), ownerType);
  query.add(QStringLiteral("owner_uuid"), ownerUuid);
  return answer<QList<MarketContextDto>>([=] { return read(endpoint("contexts/"), query); });
}

Task<MarketContextDto> PortfolioResearchApiService::createContext(MarketContextWriteDto body, CallContext context) {
  return answer<MarketContextDto>([=] { return write("POST", endpoint("contexts/"), body.toJson(), context); });
}

Task<MarketContextDto> PortfolioResearchApiService::selectContext(QString uuid, CallContext context) {
  return answer<MarketContextDto>(
      [=] { return write("POST", endpointOf("contexts/{}/select/", uuid), std::nullopt, context); });
}

Task<QList<UserTagDto>> PortfolioResearchApiService::tags() {
  return answer<QList<UserTagDto>>([=] { return read(endpoint("tags/")); });
}

Task<UserTagDto> PortfolioResearchApiService::createTag(TagWriteDto body, CallContext context) {
  return answer<UserTagDto>([=] { return write("POST", endpoint("tags/"), body.toJson(), context); });
}

Task<UserTagDto> PortfolioResearchApiService::updateTag(QString uuid, TagWriteDto body, CallContext context) {
  return answer<UserTagDto>([=] { return write("PUT", endpointOf("tags/{}/", uuid), body.toJson(), context); });
}

Task<TagDeleteResultDto> PortfolioResearchApiService::deleteTag(QString uuid, CallContext context) {
  return answer<TagDeleteResultDto>(
      [=] { return write("DELETE", endpointOf("tags/{}/", uuid), std::nullopt, context); });
}

Task<BatchKeywordResultDto> PortfolioResearchApiService::updateTagRelations(TagRelationWriteDto body,
                                                                            CallContext context) {
  return answer<BatchKeywordResultDto>(
      [=] { return write("PUT", endpoint("tags/relations/"), body.toJson(), context); });
}

}  // namespace qv
