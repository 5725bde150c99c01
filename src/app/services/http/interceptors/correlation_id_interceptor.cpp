/*
 * Stamps a request with an id and a stopwatch, then reports the call's start and its answer or
 * failure under that id. The later steps read the id back from the request that the response or
 * failure carries, so nothing about a call is kept here between steps. The random generator and
 * the clock are held as plain pointers and must outlive the interceptor.
 */
#include "services/http/interceptors/correlation_id_interceptor.h"

#include "services/http/interceptors/random_uuid.h"
#include "services/http/request_stopwatch.h"

namespace qv {
namespace {

// Falls back to "-" for a request without the header, so an answer or failure can still be
// reported.
QString correlationIdOf(const HttpRequest& request) {
  return request.headers.value(kCorrelationIdHeader).value_or(QStringLiteral("-"));
}

}  // namespace

CorrelationIdInterceptor::CorrelationIdInterceptor(std::shared_ptr<ObservabilityService> observability,
                                                   QRandomGenerator& random, const Clock& clock)
    : m_observability(std::move(observability)), m_random(&random), m_clock(&clock) {}

Task<RequestStep> CorrelationIdInterceptor::onRequest(HttpRequest request) {
  // A replay keeps the id of its first attempt, so both attempts read as one call in the log.
  if (!request.headers.contains(kCorrelationIdHeader)) {
    request.headers.set(kCorrelationIdHeader, randomUuidV4(*m_random));
  }
  // A replay is timed from its own start.
  request.extra.insert(kRequestWatchKey, QVariant::fromValue(RequestStopwatch::start(*m_clock)));
  // The header was either present or set above, so the optional holds a value.
  m_observability->recordHttpStarted(*request.headers.value(kCorrelationIdHeader), request.method);
  co_return RequestStep::next(std::move(request));
}

Task<ResponseStep> CorrelationIdInterceptor::onResponse(HttpResponse response) {
  m_observability->recordHttpCompleted(correlationIdOf(response.request), response.request.method,
                                       response.statusCode);
  co_return ResponseStep::next(std::move(response));
}

Task<ErrorStep> CorrelationIdInterceptor::onError(HttpFailure failure) {
  // Stays empty for a failure without a response, such as a refused connection.
  std::optional<int> status;
  if (failure.response()) status = failure.response()->statusCode;
  m_observability->recordHttpFailed(correlationIdOf(failure.request()), failure.request().method, status);
  co_return ErrorStep::next(std::move(failure));
}

}  // namespace qv
