// Session storage: what goes to the keychain and what to the plain preference store, how stored
// values are normalised on reading, and which sequences keep the trusted device.
#include "services/auth/mac_os_keychain_credential_store.h"
#include "services/auth/preferences_session_storage_service.h"
#include "services/auth/secure_credential_store_exception.h"

#include "core/json.h"
#include "support/async_wait.h"
#include "support/fake_preference_store.h"
#include "support/fake_secure_storage_plugin.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeSecureStoragePlugin;
using SessionStorageOperation = FakeSecureStoragePlugin::Operation;

// These names are spelled out here and not taken from the service, so renaming a stored item fails
// the tests. That matters because items saved under an old name would no longer be found. kPending
// is a preference key, while the others are looked up in the keychain.
const QString kAccess = QStringLiteral("auth.access_token");
const QString kRefresh = QStringLiteral("auth.refresh_token");
const QString kTrusted = QStringLiteral("auth.trusted_device");
const QString kLegacy = QStringLiteral("auth.password");
const QString kRemembered = QStringLiteral("auth.remembered_login");
const QString kExternal = QStringLiteral("auth.external_login");
const QString kPending = QStringLiteral("auth.pending_deletions");

// The capitals in the e-mail are deliberate: it has to reach the preferences exactly as given.
const AuthSessionBo kSession{.accessToken = "acc-1",
                             .refreshToken = "ref-1",
                             .email = "Ana@Example.com",
                             .trustedDeviceToken = "dev-1"};

class SessionStorageTest : public ::testing::Test {
 protected:
  // The keychain calls made since the last look, as "write auth.access_token".
  QStringList takeCalls() {
    QStringList seen;
    const auto& calls = keychain->calls();
    // Starts at the first call not yet reported. After a saveSession with 4 calls m_seen is 4, so
    // the 3 calls of a following updateTokens are read from indices 4 to 6. Calling this and
    // dropping the result skips the calls made by a test's preparation.
    for (qsizetype i = m_seen; i < calls.size(); ++i) {
      // Anything that is neither a read nor a write is reported as a delete.
      const char* verb = calls[i].operation == SessionStorageOperation::read ? "read" : calls[i].operation == SessionStorageOperation::write ? "write" : "delete";
      seen << QString::fromLatin1(verb) + QLatin1Char(' ') + calls[i].account;
    }
    m_seen = calls.size();
    return seen;
  }
  QSet<QString> preferenceKeys() const { return preferences->keys(); }

  // The tests share both stores with the service, so they can plant values behind its back and
  // look at what it left. They are declared before storage because its initialiser uses them.
  std::shared_ptr<FakeSecureStoragePlugin> keychain = std::make_shared<FakeSecureStoragePlugin>();
  std::shared_ptr<test::FakePreferenceStore> preferences = test::FakePreferenceStore::create();
  PreferencesSessionStorageService storage{preferences, std::make_shared<MacOsKeychainCredentialStore>(keychain)};

 private:
  qsizetype m_seen = 0;
};

TEST_F(SessionStorageTest, savingASessionKeepsSecretsInTheKeychainAndOnlyTheEmailAndFlagInPreferences) {
  test::await(storage.saveSession(kSession));
  // The comparison is of the whole list, so the order counts as well: trusted device, refresh
  // token, access token, and then the removal of the old password item.
  EXPECT_EQ(takeCalls(), (QStringList{"write " + kTrusted, "write " + kRefresh, "write " + kAccess, "delete " + kLegacy}));
  EXPECT_EQ(keychain->items.value(kTrusted), QStringLiteral("dev-1"));
  EXPECT_EQ(keychain->items.value(kRefresh), QStringLiteral("ref-1"));
  EXPECT_EQ(keychain->items.value(kAccess), QStringLiteral("acc-1"));
  EXPECT_EQ(preferences->getString(QStringLiteral("auth.email")), QStringLiteral("Ana@Example.com"));
  EXPECT_EQ(preferences->getBool(QStringLiteral("auth.remember_session")), true);

  test::await(storage.updateTokens(QStringLiteral("acc-2"), QStringLiteral("ref-2")));
  // The trusted device is not written again, because a token renewal brings no new one.
  EXPECT_EQ(takeCalls(), (QStringList{"write " + kRefresh, "write " + kAccess, "delete " + kLegacy}));
  // Runs through the other changing operations to show that none of them leaves a further key
  // behind. The last saveSession is needed because clearSessionTokens removes the e-mail and the
  // flag that the check expects.
  test::await(storage.saveRememberedLogin({QStringLiteral("ana@example.com"), QStringLiteral("pw")}));
  test::await(storage.markExternalLogin());
  test::await(storage.deleteTrustedDeviceToken());
  test::await(storage.purgeLegacyCredentials());
  test::await(storage.clearSessionTokens());
  test::await(storage.saveSession(kSession));
  // Compares the complete key set, so a token or a pending-deletion list that ended up in the
  // preferences would fail here.
  EXPECT_EQ(preferenceKeys(), (QSet<QString>{QStringLiteral("auth.email"), QStringLiteral("auth.remember_session")}));
}

