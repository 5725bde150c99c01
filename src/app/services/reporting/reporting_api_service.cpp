/*
 * Builds JSON requests for the report endpoints, sends them through the shared HTTP client and,
 * for the two creating calls, reads the answer into a DTO through the parse logger. Bodies and
 * extra data are taken by value and moved into the request.
 */
#include "services/reporting/reporting_api_service.h"

#include "services/http/http_path.h"

namespace qv {
namespace {

HttpRequest jsonCall(QString method, QString path, Json body, QVariantMap extra) {
  return {.method = std::move(method), .path = std::move(path), .body = std::move(body), .extra = std::move(extra)};
}

// Id 42 gives "/api/v1/desktop/reports/errors/42/".
QString errorReportPath(std::int64_t id) {
  return encodedPath(QStringLiteral("/api/v1/desktop/reports/errors/{}/"), {QString::number(id)});
}

}  // namespace

ReportingApiService::ReportingApiService(std::shared_ptr<HttpClient> client,
                                         std::shared_ptr<const ConsoleParseErrorLogger> parseErrors)
    : m_client(std::move(client)), m_parseErrors(std::move(parseErrors)) {}

// The map holds this single entry; callers pass it as the extra data of a call.
QVariantMap ReportingApiService::pinnedTo(int sessionGeneration) {
  QVariantMap extra;
  extra.insert(kExpectedSessionGenerationKey, sessionGeneration);
  return extra;
}

Task<FeedbackResponseDto> ReportingApiService::createFeedback(FeedbackCreateDto body, QVariantMap extra) {
  const auto parseErrors = m_parseErrors;  // the call needs nothing of this object once it waits
  const HttpResponse response = co_await m_client->send(
      jsonCall(QStringLiteral("POST"), QStringLiteral("/api/v1/desktop/reports/feedback/"), body.toJson(), std::move(extra)));
  co_return parseErrors->read<FeedbackResponseDto>(response);
}

Task<ErrorReportResponseDto> ReportingApiService::createError(ErrorReportCreateDto body, QVariantMap extra) {
  // Copied before the wait, since reading the member afterwards would need this object to be alive
  // still.
  const auto parseErrors = m_parseErrors;
  const HttpResponse response = co_await m_client->send(
      jsonCall(QStringLiteral("POST"), QStringLiteral("/api/v1/desktop/reports/errors/"), body.toJson(), std::move(extra)));
  co_return parseErrors->read<ErrorReportResponseDto>(response);
}

Task<void> ReportingApiService::updateError(std::int64_t id, ErrorReportUpdateDto body, QVariantMap extra) {
  // The response is discarded, but an exception from sending still reaches the caller.
  co_await m_client->send(jsonCall(QStringLiteral("PATCH"), errorReportPath(id), body.toJson(), std::move(extra)));
}

}  // namespace qv
