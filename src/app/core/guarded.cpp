// The guard's error-mapping steps.
#include "core/guarded.h"

namespace qv {

ErrorMapping failWith(AppError error) {
  // Captures the error by value, so the mapping can outlive this call and run more than once.
  return [error](const std::exception_ptr& thrown, const StackTrace& trace, const DiagnosticContext& context) {
    return AppErrorMapper::diagnosticFailure(error, context, thrown, trace).error;
  };
}

namespace guarded_detail {

AppError mapThrown(const ErrorMapping& mapError, const std::exception_ptr& thrown, const StackTrace& trace,
                   const DiagnosticContext& context) {
  // An empty std::function tests false; calling it would throw std::bad_function_call, so the
  // default mapping applies.
  if (mapError) return mapError(thrown, trace, context);
  return AppErrorMapper::fromObject(thrown, trace, context);
}

}  // namespace guarded_detail
}  // namespace qv
