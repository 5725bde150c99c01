// The HTTP half of the error mapping: what a failed call means for the user (the decision table
// over kind, status and the backend's error body) and the transport evidence it carries.
// AppErrorMapper reaches it through HttpFailure::toAppError.
#pragma once

#include "core/app_error.h"
#include "core/stack_trace.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace qv {

class HttpFailure;
class HttpHeaders;
struct HttpRequest;

class HttpErrorMapper {
 public:
  // A wrapped AppError unchanged; the bearer refusal ("authentication_required") as the
  // authentication error; otherwise mapHttpFailure with the transport evidence.
  static AppError fromHttpFailure(const HttpFailure& failure, const StackTrace& stackTrace = {});
  // The decision table alone, without diagnostics.
  static AppError mapHttpFailure(const HttpFailure& failure);

  // Elapsed milliseconds of the request's running stopwatch, when it has one.
  static std::optional<std::int64_t> duration(const HttpRequest& request);
  // The request's "X-Correlation-ID" when it is 8 to 64 letters, digits or dashes.
  static std::optional<QString> requestId(const HttpRequest& request);
  // "Retry-After" as a decimal number of seconds; an HTTP date or anything else gives none.
  static std::optional<std::chrono::seconds> retryAfter(const HttpHeaders& headers);
};

}  // namespace qv
