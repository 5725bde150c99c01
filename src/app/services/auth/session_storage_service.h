// The signed-in session kept between runs: secrets in the keychain, only the e-mail, a "saved"
// flag, the names of items still to be deleted and whether a sign-out is still owed to the server
// in the plain preference store. Sequences are not atomic; the authentication service runs every
// mutating call through its own serial queue, except the sign-out's record (endSession), which
// must take effect while the keychain or the queue is stuck.
#pragma once

#include "core/task.h"
#include "entities/auth/auth_session_bo.h"
#include "entities/auth/remembered_login_bo.h"

#include <QString>

#include <optional>

namespace qv {

// What the server's sign-out of a signed-out session is sent with.
struct SignedOutTokens {
  std::optional<QString> refreshToken;
  std::optional<QString> trustedDevice;
};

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

  // The sign-out's own record, made without asking the keychain: every item waits to be deleted
  // (so reads find none and no start restores the session), the saved e-mail and "saved" flag go,
  // and the server's sign-out is owed. Tries every part; throws SessionPreferenceError when the
  // preference store refused one.
  virtual Task<void> endSession() = 0;
  // Whether the server's sign-out of the stored session has still to be sent.
  virtual bool signOutOwed() const = 0;
  // Whether nothing stored can restore a session, known without the keychain: a sign-out is owed,
  // or every item a session is restored from waits to be deleted.
  virtual bool sessionEnded() const = 0;
  // The owed sign-out's tokens, read from the keychain although they wait to be deleted. A refresh
  // token the keychain cannot give throws; a trusted device it cannot give counts as none.
  virtual Task<SignedOutTokens> readSignedOutTokens() = 0;
  // The sign-out was sent, or no longer can be: forgets that it is owed, then deletes every item as
  // clear() does.
  virtual Task<void> finishSignOut() = 0;
};

}  // namespace qv
