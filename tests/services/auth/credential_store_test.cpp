// The keychain credential store: item keys and attributes, strict ordering of calls across the
// process, and the three failure kinds made from platform errors.
#include "services/auth/mac_os_keychain_credential_store.h"
#include "services/auth/secure_credential_store_exception.h"

#include "core/format_error.h"
#include "platform/platform_plugins.h"
#include "support/async_wait.h"
#include "support/fake_secure_storage_plugin.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qv {
namespace {

using namespace std::chrono_literals;

using test::FakeSecureStoragePlugin;
using CredentialStoreOperation = FakeSecureStoragePlugin::Operation;

// Spelled out here instead of taken from the store, so a changed service name in the store makes
// the comparisons below fail.
const QString kService = QStringLiteral("com.quorvanta.desktop.credentials");

// The failure kind a finished operation raised, or none when it succeeded.
template <typename T>
std::optional<SecureCredentialFailure> failureOf(Task<T> task) {
  // Only the store's own exception is turned into a value. Anything else await throws leaves this
  // function and fails the test, so an unexpected error cannot pass as a failure kind or as
  // success.
  try {
    test::await(std::move(task));
  } catch (const SecureCredentialStoreException& error) {
    return error.failure();
  }
  return std::nullopt;
}

// A call left running, and what it ended with once it has.
struct Watched {
  // Set last, after failure or value, so a test that sees true can read the other two fields. A
  // void operation leaves value empty, so there success shows only as finished with no failure.
  bool finished = false;
  std::optional<SecureCredentialFailure> failure;
  std::optional<QString> value;
};

// Both parameters are taken by value because the coroutine is detached and outlives the call that
// started it. Its frame then owns the task and a share of the result, where references would
// dangle at the first suspension.
template <typename T>
Task<void> watchInto(Task<T> task, std::shared_ptr<Watched> watched) {
  try {
    // Awaiting a void task gives nothing to assign, so writes and deletes need a branch that reads
    // do not compile.
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
    } else {
      watched->value = co_await std::move(task);
    }
  } catch (const SecureCredentialStoreException& error) {
    watched->failure = error.failure();
  }
  // Reached after success and after a SecureCredentialStoreException. Any other exception skips
  // it, so a test waiting on finished would fail its wait.
  watched->finished = true;
}

// Starts the operation without blocking on it, so a test can move the clock or release calls while
// it is pending. The caller and the detached coroutine share the result, and either may let go
// first.
template <typename T>
std::shared_ptr<Watched> watch(Task<T> task) {
  auto watched = std::make_shared<Watched>();
  detach(watchInto(std::move(task), watched));
  return watched;
}

class CredentialStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.publish<SecureStoragePlugin>(keychain);
    // The registry is a member of the fixture, so the global pointer must be cleared in TearDown
    // before the fixture is destroyed. Clearing it also leaves no plug-in behind for the tests
    // that run without the fixture.
    setPlatformRegistry(&registry);
  }
  void TearDown() override { setPlatformRegistry(nullptr); }

  // The test keeps its own share of the fake it publishes, to script failures and inspect items
  // and calls.
  std::shared_ptr<FakeSecureStoragePlugin> keychain = std::make_shared<FakeSecureStoragePlugin>();
  PluginRegistry registry;
};

