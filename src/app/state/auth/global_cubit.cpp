// Sign-in, two-factor, registration, Twitch polling, expiry and sign-out as steps of the one
// session state. Each operation runs under its own session ticket; whatever arrives once the
// ticket is stale, or the holder closed, is dropped.
#include "state/auth/global_cubit.h"

#include "entities/auth/normalized_email.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace qv {
namespace {

// Used when a login answer carries neither a session nor a challenge, where there is no service
// error to pass on.
const QString kGenericFailure = QStringLiteral("No hemos podido completar la operación. Inténtalo de nuevo.");

// Starts from the defaults instead of copying the current state, so an old error, message, profile
// or route to restore cannot leak into the next step. Steps that must keep such fields use
// `copyWith` or set them again.
GlobalState fresh(GlobalStatus status) { return GlobalState{.status = status}; }

GlobalState freshWithEmail(GlobalStatus status, QString email) {
  GlobalState next = fresh(status);
  next.email = std::move(email);
  return next;
}

GlobalState freshWithError(GlobalStatus status, AppError error, std::optional<QString> email = std::nullopt) {
  GlobalState next = fresh(status);
  next.email = std::move(email);
  next.error = std::move(error);
  return next;
}

GlobalState freshWithMessage(GlobalStatus status, QString message) {
  GlobalState next = fresh(status);
  next.message = std::move(message);
  return next;
}

// A two-factor state that keeps the timings shown so far.
GlobalState twoFactorState(GlobalStatus status, const GlobalState& current, std::optional<QString> email) {
  // The message and error of the previous step are dropped here; a caller with a failure to show
  // sets `error` on the returned state.
  GlobalState next = fresh(status);
  next.email = std::move(email);
  next.twoFactorExpiresIn = current.twoFactorExpiresIn;
  next.resendTwoFactorAvailableIn = current.resendTwoFactorAvailableIn;
  return next;
}

// Shows the full resend cooldown, so each caller also calls `startTwoFactorResendCooldown`, which
// sets the running count to the same value; otherwise the displayed time would stand still.
GlobalState challengeState(std::optional<QString> email, std::chrono::seconds expiresIn,
                           std::optional<QString> message = std::nullopt) {
  GlobalState next = fresh(GlobalStatus::awaitingTwoFactor);
  next.email = std::move(email);
  next.message = std::move(message);
  next.twoFactorExpiresIn = expiresIn;
  next.resendTwoFactorAvailableIn = GlobalCubit::kResendCooldown;
  return next;
}

// The caller trims first: `$` also matches before a final line break, so this pattern alone would
// accept "123456" followed by one. `[0-9]` keeps out digits of other scripts.
bool isSixDigits(const QString& code) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9]{6}$"));
  return pattern.match(code).hasMatch();
}

}  // namespace

GlobalCubit::GlobalCubit(std::shared_ptr<AuthenticationService> authentication,
                         std::shared_ptr<SessionExpirationService> expiration,
                         std::shared_ptr<ObservabilityService> observability,
                         std::shared_ptr<SessionRecoveryService> recovery, std::shared_ptr<TwitchAuthService> twitch,
                         Scheduler& scheduler, QObject* parent)
    : Cubit(GlobalState{}, parent),
      m_authentication(std::move(authentication)),
      m_expiration(std::move(expiration)),
      m_observability(std::move(observability)),
      m_recovery(std::move(recovery)),
      m_twitch(std::move(twitch)),
      m_scheduler(scheduler) {
  // Direct connections: both arrive inside the call that raised them.
  m_expirationSubscription = connect(
      m_expiration.get(), &SessionExpirationService::expirations, this, [this] { detach(expireSession()); },
      Qt::DirectConnection);
  m_renewalSubscription = connect(
      m_expiration.get(), &SessionExpirationService::renewals, this,
      [this](const AuthSessionBo& session) { applyRenewedSession(session); }, Qt::DirectConnection);
}

