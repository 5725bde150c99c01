// The user's session on the client: sign-in (password, two-factor, Twitch), restore at start,
// silent renewal, sign-out and local clearing after an expiry. Every operation that starts or ends
// a session advances the session generation before its first suspension, so a caller that reads
// `sessionGeneration()` right after starting one gets the generation that belongs to it.
#pragma once

#include "core/generation.h"
#include "core/result.h"
#include "core/task.h"
#include "entities/auth/auth_challenge_bo.h"
#include "entities/auth/auth_dtos.h"
#include "entities/auth/auth_result_bo.h"
#include "entities/auth/auth_session_bo.h"

#include <QString>

#include <optional>

namespace qv {

class AuthenticationService {
 public:
  virtual ~AuthenticationService() = default;

  // Advanced by login, verifyTwoFactor, logout, clearLocalSession and acceptExternalSession only.
  virtual Generation::Ticket sessionGeneration() const = 0;

  // The access token in memory, else the stored one while storage may still hold the session.
  // Throws a SecureCredentialStoreException when the keychain cannot be read.
  virtual Task<std::optional<QString>> readAccessToken() = 0;

  virtual Task<Result<AuthResultBo>> login(QString email, QString password) = 0;
  virtual Task<Result<AuthSessionBo>> verifyTwoFactor(QString challengeToken, QString code) = 0;
  virtual Task<Result<AuthChallengeBo>> resendTwoFactor(QString challengeToken) = 0;
  // The server's message.
  virtual Task<Result<QString>> register_(QString email, QString password, QString passwordConfirmation) = 0;
  virtual Task<Result<QString>> recoverPassword(QString email) = 0;
  virtual Task<Result<QString>> changeEmail(QString email, QString password) = 0;

  // None when nothing is stored, or when the stored session can no longer be renewed. A session
  // that the backend could not confirm comes back with `offline` set.
  virtual Task<Result<std::optional<AuthSessionBo>>> restoreSession() = 0;
  // Concurrent callers share one renewal and its result.
  virtual Task<Result<AuthSessionBo>> renewSession() = 0;

  virtual Task<Result<void>> logout() = 0;
  // Session expiry: forgets the tokens and the remembered login but keeps the trusted device.
  // Throws the storage failure.
  virtual Task<void> clearLocalSession() = 0;
  virtual Task<Result<void>> revokeCurrentTrustedDevice() = 0;
  // A sign-in answer obtained through Twitch.
  virtual Task<Result<AuthSessionBo>> acceptExternalSession(AuthResponseDto response) = 0;
};

}  // namespace qv
