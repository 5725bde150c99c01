// Coroutine task type used across the library, and fire-and-forget launching.
#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

namespace qv {

template <typename T = void>
using Task = QCoro::Task<T>;

// Receives exceptions that escape a detached task. The start-up sequence installs the global
// error reporter here; until then escaped exceptions are written to the developer log.
using DetachErrorHandler = std::function<void(std::exception_ptr)>;
void setDetachErrorHandler(DetachErrorHandler handler);
void reportDetachedException(std::exception_ptr error);

// A task that has already finished: for a function that returns a Task and has nothing to wait for.
inline Task<void> finishedTask() { co_return; }

namespace detail {
template <typename T>
Task<void> runDetached(Task<T> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    reportDetachedException(std::current_exception());
  }
}
}  // namespace detail

// Starts `task` without waiting for it. The task must not refer to anything that may die before
// it ends (take parameters by value; guard `this` with a QPointer).
template <typename T>
void detach(Task<T> task) {
  // Dropping the wrapper leaves the coroutine running; QCoro frees it when it finishes.
  auto wrapper = detail::runDetached(std::move(task));
  (void)wrapper;
}

}  // namespace qv
