// Serialised keychain calls, their time limit and the classification of their failures.
#include "services/auth/secure_storage_credential_store.h"

#include "core/await_until.h"
#include "core/format_error.h"
#include "core/serial_chain.h"
#include "services/auth/secure_credential_store_exception.h"

#include <exception>
#include <functional>
#include <vector>

namespace qv {
namespace {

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
  bool started = false;    // its turn came and it went to the plug-in
  bool abandoned = false;  // its caller was told it failed; if it had not started, it never will
  SecureStorageOutcome outcome;
  std::exception_ptr failure;
};

// The keychain is one resource for the whole process: every store instance's calls go through one
// chain, so two stores interleaving their calls still see them applied in issue order.
struct KeychainLine {
  SerialChain chain;
  // A call its caller gave up on is still inside the plug-in: the keychain does not answer, and
  // nothing behind that call can reach it before it returns.
  bool stalled = false;
  // Issued and not yet started, oldest first.
  std::vector<std::weak_ptr<KeychainCall>> waiting;
};

KeychainLine& keychainLine() {
  static KeychainLine line;
  return line;
}

void failUnanswered(KeychainCall& call) {
  call.abandoned = true;
  call.failure = std::make_exception_ptr(SecureCredentialStoreException(SecureCredentialFailure::unavailable));
  call.answered.set();
}

// The keychain stopped answering: every call waiting behind the hung one is told at once instead
// of each waiting out its own limit, so an operation of several calls fails within one limit.
void keychainStalled() {
  KeychainLine& line = keychainLine();
  line.stalled = true;
  auto waiting = std::move(line.waiting);
  line.waiting.clear();
  for (const auto& weak : waiting)
    if (auto call = weak.lock(); call && !call->answered.isSet()) failUnanswered(*call);
}

// The call's turn: waits for the calls issued before it, then asks the plug-in.
Task<void> takeTurn(std::shared_ptr<KeychainCall> pending, std::shared_ptr<SecureStoragePlugin> storage,
                    PluginCall call) {
  try {
    auto turn = keychainLine().chain.run([pending, storage = std::move(storage), call = std::move(call)]() -> Task<SecureStorageOutcome> {
      std::erase_if(keychainLine().waiting, [&](const auto& weak) { return weak.expired() || weak.lock() == pending; });
      if (pending->abandoned) co_return SecureStorageOutcome{};
      if (!storage) throw SecureCredentialStoreException(SecureCredentialFailure::unavailable);
      pending->started = true;
      // However the plug-in comes back, the keychain answers again.
      struct Returned {
        KeychainCall& call;
        ~Returned() {
          if (call.abandoned) keychainLine().stalled = false;
        }
      };
      SecureStorageOutcome outcome;
      try {
        const Returned returned{*pending};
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
// an error the user can retry instead of waiting for ever. From then until the hung call returns,
// the calls behind it and every new call fail at once without reaching the keychain: one call's
// wait never adds to another's. The calls still reach the keychain strictly in issue order: a late
// call that already ran is left to finish before the next one starts, its answer unread, and one
// that had not started yet is skipped.
Task<SecureStorageOutcome> inTurn(std::shared_ptr<SecureStoragePlugin> storage, PluginCall call, Scheduler& scheduler) {
  if (keychainLine().stalled) throw SecureCredentialStoreException(SecureCredentialFailure::unavailable);
  auto pending = std::make_shared<KeychainCall>();
  keychainLine().waiting.push_back(pending);
  detach(takeTurn(pending, std::move(storage), std::move(call)));
  const WaitOutcome waited = co_await awaitUntil(std::shared_ptr<AsyncEvent>(pending, &pending->answered),
                                                 Deadline::in(scheduler, kKeychainAnswerLimit));
  if (waited != WaitOutcome::happened) {
    pending->abandoned = true;
    if (pending->started) keychainStalled();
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