TEST_F(SessionStorageTest, blankSecretsReadAsAbsentAndAreRemovedWhileOthersComeBackUntrimmed) {
  struct Reader {
    QString account;
    std::function<Task<std::optional<QString>>()> read;
  };
  // Pairs a keychain account with the method that reads it, so the same three stages run for all
  // three secrets.
  const Reader readers[] = {
      {kAccess, [this] { return storage.readAccessToken(); }},
      {kRefresh, [this] { return storage.readRefreshToken(); }},
      {kTrusted, [this] { return storage.readTrustedDeviceToken(); }},
  };
  for (const auto& reader : readers) {
    // The stages are: no item, an item of three spaces, and " tok ". The blank one reads as absent
    // and is deleted by the read itself. The last keeps its outer spaces, so trimming decides only
    // whether a value is blank and does not alter what is returned.
    EXPECT_EQ(test::await(reader.read()), std::nullopt) << reader.account.toStdString();
    keychain->items.insert(reader.account, QStringLiteral("   "));
    EXPECT_EQ(test::await(reader.read()), std::nullopt) << reader.account.toStdString();
    EXPECT_FALSE(keychain->items.contains(reader.account)) << reader.account.toStdString();
    keychain->items.insert(reader.account, QStringLiteral(" tok "));
    EXPECT_EQ(test::await(reader.read()), QStringLiteral(" tok ")) << reader.account.toStdString();
  }
}

TEST_F(SessionStorageTest, aRememberedLoginIsStoredAsJsonAndReadBackAsStored) {
  // The external mark is set first so that saving a login has something to replace. The two
  // exclude each other, as they stand for different ways to log in again.
  test::await(storage.markExternalLogin());
  EXPECT_TRUE(test::await(storage.hasExternalLogin()));
  takeCalls();
  test::await(storage.saveRememberedLogin({QStringLiteral("ana@example.com"), QStringLiteral(" pa\"ss ")}));
  // The mark is deleted before the login is written, so the two are not stored side by side in
  // between.
  EXPECT_EQ(takeCalls(), (QStringList{"delete " + kExternal, "write " + kRemembered}));
  EXPECT_FALSE(test::await(storage.hasExternalLogin()));
  // Parsing both sides keeps key order and spacing out of the comparison. The quote inside the
  // password checks the escaping, and its outer spaces check that it is not trimmed.
  EXPECT_EQ(parseJson(keychain->items.value(kRemembered).toUtf8()),
            parseJson(R"({"email":"ana@example.com","password":" pa\"ss "})"));
  EXPECT_EQ(test::await(storage.readRememberedLogin()),
            (RememberedLoginBo{QStringLiteral("ana@example.com"), QStringLiteral(" pa\"ss ")}));
  // The remembered login's e-mail wins over the saved session's.
  test::await(preferences->setString(QStringLiteral("auth.email"), QStringLiteral("other@example.com")));
  EXPECT_EQ(test::await(storage.readEmail()), QStringLiteral("ana@example.com"));
  // Reading prefers the remembered address but leaves the saved one in the preferences, where it
  // serves as the fallback.
  EXPECT_TRUE(preferences->keys().contains(QStringLiteral("auth.email")));
}

