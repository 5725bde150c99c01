// An external-link service that records the links it is asked to open, answers as scripted and
// can hold each opening until the test releases it.
#pragma once

#include "core/async_event.h"
#include "services/external/external_link_service.h"

#include <QList>

#include <deque>
#include <memory>

namespace qv::test {

class FakeExternalLinkService final : public ExternalLinkService {
 public:
  static std::shared_ptr<FakeExternalLinkService> create() { return std::make_shared<FakeExternalLinkService>(); }

  // Every later opening ends with this result (success at first).
  void answer(Result<void> result) { m_result = std::move(result); }
  // While held, each opening waits until released, in call order.
  void holdOpenings(bool hold) { m_hold = hold; }
  std::size_t waitingOpenings() const { return m_waiting.size(); }
  void releaseNextOpening() {
    if (m_waiting.empty()) return;
    auto gate = m_waiting.front();
    m_waiting.pop_front();
    gate->set();
  }

  const QList<QUrl>& requested() const { return m_requested; }

  Task<Result<void>> open(QUrl uri) override {
    m_requested.append(uri);
    const Result<void> result = m_result;
    if (m_hold) {
      auto gate = std::make_shared<AsyncEvent>();
      m_waiting.push_back(gate);
      co_await gate->wait();
    }
    co_return result;
  }

 private:
  Result<void> m_result = Success{};
  bool m_hold = false;
  std::deque<std::shared_ptr<AsyncEvent>> m_waiting;
  QList<QUrl> m_requested;
};

}  // namespace qv::test
