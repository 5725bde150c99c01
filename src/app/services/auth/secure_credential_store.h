// The keychain as the session storage sees it: three operations on named items, failing only
// with SecureCredentialStoreException (or, for an error it cannot classify, that error itself).
#pragma once

#include "core/task.h"
#include "services/auth/secure_credential_key.h"

#include <QString>

#include <optional>

namespace qv {

class SecureCredentialStore {
 public:
  virtual ~SecureCredentialStore() = default;

  // The stored text, or none when no item exists.
  virtual Task<std::optional<QString>> read(SecureCredentialKey key) = 0;
  // Replaces any existing item.
  virtual Task<void> write(SecureCredentialKey key, QString value) = 0;
  // Deleting a missing item is not an error.
  virtual Task<void> delete_(SecureCredentialKey key) = 0;
};

}  // namespace qv
