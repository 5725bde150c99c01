// The desktop credential store against a real Secret Service keyring (run by run_in_keyring.sh on
// a private session bus): the host's qtkeychain plug-in as the application uses it.
#include "plugins/secret_service_warm_up.h"
#include "plugins/secure_storage_plugin_keychain.h"
#include "services/auth/mac_os_keychain_credential_store.h"

#include "services/auth/secure_credential_store_exception.h"
#include "support/async_wait.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace qv {
namespace {

class KeychainCredentialStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QV_TEST_KEYRING"))
      GTEST_SKIP() << "No private keyring: run through run_in_keyring.sh (needs dbus-run-session and gnome-keyring-daemon).";
  }

  std::shared_ptr<KeychainSecureStoragePlugin> plugin = std::make_shared<KeychainSecureStoragePlugin>();
  MacOsKeychainCredentialStore store{plugin};
};

TEST_F(KeychainCredentialStoreTest, storesReplacesAndDeletesItemsUnderTheCredentialsService) {
  const auto key = SecureCredentialKey::rememberedLogin;
  EXPECT_EQ(test::await(store.read(key)), std::nullopt);
  test::await(store.delete_(key));  // nothing there yet

  const QString login = QStringLiteral(R"({"email":"ana@example.com","password":"pä ss ✓"})");
  test::await(store.write(key, QStringLiteral("first")));
  test::await(store.write(key, login));
  EXPECT_EQ(test::await(store.read(key)), login);

  // The item sits under the credentials service name, not under the plug-in's default.
  const SecureStorageOptions credentials{.service = QString::fromLatin1(MacOsKeychainCredentialStore::kService)};
  const SecureStorageOutcome direct = test::await(plugin->read(storedKey(key), credentials));
  ASSERT_TRUE(direct.ok) << direct.errorCode.toStdString() << " " << direct.errorMessage.toStdString();
  EXPECT_EQ(direct.value, login);
  EXPECT_EQ(test::await(plugin->read(storedKey(key), {})).value, std::nullopt);

  test::await(store.delete_(key));
  EXPECT_EQ(test::await(store.read(key)), std::nullopt);
}

TEST_F(KeychainCredentialStoreTest, itemsOfDifferentKeysAreIndependent) {
  test::await(store.write(SecureCredentialKey::accessToken, QStringLiteral("acc")));
  test::await(store.write(SecureCredentialKey::refreshToken, QStringLiteral("ref")));
  test::await(store.delete_(SecureCredentialKey::accessToken));
  EXPECT_EQ(test::await(store.read(SecureCredentialKey::accessToken)), std::nullopt);
  EXPECT_EQ(test::await(store.read(SecureCredentialKey::refreshToken)), QStringLiteral("ref"));
  test::await(store.delete_(SecureCredentialKey::refreshToken));
}

// The bus and the Secret Service brought up off the UI thread: the keychain's calls work while it
// is under way and after it, and a plug-in dropped at once does not wait for the bus.
TEST_F(KeychainCredentialStoreTest, callsWorkAlongsideTheWarmUpAndAPluginDroppedAtOnceLetsGo) {
  plugin->prepare();
  plugin->prepare();  // a second call starts nothing more
  const auto key = SecureCredentialKey::rememberedLogin;
  test::await(store.write(key, QStringLiteral("during")));
  EXPECT_EQ(test::await(store.read(key)), QStringLiteral("during"));

  host::SecretServiceWarmUp warmUp;
  ASSERT_TRUE(test::pumpUntil([&] { return warmUp.finished(); }));
  EXPECT_EQ(test::await(store.read(key)), QStringLiteral("during"));
  test::await(store.delete_(key));

  auto dropped = std::make_unique<KeychainSecureStoragePlugin>();
  dropped->prepare();
  dropped.reset();
}

// Locks the keyring for the rest of the program, so it is declared last.
TEST_F(KeychainCredentialStoreTest, aLockedKeyringRefusesWritesAsAccessDenied) {
  QProcess lock;
  lock.start(QStringLiteral("dbus-send"),
             {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.secrets"),
              QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service.Lock"),
              QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")});
  ASSERT_TRUE(lock.waitForFinished()) << lock.errorString().toStdString();
  ASSERT_EQ(lock.exitCode(), 0) << lock.readAllStandardError().toStdString();

  try {
    test::await(store.write(SecureCredentialKey::accessToken, QStringLiteral("acc")));
    ADD_FAILURE() << "the write went through";
  } catch (const SecureCredentialStoreException& error) {
    EXPECT_EQ(error.failure(), SecureCredentialFailure::accessDenied);
  }
}

}  // namespace
}  // namespace qv
