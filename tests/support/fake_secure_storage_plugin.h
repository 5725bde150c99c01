// An in-memory keychain for tests: calls can be made to fail with a platform code or to throw,
// and can be held so that what is in flight at once can be observed.
#pragma once

#include "platform/secure_storage_plugin.h"
#include "support/call_gate.h"

#include <QList>
#include <QMap>

#include <exception>
#include <map>
#include <memory>

namespace qv::test {

class FakeSecureStoragePlugin final : public SecureStoragePlugin {
 public:
  enum class Operation { read, write, remove };
  struct Call {
    Operation operation;
    QString account;
    QString service;
    bool operator==(const Call&) const = default;
  };

  QCoro::Task<SecureStorageOutcome> read(QString account, SecureStorageOptions options) override;
  QCoro::Task<SecureStorageOutcome> write(QString account, QString value, SecureStorageOptions options) override;
  QCoro::Task<SecureStorageOutcome> remove(QString account, SecureStorageOptions options) override;
  void prepare() override { ++m_prepareCalls; }

  // Items by account, whatever the service.
  QMap<QString, QString> items;

  // The call with this zero-based number answers with a failure carrying `code`.
  void failCall(int index, QString code) { m_failures[index] = std::move(code); }
  // Every call from now on fails with `code` (an empty code stops it).
  void failEveryCall(QString code) { m_failEvery = std::move(code); }
  // Every delete from now on fails with `code` (an empty code stops it).
  void failDeletes(QString code) { m_failDeletes = std::move(code); }
  // The call with this number throws `error` instead of answering.
  void throwOnCall(int index, std::exception_ptr error) { m_throws[index] = std::move(error); }

  // While held, each call waits before it touches the items until released.
  void holdCalls(bool hold) { m_gate.hold(hold); }
  std::size_t waitingCalls() const { return m_gate.waiting(); }
  void releaseNextCall() { m_gate.releaseNext(); }

  const QList<Call>& calls() const { return m_calls; }
  int prepareCalls() const { return m_prepareCalls; }
  // The most calls that were running at the same time.
  int mostInFlight() const { return m_mostInFlight; }

 private:
  QCoro::Task<SecureStorageOutcome> perform(Operation operation, QString account, QString value, QString service);

  QList<Call> m_calls;
  std::map<int, QString> m_failures;
  std::map<int, std::exception_ptr> m_throws;
  QString m_failEvery;
  QString m_failDeletes;
  CallGate m_gate;
  int m_inFlight = 0;
  int m_mostInFlight = 0;
  int m_prepareCalls = 0;
};

}  // namespace qv::test
