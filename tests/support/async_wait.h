// Awaiting coroutines from plain test bodies, with a real-time safety limit so a hung task
// fails the test instead of the whole run.
#pragma once

#include "core/task.h"
#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <type_traits>
#include <optional>
#include <stdexcept>

namespace qv::test {

class AwaitTimeout : public std::runtime_error {
 public:
  AwaitTimeout() : std::runtime_error("task did not finish in time") {}
};

// Runs `turns` turns of the event loop, deleting what each turn retired (deleteLater), so that
// work queued by the previous turn (a queued render, a layout showing rows) has happened.
inline void settleEvents(int turns) {
  for (int i = 0; i < turns; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Spins the event loop until `done()` holds or `limit` of real time passes.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

namespace detail {
template <typename T>
struct Outcome {
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr error;
  bool done = false;
};

// Owns the task and the outcome, so a task that outlives a timed-out test touches nothing freed.
template <typename T>
Task<void> collect(Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      outcome->value.emplace(true);
    } else {
      outcome->value.emplace(co_await std::move(task));
    }
  } catch (...) {
    outcome->error = std::current_exception();
  }
  outcome->done = true;
}
}  // namespace detail

// Runs the event loop until `task` finishes and returns its value (rethrowing its exception).
template <typename T>
T await(Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto outcome = std::make_shared<detail::Outcome<T>>();
  { auto runner = detail::collect(std::move(task), outcome); }
  if (!pumpUntil([&] { return outcome->done; }, limit)) throw AwaitTimeout();
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}

}  // namespace qv::test
