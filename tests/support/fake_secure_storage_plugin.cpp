// In-memory keychain with scripted failures and held calls.
#include "support/fake_secure_storage_plugin.h"

#include <algorithm>

namespace qv::test {

QCoro::Task<SecureStorageOutcome> FakeSecureStoragePlugin::read(QString account, SecureStorageOptions options) {
  return perform(Operation::read, std::move(account), {}, std::move(options.service));
}

QCoro::Task<SecureStorageOutcome> FakeSecureStoragePlugin::write(QString account, QString value,
                                                                SecureStorageOptions options) {
  return perform(Operation::write, std::move(account), std::move(value), std::move(options.service));
}

QCoro::Task<SecureStorageOutcome> FakeSecureStoragePlugin::remove(QString account, SecureStorageOptions options) {
  return perform(Operation::remove, std::move(account), {}, std::move(options.service));
}

QCoro::Task<SecureStorageOutcome> FakeSecureStoragePlugin::perform(Operation operation, QString account, QString value,
                                                                  QString service) {
  // Taken before the first suspension, so numbers follow the order in which calls start, from 0,
  // even if held calls finish later.
  const int index = static_cast<int>(m_calls.size());
  m_calls.append({operation, account, service});
  m_mostInFlight = std::max(m_mostInFlight, ++m_inFlight);
  // The destructor lowers the count on every way out, including the rethrow below; a plain
  // decrement at the end would miss the early exits.
  struct InFlight {
    int& count;
    ~InFlight() { --count; }
  } inFlight{m_inFlight};
  co_await m_gate.pass();
  // Scripts are looked up after the gate, so one added while a call is held still applies. A
  // scripted throw wins over a failure for the same number, which wins over failEveryCall(), which
  // wins over failDeletes().
  if (auto thrown = m_throws.find(index); thrown != m_throws.end()) std::rethrow_exception(thrown->second);
  SecureStorageOutcome outcome;
  if (auto failure = m_failures.find(index); failure != m_failures.end()) {
    outcome.errorCode = failure->second;
  } else if (!m_failEvery.isEmpty()) {
    outcome.errorCode = m_failEvery;
  } else if (operation == Operation::remove) {
    // With no delete failure set this assigns an empty code, which counts as success below.
    outcome.errorCode = m_failDeletes;
  }
  if (!outcome.errorCode.isEmpty()) {
    outcome.errorMessage = QStringLiteral("scripted failure");
    co_return outcome;
  }
  outcome.ok = true;
  switch (operation) {
    case Operation::read:
      // A missing account is still a successful read; the outcome's value just stays at its
      // default.
      if (items.contains(account)) outcome.value = items.value(account);
      break;
    case Operation::write:
      items.insert(account, value);
      break;
    case Operation::remove:
      items.remove(account);
      break;
  }
  co_return outcome;
}

}  // namespace qv::test