// A damaged remembered login must not lock the user out: it is removed and reported, and the
// session goes on as if there were none.
TEST_F(SessionStorageTest, aDamagedRememberedLoginIsRemovedReportedAndReadAsNone) {
  // The items break different conditions: an empty or blank value, a wrong type, a missing or null
  // password, an array in place of an object, JSON cut off before its closing brace, and text that
  // is no JSON.
  const char* damaged[] = {
      R"({"email":"ana@example.com","password":""})",
      R"({"email":"   ","password":"pw"})",
      R"({"email":5,"password":"pw"})",
      R"({"email":"ana@example.com"})",
      R"({"email":"ana@example.com","password":null})",
      R"(["ana@example.com","pw"])",
      R"({"email":"ana@example.com","password":"pw")",
      "not json",
  };
  // Gives readEmail a fallback to return, so that ignoring the damaged login can be told apart
  // from finding no address.
  test::await(preferences->setString(QStringLiteral("auth.email"), QStringLiteral("saved@example.com")));
  for (const char* item : damaged) {
    struct Check {
      const char* name;
      std::function<void()> run;
    };
    // Any of these readers may be the first to meet the damaged item, so all three have to clean
    // it up and report it.
    const Check checks[] = {
        {"readRememberedLogin", [this] { EXPECT_EQ(test::await(storage.readRememberedLogin()), std::nullopt); }},
        {"readEmail", [this] { EXPECT_EQ(test::await(storage.readEmail()), QStringLiteral("saved@example.com")); }},
        {"hasRememberedSession", [this] { EXPECT_FALSE(test::await(storage.hasRememberedSession())); }},
    };
    for (const auto& check : checks) {
      SCOPED_TRACE(std::string(item) + " / " + check.name);
      // Planted anew for every check because the previous reader has already removed it. The log
      // capture is new as well, so one warning is expected per read and not per item.
      keychain->items.insert(kRemembered, QString::fromUtf8(item));
      test::LogCapture log;
      check.run();
      EXPECT_FALSE(keychain->items.contains(kRemembered));
      // An ASSERT, because first() below needs a non-empty list.
      ASSERT_EQ(log.warnings().size(), 1);
      EXPECT_TRUE(log.warnings().first().startsWith(QStringLiteral("quorvanta.session: "))) << log.warnings().first().toStdString();
      // The report names neither value.
      EXPECT_FALSE(log.warnings().first().contains(QStringLiteral("ana@")));
      EXPECT_FALSE(log.warnings().first().contains(QStringLiteral("pw")));
    }
  }
}

TEST_F(SessionStorageTest, aRememberedSessionIsAnyRestorableItemAndBlankOnesAreDroppedOnTheWay) {
  EXPECT_FALSE(test::await(storage.hasRememberedSession()));
  EXPECT_EQ(test::await(storage.readEmail()), std::nullopt);

  // A tab counts as blank just like a space. Looking for a session removes both items, so the
  // question is not free of side effects.
  keychain->items.insert(kRefresh, QStringLiteral(" "));
  keychain->items.insert(kAccess, QStringLiteral("\t"));
  EXPECT_FALSE(test::await(storage.hasRememberedSession()));
  EXPECT_TRUE(keychain->items.isEmpty());

  // A remembered login is enough without any token, since it allows logging in again.
  test::await(storage.saveRememberedLogin({QStringLiteral("ana@example.com"), QStringLiteral("pw")}));
  EXPECT_TRUE(test::await(storage.hasRememberedSession()));

  // The refresh token is the first item looked at. One read in the log shows that the remembered
  // login, which is also present, was not needed.
  keychain->items.insert(kRefresh, QStringLiteral("ref"));
  takeCalls();
  EXPECT_TRUE(test::await(storage.hasRememberedSession()));
  EXPECT_EQ(takeCalls(), QStringList{"read " + kRefresh});  // stops at the first hit
}

