// Turns anything a service operation may throw into one AppError with evidence, reads the
// backend's error body, and builds the failures services decide on themselves. Stateless.
#pragma once

#include "core/app_error.h"
#include "core/diagnostic_context.h"
#include "core/result.h"
#include "core/stack_trace.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>

namespace qv {

class HttpFailure;
class HttpHeaders;
struct HttpRequest;

class AppErrorMapper {
 public:
  // mapObject, then the operation's context: recorded as exceptionCaptured unless the object was
  // already an AppError; an error that carries a context keeps it.
  static AppError fromObject(const std::exception_ptr& object, const StackTrace& stackTrace = {},
                             const std::optional<DiagnosticContext>& context = std::nullopt);

  // An AppError unchanged; an HTTP client failure through fromHttpFailure; anything else the
  // generic failure, with diagnostics naming the thrown type and the references and frames of
  // the trace (the object's own trace, when it has one, followed by `stackTrace`).
  static AppError mapObject(const std::exception_ptr& object, const StackTrace& stackTrace = {});

  // A wrapped AppError unchanged; the bearer refusal ("authentication_required") as the
  // authentication error; otherwise mapHttpFailure with the transport evidence.
  static AppError fromHttpFailure(const HttpFailure& failure, const StackTrace& stackTrace = {});
  // The decision table alone, without diagnostics.
  static AppError mapHttpFailure(const HttpFailure& failure);

  // A failure the service decided on; with a cause, the cause's evidence is attached (evidence
  // already on `error` wins) and the context records exceptionCaptured.
  static Failure diagnosticFailure(const AppError& error, const DiagnosticContext& context,
                                   const std::exception_ptr& cause = nullptr, const StackTrace& stackTrace = {});

  // Elapsed milliseconds of the request's running stopwatch, when it has one.
  static std::optional<std::int64_t> duration(const HttpRequest& request);
  // The request's "X-Correlation-ID" when it is 8 to 64 letters, digits or dashes.
  static std::optional<QString> requestId(const HttpRequest& request);
  // "Retry-After" as a decimal number of seconds; an HTTP date or anything else gives none.
  static std::optional<std::chrono::seconds> retryAfter(const HttpHeaders& headers);
  // The code of a wire name (exact case); every other text, "offline" included, is unknown.
  static AppErrorCode codeFromWire(const QString& text);

  // The object's own trace (HasStackTrace) followed by `given`: the throw site, then the guard.
  static StackTrace traceOf(const std::exception_ptr& object, const StackTrace& given);
};

// Shorthand for AppErrorMapper::diagnosticFailure, the form services call.
Failure diagnosticFailure(const AppError& error, const DiagnosticContext& context,
                          const std::exception_ptr& cause = nullptr, const StackTrace& stackTrace = {});

}  // namespace qv
