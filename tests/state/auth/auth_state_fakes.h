// Scripted stand-ins for the services behind the session state holders: answers set per
// operation, calls recorded, and a gate that holds calls until the test lets them go.
#pragma once

#include "services/auth/authentication_service.h"
#include "services/auth/session_recovery_service.h"
#include "services/auth/twitch_auth_service.h"

#include "support/call_gate.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace qv::test {

// The session and its profile carry the same address, so a test that needs them to differ changes
// one afterwards. The tokens are fixed and do not tell users apart.
inline AuthSessionBo sessionFor(const QString& email) {
  return AuthSessionBo{.accessToken = QStringLiteral("access"),
                       .refreshToken = QStringLiteral("refresh"),
                       .email = email,
                       .profile = SessionProfileBo{email}};
}

// Answers are returned through std::as_const: co_return of a plain member would move it out.
class ScriptedAuthenticationService final : public AuthenticationService {
 public:
  // Tickets are handled by a real SessionTickets object and not scripted, so a cubit that asks
  // whether its ticket is still current gets an answer that follows the operations run here.
  Generation::Ticket sessionGeneration() const override { return tickets.generation(); }
  SessionTicket beginOperation() override { return tickets.beginAttempt(); }
  bool isCurrent(SessionTicket ticket) const override { return tickets.isCurrent(ticket); }
  Task<std::optional<QString>> readAccessToken() override { co_return std::nullopt; }

  // The order matters: the session change and the call are registered before the gate, so a held
  // login is already visible to other operations and to the test. The answer is read after the
  // gate, so a test may still replace it while the call waits. The parameters are taken by value
  // because references could dangle once the coroutine suspends.
  Task<Result<AuthResultBo>> login(SessionTicket ticket, QString email, QString password) override {
    tickets.changeSession(ticket);
    calls << QStringLiteral("login %1 [%2]").arg(email, password);
    co_await gate.pass();
    co_return std::as_const(loginAnswer);
  }
  Task<Result<AuthSessionBo>> verifyTwoFactor(SessionTicket ticket, QString challengeToken, QString code) override {
    tickets.changeSession(ticket);
    calls << QStringLiteral("verify %1 %2").arg(challengeToken, code);
    co_await gate.pass();
    co_return std::as_const(verifyAnswer);
  }
  // Resending takes no ticket and leaves the tickets untouched, unlike login and verification.
  Task<Result<AuthChallengeBo>> resendTwoFactor(QString challengeToken) override {
    calls << QStringLiteral("resend %1").arg(challengeToken);
    co_await gate.pass();
    co_return std::as_const(resendAnswer);
  }
  Task<Result<QString>> register_(QString email, QString password, QString confirmation) override {
    calls << QStringLiteral("register %1 [%2] [%3]").arg(email, password, confirmation);
    co_await gate.pass();
    co_return std::as_const(registerAnswer);
  }
  // Recovery and e-mail change share messageAnswer, so setting it scripts both; the recorded verb
  // tells them apart.
  Task<Result<QString>> recoverPassword(QString email) override {
    calls << QStringLiteral("recover %1").arg(email);
    co_await gate.pass();
    co_return std::as_const(messageAnswer);
  }
  Task<Result<QString>> changeEmail(QString email, QString password) override {
    calls << QStringLiteral("change %1 [%2]").arg(email, password);
    co_await gate.pass();
    co_return std::as_const(messageAnswer);
  }
  Task<Result<std::optional<AuthSessionBo>>> restoreSession() override {
    calls << QStringLiteral("restore");
    co_await gate.pass();
    co_return std::as_const(restoreAnswer);
  }
  // Renewal fails at once and is neither recorded nor held by the gate.
  Task<Result<AuthSessionBo>> renewSession() override { co_return Failure{AppError::genericFailure()}; }
  bool isRenewing() const override { return false; }
  bool holdsSession() const override { return false; }
  Task<Result<void>> logout(SessionTicket ticket) override {
    tickets.changeSession(ticket);
    calls << QStringLiteral("logout");
    co_await gate.pass();
    co_return std::as_const(logoutAnswer);
  }
  // Task<void> has no Result to carry a failure, so a failing clear is reported by an exception.
  // It is thrown after the call was recorded and the gate passed, so a failed clear still appears
  // in the calls.
  Task<void> clearLocalSession(SessionTicket ticket) override {
    tickets.changeSession(ticket);
    calls << QStringLiteral("clearLocalSession");
    co_await gate.pass();
    if (clearLocalFails) throw std::runtime_error("keychain refused");
  }
  Task<Result<void>> revokeCurrentTrustedDevice() override {
    calls << QStringLiteral("revoke");
    co_await gate.pass();
    co_return std::as_const(revokeAnswer);
  }
  // The ticket changes the session even though the operation then fails, and no call is recorded.
  Task<Result<AuthSessionBo>> acceptExternalSession(SessionTicket ticket, AuthResponseDto) override {
    tickets.changeSession(ticket);
    co_return Failure{AppError::genericFailure()};
  }