// Repeats the disconnects of `close` for a holder destroyed without it; disconnecting a connection
// that is already gone does nothing.
GlobalCubit::~GlobalCubit() {
  disconnect(m_expirationSubscription);
  disconnect(m_renewalSubscription);
}

// Timer and subscriptions go first, so neither a tick nor a session event reaches a closed holder.
// Operations still waiting are not cancelled: they find the holder closed through `current` when
// they resume.
void GlobalCubit::close() {
  if (isClosed()) return;
  m_resendCooldownTimer.cancel();
  disconnect(m_expirationSubscription);
  disconnect(m_renewalSubscription);
  CubitBase::close();
}

// The check after an await. A coroutine can resume when the holder no longer exists, so `self` is
// tested before anything is read through it, and callers must not touch members until this has
// returned true.
bool GlobalCubit::current(const QPointer<GlobalCubit>& self, SessionTicket ticket) {
  return self && !self->isClosed() && self->m_authentication->isCurrent(ticket);
}

// Runs one restore at a time. `m_restoring` has to be lowered on each way out after it is raised,
// including a stale ticket and an exception, or later calls would return at once for the rest of
// the holder's life.
Task<void> GlobalCubit::initializeSession() {
  if (m_restoring || isClosed()) co_return;
  m_restoring = true;
  QPointer<GlobalCubit> self(this);
  // A copy of the shared pointer in the coroutine's own frame keeps the service alive across the
  // await even if the holder goes meanwhile. The other operations do the same.
  const auto authentication = m_authentication;
  try {
    const SessionTicket ticket = authentication->beginOperation();
    emit(fresh(GlobalStatus::initializing));
    auto call = authentication->restoreSession();
    const Result<std::optional<AuthSessionBo>> restored = co_await std::move(call);
    // A stale ticket means a newer operation owns the state now, so nothing is emitted; the flag
    // still belongs to this call and is lowered if the holder exists.
    if (!current(self, ticket)) {
      if (self) m_restoring = false;
      co_return;
    }
    if (restored.isFailure()) {
      // A failed restore has a status of its own, apart from the successful answer that there is
      // no stored session, which leads to the plain sign-in.
      emit(freshWithError(GlobalStatus::sessionRestoreFailure, restored.error()));
    } else if (const std::optional<AuthSessionBo>& session = restored.value(); !session) {
      emit(fresh(GlobalStatus::unauthenticated));
    } else {
      record(AppProductEvent::sessionRestored);
      const AuthSessionBo restoredSession = *session;
      co_await completeAuthenticatedSession(ticket, restoredSession);
    }
  } catch (...) {
    if (self) m_restoring = false;
    throw;
  }
  // Completing the session awaits and notifies others, so the holder may be gone by now.
  if (self) m_restoring = false;
}

Task<void> GlobalCubit::login(QString email, QString password) {
  if (isClosed()) co_return;
  // The ticket is taken before the input is checked, so even a rejected form makes the answer of
  // an earlier operation stale, and that answer cannot replace the error shown here.
  const SessionTicket ticket = m_authentication->beginOperation();
  // Ends a Twitch sign-in in progress: its poll stops on the stale ticket, and without the attempt
  // `submitTwitchEmail` does nothing.
  m_twitchAttempt.reset();
  const QString normalized = normalizedEmail(email);
  // The password is sent as typed: spaces may be part of it.
  if (normalized.isEmpty() || password.isEmpty()) {
    emit(freshWithError(GlobalStatus::failure, AppError::validation(QStringLiteral("Introduce tu correo y contraseña."))));
    co_return;
  }
  emit(freshWithEmail(GlobalStatus::submitting, normalized));
  QPointer<GlobalCubit> self(this);
  const auto authentication = m_authentication;
  auto call = authentication->login(ticket, normalized, password);
  const Result<AuthResultBo> result = co_await std::move(call);
  if (!current(self, ticket)) co_return;
  if (result.isFailure()) {
    emit(freshWithError(GlobalStatus::failure, result.error(), normalized));
    co_return;
  }
  const AuthResultBo answer = result.value();
  co_await completeLoginResult(ticket, answer, normalized);
}

