// In-memory preference store with failing and held writes.
#include "support/fake_preference_store.h"

namespace qv::test {

FakePreferenceStore::FakePreferenceStore(nlohmann::json initial) : PreferenceStore(PreferenceValues(std::move(initial))) {}

Task<bool> FakePreferenceStore::persist(const PreferenceValues&) {
  // Counted before the gate, so a held write already shows in writeAttempts().
  ++m_attempts;
  co_await m_gate.pass();
  // Read after the gate, so a failWrites() made while a write is held still decides that write's
  // result.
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
