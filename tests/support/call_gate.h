// Lets a fake hold each call at a point until the test releases it, one at a time in arrival
// order, so overlapping and queued calls can be observed.
#pragma once

#include "core/async_event.h"
#include "core/task.h"

#include <deque>
#include <memory>

namespace qv::test {

class CallGate {
 public:
  // Releasing the hold lets every waiting call through.
  void hold(bool hold) {
    m_hold = hold;
    if (!hold)
      while (!m_waiting.empty()) releaseNext();
  }
  std::size_t waiting() const { return m_waiting.size(); }
  void releaseNext() {
    if (m_waiting.empty()) return;
    auto gate = m_waiting.front();
    m_waiting.pop_front();
    gate->set();
  }

  // Awaited by the fake: passes at once unless held.
  Task<void> pass() {
    if (!m_hold) co_return;
    auto gate = std::make_shared<AsyncEvent>();
    m_waiting.push_back(gate);
    co_await gate->wait();
  }

 private:
  bool m_hold = false;
  std::deque<std::shared_ptr<AsyncEvent>> m_waiting;
};

}  // namespace qv::test