TEST_F(SessionStorageTest, clearingTheSessionKeepsTheTrustedDeviceAndClearingEverythingDoesNot) {
  test::await(storage.saveRememberedLogin({QStringLiteral("ana@example.com"), QStringLiteral("pw")}));
  test::await(storage.saveSession(kSession));
  test::await(storage.markExternalLogin());
  // Planted by hand, because the storage operations used here delete this item and do not write
  // it.
  keychain->items.insert(kLegacy, QStringLiteral("old"));
  takeCalls();

  test::await(storage.clearSessionTokens());
  // The trusted device is absent from this list, and that is the whole difference from clear(). It
  // lets the same machine be recognised at the next sign-in.
  EXPECT_EQ(takeCalls(), (QStringList{"delete " + kAccess, "delete " + kRefresh, "delete " + kLegacy,
                                      "delete " + kRemembered, "delete " + kExternal}));
  EXPECT_EQ(keychain->items.keys(), QStringList{kTrusted});
  EXPECT_TRUE(preferenceKeys().isEmpty());
  EXPECT_EQ(test::await(storage.readTrustedDeviceToken()), QStringLiteral("dev-1"));

  // Saved again so that clear() has tokens, preferences and a trusted device to remove.
  test::await(storage.saveSession(kSession));
  test::await(storage.clear());
  EXPECT_TRUE(keychain->items.isEmpty());
  EXPECT_TRUE(preferenceKeys().isEmpty());
  EXPECT_EQ(test::await(storage.readTrustedDeviceToken()), std::nullopt);
}

TEST_F(SessionStorageTest, purgingRemovesTheLegacyCredentialsOnly) {
  // Replaces the fixture's pointer so that preferenceKeys() looks at this store. The fixture's
  // storage still holds the former one, hence the separate service below.
  preferences = test::FakePreferenceStore::create({{"auth.access_token", "a"}, {"auth.refresh_token", "r"},
                                                   {"auth.trusted_device", "t"}, {"auth.password", "p"},
                                                   {"auth.email", "ana@example.com"}, {"desktop.sidebar.width", 240}});
  PreferencesSessionStorageService purging(preferences, std::make_shared<MacOsKeychainCredentialStore>(keychain));
  keychain->items.insert(kLegacy, QStringLiteral("old"));
  keychain->items.insert(kAccess, QStringLiteral("acc"));
  test::await(purging.purgeLegacyCredentials());
  // Tokens, trusted device and password leave the preferences, while the e-mail and the unrelated
  // sidebar width stay.
  EXPECT_EQ(preferenceKeys(), (QSet<QString>{QStringLiteral("auth.email"), QStringLiteral("desktop.sidebar.width")}));
  // In the keychain only the password item counts as legacy. The access token is current there and
  // must survive the purge.
  EXPECT_EQ(keychain->items.keys(), QStringList{kAccess});
}

TEST_F(SessionStorageTest, aKeychainFailurePassesUnchangedAndLeavesEarlierStepsDone) {
  test::await(storage.saveRememberedLogin({QStringLiteral("ana@example.com"), QStringLiteral("pw")}));
  test::await(storage.saveSession(kSession));
  takeCalls();
  // Calls are counted from zero, so size() names the next one. Clearing deletes the access token
  // at +0, the refresh token at +1 and the old password at +2, which makes the third delete fail.
  keychain->failCall(static_cast<int>(keychain->calls().size()) + 2, QStringLiteral("access_denied"));
  // Caught by hand because the kind of failure is checked too: the store's own exception has to
  // arrive, not a wrapper.
  try {
    test::await(storage.clearSessionTokens());
    ADD_FAILURE() << "clearing went through";
  } catch (const SecureCredentialStoreException& error) {
    EXPECT_EQ(error.failure(), SecureCredentialFailure::accessDenied);
  }
  // The refused delete is in the log as well. The remembered login and the external mark come
  // after it and are not attempted.
  EXPECT_EQ(takeCalls(), (QStringList{"delete " + kAccess, "delete " + kRefresh, "delete " + kLegacy}));
  EXPECT_FALSE(keychain->items.contains(kAccess));
  EXPECT_TRUE(keychain->items.contains(kRemembered));
  // The session's preferences are gone; what is left is the list of items still to be deleted.
  EXPECT_EQ(preferenceKeys(), QSet<QString>{kPending});

  keychain->failEveryCall(QStringLiteral("no_backend_available"));
  // A keychain that cannot be read is an error and not a "no": answering false would look like a
  // signed-out user.
  EXPECT_THROW(test::await(storage.hasRememberedSession()), SecureCredentialStoreException);
}