TEST_F(CredentialStoreTest, eachItemLivesUnderItsKeyWithTheDesktopServiceName) {
  // The stored names are literals because saved items are found by them: a store that changed one
  // would no longer find what was saved under the old name.
  const std::pair<SecureCredentialKey, const char*> keys[] = {
      {SecureCredentialKey::accessToken, "auth.access_token"},  {SecureCredentialKey::refreshToken, "auth.refresh_token"},
      {SecureCredentialKey::trustedDevice, "auth.trusted_device"}, {SecureCredentialKey::legacyPassword, "auth.password"},
      {SecureCredentialKey::rememberedLogin, "auth.remembered_login"},
      {SecureCredentialKey::externalLogin, "auth.external_login"},
  };
  auto store = createDesktopSecureCredentialStore();
  for (const auto& [key, stored] : keys) {
    const QString account = QString::fromLatin1(stored);
    // A missing item reads as an empty optional, not as a failure.
    EXPECT_EQ(test::await(store->read(key)), std::nullopt) << stored;
    test::await(store->write(key, QStringLiteral("first")));
    test::await(store->write(key, QStringLiteral("second")));
    EXPECT_EQ(keychain->items.value(account), QStringLiteral("second")) << stored;
    EXPECT_EQ(test::await(store->read(key)), QStringLiteral("second")) << stored;
    test::await(store->delete_(key));
    test::await(store->delete_(key));  // already gone: still fine
    EXPECT_FALSE(keychain->items.contains(account)) << stored;
  }
  // Each key makes six calls (read, write, write, read, delete, delete), so six keys give 36. Even
  // the delete of a missing item reaches the keychain.
  ASSERT_EQ(keychain->calls().size(), 6 * 6);
  for (const auto& call : keychain->calls()) EXPECT_EQ(call.service, kService);
}

TEST_F(CredentialStoreTest, callsRunOneAtATimeInIssueOrderAndAFailureDoesNotStopTheNext) {
  auto first = createDesktopSecureCredentialStore();
  auto second = createDesktopSecureCredentialStore();  // the order is kept across instances too
  keychain->holdCalls(true);
  // The index counts from zero over the fake's calls: the write is 0, the read is 1 and the delete
  // is 2, so the read fails.
  keychain->failCall(1, QStringLiteral("errSecInteractionNotAllowed_denied"));

  auto write = first->write(SecureCredentialKey::accessToken, QStringLiteral("acc"));
  auto failing = second->read(SecureCredentialKey::refreshToken);
  auto remove = first->delete_(SecureCredentialKey::legacyPassword);
  // None of the three tasks has been awaited yet, so issuing an operation is enough to queue it.
  // At step 0 only the write has been recorded, and each release must bring in exactly one more
  // call, including after the failing read.
  for (int step = 0; step < 3; ++step) {
    EXPECT_EQ(keychain->waitingCalls(), 1u) << step;
    EXPECT_EQ(keychain->calls().size(), step + 1);
    keychain->releaseNextCall();
  }

  EXPECT_EQ(failureOf(std::move(write)), std::nullopt);
  EXPECT_EQ(failureOf(std::move(failing)), SecureCredentialFailure::accessDenied);
  EXPECT_EQ(failureOf(std::move(remove)), std::nullopt);
  EXPECT_EQ(keychain->mostInFlight(), 1);
  const QList<FakeSecureStoragePlugin::Call> expected{
      {CredentialStoreOperation::write, QStringLiteral("auth.access_token"), kService},
      {CredentialStoreOperation::read, QStringLiteral("auth.refresh_token"), kService},
      {CredentialStoreOperation::remove, QStringLiteral("auth.password"), kService},
  };
  EXPECT_EQ(keychain->calls(), expected);
  EXPECT_EQ(keychain->items.value(QStringLiteral("auth.access_token")), QStringLiteral("acc"));
}

