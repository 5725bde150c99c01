// An external-link service that records the links it is asked to open, answers as scripted and
// can hold each opening until the test releases it.
#pragma once

#include "services/external/external_link_service.h"
#include "support/call_gate.h"

#include <QList>

#include <memory>

namespace qv::test {

class FakeExternalLinkService final : public ExternalLinkService {
 public:
  static std::shared_ptr<FakeExternalLinkService> create() { return std::make_shared<FakeExternalLinkService>(); }

  // Every later opening ends with this result (success at first).
  void answer(Result<void> result) { m_result = std::move(result); }
  // While held, each opening waits until released, in call order; ending the hold releases all.
  void holdOpenings(bool hold) { m_gate.hold(hold); }
  std::size_t waitingOpenings() const { return m_gate.waiting(); }
  void releaseNextOpening() { m_gate.releaseNext(); }

  const QList<QUrl>& requested() const { return m_requested; }

  Task<Result<void>> open(QUrl uri) override {
    m_requested.append(uri);
    const Result<void> result = m_result;
    co_await m_gate.pass();
    co_return result;
  }

 private:
  Result<void> m_result = Success{};
  CallGate m_gate;
  QList<QUrl> m_requested;
};

}  // namespace qv::test
