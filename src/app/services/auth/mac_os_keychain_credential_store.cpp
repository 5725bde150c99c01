// Keychain attributes of the desktop build's credential items.
#include "services/auth/mac_os_keychain_credential_store.h"

#include "platform/platform_plugins.h"

namespace qv {

SecureStorageOptions MacOsKeychainCredentialStore::platformOptions() const {
  // The Secret Service knows only the service name: its items are never synchronised to other
  // devices and have no accessibility classes or access-control flags to set.
  return {.service = QString::fromLatin1(kService)};
}

std::shared_ptr<SecureCredentialStore> createDesktopSecureCredentialStore(Scheduler& scheduler) {
  return std::make_shared<MacOsKeychainCredentialStore>(platformPlugin<SecureStoragePlugin>(), scheduler);
}

}  // namespace qv
