// Concurrent callers share one running operation and its outcome; a call after the operation
// ended starts a new one.
#pragma once

#include "core/async_event.h"
#include "core/task.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace qv {

template <typename T>
class SingleFlight {
 public:
  bool isRunning() const { return static_cast<bool>(m_current); }

  // Lets the running operation finish for the callers already waiting, but makes the next call
  // start a new one (its outcome belongs to a state that no longer holds).
  void forget() { m_current.reset(); }

  Task<T> run(std::function<Task<T>()> operation) {
    auto flight = m_current;
    if (!flight) {
      flight = std::make_shared<Flight>();
      m_current = flight;
      start(flight, std::move(operation), this, m_alive);
    }
    co_await flight->done.wait();
    if (flight->error) std::rethrow_exception(flight->error);
    // As a const lvalue: QCoro's promise moves from a non-const one, which would empty the value
    // for the callers that come after this one.
    if constexpr (!std::is_void_v<T>) co_return std::as_const(*flight->value);
  }

  ~SingleFlight() { *m_alive = false; }

 private:
  struct Empty {};
  struct Flight {
    AsyncEvent done;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, Empty, T>> value;
  };

  static Task<void> runFlight(std::shared_ptr<Flight> flight, std::function<Task<T>()> operation,
                              SingleFlight* owner, std::shared_ptr<bool> alive) {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await operation();
        flight->value.emplace();
      } else {
        flight->value.emplace(co_await operation());
      }
    } catch (...) {
      flight->error = std::current_exception();
    }
    if (*alive && owner->m_current == flight) owner->m_current.reset();
    flight->done.set();
  }

  static void start(std::shared_ptr<Flight> flight, std::function<Task<T>()> operation,
                    SingleFlight* owner, std::shared_ptr<bool> alive) {
    auto task = runFlight(std::move(flight), std::move(operation), owner, std::move(alive));
    (void)task;
  }

  std::shared_ptr<Flight> m_current;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace qv
