// The guard around every service operation: whatever the body throws becomes a Failure through
// AppErrorMapper with the operation's diagnostic context; nothing escapes to the caller.
//
//   Task<Result<PageBo>> DjangoFooService::load(int page) {
//     return guarded(kLoadContext, [this, page]() -> Task<Result<PageBo>> {
//       auto dto = co_await m_api.load(page);       // may throw
//       co_return Success{mapPage(dto)};
//     });
//   }
//
// The body returns Task<Result<T>> (it may decide a Failure itself) or Task<T> / Task<void>
// (wrapped in Success). guarded owns the body callable until the body's task ended, so a
// capturing lambda is safe; `this` still has to outlive the call like any member coroutine.
// The trace recorded for an unexpected exception is its own (when it carries one) followed by
// the frame of the function that called guarded.
#pragma once

#include "core/app_error_mapper.h"
#include "core/diagnostic_context.h"
#include "core/result.h"
#include "core/stack_trace.h"
#include "core/task.h"

#include <exception>
#include <source_location>
#include <type_traits>
#include <utility>

namespace qv {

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
}  // namespace guarded_detail

template <typename Body>
auto guarded(DiagnosticContext context, Body body,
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
  co_return Failure{AppErrorMapper::fromObject(thrown, StackTrace::capture(where), context)};
}

}  // namespace qv
