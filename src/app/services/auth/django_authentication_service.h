// The authentication service over the "auth/" REST client and the session storage. Two guards keep
// overlapping work from mixing sessions: the session generation, re-checked after every await,
// and the storage queue, which runs writes one at a time and only while the generation they were
// issued under is current.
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

  Generation::Ticket sessionGeneration() const override { return m_generation.current(); }
  Task<std::optional<QString>> readAccessToken() override;

  Task<Result<AuthResultBo>> login(QString email, QString password) override;
  Task<Result<AuthSessionBo>> verifyTwoFactor(QString challengeToken, QString code) override;
  Task<Result<AuthChallengeBo>> resendTwoFactor(QString challengeToken) override;
  Task<Result<QString>> register_(QString email, QString password, QString passwordConfirmation) override;
  Task<Result<QString>> recoverPassword(QString email) override;
  Task<Result<QString>> changeEmail(QString email, QString password) override;
  Task<Result<std::optional<AuthSessionBo>>> restoreSession() override;
  Task<Result<AuthSessionBo>> renewSession() override;
  // A failing local clear does not keep the refresh token alive on the server: the backend
  // sign-out is still sent, and the clear's failure is returned afterwards.
  Task<Result<void>> logout() override;
  Task<void> clearLocalSession() override;
  Task<Result<void>> revokeCurrentTrustedDevice() override;
  Task<Result<AuthSessionBo>> acceptExternalSession(AuthResponseDto response) override;

 private:
  using Ticket = Generation::Ticket;
  using StorageAction = std::function<Task<void>()>;

  Ticket beginSessionChange();
  void forgetSessionInMemory();
  void forgetPendingTwoFactor();
  void rememberSession(const AuthSessionBo& session);
  void requireGeneration(Ticket generation) const;

  Task<void> storageWrite(Ticket generation, StorageAction action);
  Task<void> storageWrite(Ticket generation, Task<void> (SessionStorageService::*action)());
  // Plain functions, so no coroutine holds the lambdas they build across a suspension.
  Task<void> writeTokens(Ticket generation, QString accessToken, QString refreshToken);
  Task<void> writeLoginAndSession(Ticket generation, AuthSessionBo session, std::optional<RememberedLoginBo> login);
  Task<void> writeStep(Ticket generation, StorageAction action);
  Task<void> storeSession(Ticket generation, AuthSessionBo session, std::optional<RememberedLoginBo> login);
  Task<void> clearBestEffort(Ticket generation);

  Task<std::optional<AuthSessionBo>> storedSession(std::optional<QString> accessToken, QString refreshToken);
  Task<AuthSessionBo> hydrate(AuthSessionBo session);
  Task<AuthSessionBo> persistLogin(Ticket generation, AuthSessionBo session, std::optional<RememberedLoginBo> login);

  Task<AuthResultBo> loginBody(Ticket generation, QString email, QString password);
  Task<AuthSessionBo> verifyTwoFactorBody(Ticket generation, QString challengeToken, QString code,
                                          std::optional<RememberedLoginBo> login);
  Task<AuthChallengeBo> resendTwoFactorBody(Ticket generation, QString challengeToken);
  Task<QString> changeEmailBody(QString email, QString password);
  Task<std::optional<AuthSessionBo>> restoreBody(Ticket generation);
  Task<std::optional<AuthSessionBo>> restoreUnder(Ticket generation);
  // The stored session confirmed by the backend, or kept offline when it cannot be reached; none
  // when its token was refused and has to be renewed.
  Task<std::optional<AuthSessionBo>> confirmStoredSession(Ticket generation, AuthSessionBo stored);
  Task<std::optional<AuthSessionBo>> restoreByRenewal(Ticket generation, std::optional<QString> storedRefresh);
  Task<Result<AuthSessionBo>> performRenewal(Ticket generation);
  Task<Result<AuthSessionBo>> relogin(Ticket generation);
  Task<Result<void>> logoutBody(Ticket generation, std::optional<QString> refreshToken);
  Task<void> revokeBody();
  Task<AuthSessionBo> acceptExternalBody(Ticket generation, AuthResponseDto response);

  std::shared_ptr<AuthApiService> m_api;
  std::shared_ptr<SessionStorageService> m_storage;
  const Clock& m_clock;
  std::optional<QString> m_accessToken;
  std::optional<QString> m_refreshToken;
  SingleFlight<Result<AuthSessionBo>> m_renewal;
  Generation m_generation;
  SerialChain m_storageQueue;
  // False from a session change, or a restore that found nothing, until a session is remembered:
  // the tokens a previous run stored must not come back for a user who has just signed out.
  bool m_storageMayHoldSession = true;
  std::optional<RememberedLoginBo> m_pendingTwoFactorLogin;
  std::optional<QString> m_pendingChallengeToken;
};

}  // namespace qv
