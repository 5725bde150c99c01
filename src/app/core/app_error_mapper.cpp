#include "core/app_error_mapper.h"

#include "core/type_name.h"

namespace qv {
namespace {

AppError unexpected(const std::exception_ptr& object, const StackTrace& given) {
  const StackTrace trace = AppErrorMapper::traceOf(object, given);
  return AppError::genericFailure().withDiagnostics(ErrorDiagnostics{
      .exceptionType = thrownTypeName(object),
      .sourceReferences = ErrorDiagnostics::references(trace),
      .frames = ErrorDiagnostics::stackFrames(trace),
  });
}

bool isAppError(const std::exception_ptr& object) {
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
  return error.withContext(isAppError(object) ? *context : context->withExceptionEvidence());
}

AppError AppErrorMapper::mapObject(const std::exception_ptr& object, const StackTrace& stackTrace) {
  // The one dispatch on the thrown type: each further kind (the HTTP client's failure) gets its
  // own catch clause here.
  if (object) {
    try {
      std::rethrow_exception(object);
    } catch (const AppError& error) {
      return error;
    } catch (...) {
    }
  }
  return unexpected(object, stackTrace);
}

StackTrace AppErrorMapper::traceOf(const std::exception_ptr& object, const StackTrace& given) {
  if (!object) return given;
  try {
    std::rethrow_exception(object);
  } catch (const HasStackTrace& traced) {
    return traced.stackTrace().followedBy(given);
  } catch (...) {
    return given;
  }
}

Failure diagnosticFailure(const AppError& error, const DiagnosticContext& context, const std::exception_ptr& cause,
                          const StackTrace& stackTrace) {
  if (!cause) return Failure{error.withContext(context)};
  const AppError mappedCause = AppErrorMapper::mapObject(cause, stackTrace);
  const AppError withEvidence =
      mappedCause.diagnostics() ? error.withDiagnostics(*mappedCause.diagnostics()) : error;
  return Failure{withEvidence.withContext(context.withExceptionEvidence())};
}

}  // namespace qv
