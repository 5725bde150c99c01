// A one-shot event coroutines can wait on; the building block of the serial chain and the
// single-flight gate.
#pragma once

#include <coroutine>
#include <memory>
#include <vector>

namespace qv {

class AsyncEvent {
 public:
  bool isSet() const { return m_set; }

  // Resumes every waiter, in the order they started waiting.
  void set() {
    if (m_set) return;
    m_set = true;
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    for (auto handle : waiters) handle.resume();
  }

  auto wait() {
    struct Awaiter {
      AsyncEvent* event;
      bool await_ready() const noexcept { return event->m_set; }
      void await_suspend(std::coroutine_handle<> handle) { event->m_waiters.push_back(handle); }
      void await_resume() const noexcept {}
    };
    return Awaiter{this};
  }

 private:
  bool m_set = false;
  std::vector<std::coroutine_handle<>> m_waiters;
};

}  // namespace qv
