// Lets a caller choose the idempotency key of every write made for one operation (the MCP server
// keys each write tool call by its "idempotency_key"), so a repeated call repeats its backend
// writes with the same key. C++ has no task-local storage: the scope hands its body a CallContext
// carrying the key, and the body passes it to each write (withCallContext).
//
//   co_await IdempotencyScope::run(key, [=](CallContext context) -> Task<Json> {
//     co_return (co_await client.send(withCallContext(request, context))).json();
//   });
#pragma once

#include "core/call_context.h"
#include "core/task.h"

#include <QString>

#include <type_traits>

namespace qv {

namespace detail {
template <typename>
struct TaskValue;
template <typename T>
struct TaskValue<QCoro::Task<T>> {
  using type = T;
};
}  // namespace detail

class IdempotencyScope {
 public:
  // Runs `body` with `outer` (its session generation and cancellation) and the trimmed key. A key
  // that is not 8 to 128 of A-Z, a-z, 0-9, ".", "_", ":", "-" fails the returned task with the
  // FormatError "Invalid idempotency key." and body never runs. Scopes nest by running the inner
  // one with the outer context.
  template <typename Body,
            typename T = typename detail::TaskValue<std::invoke_result_t<Body&, CallContext>>::type>
  static Task<T> run(QString key, Body body, CallContext outer = {}) {
    outer.idempotencyKey = checkedKey(key);
    if constexpr (std::is_void_v<T>) {
      co_await body(std::move(outer));
    } else {
      co_return co_await body(std::move(outer));
    }
  }

  // The key trimmed; throws the FormatError when it is not a valid key.
  static QString checkedKey(const QString& key);
};

}  // namespace qv
