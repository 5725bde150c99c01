// One request per endpoint; the calls hold the client, never this object, once they have started.
#include "services/research/portfolio_research_api_service.h"

#include "services/http/call_context_request.h"
#include "services/http/http_path.h"

namespace qv {
namespace {

// Turns each research operation into one HTTP request and decodes the answer into the DTO the
// method names. Reads put their values into an HttpQuery and go through getRequest; writes turn
// their body into JSON and go through writeRequest with a verb and the caller's CallContext. Both
// kinds end in decodedAnswer, which gets the shared client. The paths come from two helpers, one
// for fixed paths and one that places a uuid. No result is kept between calls, so this class sets
// no order among them.
QString portfolioEndpoint(const char* path) { return QStringLiteral("/api/v1/desktop/portfolio/") + QLatin1String(path); }

// `pattern` under the common beginning, with its one {} filled by the encoded uuid.
QString portfolioEndpointOf(const char* pattern, const QString& uuid) { return encodedPath(portfolioEndpoint(pattern), {uuid}); }

// Spells the flag as a word because query values travel as text; QString::number(true) would give
// "1" instead.
QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The first four values are sent on every call, the other five only when they are set. A query for
// page 2 with size 50, a favourite flag of false and nothing else set gives market_context_uuid,
// ordering, page=2, page_size=50 and is_favorite=false, in that order.
HttpQuery keywordListQuery(const TrackedKeywordQueryDto& query) {
  HttpQuery values;
  values.add(QStringLiteral("market_context_uuid"), query.marketContextUuid);
  values.add(QStringLiteral("ordering"), query.ordering);
  values.add(QStringLiteral("page"), QString::number(query.page));
  values.add(QStringLiteral("page_size"), QString::number(query.pageSize));
  // These checks ask whether a value is present, not whether it has content, so a search that is
  // set but empty is still added.
  if (query.search) values.add(QStringLiteral("search"), *query.search);
  if (query.filters) values.add(QStringLiteral("filters"), *query.filters);
  if (query.includeTags) values.add(QStringLiteral("include_tags"), *query.includeTags);
  if (query.excludeTags) values.add(QStringLiteral("exclude_tags"), *query.excludeTags);
  // Presence is tested before the value is read: a flag set to false is sent as "false", while an
  // unset one leaves the parameter out. Testing the value itself would merge the two cases.
  if (query.isFavorite) values.add(QStringLiteral("is_favorite"), boolText(*query.isFavorite));
  return values;
}

}  // namespace

// Both pointers are taken by value and moved in, so the service shares ownership with whoever else
// holds them.
PortfolioResearchApiService::PortfolioResearchApiService(std::shared_ptr<HttpClient> client,
                                                         std::shared_ptr<const ConsoleParseErrorLogger> parseErrors)
    : m_client(std::move(client)), m_parseErrors(std::move(parseErrors)) {}

// The query is a by-value parameter, so the coroutine keeps its own copy and the caller's object
// may go away while the request is pending. The other methods take their arguments by value for
// the same reason.
Task<TrackedKeywordPageDto> PortfolioResearchApiService::keywords(TrackedKeywordQueryDto query) {
  co_return co_await decodedAnswer<TrackedKeywordPageDto>(m_client, getRequest(portfolioEndpoint("keywords/"), keywordListQuery(query)));
}

// Only the page number is sent, with no page size, unlike keywords().
Task<DiscoveredKeywordPageDto> PortfolioResearchApiService::discoveredKeywords(QString marketContextUuid, int page) {
  HttpQuery query;
  query.add(QStringLiteral("market_context_uuid"), marketContextUuid);
  query.add(QStringLiteral("page"), QString::number(page));
  co_return co_await decodedAnswer<DiscoveredKeywordPageDto>(m_client, getRequest(portfolioEndpoint("keywords/discovered/"), query));
}

// The search text goes out as "query", not as the "search" parameter of the tracked list. All four
// values are added without a check, so an empty text is sent too.
Task<KeywordSearchPageDto> PortfolioResearchApiService::searchKeywords(QString marketContextUuid, QString query,
                                                                       int page, QString ordering) {
  HttpQuery values;
  values.add(QStringLiteral("market_context_uuid"), marketContextUuid);
  values.add(QStringLiteral("query"), query);
  values.add(QStringLiteral("page"), QString::number(page));
  values.add(QStringLiteral("ordering"), ordering);
  co_return co_await decodedAnswer<KeywordSearchPageDto>(m_client, getRequest(portfolioEndpoint("keywords/search/"), values));
}

// Shares its path with keywords(); the verb alone tells adding from listing.
Task<BatchKeywordResultDto> PortfolioResearchApiService::addKeywords(KeywordBatchWriteDto body, CallContext context) {
  co_return co_await decodedAnswer<BatchKeywordResultDto>(m_client,
                                                     writeRequest(QStringLiteral("POST"), portfolioEndpoint("keywords/"), body.toJson(), context));
}

// The keyword is named by the path and the change by the body. A uuid of "ab-1" gives
// /api/v1/desktop/portfolio/keywords/ab-1/.
Task<TrackedKeywordDto> PortfolioResearchApiService::updateKeyword(QString uuid, TrackedKeywordUpdateDto body,
                                                                   CallContext context) {
  co_return co_await decodedAnswer<TrackedKeywordDto>(
      m_client, writeRequest(QStringLiteral("PATCH"), portfolioEndpointOf("keywords/{}/", uuid), body.toJson(), context));
}

// The selection travels as a JSON body, so one POST covers many keywords and no uuid has to be
// encoded into the path.
Task<BatchKeywordResultDto> PortfolioResearchApiService::deleteKeywords(KeywordSelectionDto body, CallContext context) {
  co_return co_await decodedAnswer<BatchKeywordResultDto>(
      m_client, writeRequest(QStringLiteral("POST"), portfolioEndpoint("keywords/bulk-delete/"), body.toJson(), context));
}

// Takes the same KeywordSelectionDto as deleteKeywords, so one selection can be passed to both. It
// is sent as a POST because the selection needs a body.
Task<KeywordDeleteImpactDto> PortfolioResearchApiService::keywordDeleteImpact(KeywordSelectionDto body,
                                                                              CallContext context) {
  co_return co_await decodedAnswer<KeywordDeleteImpactDto>(
      m_client, writeRequest(QStringLiteral("POST"), portfolioEndpoint("keywords/delete-impact/"), body.toJson(), context));
}

// Answers one AffectedDto for the whole batch instead of the keywords themselves.
Task<AffectedDto> PortfolioResearchApiService::clearKeywordNotes(IdentifierBatchDto body, CallContext context) {
  co_return co_await decodedAnswer<AffectedDto>(
      m_client, writeRequest(QStringLiteral("PATCH"), portfolioEndpoint("keywords/notes/bulk-clear/"), body.toJson(), context));
}

Task<KeywordCopyResultDto> PortfolioResearchApiService::copyKeywords(KeywordCopyWriteDto body, CallContext context) {
  co_return co_await decodedAnswer<KeywordCopyResultDto>(m_client,
                                                    writeRequest(QStringLiteral("POST"), portfolioEndpoint("keywords/copy/"), body.toJson(), context));
}

// Has its own request type, separate from the one migrateKeywords takes, so a caller has to build
// the second request itself; nothing of the preview is remembered here.
Task<KeywordMigrationPreviewDto> PortfolioResearchApiService::previewKeywordMigration(
    KeywordMigrationPreviewRequestDto body, CallContext context) {
  co_return co_await decodedAnswer<KeywordMigrationPreviewDto>(
      m_client, writeRequest(QStringLiteral("POST"), portfolioEndpoint("keywords/migration/preview/"), body.toJson(), context));
}

// Does not check that a preview was asked for first; the body has to carry everything the
// migration needs.
Task<KeywordMigrationResultDto> PortfolioResearchApiService::migrateKeywords(KeywordMigrationRequestDto body,
                                                                             CallContext context) {
  co_return co_await decodedAnswer<KeywordMigrationResultDto>(
      m_client, writeRequest(QStringLiteral("POST"), portfolioEndpoint("keywords/migration/"), body.toJson(), context));
}

// The answer is decoded straight into a list, with no page wrapper and no page parameter, unlike
// the keyword reads.
Task<QList<MarketContextDto>> PortfolioResearchApiService::contexts(QString ownerType, QString ownerUuid) {
  HttpQuery query;
  query.add(QStringLiteral("owner_type"), ownerType);
  query.add(QStringLiteral("owner_uuid"), ownerUuid);
  co_return co_await decodedAnswer<QList<MarketContextDto>>(m_client, getRequest(portfolioEndpoint("contexts/"), query));
}

Task<MarketContextDto> PortfolioResearchApiService::createContext(MarketContextWriteDto body, CallContext context) {
  co_return co_await decodedAnswer<MarketContextDto>(m_client, writeRequest(QStringLiteral("POST"), portfolioEndpoint("contexts/"), body.toJson(), context));
}

// The uuid in the path is the whole input, so std::nullopt is passed where other writes pass their
// JSON.
Task<MarketContextDto> PortfolioResearchApiService::selectContext(QString uuid, CallContext context) {
  co_return co_await decodedAnswer<MarketContextDto>(
      m_client, writeRequest(QStringLiteral("POST"), portfolioEndpointOf("contexts/{}/select/", uuid), std::nullopt, context));
}

Task<QList<UserTagDto>> PortfolioResearchApiService::tags() {
  co_return co_await decodedAnswer<QList<UserTagDto>>(m_client, getRequest(portfolioEndpoint("tags/")));
}

Task<UserTagDto> PortfolioResearchApiService::createTag(TagWriteDto body, CallContext context) {
  co_return co_await decodedAnswer<UserTagDto>(m_client, writeRequest(QStringLiteral("POST"), portfolioEndpoint("tags/"), body.toJson(), context));
}

// Uses PUT with the same TagWriteDto as createTag, whereas a keyword is changed by PATCH with an
// update type of its own.
Task<UserTagDto> PortfolioResearchApiService::updateTag(QString uuid, TagWriteDto body, CallContext context) {
  co_return co_await decodedAnswer<UserTagDto>(m_client, writeRequest(QStringLiteral("PUT"), portfolioEndpointOf("tags/{}/", uuid), body.toJson(), context));
}

// Same path as updateTag, told apart by the verb. The answer is decoded like any other, so a
// DELETE answered without a body fails the call instead of counting as done.
Task<TagDeleteResultDto> PortfolioResearchApiService::deleteTag(QString uuid, CallContext context) {
  co_return co_await decodedAnswer<TagDeleteResultDto>(m_client,
                                                  writeRequest(QStringLiteral("DELETE"), portfolioEndpointOf("tags/{}/", uuid), std::nullopt, context));
}

// "relations" is a fixed segment in the place where updateTag puts a uuid, so the path is built
// without encoding and the body alone says what to change.
Task<BatchKeywordResultDto> PortfolioResearchApiService::updateTagRelations(TagRelationWriteDto body,
                                                                            CallContext context) {
  co_return co_await decodedAnswer<BatchKeywordResultDto>(m_client,
                                                     writeRequest(QStringLiteral("PUT"), portfolioEndpoint("tags/relations/"), body.toJson(), context));
}

}  // namespace qv
