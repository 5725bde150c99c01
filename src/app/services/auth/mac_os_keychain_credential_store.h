// The credential store the desktop build uses: the secure-storage plug-in with the keychain
// attributes of this program's items.
#pragma once

#include "services/auth/secure_storage_credential_store.h"

#include <memory>

namespace qv {

class MacOsKeychainCredentialStore final : public SecureStorageCredentialStore {
 public:
  // The bundle identifier followed by ".credentials".
  static constexpr const char* kService = "com.quorvanta.desktop.credentials";

  using SecureStorageCredentialStore::SecureStorageCredentialStore;

 protected:
  SecureStorageOptions platformOptions() const override;
};

// Over the plug-in the host registered (none: every operation fails as unavailable).
std::shared_ptr<SecureCredentialStore> createDesktopSecureCredentialStore(Scheduler& scheduler = systemScheduler());

}  // namespace qv