// An answer is a session, which finishes the sign-in, or a two-factor challenge, whose token and
// e-mail are kept for `verifyTwoFactor` and `resendTwoFactor`. The challenge branch ends the login
// without a session; verifying continues it under a new ticket.
Task<void> GlobalCubit::completeLoginResult(SessionTicket ticket, AuthResultBo result, QString email) {
  if (const std::optional<AuthSessionBo> session = result.session()) {
    record(AppProductEvent::loginSucceeded);
    const AuthSessionBo signedIn = *session;
    co_await completeAuthenticatedSession(ticket, signedIn);
    co_return;
  }
  if (const std::optional<AuthChallengeBo> challenge = result.challenge()) {
    m_challengeToken = challenge->challengeToken;
    m_pendingEmail = email;
    emit(challengeState(email, challenge->expiresIn));
    startTwoFactorResendCooldown();
    co_return;
  }
  emit(freshWithError(GlobalStatus::failure, AppError(AppErrorCode::unknown, kGenericFailure)));
}

void GlobalCubit::startTwoFactorResendCooldown() {
  // A resend can start a new cooldown while an old timer exists; two timers would count down twice
  // a second.
  m_resendCooldownTimer.cancel();
  m_resendCountdown = static_cast<int>(kResendCooldown.count());
  // The handle is a member, so the timer never outlives the holder.
  m_resendCooldownTimer = m_scheduler.repeating(std::chrono::seconds(1), [this] { onResendTick(); });
}

void GlobalCubit::onResendTick() {
  const GlobalStatus status = state().status;
  // `submitting` is accepted because the countdown goes on while a code is being verified or
  // resent. Any other status means the two-factor step was left, and the timer ends itself.
  if (isClosed() || (status != GlobalStatus::awaitingTwoFactor && status != GlobalStatus::submitting)) {
    m_resendCooldownTimer.cancel();
    return;
  }
  --m_resendCountdown;
  // The clamp keeps the shown time between 0 and the cooldown. A count of 1 becomes 0, shows 0 and
  // then cancels the timer.
  const auto remaining = std::chrono::seconds(std::clamp<int>(m_resendCountdown, 0, kResendCooldown.count()));
  emit(state().copyWith({.resendTwoFactorAvailableIn = remaining}));
  if (m_resendCountdown <= 0) m_resendCooldownTimer.cancel();
}

Task<void> GlobalCubit::resendTwoFactor() {
  if (isClosed()) co_return;
  // A resend waits for a running request and for whatever `canResendTwoFactor` demands of the
  // state. Returning before the ticket is taken leaves the running request valid.
  if (state().status == GlobalStatus::submitting || !state().canResendTwoFactor()) co_return;
  // Token and e-mail are set and cleared together. Without them there is no challenge to resend,
  // so the user starts over.
  if (!m_challengeToken || !m_pendingEmail) {
    returnToLogin();
    co_return;
  }
  const SessionTicket ticket = m_authentication->beginOperation();
  const QString email = *m_pendingEmail;
  const QString token = *m_challengeToken;
  emit(twoFactorState(GlobalStatus::submitting, state(), email));
  QPointer<GlobalCubit> self(this);
  const auto authentication = m_authentication;
  auto call = authentication->resendTwoFactor(token);
  const Result<AuthChallengeBo> result = co_await std::move(call);
  if (!current(self, ticket)) co_return;
  if (result.isFailure()) {
    // Reads `state()` again after the await, because ticks may have lowered the remaining time
    // since the request began. The old token stays, so a code already received can still be tried.
    GlobalState failed = twoFactorState(GlobalStatus::awaitingTwoFactor, state(), m_pendingEmail);
    failed.error = result.error();
    emit(failed);
    co_return;
  }
  const AuthChallengeBo challenge = result.value();
  // The new token replaces the old one before the state is shown, so the next verification goes
  // with the new challenge.
  m_challengeToken = challenge.challengeToken;
  emit(challengeState(m_pendingEmail, challenge.expiresIn, QStringLiteral("Te hemos enviado un código nuevo.")));
  startTwoFactorResendCooldown();
}