// A sign-out whose keychain refuses a delete must still stick: what could not be deleted reads as
// absent until a retry deletes it or a new session writes over it.
TEST_F(SessionStorageTest, itemsAClearCouldNotDeleteReadAsAbsentUntilDeletedOrWrittenAgain) {
  test::await(storage.saveRememberedLogin({QStringLiteral("ana@example.com"), QStringLiteral("pw")}));
  test::await(storage.saveSession(kSession));
  takeCalls();
  // No offset this time: the very first delete is refused, so nothing has left the keychain when
  // clear() gives up.
  keychain->failCall(static_cast<int>(keychain->calls().size()), QStringLiteral("interaction_not_allowed"));
  test::LogCapture log;
  EXPECT_THROW(test::await(storage.clear()), SecureCredentialStoreException);
  EXPECT_EQ(takeCalls(), QStringList{"delete " + kAccess});
  // The accounts are joined with single spaces in the order of deletion. The trusted device comes
  // last, as clear() covers it in addition to what clearSessionTokens deletes.
  EXPECT_EQ(preferences->getString(kPending), kAccess + ' ' + kRefresh + ' ' + kLegacy + ' ' + kRemembered + ' ' +
                                                  kExternal + ' ' + kTrusted);
  ASSERT_EQ(log.warnings().size(), 1);
  EXPECT_FALSE(log.warnings().first().contains(QStringLiteral("acc-1")));

  // From here on the marks in the preferences decide. The secrets are physically still in the
  // keychain, as the check on kRefresh at the end of this block shows.
  EXPECT_EQ(test::await(storage.readAccessToken()), std::nullopt);
  EXPECT_EQ(test::await(storage.readRefreshToken()), std::nullopt);
  EXPECT_EQ(test::await(storage.readTrustedDeviceToken()), std::nullopt);
  EXPECT_EQ(test::await(storage.readRememberedLogin()), std::nullopt);
  EXPECT_EQ(test::await(storage.readEmail()), std::nullopt);
  EXPECT_FALSE(test::await(storage.hasRememberedSession()));
  EXPECT_FALSE(test::await(storage.hasExternalLogin()));
  EXPECT_TRUE(takeCalls().isEmpty()) << "nothing marked is even read";
  EXPECT_TRUE(keychain->items.contains(kRefresh));

  // The retry deletes what it can; a delete refused again stays marked.
  keychain->failCall(static_cast<int>(keychain->calls().size()), QStringLiteral("interaction_not_allowed"));
  // Unlike clear(), the retry neither throws nor stops at a refusal. The access token is first in
  // the list and refused, the others after it are deleted, and the list shrinks to that one name.
  test::await(storage.retryPendingDeletions());
  EXPECT_EQ(keychain->items.keys(), QStringList{kAccess});
  EXPECT_EQ(preferences->getString(kPending), kAccess);
  EXPECT_EQ(test::await(storage.readAccessToken()), std::nullopt);

  // A new session's token takes the place of the old one.
  test::await(storage.saveSession(kSession));
  // Writing an item takes its mark away, otherwise the new token would read as absent. With the
  // last mark gone, the preference key itself is removed.
  EXPECT_FALSE(preferenceKeys().contains(kPending));
  EXPECT_EQ(test::await(storage.readAccessToken()), QStringLiteral("acc-1"));
}

