// What an HTTP client and its interceptors raise for a failed call: the request, the response
// when one arrived, the kind of failure and what it wraps. It maps itself to its AppError through
// HttpErrorMapper, which is how AppErrorMapper reads it without knowing this layer.
#pragma once

#include "core/maps_to_app_error.h"
#include "core/stack_trace.h"
#include "services/http/http_request.h"
#include "services/http/http_response.h"

#include <QString>

#include <exception>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>

namespace qv {

enum class HttpFailureKind {
  connectionTimeout,
  sendTimeout,
  receiveTimeout,
  badResponse,  // a status outside 200 to 399
  cancel,
  connectionError,
  unknown,
};

// "connectionTimeout": recorded as the transport type of error diagnostics.
QString valueName(HttpFailureKind kind);

class HttpFailure : public std::exception, public HasStackTrace, public MapsToAppError {
 public:
  // `cause` is what the failure wraps: an AppError an interceptor refused the call with, the
  // exception a step threw, a decoding error.
  HttpFailure(HttpFailureKind kind, HttpRequest request, std::optional<HttpResponse> response = std::nullopt,
              std::exception_ptr cause = nullptr, QString detail = {},
              std::source_location where = std::source_location::current());

  // Kind `cancel`, wrapping the reason the token was cancelled with ("authentication_required").
  static HttpFailure cancelled(HttpRequest request, QString reason,
                               std::source_location where = std::source_location::current());
  // Anything a step threw: an HttpFailure stays itself, everything else is wrapped (kind unknown).
  static HttpFailure fromException(const std::exception_ptr& thrown, const HttpRequest& request,
                                   std::source_location where = std::source_location::current());

  HttpFailureKind kind() const { return m_kind; }
  const HttpRequest& request() const { return m_request; }
  const std::optional<HttpResponse>& response() const { return m_response; }
  const std::exception_ptr& cause() const { return m_cause; }
  // The cancellation reason a `cancel` failure wraps; empty for none.
  const QString& reason() const { return m_reason; }

  StackTrace stackTrace() const override { return m_trace; }
  // HttpErrorMapper::fromHttpFailure.
  AppError toAppError(const StackTrace& stackTrace) const override;
  const char* what() const noexcept override { return m_what.c_str(); }

 private:
  HttpFailureKind m_kind;
  HttpRequest m_request;
  std::optional<HttpResponse> m_response;
  std::exception_ptr m_cause;
  QString m_reason;
  StackTrace m_trace;
  std::string m_what;
};

// What a call wraps when the answer's body is larger than the request's maxResponseBytes.
class ResponseTooLargeError : public std::runtime_error {
 public:
  explicit ResponseTooLargeError(qint64 limit);
  qint64 limit() const { return m_limit; }

 private:
  qint64 m_limit;
};

// True when the call failed because its answer's body passed the request's byte limit.
bool isResponseTooLarge(const HttpFailure& failure);

}  // namespace qv
