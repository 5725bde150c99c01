// Serialised keychain calls, their time limit and the classification of their failures.
#include "services/auth/secure_storage_credential_store.h"

#include "core/await_until.h"
#include "core/format_error.h"
#include "core/serial_chain.h"
#include "services/auth/secure_credential_store_exception.h"

#include <exception>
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

// A call and what became of it, shared by its caller and its turn in the chain.
struct KeychainCall {
  AsyncEvent answered;
  bool abandoned = false;  // its caller was told it failed; it never reaches the keychain
  SecureStorageOutcome outcome;
  std::exception_ptr failure;
};

// The call's turn: waits for the calls issued before it, then asks the plug-in.
Task<void> takeTurn(std::shared_ptr<KeychainCall> pending, std::shared_ptr<SecureStoragePlugin> storage,
                    PluginCall call) {
  try {
    auto turn = keychainChain().run([pending, storage = std::move(storage), call = std::move(call)]() -> Task<SecureStorageOutcome> {
      if (pending->abandoned) co_return SecureStorageOutcome{};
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
    pending->outcome = co_await std::move(turn);
  } catch (...) {
    pending->failure = std::current_exception();
  }
  pending->answered.set();
}

// One keychain call in its turn; the outcome when it succeeded. A keychain that does not answer
// (its service hung, an unlock prompt nobody sees) fails the call as unavailable once the limit
// has passed since it was issued, so the session restore and every call queued behind it end with
// an error the user can retry instead of waiting for ever. The calls still reach the keychain
// strictly in issue order: a late call that already ran is left to finish before the next one
// starts, its answer unread, and one that had not started yet is skipped.
Task<SecureStorageOutcome> inTurn(std::shared_ptr<SecureStoragePlugin> storage, PluginCall call, Scheduler& scheduler) {
  auto pending = std::make_shared<KeychainCall>();
  detach(takeTurn(pending, std::move(storage), std::move(call)));
  const WaitOutcome waited = co_await awaitUntil(std::shared_ptr<AsyncEvent>(pending, &pending->answered),
                                                 Deadline::in(scheduler, kKeychainAnswerLimit));
  if (waited != WaitOutcome::happened) {
    pending->abandoned = true;
    throw SecureCredentialStoreException(SecureCredentialFailure::unavailable);
  }
  if (pending->failure) std::rethrow_exception(pending->failure);
  co_return pending->outcome;
}

}  // namespace

SecureStorageCredentialStore::SecureStorageCredentialStore(std::shared_ptr<SecureStoragePlugin> storage,
                                                           Scheduler& scheduler)
    : m_storage(std::move(storage)), m_scheduler(&scheduler) {}

Task<std::optional<QString>> SecureStorageCredentialStore::read(SecureCredentialKey key) {
  auto pending = inTurn(m_storage, [account = storedKey(key), options = platformOptions()](SecureStoragePlugin& storage) {
    return storage.read(account, options);
  }, *m_scheduler);
  co_return (co_await std::move(pending)).value;
}

Task<void> SecureStorageCredentialStore::write(SecureCredentialKey key, QString value) {
  auto pending = inTurn(m_storage, [account = storedKey(key), value, options = platformOptions()](SecureStoragePlugin& storage) {
    return storage.write(account, value, options);
  }, *m_scheduler);
  co_await std::move(pending);
}

Task<void> SecureStorageCredentialStore::delete_(SecureCredentialKey key) {
  auto pending = inTurn(m_storage, [account = storedKey(key), options = platformOptions()](SecureStoragePlugin& storage) {
    return storage.remove(account, options);
  }, *m_scheduler);
  co_await std::move(pending);
}

}  // namespace qv
