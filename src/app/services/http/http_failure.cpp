/*
 * Describes a failed call and classifies exceptions. The constructor is where every failure gets
 * its message, trace and cause; the two factories go through it, and cancelled() then adds its
 * reason. Conversion to an AppError is left to HttpErrorMapper, while isResponseTooLarge() finds
 * out the cause's type by rethrowing it.
 */
#include "services/http/http_failure.h"

#include "services/http/http_error_mapper.h"

namespace qv {

QString valueName(HttpFailureKind kind) {
  switch (kind) {
    case HttpFailureKind::connectionTimeout: return QStringLiteral("connectionTimeout");
    case HttpFailureKind::sendTimeout: return QStringLiteral("sendTimeout");
    case HttpFailureKind::receiveTimeout: return QStringLiteral("receiveTimeout");
    case HttpFailureKind::badResponse: return QStringLiteral("badResponse");
    case HttpFailureKind::cancel: return QStringLiteral("cancel");
    case HttpFailureKind::connectionError: return QStringLiteral("connectionError");
    case HttpFailureKind::unknown: return QStringLiteral("unknown");
  }
  // Reached only by a value outside the enumerators; with no default case, compilers can warn when
  // a new kind lacks its name.
  return QStringLiteral("unknown");
}

// Reads the method from m_request because the parameter has been moved from by then. A 404 to a
// GET with detail "x" gives "HTTP GET failed: badResponse (status 404): x". The text is stored
// because what() hands out a pointer into it.
HttpFailure::HttpFailure(HttpFailureKind kind, HttpRequest request, std::optional<HttpResponse> response,
                         std::exception_ptr cause, QString detail, std::source_location where)
    : m_kind(kind),
      m_request(std::move(request)),
      m_response(std::move(response)),
      m_cause(std::move(cause)),
      m_trace(StackTrace::capture(where)) {
  // The URL is left out: its path and query may carry ids.
  QString text = QStringLiteral("HTTP %1 failed: %2").arg(m_request.method, valueName(kind));
  if (m_response) text += QStringLiteral(" (status %1)").arg(m_response->statusCode);
  if (!detail.isEmpty()) text += QStringLiteral(": ") + detail;
  m_what = text.toStdString();
}

HttpFailure HttpFailure::cancelled(HttpRequest request, QString reason, std::source_location where) {
  // The reason is copied here as the message detail, so it is still intact for the move into
  // m_reason below.
  HttpFailure failure(HttpFailureKind::cancel, std::move(request), std::nullopt, nullptr, reason, where);
  failure.m_reason = std::move(reason);
  return failure;
}

// `thrown` must not be null, as rethrowing a null pointer is undefined. An HttpFailure comes back
// as a copy with its first trace and request; `request` and `where` serve only the wrapped case.
HttpFailure HttpFailure::fromException(const std::exception_ptr& thrown, const HttpRequest& request,
                                       std::source_location where) {
  try {
    std::rethrow_exception(thrown);
  } catch (const HttpFailure& failure) {
    return failure;
  } catch (...) {
    return HttpFailure(HttpFailureKind::unknown, request, std::nullopt, thrown, {}, where);
  }
}

AppError HttpFailure::toAppError(const StackTrace& stackTrace) const {
  return HttpErrorMapper::fromHttpFailure(*this, stackTrace);
}

ResponseTooLargeError::ResponseTooLargeError(qint64 limit)
    : std::runtime_error("the response body is larger than " + std::to_string(limit) + " bytes"), m_limit(limit) {}

bool isResponseTooLarge(const HttpFailure& failure) {
  // Must come before the rethrow, which needs a non-null pointer.
  if (!failure.cause()) return false;
  try {
    std::rethrow_exception(failure.cause());
  } catch (const ResponseTooLargeError&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace qv