Task<void> GlobalCubit::verifyTwoFactor(QString code) {
  if (isClosed() || state().status == GlobalStatus::submitting) co_return;
  const SessionTicket ticket = m_authentication->beginOperation();
  // Reached when the pending login was cleared, for example by `returnToLogin` or an expiry; the
  // code then has no challenge to belong to.
  if (!m_challengeToken || !m_pendingEmail) {
    emit(freshWithError(GlobalStatus::unauthenticated,
                        AppError::validation(QStringLiteral("La verificación ha caducado. Inicia sesión de nuevo."))));
    co_return;
  }
  const QString trimmed = code.trimmed();
  const QString email = *m_pendingEmail;
  // A malformed code is answered locally, without a request, and the challenge and its timings
  // remain.
  if (!isSixDigits(trimmed)) {
    GlobalState invalid = twoFactorState(GlobalStatus::awaitingTwoFactor, state(), email);
    invalid.error = AppError::validation(QStringLiteral("Introduce el código completo de 6 dígitos."));
    emit(invalid);
    co_return;
  }
  emit(twoFactorState(GlobalStatus::submitting, state(), email));
  QPointer<GlobalCubit> self(this);
  const auto authentication = m_authentication;
  auto call = authentication->verifyTwoFactor(ticket, *m_challengeToken, trimmed);
  const Result<AuthSessionBo> result = co_await std::move(call);
  if (!current(self, ticket)) co_return;
  if (result.isFailure()) {
    // A refused code keeps the token and returns to the code step, so the user can enter another
    // one without signing in again.
    GlobalState failed = twoFactorState(GlobalStatus::awaitingTwoFactor, state(), m_pendingEmail);
    failed.error = result.error();
    emit(failed);
    co_return;
  }
  record(AppProductEvent::loginSucceeded);
  const AuthSessionBo session = result.value();
  co_await completeAuthenticatedSession(ticket, session);
}

void GlobalCubit::returnToLogin() {
  // Whatever the left step was still waiting for is dropped when it arrives.
  m_authentication->beginOperation();
  m_twitchAttempt.reset();
  clearPendingLogin();
  emit(fresh(GlobalStatus::unauthenticated));
}

// Forgets the challenge and its countdown together. A Twitch attempt is separate and is not
// touched; callers that leave that flow reset it themselves.
void GlobalCubit::clearPendingLogin() {
  m_resendCooldownTimer.cancel();
  m_challengeToken.reset();
  m_pendingEmail.reset();
}

Task<void> GlobalCubit::register_(bool acceptedEmailContact, bool acceptedTerms, QString email, QString password,
                                  QString passwordConfirmation) {
  if (isClosed()) co_return;
  const SessionTicket ticket = m_authentication->beginOperation();
  const QString normalized = normalizedEmail(email);
  std::optional<QString> broken;
  // Shows one broken rule at a time, in this order: with an empty confirmation and unaccepted
  // terms the user is first told to fill in the fields.
  if (normalized.isEmpty() || password.isEmpty() || passwordConfirmation.isEmpty())
    broken = QStringLiteral("Completa todos los campos.");
  else if (!acceptedEmailContact || !acceptedTerms)
    broken = QStringLiteral("Debes aceptar las condiciones, la política de privacidad y el contacto por correo.");
  else if (password != passwordConfirmation)
    broken = QStringLiteral("Las dos contraseñas no coinciden.");
  if (broken) {
    emit(freshWithError(GlobalStatus::failure, AppError::validation(*broken)));
    co_return;
  }
  emit(freshWithEmail(GlobalStatus::submitting, normalized));
  QPointer<GlobalCubit> self(this);
  const auto authentication = m_authentication;
  // The acceptances only gate the request; the backend is not told about them.
  auto call = authentication->register_(normalized, password, passwordConfirmation);
  const Result<QString> result = co_await std::move(call);
  if (!current(self, ticket)) co_return;
  if (result.isFailure()) {
    emit(freshWithError(GlobalStatus::failure, result.error(), normalized));
    co_return;
  }
  record(AppProductEvent::accountRegistered);
  // Registering does not sign in: the backend's text is shown with the e-mail, and a separate
  // login has to follow.
  GlobalState complete = freshWithMessage(GlobalStatus::registrationComplete, result.value());
  complete.email = normalized;
  emit(complete);
}

