// Session storage over the shared preference store and the keychain credential store.
#pragma once

#include "services/auth/secure_credential_store.h"
#include "services/auth/session_storage_service.h"
#include "services/storage/preference_store.h"

#include <QLoggingCategory>

#include <memory>
#include <stdexcept>

namespace qv {

// Stored session data that was damaged and has been removed, and session data that could not be
// stored or removed. Only key names are written, never their values.
Q_DECLARE_LOGGING_CATEGORY(lcSessionStorage)

// The preference store refused to store or remove one of the session's keys.
class SessionPreferenceError : public std::runtime_error {
 public:
  explicit SessionPreferenceError(const QString& key);
};

class PreferencesSessionStorageService final : public SessionStorageService {
 public:
  PreferencesSessionStorageService(std::shared_ptr<PreferenceStore> preferences,
                                   std::shared_ptr<SecureCredentialStore> credentials);

  Task<void> saveSession(AuthSessionBo session) override;
  Task<void> updateTokens(QString accessToken, QString refreshToken) override;
  Task<void> saveRememberedLogin(RememberedLoginBo login) override;
  // A remembered login that is not a JSON object with a non-blank "email" and a non-empty
  // "password" is removed, reported under lcSessionStorage and read as none.
  Task<std::optional<RememberedLoginBo>> readRememberedLogin() override;
  Task<std::optional<QString>> readEmail() override;
  Task<std::optional<QString>> readAccessToken() override;
  Task<std::optional<QString>> readRefreshToken() override;
  Task<std::optional<QString>> readTrustedDeviceToken() override;
  Task<void> deleteTrustedDeviceToken() override;
  Task<bool> hasRememberedSession() override;
  Task<void> markExternalLogin() override;
  Task<bool> hasExternalLogin() override;
  Task<void> clearSessionTokens() override;
  Task<void> clear() override;
  // A legacy key the preference store refuses to remove is logged; the restore goes on.
  Task<void> purgeLegacyCredentials() override;
  Task<void> retryPendingDeletions() override;
  Task<void> endSession() override;
  bool signOutOwed() const override;
  bool sessionEnded() const override;
  Task<SignedOutTokens> readSignedOutTokens() override;
  Task<void> finishSignOut() override;

 private:
  std::shared_ptr<PreferenceStore> m_preferences;
  std::shared_ptr<SecureCredentialStore> m_credentials;
};

}  // namespace qv
