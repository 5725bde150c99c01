// In-memory preference store with failing and held writes.
#include "support/fake_preference_store.h"

namespace qv::test {

FakePreferenceStore::FakePreferenceStore(nlohmann::json initial) : PreferenceStore(PreferenceValues(std::move(initial))) {}

void FakePreferenceStore::holdWrites(bool hold) {
  m_hold = hold;
  if (!hold)
    while (!m_waiting.empty()) releaseNextWrite();
}

void FakePreferenceStore::releaseNextWrite() {
  if (m_waiting.empty()) return;
  auto gate = m_waiting.front();
  m_waiting.pop_front();
  gate->set();
}

Task<bool> FakePreferenceStore::persist(const PreferenceValues&) {
  ++m_attempts;
  if (m_hold) {
    auto gate = std::make_shared<AsyncEvent>();
    m_waiting.push_back(gate);
    co_await gate->wait();
  }
  switch (m_failure) {
    case WriteFailure::rejected:
      co_return false;
    case WriteFailure::thrown:
      throw FakeStoreWriteError();
    case WriteFailure::none:
      break;
  }
  co_return true;
}

}  // namespace qv::test