Task<void> GlobalCubit::loginWithTwitch() {
  if (isClosed()) co_return;
  // A second click while the attempt is starting or being polled is ignored. `twitchEmailRequired`
  // is not blocked, so the user can begin a new attempt from there.
  if (state().status == GlobalStatus::submitting || state().status == GlobalStatus::awaitingTwitch) co_return;
  const SessionTicket ticket = m_authentication->beginOperation();
  m_twitchAttempt.reset();
  emit(fresh(GlobalStatus::submitting));
  QPointer<GlobalCubit> self(this);
  const auto twitch = m_twitch;
  auto call = twitch->start();
  const Result<TwitchAttempt> started = co_await std::move(call);
  if (!current(self, ticket)) co_return;
  if (started.isFailure()) {
    emit(freshWithError(GlobalStatus::failure, started.error()));
    co_return;
  }
  const TwitchAttempt attempt = started.value();
  // Kept in the holder because `submitTwitchEmail` needs the same attempt later, after this
  // coroutine and its poll have ended.
  m_twitchAttempt = attempt;
  emit(freshWithMessage(GlobalStatus::awaitingTwitch, QStringLiteral("Autoriza Quorvanta en Twitch y vuelve aquí.")));
  // The poll runs on after this call returns, under the same ticket, so the next operation to take
  // a ticket ends it.
  detach(pollTwitch(attempt, ticket));
}

