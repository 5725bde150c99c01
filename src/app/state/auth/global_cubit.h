// The user's session as the whole program sees it. Drives every step of the sign-in page
// (restore at start, password and two-factor sign-in with the resend countdown, registration,
// Twitch by polling, re-authentication after an expiry) and tells the rest of the program whether
// someone is signed in. Every effect goes through the services it is given.
#pragma once

#include "core/clock.h"
#include "core/cubit.h"
#include "core/task.h"
#include "entities/auth/auth_result_bo.h"
#include "entities/auth/auth_session_bo.h"
#include "entities/auth/twitch_attempt.h"
#include "services/auth/authentication_service.h"
#include "services/auth/session_expiration_service.h"
#include "services/auth/session_recovery_service.h"
#include "services/auth/twitch_auth_service.h"
#include "services/observability/observability_service.h"
#include "state/auth/global_state.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace qv {

class GlobalCubit final : public Cubit<GlobalState> {
  Q_OBJECT

 public:
  // The resend countdown and the Twitch polling run on `scheduler`.
  GlobalCubit(std::shared_ptr<AuthenticationService> authentication,
              std::shared_ptr<SessionExpirationService> expiration, std::shared_ptr<ObservabilityService> observability,
              std::shared_ptr<SessionRecoveryService> recovery, std::shared_ptr<TwitchAuthService> twitch,
              Scheduler& scheduler = systemScheduler(), QObject* parent = nullptr);
  ~GlobalCubit() override;

  static constexpr std::chrono::seconds kResendCooldown{60};
  static constexpr std::chrono::seconds kTwitchPollInterval{5};
  static constexpr int kTwitchMaxPolls = 720;

  // A second call while a restore runs returns at once.
  Task<void> initializeSession();
  Task<void> login(QString email, QString password);
  Task<void> verifyTwoFactor(QString code);
  Task<void> resendTwoFactor();
  void returnToLogin();
  Task<void> register_(bool acceptedEmailContact, bool acceptedTerms, QString email, QString password,
                       QString passwordConfirmation);
  Task<void> loginWithTwitch();
  Task<void> submitTwitchEmail(QString email);
  Task<void> logout();
  Task<void> cancelReauthentication();
  Task<void> revokeCurrentTrustedDevice();
  void clearMessage();
  // Fed by the navigator; "/auth" and empty names are not places to come back to.
  void rememberSafeRoute(const std::optional<QString>& name);

  // Stops the countdown and both subscriptions; no state is emitted afterwards.
  void close() override;

 private:
  // Every operation takes a ticket when it starts, which makes the tickets of all earlier ones
  // stale. This is the one gate for what arrives after an await: the holder is still alive and
  // open, and nothing has replaced the operation (another operation, or a session it did not start).
  static bool current(const QPointer<GlobalCubit>& self, SessionTicket ticket);

  Task<void> completeLoginResult(SessionTicket ticket, AuthResultBo result, QString email);
  Task<void> completeAuthenticatedSession(SessionTicket ticket, AuthSessionBo session);
  void startTwoFactorResendCooldown();
  void onResendTick();
  // Polls while `ticket` stays current: any other operation stops it at its next check.
  Task<void> pollTwitch(TwitchAttempt attempt, SessionTicket ticket);
  Task<void> expireSession();
  void applyRenewedSession(const AuthSessionBo& session);
  void clearPendingLogin();
  // Failures are reported, never thrown: the session change they belong to still completes.
  Task<void> clearProtectedDataReported();
  void record(AppProductEvent event);

  std::shared_ptr<AuthenticationService> m_authentication;
  std::shared_ptr<SessionExpirationService> m_expiration;
  std::shared_ptr<ObservabilityService> m_observability;
  std::shared_ptr<SessionRecoveryService> m_recovery;
  std::shared_ptr<TwitchAuthService> m_twitch;
  Scheduler& m_scheduler;

  std::optional<TwitchAttempt> m_twitchAttempt;
  QMetaObject::Connection m_expirationSubscription;
  QMetaObject::Connection m_renewalSubscription;
  std::optional<QString> m_challengeToken;
  std::optional<QString> m_pendingEmail;
  std::optional<QString> m_expiredSessionEmail;
  std::optional<QString> m_lastSafeRoute;
  bool m_expiring = false;
  TimerHandle m_resendCooldownTimer;
  int m_resendCountdown = 0;
  bool m_restoring = false;
};

}  // namespace qv
