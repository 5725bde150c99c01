// Runs asynchronous steps strictly one after another. A failing step does not stop the ones
// queued behind it, and each caller receives its own step's result (or exception).
#pragma once

#include "core/async_event.h"
#include "core/task.h"

#include <functional>
#include <memory>

namespace qv {

class SerialChain {
 public:
  template <typename Fn>
  auto run(Fn step) -> decltype(step()) {
    auto previous = m_tail;
    auto mine = std::make_shared<AsyncEvent>();
    m_tail = mine;
    return runAfter(std::move(previous), std::move(mine), std::move(step));
  }

  // True while a step is running or queued.
  bool isBusy() const { return m_tail && !m_tail->isSet(); }

 private:
  template <typename Fn>
  static auto runAfter(std::shared_ptr<AsyncEvent> previous, std::shared_ptr<AsyncEvent> mine,
                       Fn step) -> decltype(step()) {
    if (previous) co_await previous->wait();
    struct Release {
      std::shared_ptr<AsyncEvent> event;
      ~Release() { event->set(); }
    } release{mine};
    co_return co_await step();
  }

  std::shared_ptr<AsyncEvent> m_tail;
};

}  // namespace qv
