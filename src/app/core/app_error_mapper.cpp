/*
 * Turns whatever was thrown into an AppError and attaches the evidence and context that reports
 * need. fromObject and diagnosticFailure both go through mapObject, which rethrows the exception
 * to find its type, and then add the operation's context. Exceptions that cannot describe
 * themselves as an AppError become the generic failure with type name and stack trace.
 */
#include "core/app_error_mapper.h"

#include "core/maps_to_app_error.h"
#include "core/type_name.h"

namespace qv {
namespace {

AppError unexpected(const std::exception_ptr& object, const StackTrace& given) {
  const StackTrace trace = AppErrorMapper::traceOf(object, given);
  // The generic failure has no diagnostics, so these are always taken; the result is a new object
  // with its own id.
  return AppError::genericFailure().withDiagnostics(ErrorDiagnostics{
      .exceptionType = thrownTypeName(object),
      .sourceReferences = ErrorDiagnostics::references(trace),
      .frames = ErrorDiagnostics::stackFrames(trace),
  });
}

bool isAppError(const std::exception_ptr& object) {
  // Rethrowing a null exception_ptr is undefined behaviour, hence the test first.
  if (!object) return false;
  try {
    std::rethrow_exception(object);
  } catch (const AppError&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

AppError AppErrorMapper::fromObject(const std::exception_ptr& object, const StackTrace& stackTrace,
                                    const std::optional<DiagnosticContext>& context) {
  const AppError error = mapObject(object, stackTrace);
  if (!context) return error;
  // An AppError gets the context as given; for any other object, null included, the context is
  // first marked with withExceptionEvidence().
  return error.withContext(isAppError(object) ? *context : context->withExceptionEvidence());
}

AppError AppErrorMapper::mapObject(const std::exception_ptr& object, const StackTrace& stackTrace) {
  // The one dispatch on the thrown type.
  if (object) {
    try {
      std::rethrow_exception(object);
    } catch (const AppError& error) {
      // The copy is the same error object, so its objectId() survives the mapping.
      return error;
    } catch (const MapsToAppError& failure) {
      return failure.toAppError(stackTrace);
    } catch (...) {
    }
  }
  // Reached with a null object and with types that neither handler above names.
  return unexpected(object, stackTrace);
}

Failure AppErrorMapper::diagnosticFailure(const AppError& error, const DiagnosticContext& context,
                                          const std::exception_ptr& cause, const StackTrace& stackTrace) {
  if (!cause) return Failure{error.withContext(context)};
  const AppError mapped = mapObject(cause, stackTrace);
  // The cause lends only its diagnostics, and only when `error` has none; code and message remain
  // those of `error`.
  const AppError withEvidence = mapped.diagnostics() ? error.withDiagnostics(*mapped.diagnostics()) : error;
  return Failure{withEvidence.withContext(context.withExceptionEvidence())};
}

AppErrorCode AppErrorMapper::codeFromWire(const QString& text) {
  // offline is left out, so a backend that sends "offline" gets unknown. The comparison is
  // case-sensitive: "rate_limit" is found, "RATE_LIMIT" is not.
  static const AppErrorCode recognised[] = {
      AppErrorCode::validation, AppErrorCode::duplicate,          AppErrorCode::rateLimit,
      AppErrorCode::permission, AppErrorCode::authentication,     AppErrorCode::notFound,
      AppErrorCode::conflict,   AppErrorCode::serviceUnavailable, AppErrorCode::runtime,
  };
  for (AppErrorCode code : recognised) {
    if (wireName(code) == text) return code;
  }
  return AppErrorCode::unknown;
}

StackTrace AppErrorMapper::traceOf(const std::exception_ptr& object, const StackTrace& given) {
  if (!object) return given;
  try {
    std::rethrow_exception(object);
  } catch (const HasStackTrace& traced) {
    // The exception's own trace comes first, then the one handed in by the caller.
    return traced.stackTrace().followedBy(given);
  } catch (...) {
    return given;
  }
}

Failure diagnosticFailure(const AppError& error, const DiagnosticContext& context, const std::exception_ptr& cause,
                          const StackTrace& stackTrace) {
  return AppErrorMapper::diagnosticFailure(error, context, cause, stackTrace);
}

}  // namespace qv
