// The authentication service over the "auth/" REST client and the session storage. Two guards keep
// overlapping work from mixing sessions: the operation's ticket, re-checked after every await, and
// the storage queue, which runs writes one at a time and only while the ticket they were issued
// under is current.
#pragma once

#include "core/clock.h"
#include "core/serial_chain.h"
#include "core/single_flight.h"
#include "services/auth/auth_api_service.h"
#include "services/auth/authentication_service.h"
#include "services/auth/session_storage_service.h"

#include <functional>
#include <memory>

namespace qv {

class DjangoAuthenticationService final : public AuthenticationService {
 public:
  // `clock` decides whether an access token is still worth sending.
  DjangoAuthenticationService(std::shared_ptr<AuthApiService> api, std::shared_ptr<SessionStorageService> storage,
                              const Clock& clock = systemClock());

  Generation::Ticket sessionGeneration() const override { return m_tickets.generation(); }
  SessionTicket beginOperation() override { return m_tickets.beginAttempt(); }
  bool isCurrent(SessionTicket ticket) const override { return m_tickets.isCurrent(ticket); }
  Task<std::optional<QString>> readAccessToken() override;

  Task<Result<AuthResultBo>> login(SessionTicket ticket, QString email, QString password) override;
  Task<Result<AuthSessionBo>> verifyTwoFactor(SessionTicket ticket, QString challengeToken, QString code) override;
  Task<Result<AuthChallengeBo>> resendTwoFactor(QString challengeToken) override;
  Task<Result<QString>> register_(QString email, QString password, QString passwordConfirmation) override;
  Task<Result<QString>> recoverPassword(QString email) override;
  Task<Result<QString>> changeEmail(QString email, QString password) override;
  Task<Result<std::optional<AuthSessionBo>>> restoreSession() override;
  Task<Result<AuthSessionBo>> renewSession() override;
  bool isRenewing() const override { return m_renewal.isRunning(); }
  bool holdsSession() const override { return m_sessionHeld; }
  // Answers once the sign-out is recorded where the program keeps its own record (the preference
  // store), before the keychain is asked anything: from then on nothing stored reads as a session
  // and no start restores it. The server is told at once with the session's tokens in memory, and
  // the keychain items are deleted in the sign-out's storage turn. Without a token in memory the
  // server is told in that turn with the one read from the keychain; when the keychain cannot give
  // it, the sign-out stays owed and is completed at the next start (or before the next session is
  // stored). Fails only when the preference store refused the record.
  Task<Result<void>> logout(SessionTicket ticket) override;
  Task<void> clearLocalSession(SessionTicket ticket) override;
  Task<Result<void>> revokeCurrentTrustedDevice() override;
  Task<Result<AuthSessionBo>> acceptExternalSession(SessionTicket ticket, AuthResponseDto response) override;

 private:
  using StorageAction = std::function<Task<void>()>;
  using RefusalStep = std::function<Task<Result<AuthSessionBo>>()>;

  // Gives the ticket the operation goes on under.
  SessionTicket beginSessionChange(SessionTicket ticket);
  void forgetSessionInMemory();
  void forgetPendingTwoFactor();
  void rememberSession(const AuthSessionBo& session);
  void require(SessionTicket ticket) const;

  Task<void> storageWrite(SessionTicket ticket, StorageAction action);
  Task<void> storageWrite(SessionTicket ticket, Task<void> (SessionStorageService::*action)());
  // Plain functions, so no coroutine holds the lambdas they build across a suspension.
  Task<void> writeTokens(SessionTicket ticket, QString accessToken, QString refreshToken);
  Task<void> writeLoginAndSession(SessionTicket ticket, AuthSessionBo session, std::optional<RememberedLoginBo> login);
  Task<void> saveLoginAndSession(SessionTicket ticket, AuthSessionBo session, std::optional<RememberedLoginBo> login);
  Task<void> writeStep(SessionTicket ticket, StorageAction action);
  Task<void> storeSession(SessionTicket ticket, AuthSessionBo session, std::optional<RememberedLoginBo> login);
  Task<void> clearBestEffort(SessionTicket ticket);

  Task<std::optional<AuthSessionBo>> storedSession(std::optional<QString> accessToken, QString refreshToken);
  Task<AuthSessionBo> hydrate(AuthSessionBo session);
  Task<AuthSessionBo> persistLogin(SessionTicket ticket, AuthSessionBo session, std::optional<RememberedLoginBo> login);

  Task<AuthResultBo> loginBody(SessionTicket ticket, QString email, QString password);
  Task<AuthSessionBo> verifyTwoFactorBody(SessionTicket ticket, QString challengeToken, QString code,
                                          std::optional<RememberedLoginBo> login);
  Task<AuthChallengeBo> resendTwoFactorBody(SessionTicket ticket, QString challengeToken);
  Task<QString> changeEmailBody(QString email, QString password);
  Task<std::optional<AuthSessionBo>> restoreBody(SessionTicket ticket);
  Task<std::optional<AuthSessionBo>> restoreUnder(SessionTicket ticket);
  // The stored session confirmed by the backend, or kept offline when it cannot be reached; none
  // when its token was refused and has to be renewed.
  Task<std::optional<AuthSessionBo>> confirmStoredSession(SessionTicket ticket, AuthSessionBo stored);
  Task<std::optional<AuthSessionBo>> restoreByRenewal(SessionTicket ticket, std::optional<QString> storedRefresh);
  Task<Result<AuthSessionBo>> performRenewal(SessionTicket ticket);
  Task<Result<AuthSessionBo>> renewTokens(SessionTicket ticket);
  // The attempt's outcome; when the backend refused it (401) while the ticket is still current,
  // the outcome of `onRefused` instead. Other failures are thrown on.
  Task<Result<AuthSessionBo>> unlessRefused(SessionTicket ticket, Task<Result<AuthSessionBo>> attempt,
                                            RefusalStep onRefused);
  Task<Result<AuthSessionBo>> relogin(SessionTicket ticket);
  Task<Result<AuthSessionBo>> signInAgain(SessionTicket ticket, DiagnosticContext context);
  Task<Result<AuthSessionBo>> endStoredSession(SessionTicket ticket, DiagnosticContext context);
  Task<void> revokeBody(SessionTicket ticket);
  Task<AuthSessionBo> acceptExternalBody(SessionTicket ticket, AuthResponseDto response);

  std::shared_ptr<AuthApiService> m_api;
  std::shared_ptr<SessionStorageService> m_storage;
  const Clock& m_clock;
  std::optional<QString> m_accessToken;
  std::optional<QString> m_refreshToken;
  // The session's trusted-device token, so a sign-out can tell the server without the keychain.
  std::optional<QString> m_trustedDevice;
  SingleFlight<Result<AuthSessionBo>> m_renewal;
  SessionTickets m_tickets;
  SerialChain m_storageQueue;
  // False from a session change, or a restore that found nothing, until a session is remembered:
  // the tokens a previous run stored must not come back for a user who has just signed out.
  bool m_storageMayHoldSession = true;
  // From remembering a session until the next session change; a refused renewal keeps it.
  bool m_sessionHeld = false;
  std::optional<RememberedLoginBo> m_pendingTwoFactorLogin;
  std::optional<QString> m_pendingChallengeToken;
};

}  // namespace qv