// Time is moved by hand here, so the limit can be tested to the microsecond without real waiting.
TEST_F(CredentialStoreTest, aKeychainThatDoesNotAnswerFailsItsCallsWithinOneLimitAndKeepsTheirOrder) {
  VirtualClock clock;
  auto store = createDesktopSecureCredentialStore(clock);
  keychain->items.insert(QStringLiteral("auth.trusted_device"), QStringLiteral("device"));
  keychain->holdCalls(true);

  // The session restore's read finds the keychain hung; a write queues behind it.
  auto stuck = watch(store->read(SecureCredentialKey::accessToken));
  // Puts the write five seconds behind the read, so that its own limit would end five seconds
  // later and the two deadlines can be told apart.
  clock.advance(5s);
  auto queued = watch(store->write(SecureCredentialKey::refreshToken, QStringLiteral("late")));
  ASSERT_TRUE(test::pumpUntil([&] { return keychain->waitingCalls() == 1; }));

  // With the five seconds already passed, this brings the read to one microsecond short of its
  // limit.
  clock.advance(kKeychainAnswerLimit - 5s - 1us);
  // Lets pending events run first, so that a call failing too early would show up in the checks
  // below.
  test::settleEvents(3);
  EXPECT_FALSE(stuck->finished);
  EXPECT_FALSE(queued->finished);
  // The hung call's limit ends: the call behind it cannot reach the keychain before it returns,
  // so it is told at the same moment instead of waiting out its own limit.
  clock.advance(1us);
  ASSERT_TRUE(test::pumpUntil([&] { return stuck->finished && queued->finished; }));
  EXPECT_EQ(stuck->failure, SecureCredentialFailure::unavailable);
  EXPECT_EQ(queued->failure, SecureCredentialFailure::unavailable);

  // While the hung call is out, a new call fails at once and never reaches the keychain: an
  // operation of several calls answers within one limit.
  auto meanwhile = watch(store->delete_(SecureCredentialKey::trustedDevice));
  // The clock is not advanced here, so this failure cannot come from a limit running out.
  ASSERT_TRUE(test::pumpUntil([&] { return meanwhile->finished; }));
  EXPECT_EQ(meanwhile->failure, SecureCredentialFailure::unavailable);

  // Once the hung call answers, the write its caller was told had failed never reaches the
  // keychain, and a new call goes through.
  keychain->holdCalls(false);
  ASSERT_TRUE(test::pumpUntil([&] { return keychain->waitingCalls() == 0; }));
  // Gives the abandoned write a chance to run if it were still queued, before the new read is
  // issued.
  test::settleEvents(3);
  auto retry = watch(store->read(SecureCredentialKey::trustedDevice));
  ASSERT_TRUE(test::pumpUntil([&] { return retry->finished; }));
  EXPECT_EQ(retry->failure, std::nullopt);
  // The seeded value is still there, so the delete that was refused did not touch the item.
  EXPECT_EQ(retry->value, QStringLiteral("device"));
  // Four operations were issued but two calls are expected: the abandoned write and the refused
  // delete must leave no trace.
  const QList<FakeSecureStoragePlugin::Call> expected{
      {CredentialStoreOperation::read, QStringLiteral("auth.access_token"), kService},
      {CredentialStoreOperation::read, QStringLiteral("auth.trusted_device"), kService},
  };
  EXPECT_EQ(keychain->calls(), expected);
  EXPECT_FALSE(keychain->items.contains(QStringLiteral("auth.refresh_token")));
  EXPECT_EQ(keychain->mostInFlight(), 1);
}

// A slow keychain that answers within the limit is waited for, and the calls behind it too.
TEST_F(CredentialStoreTest, aSlowKeychainThatAnswersInTimeIsWaitedFor) {
  VirtualClock clock;
  auto store = createDesktopSecureCredentialStore(clock);
  keychain->holdCalls(true);
  auto first = watch(store->write(SecureCredentialKey::accessToken, QStringLiteral("a")));
  auto second = watch(store->read(SecureCredentialKey::accessToken));
  ASSERT_TRUE(test::pumpUntil([&] { return keychain->waitingCalls() == 1; }));
  // Both operations were issued at the same virtual time, so the read has also waited this long
  // when the write is answered, and it must still be let through.
  clock.advance(kKeychainAnswerLimit - 1s);
  keychain->releaseNextCall();
  // Waits for both conditions, because the read can reach the keychain only after the write has
  // returned.
  ASSERT_TRUE(test::pumpUntil([&] { return first->finished && keychain->waitingCalls() == 1; }));
  keychain->releaseNextCall();
  ASSERT_TRUE(test::pumpUntil([&] { return second->finished; }));
  EXPECT_EQ(first->failure, std::nullopt);
  EXPECT_EQ(second->failure, std::nullopt);
  // The read sees the value of the write queued before it, which shows the order was kept.
  EXPECT_EQ(second->value, QStringLiteral("a"));
  keychain->holdCalls(false);
}

