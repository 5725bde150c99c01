// One request per endpoint; the calls hold the client, never this object, once they have started.
#include "services/metadata/workspace_metadata_api_service.h"

#include "services/http/http_path.h"

namespace qv {
namespace {

// Builds one HTTP request per metadata operation and hands it, together with the shared client, to
// decodedAnswer, which yields the typed result. Reads put their arguments in a query, while writes
// go through metadataWrite with a JSON body from the matching body helper. The methods are not
// coroutines themselves: the request is complete before the returned task exists, so the task does
// not depend on the arguments or on this object. They keep no state between calls and need no
// particular order.
const QString kMetadataDrafts = QStringLiteral("/api/v1/desktop/workspace/metadata-drafts/");
const QString kMetadataRules = QStringLiteral("/api/v1/desktop/workspace/metadata-rules/");
const QString kMetadataAnalysis = QStringLiteral("/api/v1/desktop/workspace/metadata-analysis/");

// Takes its arguments by value and moves them into the request; fields not named here keep the
// defaults of HttpRequest.
HttpRequest metadataWrite(QString method, QString path, Json body) {
  return {.method = std::move(method), .path = std::move(path), .body = std::move(body)};
}

}  // namespace

WorkspaceMetadataApiService::WorkspaceMetadataApiService(std::shared_ptr<HttpClient> client,
                                                         std::shared_ptr<const ConsoleParseErrorLogger> parseErrors)
    : m_client(std::move(client)), m_parseErrors(std::move(parseErrors)) {}

Task<QList<MetadataDraftDto>> WorkspaceMetadataApiService::drafts(QString ownerType, QString ownerUuid) {
  HttpQuery query;
  query.add(QStringLiteral("owner_type"), ownerType);
  query.add(QStringLiteral("owner_uuid"), ownerUuid);
  return decodedAnswer<QList<MetadataDraftDto>>(m_client, getRequest(kMetadataDrafts, std::move(query)));
}

Task<MetadataDraftDto> WorkspaceMetadataApiService::create(QString ownerType, QString ownerUuid, QString storefront) {
  return decodedAnswer<MetadataDraftDto>(
      m_client, metadataWrite(QStringLiteral("POST"), kMetadataDrafts,
                              metadataDraftCreateBody(ownerType, ownerUuid, storefront)));
}

// Since this is a plain function, an exception from encodedPath leaves the call itself instead of
// appearing when the task is awaited. A uuid of "ab12" gives the path
// "/api/v1/desktop/workspace/metadata-drafts/ab12/".
Task<MetadataDraftDto> WorkspaceMetadataApiService::update(QString uuid, std::int64_t expectedVersion, QString title,
                                                           QString subtitle, QString keywordField) {
  // The uuid comes from an answer: as one encoded segment it can never change the endpoint.
  const QString draftPath = encodedPath(kMetadataDrafts + QStringLiteral("{}/"), {uuid});
  // expectedVersion travels in the body so that the server can refuse a save based on an outdated
  // draft.
  return decodedAnswer<MetadataDraftDto>(
      m_client, metadataWrite(QStringLiteral("PATCH"), draftPath,
                              metadataDraftUpdateBody(expectedVersion, title, subtitle, keywordField)));
}

// The platform is fixed to "ios" here, so callers cannot ask for another platform's rules.
Task<MetadataRuleSetDto> WorkspaceMetadataApiService::rules() {
  HttpQuery query;
  query.add(QStringLiteral("platform"), QStringLiteral("ios"));
  return decodedAnswer<MetadataRuleSetDto>(m_client, getRequest(kMetadataRules, std::move(query)));
}

Task<MetadataAnalysisDto> WorkspaceMetadataApiService::analyze(QString ownerType, QString ownerUuid,
                                                               QString storefront, QString title, QString subtitle,
                                                               QString keywordField) {
  return decodedAnswer<MetadataAnalysisDto>(
      m_client, metadataWrite(QStringLiteral("POST"), kMetadataAnalysis,
                              metadataAnalysisBody(ownerType, ownerUuid, storefront, title, subtitle, keywordField)));
}

}  // namespace qv
