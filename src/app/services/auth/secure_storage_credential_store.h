// The credential store over the platform's secure-storage plug-in. Every keychain call of the
// process runs strictly after the one issued before it, and platform errors become one of the
// three failure kinds. A call the keychain has not answered within kKeychainAnswerLimit fails as
// unavailable, and until it returns every call behind it, and every new one, fails at once.
#pragma once

#include "core/clock.h"
#include "platform/secure_storage_plugin.h"
#include "services/auth/secure_credential_store.h"

#include <memory>

namespace qv {

// Long enough for a keychain service started on demand on a busy machine; short enough that a
// start-up waiting on the keychain turns into an error the user can retry.
inline constexpr Duration kKeychainAnswerLimit = std::chrono::seconds(15);

class SecureStorageCredentialStore : public SecureCredentialStore {
 public:
  // A null plug-in (none installed) makes every operation fail as unavailable. The time limit runs
  // on `scheduler`.
  explicit SecureStorageCredentialStore(std::shared_ptr<SecureStoragePlugin> storage,
                                        Scheduler& scheduler = systemScheduler());

  Task<std::optional<QString>> read(SecureCredentialKey key) override;
  Task<void> write(SecureCredentialKey key, QString value) override;
  Task<void> delete_(SecureCredentialKey key) override;

 protected:
  // The item attributes sent with every call; the plug-in's defaults unless a platform store
  // supplies its own.
  virtual SecureStorageOptions platformOptions() const { return {}; }

 private:
  std::shared_ptr<SecureStoragePlugin> m_storage;
  Scheduler* m_scheduler;
};

}  // namespace qv