// Waits one interval, claims, and repeats while the answer is a waiting one. With a limit of N
// there are at most N claims before the timeout is shown. A session, a failure, a request for an
// e-mail or an unknown status ends it sooner.
Task<void> GlobalCubit::pollTwitch(TwitchAttempt attempt, SessionTicket ticket) {
  QPointer<GlobalCubit> self(this);
  const auto twitch = m_twitch;
  Scheduler& scheduler = m_scheduler;
  for (int polls = 0;;) {
    if (polls >= kTwitchMaxPolls) {
      if (current(self, ticket)) {
        m_twitchAttempt.reset();
        emit(freshWithError(GlobalStatus::failure, AppError::validation(QStringLiteral(
                                                        "La autorización de Twitch ha caducado. Vuelve a intentarlo."))));
      }
      co_return;
    }
    co_await scheduler.sleep(kTwitchPollInterval);
    if (!current(self, ticket)) co_return;
    // The user may have moved to another step during the sleep; claiming then would deliver a
    // result to a view that no longer waits for it.
    if (const GlobalStatus status = state().status;
        status != GlobalStatus::awaitingTwitch && status != GlobalStatus::twitchEmailRequired)
      co_return;
    // The ticket goes with the claim: a session it delivers is accepted only while this poll is
    // still what the user is waiting for.
    auto call = twitch->claim(attempt, ticket);
    const Result<TwitchClaim> claimed = co_await std::move(call);
    if (!current(self, ticket)) co_return;
    // A failed claim is not retried: the attempt is dropped and the user has to start again.
    if (claimed.isFailure()) {
      m_twitchAttempt.reset();
      emit(freshWithError(GlobalStatus::failure, claimed.error()));
      co_return;
    }
    const TwitchClaim claim = claimed.value();
    // Tested before the status text, so a delivered session signs in whatever the text says.
    if (claim.session) {
      m_twitchAttempt.reset();
      const AuthSessionBo session = *claim.session;
      co_await completeAuthenticatedSession(ticket, session);
      co_return;
    }
    // This poll ends but `m_twitchAttempt` is kept, because `submitTwitchEmail` returns at once
    // without it.
    if (claim.status == QLatin1String("email_required")) {
      // Polling resumes once the user has given an e-mail.
      emit(freshWithMessage(GlobalStatus::twitchEmailRequired,
                            QStringLiteral("Twitch no nos ha facilitado tu correo. Indícalo para completar el registro.")));
      co_return;
    }
    if (claim.status == QLatin1String("awaiting_email")) {
      emit(freshWithMessage(GlobalStatus::awaitingTwitch, QStringLiteral("Confirma tu correo y mantén Quorvanta abierta.")));
      ++polls;
      continue;
    }
    if (claim.status == QLatin1String("pending") || claim.status == QLatin1String("processing")) {
      ++polls;
      continue;
    }
    // Any status not handled above is final, including ones this code does not know; a conflict
    // gets its own text, the rest share one.
    m_twitchAttempt.reset();
    const QString text = claim.status == QLatin1String("account_conflict")
                             ? QStringLiteral("Ya existe una cuenta con ese correo. Entra con tu contraseña y vincula "
                                              "Twitch desde Ajustes.")
                             : QStringLiteral("No se pudo completar el acceso con Twitch. Vuelve a intentarlo.");
    emit(freshWithError(GlobalStatus::failure, AppError::validation(text)));
    co_return;
  }
}

Task<void> GlobalCubit::submitTwitchEmail(QString email) {
  if (isClosed() || !m_twitchAttempt) co_return;
  const TwitchAttempt attempt = *m_twitchAttempt;
  // The new ticket retires a poll still running for the attempt, so two polls never claim it under
  // valid tickets.
  const SessionTicket ticket = m_authentication->beginOperation();
  emit(fresh(GlobalStatus::submitting));
  QPointer<GlobalCubit> self(this);
  const auto twitch = m_twitch;
  // Sent as typed.
  auto call = twitch->provideEmail(attempt, email);
  const Result<void> provided = co_await std::move(call);
  if (!current(self, ticket)) co_return;
  if (provided.isFailure()) {
    // The attempt is kept and the e-mail step shown again, so the user can correct the address and
    // resubmit.
    emit(freshWithError(GlobalStatus::twitchEmailRequired, provided.error()));
    co_return;
  }
  emit(freshWithMessage(GlobalStatus::awaitingTwitch, QStringLiteral("Completando el acceso con Twitch…")));
  // Polling starts again with a count of 0, so time spent before the e-mail step does not shorten
  // the wait.
  detach(pollTwitch(attempt, ticket));
}

// The common end of restore, password login, two-factor and Twitch. It settles what an earlier
// expiry left behind, clears the pending login, announces the session and then shows the signed-in
// state. Callers pass the ticket they have just checked.
Task<void> GlobalCubit::completeAuthenticatedSession(SessionTicket ticket, AuthSessionBo session) {
  QPointer<GlobalCubit> self(this);
  const auto expiration = m_expiration;
  std::optional<QString> route;
  if (m_expiredSessionEmail) {
    // The same user, compared in normalized form, returns to the last remembered route. Without an
    // expiry before this sign-in the route stays empty.
    if (normalizedEmail(*m_expiredSessionEmail) == normalizedEmail(session.email)) {
      route = m_lastSafeRoute;
    } else {
      // Another user after an expiry: nothing of the previous one may be shown to them.
      co_await clearProtectedDataReported();
    }
  }
  // Clearing the data may have waited, and a newer operation may have started in that time; the
  // session is then not shown.
  if (!current(self, ticket)) co_return;
  // Used up by this sign-in: left in place, they would send a later one to an old route or compare
  // it with the wrong user.
  m_lastSafeRoute.reset();
  m_expiredSessionEmail.reset();
  m_expiring = false;
  clearPendingLogin();
  // Other code runs inside this call and the holder may not survive it, so `route` and `session`
  // are locals and `self` is checked before the state is emitted.
  expiration->notifyRenewed(session);
  if (!self) co_return;
  GlobalState signedIn = fresh(GlobalStatus::authenticated);
  signedIn.email = session.email;
  signedIn.profile = session.profile;
  signedIn.restoreRoute = route;
  emit(signedIn);
}

