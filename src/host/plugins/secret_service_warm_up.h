// Brings up the keychain's way in, the session bus and the Secret Service on it, on a worker
// thread, so the keychain's first call on the UI thread finds both ready instead of waiting for
// them.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace qv::host {

class SecretServiceWarmUp {
 public:
  // Starts the worker.
  SecretServiceWarmUp();
  // Stops what is still waiting on the bus and waits for the worker; a bus that is still being
  // found (dbus-launch) is waited for, which is short.
  ~SecretServiceWarmUp();
  SecretServiceWarmUp(const SecretServiceWarmUp&) = delete;
  SecretServiceWarmUp& operator=(const SecretServiceWarmUp&) = delete;

  // Whether the worker has finished, whatever it achieved.
  bool finished() const { return m_finished.load(); }

 private:
  void run();

  std::mutex m_lock;              // over the two below
  bool m_stopping = false;
  void* m_cancellable = nullptr;  // GCancellable
  void* m_connection = nullptr;   // GDBusConnection, kept so the bus stays open for the keychain
  std::atomic<bool> m_finished{false};
  std::thread m_worker;
};

}  // namespace qv::host