// A preference store that refuses a change is a failure, reported by key name only; forgetting a
// session still deletes every secret.
// A sign-out's record touches only the preference store: the session reads as absent at once, the
// owed sign-out still reads its tokens, and only a new session's save forgets that it is owed.
TEST_F(SessionStorageTest, aSignOutIsRecordedWithoutTheKeychainAndOnlyANewSessionReplacesIt) {
  test::await(storage.saveSession(kSession));
  test::await(storage.saveRememberedLogin(RememberedLoginBo{"ana@example.com", "pw"}));
  takeCalls();
  EXPECT_FALSE(storage.sessionEnded());

  // The record must not depend on the keychain, so that a sign-out holds even while the keychain
  // refuses access.
  test::await(storage.endSession());
  EXPECT_TRUE(takeCalls().isEmpty());
  EXPECT_TRUE(storage.signOutOwed());
  EXPECT_TRUE(storage.sessionEnded());
  EXPECT_FALSE(preferenceKeys().contains(QStringLiteral("auth.email")));
  EXPECT_FALSE(preferenceKeys().contains(QStringLiteral("auth.remember_session")));
  EXPECT_FALSE(test::await(storage.hasRememberedSession()));
  EXPECT_EQ(test::await(storage.readTrustedDeviceToken()), std::nullopt);
  EXPECT_FALSE(test::await(storage.hasExternalLogin()));
  EXPECT_TRUE(takeCalls().isEmpty());
  // Renewed tokens of the ended session written meanwhile do not bring it back.
  test::await(storage.updateTokens("acc-2", "ref-2"));
  EXPECT_TRUE(storage.sessionEnded());
  EXPECT_EQ(test::await(storage.readRefreshToken()), std::nullopt);
  takeCalls();

  // The owed sign-out reads its tokens from the keychain; a trusted device it cannot read is none.
  keychain->failCall(static_cast<int>(keychain->calls().size()) + 1, QStringLiteral("no_backend_available"));
  const SignedOutTokens tokens = test::await(storage.readSignedOutTokens());
  EXPECT_EQ(tokens.refreshToken, QStringLiteral("ref-2"));
  EXPECT_EQ(tokens.trustedDevice, std::nullopt);
  // Only one call was set to fail. The second attempt finds "dev-1", so the failed read neither
  // deleted the item nor marked it.
  EXPECT_EQ(test::await(storage.readSignedOutTokens()).trustedDevice, QStringLiteral("dev-1"));

  // Finishing deletes the trusted device along with the rest and takes back the record, after
  // which the storage is as if nobody had signed in.
  test::await(storage.finishSignOut());
  EXPECT_FALSE(storage.signOutOwed());
  EXPECT_TRUE(keychain->items.isEmpty());
  EXPECT_FALSE(preferenceKeys().contains(kPending));
  EXPECT_FALSE(storage.sessionEnded());

  // Owed again (say the keychain could not be read), then a new sign-in: its session is a session.
  test::await(storage.endSession());
  // Saving a session is what lifts the record. If it stayed, the new session would read as absent
  // from the start.
  test::await(storage.saveSession(kSession));
  EXPECT_FALSE(storage.signOutOwed());
  EXPECT_FALSE(storage.sessionEnded());
  EXPECT_EQ(test::await(storage.readRefreshToken()), QStringLiteral("ref-1"));
  EXPECT_TRUE(test::await(storage.hasRememberedSession()));
}

TEST_F(SessionStorageTest, aRefusingPreferenceStoreFailsTheOperationAndIsLogged) {
  // The store may refuse by its return value or by throwing. Callers see the same
  // SessionPreferenceError for both.
  for (const auto failure : {test::FakePreferenceStore::WriteFailure::rejected, test::FakePreferenceStore::WriteFailure::thrown}) {
    SCOPED_TRACE(static_cast<int>(failure));
    test::await(storage.saveSession(kSession));
    preferences->failWrites(failure);
    test::LogCapture log;
    EXPECT_THROW(test::await(storage.clearSessionTokens()), SessionPreferenceError);
    // The refusal is raised after the secrets are gone: everything but the trusted device has left
    // the keychain, although the operation as a whole fails.
    EXPECT_EQ(keychain->items.keys(), QStringList{kTrusted});
    // The second warning shows that the e-mail is still tried after the flag was refused.
    EXPECT_EQ(log.warnings(), (QStringList{QStringLiteral("quorvanta.session: The preference store refused to change auth.remember_session"),
                                           QStringLiteral("quorvanta.session: The preference store refused to change auth.email")}));

    AuthSessionBo another = kSession;
    // The refused clear left the former address in the preferences, so another one gives this save
    // a changed value to store.
    another.email = QStringLiteral("bea@example.com");
    EXPECT_THROW(test::await(storage.saveSession(another)), SessionPreferenceError);
    // Writes must work again before the next pass, which begins by saving a session.
    preferences->failWrites(test::FakePreferenceStore::WriteFailure::none);
  }
}

}  // namespace
}  // namespace qv
