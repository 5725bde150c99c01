// The user's session on the client: sign-in (password, two-factor, Twitch), restore at start,
// silent renewal, sign-out and local clearing after an expiry. Every operation that starts or ends
// a session advances the session generation before its first suspension. Those operations run
// under a ticket their caller takes when the operation starts: they refuse a ticket that is no
// longer current, and store nothing once it stops being current.
#pragma once

#include "core/generation.h"
#include "core/result.h"
#include "core/task.h"
#include "entities/auth/auth_challenge_bo.h"
#include "entities/auth/auth_dtos.h"
#include "entities/auth/auth_result_bo.h"
#include "entities/auth/auth_session_bo.h"
#include "services/auth/session_ticket.h"

#include <QString>

#include <optional>

namespace qv {

class AuthenticationService {
 public:
  virtual ~AuthenticationService() = default;

  // Advanced by login, verifyTwoFactor, logout, clearLocalSession and acceptExternalSession only.
  virtual Generation::Ticket sessionGeneration() const = 0;
  // Starts a session operation: the tickets of every operation begun before stop being current.
  virtual SessionTicket beginOperation() = 0;
  // Whether neither a newer operation nor another session has replaced the ticket's operation. An
  // operation's own session change leaves its ticket current.
  virtual bool isCurrent(SessionTicket ticket) const = 0;

  // The access token in memory, else the stored one while storage may still hold the session.
  // Throws a SecureCredentialStoreException when the keychain cannot be read.
  virtual Task<std::optional<QString>> readAccessToken() = 0;

  virtual Task<Result<AuthResultBo>> login(SessionTicket ticket, QString email, QString password) = 0;
  virtual Task<Result<AuthSessionBo>> verifyTwoFactor(SessionTicket ticket, QString challengeToken, QString code) = 0;
  virtual Task<Result<AuthChallengeBo>> resendTwoFactor(QString challengeToken) = 0;
  // The server's message.
  virtual Task<Result<QString>> register_(QString email, QString password, QString passwordConfirmation) = 0;
  virtual Task<Result<QString>> recoverPassword(QString email) = 0;
  virtual Task<Result<QString>> changeEmail(QString email, QString password) = 0;

  // None when nothing is stored, or when the stored session can no longer be renewed. A session
  // that the backend could not confirm comes back with `offline` set.
  virtual Task<Result<std::optional<AuthSessionBo>>> restoreSession() = 0;
  // Concurrent callers share one renewal and its result; this service is the only owner of
  // renewal (the bearer-token step joins it). A session change lets the renewal of the old session
  // finish for its callers, and the next call starts a new one.
  virtual Task<Result<AuthSessionBo>> renewSession() = 0;
  // Whether a renewal of the current session is running.
  virtual bool isRenewing() const = 0;
  // Whether a session was taken up (a sign-in, a restore or a renewal gave one) and no session
  // change has ended it since. A renewal the backend refused for good leaves it held, with no
  // token: such a session has ended without anyone being told yet.
  virtual bool holdsSession() const = 0;

  // Once begun, its clearing of the stored session is never refused: a sign-out sticks.
  virtual Task<Result<void>> logout(SessionTicket ticket) = 0;
  // Session expiry: forgets the tokens and the remembered login but keeps the trusted device, like
  // logout never refused once begun. Throws the storage failure.
  virtual Task<void> clearLocalSession(SessionTicket ticket) = 0;
  // Forgets the stored trusted-device token once the backend has stopped trusting it, unless
  // another session has begun meanwhile.
  virtual Task<Result<void>> revokeCurrentTrustedDevice() = 0;
  // A sign-in answer obtained through Twitch.
  virtual Task<Result<AuthSessionBo>> acceptExternalSession(SessionTicket ticket, AuthResponseDto response) = 0;
};

}  // namespace qv
