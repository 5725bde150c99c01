// The credential store over the platform's secure-storage plug-in. Every keychain call of the
// process runs strictly after the one issued before it, and platform errors become one of the
// three failure kinds.
#pragma once

#include "platform/secure_storage_plugin.h"
#include "services/auth/secure_credential_store.h"

#include <memory>

namespace qv {

class SecureStorageCredentialStore : public SecureCredentialStore {
 public:
  // A null plug-in (none installed) makes every operation fail as unavailable.
  explicit SecureStorageCredentialStore(std::shared_ptr<SecureStoragePlugin> storage);

  Task<std::optional<QString>> read(SecureCredentialKey key) override;
  Task<void> write(SecureCredentialKey key, QString value) override;
  Task<void> delete_(SecureCredentialKey key) override;

 protected:
  // The item attributes sent with every call; the plug-in's defaults unless a platform store
  // supplies its own.
  virtual SecureStorageOptions platformOptions() const { return {}; }

 private:
  std::shared_ptr<SecureStoragePlugin> m_storage;
};

}  // namespace qv
