// An in-memory preference store for tests, with switches that make writes fail or wait, so the
// failure and overlap paths of preference services can be driven.
#pragma once

#include "services/storage/preference_store.h"
#include "support/call_gate.h"

#include <memory>
#include <stdexcept>

namespace qv::test {

// What a failing write of the fake throws.
class FakeStoreWriteError : public std::runtime_error {
 public:
  FakeStoreWriteError() : std::runtime_error("preference write failed") {}
};

class FakePreferenceStore final : public PreferenceStore {
 public:
  enum class WriteFailure { none, rejected, thrown };

  // `initial` may hold values of any JSON type, as a hand-edited file would.
  explicit FakePreferenceStore(nlohmann::json initial = nlohmann::json::object());
  static std::shared_ptr<FakePreferenceStore> create(nlohmann::json initial = nlohmann::json::object()) {
    return std::make_shared<FakePreferenceStore>(std::move(initial));
  }

  // From now on writes answer false (rejected) or throw FakeStoreWriteError (thrown).
  void failWrites(WriteFailure failure) { m_failure = failure; }

  // While held, each write waits at the store until released; writes reach the store one at a
  // time, so at most one is waiting.
  void holdWrites(bool hold) { m_gate.hold(hold); }
  std::size_t waitingWrites() const { return m_gate.waiting(); }
  void releaseNextWrite() { m_gate.releaseNext(); }

  // Writes that reached the store (changes only; a write that changes nothing never does).
  int writeAttempts() const { return m_attempts; }

 protected:
  Task<bool> persist(const PreferenceValues& next) override;

 private:
  WriteFailure m_failure = WriteFailure::none;
  CallGate m_gate;
  int m_attempts = 0;
};

}  // namespace qv::test
