// Serialised keychain calls and the classification of their failures.
#include "services/auth/secure_storage_credential_store.h"

#include "core/format_error.h"
#include "core/serial_chain.h"
#include "services/auth/secure_credential_store_exception.h"

#include <functional>

namespace qv {
namespace {

// Shared by every store instance: the keychain is one resource for the whole process, and two
// stores interleaving their calls must still see them applied in issue order.
SerialChain& keychainChain() {
  static SerialChain chain;
  return chain;
}

SecureCredentialFailure classify(const QString& platformCode) {
  const QString code = platformCode.toLower();
  const auto containsAny = [&](std::initializer_list<const char*> words) {
    for (const char* word : words)
      if (code.contains(QLatin1String(word))) return true;
    return false;
  };
  // Denial wins over corruption: a code naming both ("auth_decrypt_failed") means the keychain
  // refused us, and the user can fix that by unlocking it.
  if (containsAny({"denied", "permission", "interaction_not_allowed", "auth"})) return SecureCredentialFailure::accessDenied;
  if (containsAny({"corrupt", "decrypt", "decode", "integrity"})) return SecureCredentialFailure::corrupted;
  return SecureCredentialFailure::unavailable;
}

using PluginCall = std::function<Task<SecureStorageOutcome>(SecureStoragePlugin&)>;

// One keychain call in its turn; the outcome when it succeeded.
Task<SecureStorageOutcome> inTurn(std::shared_ptr<SecureStoragePlugin> storage, PluginCall call) {
  return keychainChain().run([storage = std::move(storage), call = std::move(call)]() -> Task<SecureStorageOutcome> {
    if (!storage) throw SecureCredentialStoreException(SecureCredentialFailure::unavailable);
    SecureStorageOutcome outcome;
    try {
      outcome = co_await call(*storage);
    } catch (const FormatError&) {
      throw SecureCredentialStoreException(SecureCredentialFailure::corrupted);
    }
    if (!outcome.ok) throw SecureCredentialStoreException(classify(outcome.errorCode));
    co_return outcome;
  });
}

}  // namespace

SecureStorageCredentialStore::SecureStorageCredentialStore(std::shared_ptr<SecureStoragePlugin> storage)
    : m_storage(std::move(storage)) {}

Task<std::optional<QString>> SecureStorageCredentialStore::read(SecureCredentialKey key) {
  auto pending = inTurn(m_storage, [account = storedKey(key), options = platformOptions()](SecureStoragePlugin& storage) {
    return storage.read(account, options);
  });
  co_return (co_await std::move(pending)).value;
}

Task<void> SecureStorageCredentialStore::write(SecureCredentialKey key, QString value) {
  auto pending = inTurn(m_storage, [account = storedKey(key), value, options = platformOptions()](SecureStoragePlugin& storage) {
    return storage.write(account, value, options);
  });
  co_await std::move(pending);
}

Task<void> SecureStorageCredentialStore::delete_(SecureCredentialKey key) {
  auto pending = inTurn(m_storage, [account = storedKey(key), options = platformOptions()](SecureStoragePlugin& storage) {
    return storage.remove(account, options);
  });
  co_await std::move(pending);
}

}  // namespace qv
