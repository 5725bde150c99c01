// Turns anything a service operation may throw into one AppError with evidence. Stateless.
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

  // An AppError unchanged; anything else the generic failure, with diagnostics naming the
  // thrown type and the references and frames of the trace (the object's own trace, when it has
  // one, followed by `stackTrace`).
  static AppError mapObject(const std::exception_ptr& object, const StackTrace& stackTrace = {});

  // The object's own trace (HasStackTrace) followed by `given`: the throw site, then the guard.
  static StackTrace traceOf(const std::exception_ptr& object, const StackTrace& given);
};

// A failure the service decided on itself. With a cause (the exception behind it), the cause's
// evidence joins the error unless it already has some, and the context records
// exceptionCaptured; either way the context is attached.
Failure diagnosticFailure(const AppError& error, const DiagnosticContext& context,
                          const std::exception_ptr& cause = nullptr, const StackTrace& stackTrace = {});

}  // namespace qv