void GlobalCubit::applyRenewedSession(const AuthSessionBo& session) {
  // A renewal refreshes a signed-in state and never creates one, so one arriving after a sign-out
  // or an expiry cannot bring the user back.
  if (isClosed() || !state().isAuthenticated()) return;
  emit(state().copyWith({.email = session.email, .profile = session.profile, .clearError = true}));
}

// Drafts are preserved first, then the local session is cleared, then the user is asked to sign in
// again. The order matters because the drafts belong to the session being removed. A failure of
// either step does not stop the request to sign in.
Task<void> GlobalCubit::expireSession() {
  if (isClosed() || m_expiring) co_return;
  if (const GlobalStatus status = state().status;
      status == GlobalStatus::reauthenticationRequired || status == GlobalStatus::unauthenticated)
    co_return;
  // The status changes only after two awaits, so the status test above would let a second expiry
  // event through meanwhile; this flag stops it.
  m_expiring = true;
  QPointer<GlobalCubit> self(this);
  const auto authentication = m_authentication;
  const auto recovery = m_recovery;
  const SessionTicket ticket = authentication->beginOperation();
  clearPendingLogin();
  // Read before the state is replaced. The sign-in form shows it, and
  // `completeAuthenticatedSession` uses it to tell the same user from another one.
  m_expiredSessionEmail = state().email;
  try {
    co_await recovery->preserveAllowedDrafts();
  } catch (...) {
    // The expiry goes on without the drafts.
  }
  if (!self) co_return;
  if (!current(self, ticket)) {
    // A sign-in or sign-out happened meanwhile and wins.
    m_expiring = false;
    co_return;
  }
  try {
    auto call = authentication->clearLocalSession(ticket);
    co_await std::move(call);
  } catch (...) {
    // The user is asked to sign in again all the same.
  }
  if (!self) co_return;
  // Checked again because a sign-in may have begun while the local session was being cleared; its
  // state must not be overwritten.
  if (current(self, ticket)) {
    GlobalState expired = fresh(GlobalStatus::reauthenticationRequired);
    expired.email = m_expiredSessionEmail;
    expired.error = AppError(AppErrorCode::authentication, QStringLiteral("Tu sesión ha caducado. Inicia sesión de nuevo."));
    emit(expired);
  }
  m_expiring = false;
}

Task<void> GlobalCubit::logout() {
  if (isClosed() || state().status == GlobalStatus::loggingOut) co_return;
  const SessionTicket ticket = m_authentication->beginOperation();
  // Taken now because the state may change during the awaits; a failed logout shows it on the
  // sign-in form.
  const std::optional<QString> keptEmail = state().email;
  emit(state().copyWith({.status = GlobalStatus::loggingOut, .clearError = true}));
  QPointer<GlobalCubit> self(this);
  const auto authentication = m_authentication;
  auto call = authentication->logout(ticket);
  const Result<void> result = co_await std::move(call);
  if (!current(self, ticket)) co_return;
  // The service fails only when its local clear failed, after the server session was ended
  // anyway: staying "signed in" would leave the user in a session that no longer works, so the
  // failure is shown on the sign-in side instead.
  if (result.isSuccess()) record(AppProductEvent::logoutSucceeded);
  // From here both outcomes go the same way: the pending login and the protected data are cleared
  // even when the service reported a failure.
  clearPendingLogin();
  co_await clearProtectedDataReported();
  if (!current(self, ticket)) co_return;
  // After a deliberate sign-out the next user is not measured against an expired session, and no
  // route is restored.
  m_expiredSessionEmail.reset();
  if (result.isSuccess())
    emit(fresh(GlobalStatus::unauthenticated));
  else
    emit(freshWithError(GlobalStatus::unauthenticated, result.error(), keptEmail));
}

