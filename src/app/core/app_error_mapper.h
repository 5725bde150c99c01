// Turns anything a service operation may throw into one AppError with evidence, and builds the
// failures services decide on themselves. Stateless. Failures of higher layers map themselves
// (MapsToAppError): the HTTP half lives beside the client (services/http/http_error_mapper.h).
#pragma once

#include "core/app_error.h"
#include "core/diagnostic_context.h"
#include "core/result.h"
#include "core/stack_trace.h"

#include <exception>
#include <optional>

namespace qv {

class AppErrorMapper {
 public:
  // mapObject, then the operation's context: recorded as exceptionCaptured unless the object was
  // already an AppError; an error that carries a context keeps it.
  static AppError fromObject(const std::exception_ptr& object, const StackTrace& stackTrace = {},
                             const std::optional<DiagnosticContext>& context = std::nullopt);

  // An AppError unchanged; a MapsToAppError (the HTTP client's failure) as it maps itself;
  // anything else the generic failure, with diagnostics naming the thrown type and the
  // references and frames of the trace (the object's own trace, when it has one, followed by
  // `stackTrace`).
  static AppError mapObject(const std::exception_ptr& object, const StackTrace& stackTrace = {});

  // A failure the service decided on; with a cause, the cause's evidence is attached (evidence
  // already on `error` wins) and the context records exceptionCaptured.
  static Failure diagnosticFailure(const AppError& error, const DiagnosticContext& context,
                                   const std::exception_ptr& cause = nullptr, const StackTrace& stackTrace = {});

  // The code of a wire name (exact case); every other text, "offline" included, is unknown.
  static AppErrorCode codeFromWire(const QString& text);

  // The object's own trace (HasStackTrace) followed by `given`: the throw site, then the guard.
  static StackTrace traceOf(const std::exception_ptr& object, const StackTrace& given);
};

// Shorthand for AppErrorMapper::diagnosticFailure, the form services call.
Failure diagnosticFailure(const AppError& error, const DiagnosticContext& context,
                          const std::exception_ptr& cause = nullptr, const StackTrace& stackTrace = {});

}  // namespace qv
