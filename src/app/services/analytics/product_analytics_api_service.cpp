// One request per endpoint; the calls hold the client, never this object, once they have started.
#include "services/analytics/product_analytics_api_service.h"

#include "services/http/http_path.h"

namespace qv {
namespace {

// Turns each typed call into one HTTP request and hands it to decodedAnswer, which yields the task
// for the DTO. Request bodies go through toJson and jsonPost, uuids through encodedPath, and the
// finished path through path(), which puts the optional base URL in front. The methods are plain
// functions, not coroutines, so the request is fully built before they return. The constants end
// in a slash because the job paths append "{}/" to them.
const QString kOverviewJobs = QStringLiteral("/api/v1/desktop/dashboard/overview/visibility/jobs/");
const QString kUpdateData = QStringLiteral("/api/v1/desktop/dashboard/update-data/");
const QString kKeywords = QStringLiteral("/api/v1/desktop/dashboard/keywords/");

HttpRequest jsonPost(QString path, Json body) {
  return {.method = QStringLiteral("POST"), .path = std::move(path), .body = std::move(body)};
}

}  // namespace

ProductAnalyticsApiService::ProductAnalyticsApiService(std::shared_ptr<HttpClient> client,
                                                       std::shared_ptr<const ConsoleParseErrorLogger> parseErrors,
                                                       std::optional<QString> baseUrl)
    : m_client(std::move(client)), m_parseErrors(std::move(parseErrors)), m_baseUrl(std::move(baseUrl)) {}

// The relative paths start with a slash, so every trailing slash of the base is cut first: a base
// ending in "//" still joins with exactly one.
QString ProductAnalyticsApiService::path(const QString& relative) const {
  if (!m_baseUrl) return relative;
  QString base = *m_baseUrl;
  while (base.endsWith(u'/')) base.chop(1);
  return base + relative;
}

Task<AppOverviewJobDto> ProductAnalyticsApiService::requestOverview(AppOverviewRequestDto body) {
  return decodedAnswer<AppOverviewJobDto>(m_client, jsonPost(path(kOverviewJobs), body.toJson()));
}

Task<AppOverviewJobDto> ProductAnalyticsApiService::overviewJob(QString uuid) {
  // The uuid is one encoded segment: a value from outside never changes the endpoint.
  return decodedAnswer<AppOverviewJobDto>(m_client, getRequest(path(encodedPath(kOverviewJobs + QStringLiteral("{}/"), {uuid}))));
}

Task<UpdateJobDto> ProductAnalyticsApiService::requestUpdate(UpdateRequestDto body) {
  return decodedAnswer<UpdateJobDto>(m_client, jsonPost(path(kUpdateData), body.toJson()));
}

// Polls under the same endpoint that requestUpdate posts to, with the job's uuid as one further
// encoded segment.
Task<UpdateJobDto> ProductAnalyticsApiService::updateJob(QString uuid) {
  return decodedAnswer<UpdateJobDto>(m_client, getRequest(path(encodedPath(kUpdateData + QStringLiteral("{}/"), {uuid}))));
}

Task<KeywordDashboardDto> ProductAnalyticsApiService::keywordDashboard(std::optional<QString> app,
                                                                       std::optional<QString> storefront,
                                                                       std::optional<QString> marketContextUuid,
                                                                       std::optional<QString> fromDate,
                                                                       std::optional<QString> toDate) {
  HttpQuery query;
  // DjangoProductAnalyticsService passes the app, storefront and context as plain strings, so
  // these optionals hold a value even when the text is empty; from there only the dates can be
  // absent.
  query.addIfPresent(QStringLiteral("app"), app);
  query.addIfPresent(QStringLiteral("storefront"), storefront);
  query.addIfPresent(QStringLiteral("market_context_uuid"), marketContextUuid);
  query.addIfPresent(QStringLiteral("from_date"), fromDate);
  query.addIfPresent(QStringLiteral("to_date"), toDate);
  return decodedAnswer<KeywordDashboardDto>(m_client, getRequest(path(kKeywords), std::move(query)));
}

}  // namespace qv