// Leaves the sign-in request after an expiry for good: the session is ended, the previous user's
// data cleared, and the remembered route and e-mail forgotten, so the next sign-in starts without
// them. The state stays as it is until the end.
Task<void> GlobalCubit::cancelReauthentication() {
  if (isClosed()) co_return;
  const SessionTicket ticket = m_authentication->beginOperation();
  QPointer<GlobalCubit> self(this);
  const auto authentication = m_authentication;
  auto call = authentication->logout(ticket);
  co_await std::move(call);  // its outcome does not change where the user goes
  if (!current(self, ticket)) co_return;
  co_await clearProtectedDataReported();
  if (!current(self, ticket)) co_return;
  m_lastSafeRoute.reset();
  m_expiredSessionEmail.reset();
  clearPendingLogin();
  emit(fresh(GlobalStatus::unauthenticated));
}

// A failure is reported and not thrown, so callers always reach their final state. It uses no
// member after the await and so needs no check of the holder; callers make their own.
Task<void> GlobalCubit::clearProtectedDataReported() {
  const auto recovery = m_recovery;
  try {
    co_await recovery->clearProtectedData();
  } catch (...) {
    reportDetachedException(std::current_exception());
  }
}

Task<void> GlobalCubit::revokeCurrentTrustedDevice() {
  if (isClosed() || state().status == GlobalStatus::revokingTrustedDevice) co_return;
  // The service call does not receive this ticket; it serves to notice that another operation
  // started while the call ran.
  const SessionTicket ticket = m_authentication->beginOperation();
  const std::optional<QString> keptEmail = state().email;
  // Works on copies of the current state, because the user stays signed in throughout and fields
  // such as the profile must survive all three statuses.
  emit(state().copyWith(
      {.status = GlobalStatus::revokingTrustedDevice, .email = keptEmail, .clearMessage = true, .clearError = true}));
  QPointer<GlobalCubit> self(this);
  const auto authentication = m_authentication;
  auto call = authentication->revokeCurrentTrustedDevice();
  const Result<void> result = co_await std::move(call);
  // A sign-out or an expiry meanwhile wins: neither outcome may put a signed-in status back.
  if (!current(self, ticket)) co_return;
  if (result.isSuccess())
    emit(state().copyWith(
        {.status = GlobalStatus::trustedDeviceRevoked,
         .email = keptEmail,
         .message = QStringLiteral("Este ordenador dejará de ser de confianza en el próximo inicio de sesión."),
         .clearError = true}));
  else
    emit(state().copyWith({.status = GlobalStatus::trustedDeviceRevocationFailure, .email = keptEmail,
                           .error = result.error()}));
}

// The status stays, so dismissing a notice does not move the user to another step.
void GlobalCubit::clearMessage() { emit(state().copyWith({.clearMessage = true, .clearError = true})); }

void GlobalCubit::rememberSafeRoute(const std::optional<QString>& name) {
  // Ignored names keep the earlier route. After "/lessons", a visit to "/auth" leaves "/lessons"
  // to return to; storing "/auth" would send the user back to the sign-in page after an expiry.
  if (!name || name->isEmpty() || *name == QLatin1String("/auth")) return;
  m_lastSafeRoute = name;
}

void GlobalCubit::record(AppProductEvent event) { m_observability->recordProductEvent(event); }

}  // namespace qv
