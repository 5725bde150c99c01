// The signed-in session kept between runs: secrets in the keychain, only the e-mail, a "saved"
// flag and the names of items still to be deleted in the plain preference store. Sequences are not
// atomic; the authentication service runs every mutating call through its own serial queue.
#pragma once

#include "core/task.h"
#include "entities/auth/auth_session_bo.h"
#include "entities/auth/remembered_login_bo.h"

#include <QString>

#include <optional>

namespace qv {

class SessionStorageService {
 public:
  virtual ~SessionStorageService() = default;

  virtual Task<void> saveSession(AuthSessionBo session) = 0;
  virtual Task<void> updateTokens(QString accessToken, QString refreshToken) = 0;
  // Also forgets that the session came from a Twitch sign-in.
  virtual Task<void> saveRememberedLogin(RememberedLoginBo login) = 0;
  virtual Task<std::optional<RememberedLoginBo>> readRememberedLogin() = 0;
  // The remembered login's e-mail, else the saved session's.
  virtual Task<std::optional<QString>> readEmail() = 0;
  // Blank items count as absent (and are removed by the read); so do items a clear could not
  // delete, until they are deleted or written again.
  virtual Task<std::optional<QString>> readAccessToken() = 0;
  virtual Task<std::optional<QString>> readRefreshToken() = 0;
  virtual Task<std::optional<QString>> readTrustedDeviceToken() = 0;
  virtual Task<void> deleteTrustedDeviceToken() = 0;
  // Whether anything allows a session to be restored.
  virtual Task<bool> hasRememberedSession() = 0;
  virtual Task<void> markExternalLogin() = 0;
  virtual Task<bool> hasExternalLogin() = 0;
  // Forgets the session but keeps the trusted-device token. An item the keychain refuses to delete
  // (and every item after it) is remembered as still to be deleted before the failure is thrown.
  virtual Task<void> clearSessionTokens() = 0;
  // Forgets everything, the trusted-device token included, in the same way.
  virtual Task<void> clear() = 0;
  // Removes credentials an older release kept in the plain preference store.
  virtual Task<void> purgeLegacyCredentials() = 0;
  // Deletes again what an earlier clear left behind; what still cannot be deleted stays
  // remembered, and keeps reading as absent.
  virtual Task<void> retryPendingDeletions() = 0;
};

}  // namespace qv
