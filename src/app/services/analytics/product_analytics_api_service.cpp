// One request per endpoint; the calls hold the client, never this object, once they have started.
#include "services/analytics/product_analytics_api_service.h"

#include "services/http/http_path.h"

namespace qv {
namespace {

const QString kOverviewJobs = QStringLiteral("/api/v1/desktop/dashboard/overview/visibility/jobs/");
const QString kUpdateData = QStringLiteral("/api/v1/desktop/dashboard/update-data/");
const QString kKeywords = QStringLiteral("/api/v1/desktop/dashboard/keywords/");

// An answer without a body reads as null, which is not an object: the call fails here.
template <typename Answer>
Task<Answer> answerOf(std::shared_ptr<HttpClient> client, HttpRequest request) {
  const HttpResponse response = co_await client->send(std::move(request));
  co_return Answer::fromJson(response.json());
}

HttpRequest post(QString path, Json body) {
  return {.method = QStringLiteral("POST"), .path = std::move(path), .body = std::move(body)};
}

HttpRequest get(QString path, HttpQuery query = {}) {
  return {.method = QStringLiteral("GET"), .path = std::move(path), .query = std::move(query)};
}

void addIfPresent(HttpQuery& query, const QString& name, const std::optional<QString>& value) {
  if (value) query.add(name, *value);
}

}  // namespace

ProductAnalyticsApiService::ProductAnalyticsApiService(std::shared_ptr<HttpClient> client,
                                                       std::shared_ptr<const ConsoleParseErrorLogger> parseErrors,
                                                       std::optional<QString> baseUrl)
    : m_client(std::move(client)), m_parseErrors(std::move(parseErrors)), m_baseUrl(std::move(baseUrl)) {}

QString ProductAnalyticsApiService::path(const QString& relative) const {
  if (!m_baseUrl) return relative;
  QString base = *m_baseUrl;
  while (base.endsWith(u'/')) base.chop(1);
  return base + relative;
}

Task<AppOverviewJobDto> ProductAnalyticsApiService::requestOverview(AppOverviewRequestDto body) {
  return answerOf<AppOverviewJobDto>(m_client, post(path(kOverviewJobs), body.toJson()));
}

Task<AppOverviewJobDto> ProductAnalyticsApiService::overviewJob(QString uuid) {
  // The uuid is one encoded segment: a value from outside never changes the endpoint.
  return answerOf<AppOverviewJobDto>(m_client, get(path(encodedPath(kOverviewJobs + QStringLiteral("{}/"), {uuid}))));
}

Task<UpdateJobDto> ProductAnalyticsApiService::requestUpdate(UpdateRequestDto body) {
  return answerOf<UpdateJobDto>(m_client, post(path(kUpdateData), body.toJson()));
}

Task<UpdateJobDto> ProductAnalyticsApiService::updateJob(QString uuid) {
  return answerOf<UpdateJobDto>(m_client, get(path(encodedPath(kUpdateData + QStringLiteral("{}/"), {uuid}))));
}

Task<KeywordDashboardDto> ProductAnalyticsApiService::keywordDashboard(std::optional<QString> app,
                                                                       std::optional<QString> storefront,
                                                                       std::optional<QString> marketContextUuid,
                                                                       std::optional<QString> fromDate,
                                                                       std::optional<QString> toDate) {
  HttpQuery query;
  addIfPresent(query, QStringLiteral("app"), app);
  addIfPresent(query, QStringLiteral("storefront"), storefront);
  addIfPresent(query, QStringLiteral("market_context_uuid"), marketContextUuid);
  addIfPresent(query, QStringLiteral("from_date"), fromDate);
  addIfPresent(query, QStringLiteral("to_date"), toDate);
  return answerOf<KeywordDashboardDto>(m_client, get(path(kKeywords), std::move(query)));
}

}  // namespace qv