  SessionTickets tickets;
  // One gate serves every gated operation of this service: holding it stops a restore and a login
  // alike, and opening it lets both continue.
  CallGate gate;
  QStringList calls;
  Result<AuthResultBo> loginAnswer = Success{AuthResultBo(sessionFor(QStringLiteral("ana@x.com")))};
  Result<AuthSessionBo> verifyAnswer = Success{sessionFor(QStringLiteral("ana@x.com"))};
  // The token differs from the "challenge-1" that the tests hand out at login, so a later
  // verification shows which challenge the cubit holds.
  Result<AuthChallengeBo> resendAnswer = Success{AuthChallengeBo{QStringLiteral("challenge-2"), std::chrono::seconds(600)}};
  Result<QString> registerAnswer = Success{QStringLiteral("Revisa tu correo para activar la cuenta.")};
  Result<QString> messageAnswer = Success{QStringLiteral("Te hemos enviado un enlace.")};
  // Success around an empty optional means that no session was stored, which is distinct from a
  // failed restore.
  Result<std::optional<AuthSessionBo>> restoreAnswer = Success{std::optional<AuthSessionBo>()};
  Result<void> logoutAnswer = Success{};
  Result<void> revokeAnswer = Success{};
  bool clearLocalFails = false;
};

// The overridden operations answer from the fields below and use none of the four null arguments
// passed to the base.
class ScriptedTwitchAuthService final : public TwitchAuthService {
 public:
  ScriptedTwitchAuthService() : TwitchAuthService(nullptr, nullptr, nullptr, nullptr) {}

  Task<Result<TwitchAttempt>> start() override {
    ++starts;
    co_return std::as_const(startAnswer);
  }
  // Counts the claim and keeps its token, then takes the next scripted answer. With the queue
  // empty it answers "pending", so a test scripts just the claims it cares about and can let
  // polling run on.
  Task<Result<TwitchClaim>> claim(TwitchAttempt attempt, SessionTicket) override {
    ++claims;
    lastClaimToken = attempt.claimToken;
    if (!claimAnswers.empty()) {
      // The answer is copied before pop_front destroys the element that front refers to.
      Result<TwitchClaim> next = claimAnswers.front();
      claimAnswers.pop_front();
      co_return next;
    }
    co_return Result<TwitchClaim>(Success{TwitchClaim{QStringLiteral("pending"), std::nullopt}});
  }
  Task<Result<void>> provideEmail(TwitchAttempt, QString email) override {
    // The address is stored as received and before the gate, so tests can see whether the caller
    // changed it.
    providedEmails << email;
    co_await gate.pass();
    co_return std::as_const(provideAnswer);
  }

  int starts = 0;
  int claims = 0;
  QString lastClaimToken;
  Result<TwitchAttempt> startAnswer = Success{TwitchAttempt{QStringLiteral("claim-1")}};
  // Used first, then "pending" for ever.
  std::deque<Result<TwitchClaim>> claimAnswers;
  QStringList providedEmails;
  Result<void> provideAnswer = Success{};
  CallGate gate;  // holds the e-mail step
};

// Both operations count themselves before they wait or throw, so a held or failing call is still
// counted.
class RecordingSessionRecovery final : public SessionRecoveryService {
 public:
  Task<void> clearProtectedData() override {
    ++clears;
    // The callback runs before the gate, at the moment of the call, which lets a test look at the
    // cubit's state just then. It is optional, and calling an empty std::function would throw.
    if (onClear) onClear();
    co_await gate.pass();
    if (clearFails) throw std::runtime_error("local cache unavailable");
  }
  Task<void> preserveAllowedDrafts() override {
    ++preserves;
    co_await gate.pass();
    if (preserveFails) throw std::runtime_error("drafts unavailable");
  }

  int clears = 0;
  int preserves = 0;
  bool clearFails = false;
  bool preserveFails = false;
  std::function<void()> onClear;
  // Shared by both operations, so holding it stops clearing as well as draft preservation.
  CallGate gate;
};

}  // namespace qv::test