// Each code goes through read, write and delete, since all three must classify alike. A code that
// matches neither denial nor corruption, a bare number included, counts as unavailable.
TEST_F(CredentialStoreTest, platformCodesAreClassifiedByTheirWordsInAnyCase) {
  const std::pair<const char*, SecureCredentialFailure> cases[] = {
      {"USER_DENIED", SecureCredentialFailure::accessDenied},
      {"Permission", SecureCredentialFailure::accessDenied},
      {"interaction_not_allowed", SecureCredentialFailure::accessDenied},
      {"access_denied_by_user", SecureCredentialFailure::accessDenied},
      // Denial is tested first: "auth" wins over "decrypt".
      {"Auth_Decrypt_Failed", SecureCredentialFailure::accessDenied},
      {"item_CORRUPT", SecureCredentialFailure::corrupted},
      {"Decode", SecureCredentialFailure::corrupted},
      {"decrypt_failed", SecureCredentialFailure::corrupted},
      {"integrity", SecureCredentialFailure::corrupted},
      {"-25300", SecureCredentialFailure::unavailable},
      {"no_backend_available", SecureCredentialFailure::unavailable},
      {"other_error", SecureCredentialFailure::unavailable},
  };
  auto store = createDesktopSecureCredentialStore();
  for (const auto& [code, expected] : cases) {
    keychain->failEveryCall(QString::fromLatin1(code));
    EXPECT_EQ(failureOf(store->read(SecureCredentialKey::accessToken)), expected) << code;
    EXPECT_EQ(failureOf(store->write(SecureCredentialKey::accessToken, QStringLiteral("x"))), expected) << code;
    EXPECT_EQ(failureOf(store->delete_(SecureCredentialKey::accessToken)), expected) << code;
  }
  // None of the failed writes left a value behind.
  EXPECT_FALSE(keychain->items.contains(QStringLiteral("auth.access_token")));
}

TEST_F(CredentialStoreTest, malformedDataIsCorruptionAndOtherErrorsPassUnchanged) {
  auto store = createDesktopSecureCredentialStore();
  // Here the plug-in throws an exception of its own instead of reporting a platform code, and a
  // FormatError counts as a damaged item.
  keychain->throwOnCall(0, std::make_exception_ptr(FormatError(QStringLiteral("bad item"))));
  EXPECT_EQ(failureOf(store->read(SecureCredentialKey::accessToken)), SecureCredentialFailure::corrupted);
  // Index 1 is the second read, as the first one used up call 0. The logic_error must arrive with
  // its type intact, so it is checked with EXPECT_THROW instead of failureOf, which does not catch
  // it.
  keychain->throwOnCall(1, std::make_exception_ptr(std::logic_error("unexpected")));
  EXPECT_THROW(test::await(store->read(SecureCredentialKey::accessToken)), std::logic_error);
  // The chain goes on after both.
  EXPECT_EQ(failureOf(store->write(SecureCredentialKey::accessToken, QStringLiteral("a"))), std::nullopt);
}

// Uses no fixture, so no registry is set. Creating the store still succeeds, and the missing
// plug-in is reported by each operation as an ordinary failure kind.
TEST(CredentialStore, withoutAKeychainPlugInEveryOperationIsUnavailable) {
  auto store = createDesktopSecureCredentialStore();
  EXPECT_EQ(failureOf(store->read(SecureCredentialKey::accessToken)), SecureCredentialFailure::unavailable);
  EXPECT_EQ(failureOf(store->write(SecureCredentialKey::accessToken, QStringLiteral("a"))),
            SecureCredentialFailure::unavailable);
  EXPECT_EQ(failureOf(store->delete_(SecureCredentialKey::accessToken)), SecureCredentialFailure::unavailable);
}

// The same form, with the kind in brackets, is expected from toString as a QString and from what
// as a C string, which EXPECT_STREQ compares by content and not by pointer.
TEST(CredentialStore, theFailureNamesItsKind) {
  EXPECT_EQ(SecureCredentialStoreException(SecureCredentialFailure::accessDenied).toString(),
            QStringLiteral("SecureCredentialStoreException(accessDenied)"));
  EXPECT_STREQ(SecureCredentialStoreException(SecureCredentialFailure::unavailable).what(),
               "SecureCredentialStoreException(unavailable)");
}

}  // namespace
}  // namespace qv
