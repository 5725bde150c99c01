// The guard around every service operation: whatever the body throws becomes a Failure with the
// operation's diagnostic context; nothing escapes to the caller. A service body then reads as its
// happy path.
//
//   Task<Result<PageBo>> DjangoFooService::load(int page) {
//     return guarded(kLoadContext, [this, page]() -> Task<Result<PageBo>> {
//       auto dto = co_await m_api.load(page);       // may throw
//       co_return Success{mapPage(dto)};
//     });
//   }
//
// The body returns Task<Result<T>> (it may decide a Failure itself) or Task<T> / Task<void>
// (wrapped in Success). guarded owns the body callable (and the mapping) until the body's task
// ended, so a capturing lambda is safe; `this` still has to outlive the call like any member
// coroutine. The trace recorded for an unexpected exception is its own (when it carries one)
// followed by the frame of the function that called guarded.
//
// The error-mapping step decides which AppError a thrown object becomes; without one it is
// AppErrorMapper::fromObject. `failWith(error)` fails with the service's own error whatever was
// thrown, keeping the thrown object as evidence (diagnosticFailure with a cause); a service with
// its own rules (a keychain failure, a stale session) passes its own mapping. `guardedNow` is the
// same guard for a synchronous body.
#pragma once

#include "core/app_error_mapper.h"
#include "core/diagnostic_context.h"
#include "core/result.h"
#include "core/stack_trace.h"
#include "core/task.h"

#include <exception>
#include <functional>
#include <source_location>
#include <type_traits>
#include <utility>

namespace qv {

// What a guard makes of a thrown object: the error it fails with. `trace` is the guard's frame,
// `context` the operation's.
using ErrorMapping =
    std::function<AppError(const std::exception_ptr& thrown, const StackTrace& trace, const DiagnosticContext& context)>;

// Fails with `error` (under the operation's context) whatever was thrown; the thrown object's
// evidence is attached and the context records exceptionCaptured.
ErrorMapping failWith(AppError error);

namespace guarded_detail {
template <typename Value>
struct AsResult {
  using type = Result<Value>;
};
template <typename Value>
struct AsResult<Result<Value>> {
  using type = Result<Value>;
};
template <typename Body>
using BodyValue = typename std::invoke_result_t<Body&>::value_type;

AppError mapThrown(const ErrorMapping& mapError, const std::exception_ptr& thrown, const StackTrace& trace,
                   const DiagnosticContext& context);
}  // namespace guarded_detail

template <typename Body>
auto guarded(DiagnosticContext context, Body body, ErrorMapping mapError = {},
             std::source_location where = std::source_location::current())
    -> Task<typename guarded_detail::AsResult<guarded_detail::BodyValue<Body>>::type> {
  using Value = guarded_detail::BodyValue<Body>;
  std::exception_ptr thrown;
  try {
    if constexpr (IsResult<Value>::value) {
      co_return co_await body();
    } else if constexpr (std::is_void_v<Value>) {
      co_await body();
      co_return Success{};
    } else {
      // Named first: GCC 12 destroys a value awaited inside a braced initialiser twice.
      Value value = co_await body();
      co_return Success<Value>{std::move(value)};
    }
  } catch (...) {
    thrown = std::current_exception();
  }
  co_return Failure{guarded_detail::mapThrown(mapError, thrown, StackTrace::capture(where), context)};
}

// The guard for a synchronous body returning Result<T>, T or void.
template <typename Body>
auto guardedNow(const DiagnosticContext& context, Body body, const ErrorMapping& mapError = {},
                std::source_location where = std::source_location::current())
    -> typename guarded_detail::AsResult<std::invoke_result_t<Body&>>::type {
  using Value = std::invoke_result_t<Body&>;
  try {
    if constexpr (IsResult<Value>::value) {
      return body();
    } else if constexpr (std::is_void_v<Value>) {
      body();
      return Success{};
    } else {
      return Success<Value>{body()};
    }
  } catch (...) {
    return Failure{guarded_detail::mapThrown(mapError, std::current_exception(), StackTrace::capture(where), context)};
  }
}

}  // namespace qv
