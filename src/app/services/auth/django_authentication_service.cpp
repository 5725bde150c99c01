// Sign-in, restore, renewal, re-login and sign-out over the REST client and the session storage.
#include "services/auth/django_authentication_service.h"

#include "core/app_error_mapper.h"
#include "core/format_error.h"
#include "entities/auth/auth_response_dto_mapper.h"
#include "entities/auth/normalized_email.h"
#include "entities/auth/session_profile_dto_mapper.h"
#include "services/auth/authentication_errors.h"
#include "services/auth/jwt_payload.h"
#include "services/auth/preferences_session_storage_service.h"
#include "services/http/http_error_mapper.h"
#include "services/http/http_failure.h"

#include <source_location>

namespace qv {
namespace {

const QString kBearer = QStringLiteral("Bearer ");

DiagnosticContext contextFor(DiagnosticAction action, QList<DiagnosticVariable> variables = {}) {
  return {.area = DiagnosticArea::authentication, .action = action, .variables = std::move(variables)};
}

QList<DiagnosticVariable> credentialsPresent(const QString& email, const QString& password) {
  return {{DiagnosticVariableName::usernamePresent, !email.isEmpty()},
          {DiagnosticVariableName::passwordPresent, !password.isEmpty()}};
}

// What a step threw, and whether it was the backend refusing the credentials it was given.
struct CaughtFailure {
  std::exception_ptr error;
  bool refused = false;

  static CaughtFailure of(std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const HttpFailure& failure) {
      return {error, failure.response() && failure.response()->statusCode == 401};
    } catch (...) {
      return {error, false};
    }
  }
  explicit operator bool() const { return static_cast<bool>(error); }
};

// A backend that cannot be reached (or is failing) is no reason to throw a session away.
bool isUnreachable(const AppError& error) {
  return error.code() == AppErrorCode::offline || error.code() == AppErrorCode::serviceUnavailable;
}

// The guard of every operation: a keychain failure becomes a keychain error.
template <typename T>
Task<Result<T>> guardedSession(DiagnosticContext context, std::function<Task<T>()> body,
                               std::source_location where = std::source_location::current()) {
  return guarded(std::move(context), std::move(body), sessionFailureMapping(), where);
}

Failure sessionFailure(const std::exception_ptr& thrown, const DiagnosticContext& context,
                       std::source_location where = std::source_location::current()) {
  return Failure{mapSessionFailure(thrown, StackTrace::capture(where), context)};
}

Task<QString> messageOf(Task<MessageResponseDto> call) {
  const MessageResponseDto answer = co_await std::move(call);
  co_return answer.message;
}

// The refusal of an operation whose ticket was already stale when it was called: it does nothing.
template <typename T>
Task<Result<T>> refusedAsStale(DiagnosticContext context) {
  co_return sessionFailure(std::make_exception_ptr(sessionChangedError()), context);
}

Task<void> throwSessionChanged() {
  throw sessionChangedError();
  co_return;
}

// A sign-out under way: its own record in the preference store, and the server being told.
struct SignOutProgress {
  AsyncEvent recorded;
  std::exception_ptr recordFailure;
  AsyncEvent told;
};

Task<void> recordSignOut(std::shared_ptr<SessionStorageService> storage, std::shared_ptr<SignOutProgress> progress) {
  try {
    co_await storage->endSession();
  } catch (...) {
    progress->recordFailure = std::current_exception();
  }
  progress->recorded.set();
}

// Every failure is ignored: the server session ends on its own, and the local sign-out does not
// depend on it.
Task<void> sendSignOut(std::shared_ptr<AuthApiService> api, SignedOutTokens tokens) {
  if (!tokens.refreshToken) co_return;
  try {
    auto call = api->logout(LogoutRequestDto{*tokens.refreshToken, tokens.trustedDevice});
    co_await std::move(call);
  } catch (...) {
  }
}

Task<void> tellServer(std::shared_ptr<AuthApiService> api, SignedOutTokens tokens,
                      std::shared_ptr<SignOutProgress> progress) {
  co_await sendSignOut(std::move(api), std::move(tokens));
  progress->told.set();
}

// The rest of a sign-out, in a storage turn: the server is told with the ended session's tokens
// read from the keychain (unless `told` already), then the keychain items go. A refresh token the
// keychain cannot give keeps everything as it is, the sign-out still owed, for the next start or
// the next sign-in; items that cannot be deleted stay listed and read as absent.
Task<void> completeSignOut(std::shared_ptr<SessionStorageService> storage, std::shared_ptr<AuthApiService> api,
                           bool told) {
  if (!told) {
    SignedOutTokens tokens;
    try {
      tokens = co_await storage->readSignedOutTokens();
    } catch (...) {
      qCWarning(lcSessionStorage) << "The keychain could not be read; the server's sign-out is sent later.";
      co_return;
    }
    co_await sendSignOut(api, tokens);
  }
  try {
    co_await storage->finishSignOut();
  } catch (...) {
    // Logged by the storage; what is left is retried at the next start.
  }
}

// The sign-out's turn in the storage queue: after its record, and after the server was told with
// the tokens the session had in memory, or else with those read from the keychain.
Task<void> cleanUpSignOut(std::shared_ptr<SessionStorageService> storage, std::shared_ptr<AuthApiService> api,
                          std::shared_ptr<SignOutProgress> progress, bool telling) {
  co_await progress->recorded.wait();
  if (telling) co_await progress->told.wait();
  co_await completeSignOut(std::move(storage), std::move(api), telling);
}

// What a start does with a session known to be over, in the storage queue and never refused: an
// owed sign-out is completed, then the usual clean-up of what an older release or an earlier clear
// left behind.
Task<void> tidyEndedSession(std::shared_ptr<SessionStorageService> storage, std::shared_ptr<AuthApiService> api) {
  if (storage->signOutOwed()) {
    co_await completeSignOut(storage, api, false);
    // The refresh token stays in the keychain until the server has been told with it.
    if (storage->signOutOwed()) co_return;
  }
  try {
    co_await storage->purgeLegacyCredentials();
    co_await storage->retryPendingDeletions();
  } catch (...) {
    // Tried again at the next start.
  }
}

Task<Result<void>> signedOutLocally(std::shared_ptr<SignOutProgress> progress, DiagnosticContext context) {
  co_await progress->recorded.wait();
  if (progress->recordFailure) co_return sessionFailure(progress->recordFailure, context);
  co_return Success{};
}

}  // namespace

DjangoAuthenticationService::DjangoAuthenticationService(std::shared_ptr<AuthApiService> api,
                                                         std::shared_ptr<SessionStorageService> storage,
                                                         const Clock& clock)
    : m_api(std::move(api)), m_storage(std::move(storage)), m_clock(clock) {}

// ---- shared steps ----

SessionTicket DjangoAuthenticationService::beginSessionChange(SessionTicket ticket) {
  // A renewal of the old session must never be joined by a caller of the new one.
  m_renewal.forget();
  forgetSessionInMemory();
  m_sessionHeld = false;
  return m_tickets.changeSession(ticket);
}

void DjangoAuthenticationService::forgetSessionInMemory() {
  m_storageMayHoldSession = false;
  m_accessToken.reset();
  m_refreshToken.reset();
  m_trustedDevice.reset();
}

void DjangoAuthenticationService::forgetPendingTwoFactor() {
  m_pendingTwoFactorLogin.reset();
  m_pendingChallengeToken.reset();
}

void DjangoAuthenticationService::rememberSession(const AuthSessionBo& session) {
  m_storageMayHoldSession = true;
  m_sessionHeld = true;
  m_accessToken = session.accessToken;
  m_refreshToken = session.refreshToken;
  m_trustedDevice = session.trustedDeviceToken.isEmpty() ? std::nullopt : std::optional(session.trustedDeviceToken);
}

void DjangoAuthenticationService::require(SessionTicket ticket) const {
  if (!isCurrent(ticket)) throw sessionChangedError();
}

Task<void> DjangoAuthenticationService::storageWrite(SessionTicket ticket, StorageAction action) {
  return m_storageQueue.run([this, ticket, action = std::move(action)] { return writeStep(ticket, action); });
}

Task<void> DjangoAuthenticationService::storageWrite(SessionTicket ticket,
                                                     Task<void> (SessionStorageService::*action)()) {
  return storageWrite(ticket, [storage = m_storage, action] { return ((*storage).*action)(); });
}

Task<void> DjangoAuthenticationService::writeTokens(SessionTicket ticket, QString accessToken, QString refreshToken) {
  return storageWrite(ticket, [storage = m_storage, accessToken, refreshToken] {
    return storage->updateTokens(accessToken, refreshToken);
  });
}

Task<void> DjangoAuthenticationService::writeLoginAndSession(SessionTicket ticket, AuthSessionBo session,
                                                             std::optional<RememberedLoginBo> login) {
  return storageWrite(ticket, [this, ticket, session, login] { return saveLoginAndSession(ticket, session, login); });
}

Task<void> DjangoAuthenticationService::saveLoginAndSession(SessionTicket ticket, AuthSessionBo session,
                                                            std::optional<RememberedLoginBo> login) {
  auto storage = m_storage;
  // The keychain answers again: the server hears of the earlier sign-out before its refresh token
  // is replaced.
  if (storage->signOutOwed()) co_await completeSignOut(storage, m_api, false);
  if (login) co_await storage->saveRememberedLogin(*login);
  co_await storage->saveSession(session);
  if (isCurrent(ticket)) co_return;
  // Whoever asked for this session moved on while it was being written, so it must not be found
  // at the next start. Still this write's turn: nothing a newer operation stores is touched.
  co_await storage->clearSessionTokens();
  throw sessionChangedError();
}

Task<void> DjangoAuthenticationService::writeStep(SessionTicket ticket, StorageAction action) {
  // Checked when the write's turn comes, not when it was queued.
  require(ticket);
  co_await action();
}

Task<void> DjangoAuthenticationService::storeSession(SessionTicket ticket, AuthSessionBo session,
                                                     std::optional<RememberedLoginBo> login) {
  co_await writeLoginAndSession(ticket, session, login);
  require(ticket);
  rememberSession(session);
}

Task<void> DjangoAuthenticationService::clearBestEffort(SessionTicket ticket) {
  if (!isCurrent(ticket)) co_return;
  forgetSessionInMemory();
  try {
    co_await storageWrite(ticket, &SessionStorageService::clearSessionTokens);
  } catch (...) {
    // The session is already unusable in memory, and what the keychain refuses to delete now reads
    // as absent until the next start deletes it.
  }
}

Task<std::optional<AuthSessionBo>> DjangoAuthenticationService::storedSession(std::optional<QString> accessToken,
                                                                              QString refreshToken) {
  if (!accessToken || !isUsableAccessToken(*accessToken, m_clock.now())) co_return std::nullopt;
  auto storage = m_storage;
  const std::optional<QString> email = co_await storage->readEmail();
  const std::optional<QString> trustedDevice = co_await storage->readTrustedDeviceToken();
  if (!email || email->trimmed().isEmpty()) co_return std::nullopt;
  AuthSessionBo session;
  session.accessToken = *accessToken;
  session.refreshToken = refreshToken;
  session.email = *email;
  session.trustedDeviceToken = trustedDevice.value_or(QString());
  co_return session;
}

Task<AuthSessionBo> DjangoAuthenticationService::hydrate(AuthSessionBo session) {
  auto call = m_api->sessionMe(kBearer + session.accessToken);
  const SessionProfileDto answer = co_await std::move(call);
  const SessionProfileBo profile = SessionProfileDtoMapper::toBo(answer);
  if (normalizedEmail(profile.email) != normalizedEmail(session.email))
    throw FormatError(QStringLiteral("Session profile identity mismatch."));
  co_return session.copyWith(false, profile);
}

Task<AuthSessionBo> DjangoAuthenticationService::persistLogin(SessionTicket ticket, AuthSessionBo session,
                                                              std::optional<RememberedLoginBo> login) {
  if (login && normalizedEmail(session.email) != login->email)
    throw FormatError(QStringLiteral("Session identity mismatch."));
  std::optional<AuthSessionBo> hydrated;
  std::exception_ptr hydrationFailure;
  bool keepAnyway = false;
  try {
    hydrated = co_await hydrate(session);
  } catch (const HttpFailure& failure) {
    hydrationFailure = std::current_exception();
    keepAnyway = isUnreachable(HttpErrorMapper::fromHttpFailure(failure));
  }
  if (hydrationFailure) {
    // Signed in, but the profile could not be checked: the session is kept so it can be restored
    // offline, and the caller still learns that the backend was out of reach.
    if (keepAnyway) co_await storeSession(ticket, session, login);
    std::rethrow_exception(hydrationFailure);
  }
  require(ticket);
  co_await storeSession(ticket, session, login);
  co_return *hydrated;
}

// ---- operations ----

Task<std::optional<QString>> DjangoAuthenticationService::readAccessToken() {
  // A copy: QCoro moves from a non-const lvalue handed to co_return.
  if (m_accessToken) co_return std::as_const(m_accessToken);
  if (!m_storageMayHoldSession) co_return std::nullopt;
  auto storage = m_storage;
  co_return co_await storage->readAccessToken();
}

Task<Result<AuthResultBo>> DjangoAuthenticationService::login(SessionTicket ticket, QString email, QString password) {
  const DiagnosticContext context = contextFor(DiagnosticAction::login, credentialsPresent(email, password));
  if (!isCurrent(ticket)) return refusedAsStale<AuthResultBo>(context);
  const SessionTicket own = beginSessionChange(ticket);
  forgetPendingTwoFactor();
  return guardedSession<AuthResultBo>(context, [this, own, email, password] { return loginBody(own, email, password); });
}

Task<AuthResultBo> DjangoAuthenticationService::loginBody(SessionTicket ticket, QString email, QString password) {
  std::optional<QString> trustedDevice;
  try {
    trustedDevice = co_await m_storage->readTrustedDeviceToken();
  } catch (...) {
    // Without the trusted device the backend asks for a second factor; that is no reason to fail.
  }
  auto call = m_api->login(LoginRequestDto{email, password, trustedDevice});
  const AuthResponseDto answer = co_await std::move(call);
  const AuthResultBo result = AuthResponseDtoMapper::toBo(answer);
  require(ticket);
  if (const std::optional<AuthChallengeBo> challenge = result.challenge()) {
    m_pendingTwoFactorLogin = RememberedLoginBo{normalizedEmail(email), password};
    m_pendingChallengeToken = challenge->challengeToken;
    co_return result;
  }
  auto persisted = persistLogin(ticket, *result.session(), RememberedLoginBo{normalizedEmail(email), password});
  const AuthSessionBo hydrated = co_await std::move(persisted);
  require(ticket);
  rememberSession(hydrated);
  co_return AuthResultBo(hydrated);
}

Task<Result<AuthSessionBo>> DjangoAuthenticationService::verifyTwoFactor(SessionTicket ticket, QString challengeToken,
                                                                         QString code) {
  const DiagnosticContext context =
      contextFor(DiagnosticAction::verifyTwoFactor, {{DiagnosticVariableName::codePresent, !code.isEmpty()}});
  if (!isCurrent(ticket)) return refusedAsStale<AuthSessionBo>(context);
  // Read before anything changes: the credentials belong to this challenge only.
  std::optional<RememberedLoginBo> login;
  if (m_pendingChallengeToken == challengeToken) login = m_pendingTwoFactorLogin;
  const SessionTicket own = beginSessionChange(ticket);
  return guardedSession<AuthSessionBo>(context, [this, own, challengeToken, code, login] {
    return verifyTwoFactorBody(own, challengeToken, code, login);
  });
}

Task<AuthSessionBo> DjangoAuthenticationService::verifyTwoFactorBody(SessionTicket ticket, QString challengeToken,
                                                                     QString code,
                                                                     std::optional<RememberedLoginBo> login) {
  auto call = m_api->verifyTwoFactor(TwoFactorRequestDto{challengeToken, code});
  const AuthResponseDto answer = co_await std::move(call);
  const AuthResultBo result = AuthResponseDtoMapper::toBo(answer);
  require(ticket);
  if (!result.session()) throw FormatError(QStringLiteral("The server returned another two-factor challenge."));
  auto persisted = persistLogin(ticket, *result.session(), login);
  const AuthSessionBo hydrated = co_await std::move(persisted);
  require(ticket);
  // Only now: a wrong code leaves the challenge open for another try.
  forgetPendingTwoFactor();
  rememberSession(hydrated);
  co_return hydrated;
}

Task<Result<AuthChallengeBo>> DjangoAuthenticationService::resendTwoFactor(QString challengeToken) {
  const SessionTicket ticket = m_tickets.unbound();
  return guardedSession<AuthChallengeBo>(contextFor(DiagnosticAction::resendTwoFactor), [this, ticket, challengeToken] {
    return resendTwoFactorBody(ticket, challengeToken);
  });
}

Task<AuthChallengeBo> DjangoAuthenticationService::resendTwoFactorBody(SessionTicket ticket, QString challengeToken) {
  auto call = m_api->resendTwoFactor(ResendTwoFactorRequestDto{challengeToken});
  const AuthResponseDto answer = co_await std::move(call);
  const std::optional<AuthChallengeBo> challenge = AuthResponseDtoMapper::toBo(answer).challenge();
  if (!challenge) throw FormatError(QStringLiteral("The server did not return a two-factor challenge."));
  require(ticket);
  if (m_pendingChallengeToken == challengeToken) m_pendingChallengeToken = challenge->challengeToken;
  co_return *challenge;
}

Task<Result<QString>> DjangoAuthenticationService::register_(QString email, QString password,
                                                             QString passwordConfirmation) {
  return guardedSession<QString>(
      contextFor(DiagnosticAction::register_, credentialsPresent(email, password)),
      [api = m_api, email, password, passwordConfirmation] {
        return messageOf(api->register_(RegisterRequestDto{email, password, passwordConfirmation}));
      });
}

Task<Result<QString>> DjangoAuthenticationService::recoverPassword(QString email) {
  const DiagnosticContext context =
      contextFor(DiagnosticAction::recoverPassword, {{DiagnosticVariableName::usernamePresent, !email.isEmpty()}});
  return guardedSession<QString>(context, [api = m_api, email] {
    return messageOf(api->recoverPassword(AccountAccessRequestDto{email, std::nullopt}));
  });
}

Task<Result<QString>> DjangoAuthenticationService::changeEmail(QString email, QString password) {
  return guardedSession<QString>(contextFor(DiagnosticAction::changeEmail, credentialsPresent(email, password)),
                                 [this, email, password] { return changeEmailBody(email, password); });
}

Task<QString> DjangoAuthenticationService::changeEmailBody(QString email, QString password) {
  const std::optional<QString> accessToken = co_await readAccessToken();
  if (!accessToken)
    throw AppError(AppErrorCode::authentication, QStringLiteral("Inicia sesión para cambiar tu email."));
  auto call = m_api->changeEmail(kBearer + *accessToken, AccountAccessRequestDto{email, password});
  const MessageResponseDto answer = co_await std::move(call);
  co_return answer.message;
}

Task<Result<std::optional<AuthSessionBo>>> DjangoAuthenticationService::restoreSession() {
  const SessionTicket ticket = m_tickets.unbound();
  return guardedSession<std::optional<AuthSessionBo>>(contextFor(DiagnosticAction::restoreSession),
                                                      [this, ticket] { return restoreBody(ticket); });
}

Task<std::optional<AuthSessionBo>> DjangoAuthenticationService::restoreBody(SessionTicket ticket) {
  const std::optional<AuthSessionBo> session = co_await restoreUnder(ticket);
  require(ticket);
  if (session) {
    rememberSession(*session);
  } else {
    // Nothing usable is stored: requests until the next sign-in need not ask the keychain again.
    m_storageMayHoldSession = false;
  }
  co_return session;
}

Task<std::optional<AuthSessionBo>> DjangoAuthenticationService::restoreUnder(SessionTicket ticket) {
  if (m_storage->sessionEnded()) {
    // Signed out, or cleared: nothing to restore, and no reason to wait for the keychain to say so.
    detach(m_storageQueue.run([storage = m_storage, api = m_api] { return tidyEndedSession(storage, api); }));
    co_return std::nullopt;
  }
  co_await storageWrite(ticket, &SessionStorageService::purgeLegacyCredentials);
  // A session whose clearing was cut short goes before anything is read back.
  co_await storageWrite(ticket, &SessionStorageService::retryPendingDeletions);
  if (!co_await m_storage->hasRememberedSession()) co_return std::nullopt;
  const std::optional<QString> storedRefresh = co_await m_storage->readRefreshToken();
  require(ticket);
  const std::optional<QString> accessToken = co_await readAccessToken();
  auto reading = storedSession(accessToken, storedRefresh.value_or(QString()));
  const std::optional<AuthSessionBo> stored = co_await std::move(reading);
  require(ticket);
  if (stored) {
    auto confirming = confirmStoredSession(ticket, *stored);
    const std::optional<AuthSessionBo> confirmed = co_await std::move(confirming);
    if (confirmed) co_return confirmed;
  }
  auto renewing = restoreByRenewal(ticket, storedRefresh);
  co_return co_await std::move(renewing);
}

Task<std::optional<AuthSessionBo>> DjangoAuthenticationService::confirmStoredSession(SessionTicket ticket,
                                                                                     AuthSessionBo stored) {
  CaughtFailure failure;
  try {
    auto hydrating = hydrate(stored);
    const AuthSessionBo hydrated = co_await std::move(hydrating);
    require(ticket);
    co_return hydrated;
  } catch (...) {
    failure = CaughtFailure::of(std::current_exception());
  }
  require(ticket);
  if (failure.refused) co_return std::nullopt;
  // Out of reach: the stored session stays usable until the backend can be asked again.
  if (isUnreachable(AppErrorMapper::mapObject(failure.error))) co_return stored.copyWith(true);
  std::rethrow_exception(failure.error);
}

Task<std::optional<AuthSessionBo>> DjangoAuthenticationService::restoreByRenewal(SessionTicket ticket,
                                                                                 std::optional<QString> storedRefresh) {
  Task<Result<AuthSessionBo>> renewal = renewSession();
  const Result<AuthSessionBo> renewed = co_await std::move(renewal);
  require(ticket);
  if (renewed.isSuccess()) co_return renewed.value();
  if (renewed.error().code() == AppErrorCode::authentication) co_return std::nullopt;

  // The backend is out of reach or failing: what is stored may still carry the user offline.
  const std::optional<QString> accessToken = co_await readAccessToken();
  std::optional<QString> refreshToken = m_refreshToken;
  if (!refreshToken) refreshToken = co_await m_storage->readRefreshToken();
  if (!refreshToken) refreshToken = storedRefresh;
  auto reading = storedSession(accessToken, refreshToken.value_or(QString()));
  const std::optional<AuthSessionBo> stored = co_await std::move(reading);
  if (stored) co_return stored->copyWith(true);
  throw renewed.error();
}

Task<Result<AuthSessionBo>> DjangoAuthenticationService::renewSession() {
  const SessionTicket ticket = m_tickets.unbound();
  return m_renewal.run([this, ticket] { return performRenewal(ticket); });
}

Task<Result<AuthSessionBo>> DjangoAuthenticationService::performRenewal(SessionTicket ticket) {
  return guarded(
      contextFor(DiagnosticAction::performSessionRenewal),
      [this, ticket] { return unlessRefused(ticket, renewTokens(ticket), [this, ticket] { return relogin(ticket); }); },
      sessionFailureMapping([this, ticket] { return isCurrent(ticket); }));
}

Task<Result<AuthSessionBo>> DjangoAuthenticationService::renewTokens(SessionTicket ticket) {
  std::optional<QString> refreshToken = m_refreshToken;
  if (!refreshToken && m_storageMayHoldSession) refreshToken = co_await m_storage->readRefreshToken();
  require(ticket);
  if (!refreshToken || refreshToken->isEmpty()) co_return co_await relogin(ticket);

  auto refreshCall = m_api->refresh(RefreshRequestDto{*refreshToken});
  const RefreshResponseDto answer = co_await std::move(refreshCall);
  require(ticket);
  const QString newRefreshToken = answer.refresh.value_or(*refreshToken);
  m_accessToken = answer.access;
  m_refreshToken = newRefreshToken;
  co_await writeTokens(ticket, answer.access, newRefreshToken);
  require(ticket);

  auto readStored = storedSession(answer.access, newRefreshToken);
  const std::optional<AuthSessionBo> stored = co_await std::move(readStored);
  require(ticket);
  if (!stored) {
    co_await clearBestEffort(ticket);
    co_return diagnosticFailure(sessionExpiredError(), contextFor(DiagnosticAction::performSessionRenewal));
  }
  const AuthSessionBo hydrated = co_await hydrate(*stored);
  require(ticket);
  rememberSession(hydrated);
  co_return Success{hydrated};
}

Task<Result<AuthSessionBo>> DjangoAuthenticationService::unlessRefused(SessionTicket ticket,
                                                                       Task<Result<AuthSessionBo>> attempt,
                                                                       RefusalStep onRefused) {
  CaughtFailure failure;
  try {
    co_return co_await std::move(attempt);
  } catch (...) {
    failure = CaughtFailure::of(std::current_exception());
  }
  // Anything but the backend's refusal, and any failure once the session moved on, is the guard's.
  if (!failure.refused || !isCurrent(ticket)) std::rethrow_exception(failure.error);
  co_return co_await onRefused();
}

Task<Result<AuthSessionBo>> DjangoAuthenticationService::relogin(SessionTicket ticket) {
  const DiagnosticContext context = contextFor(DiagnosticAction::reloginFromSecureStorage);
  return guarded(
      context,
      [this, ticket, context] {
        return unlessRefused(ticket, signInAgain(ticket, context), [this, ticket, context] {
          return endStoredSession(ticket, context);
        });
      },
      sessionFailureMapping([this, ticket] { return isCurrent(ticket); }));
}

Task<Result<AuthSessionBo>> DjangoAuthenticationService::signInAgain(SessionTicket ticket, DiagnosticContext context) {
  auto storage = m_storage;
  const std::optional<RememberedLoginBo> login = co_await storage->readRememberedLogin();
  const std::optional<QString> trustedDevice = co_await storage->readTrustedDeviceToken();
  bool twitch = false;
  if (!login) twitch = co_await storage->hasExternalLogin();
  require(ticket);
  if (!trustedDevice || trustedDevice->isEmpty() || (!login && !twitch)) {
    auto ending = endStoredSession(ticket, context);
    co_return co_await std::move(ending);
  }
  AuthResponseDto answer;
  if (login) {
    auto call = m_api->relogin(ReloginRequestDto{login->email, login->password, *trustedDevice});
    answer = co_await std::move(call);
  } else {
    auto call = m_api->twitchRelogin(TrustedDeviceRequestDto{*trustedDevice});
    answer = co_await std::move(call);
  }
  const AuthResultBo result = AuthResponseDtoMapper::toBo(answer);
  require(ticket);
  // Nobody is there to answer a second factor during a silent re-login.
  if (!result.session()) co_return diagnosticFailure(sessionExpiredError(), context);
  auto persisted = persistLogin(ticket, *result.session(), login);
  const AuthSessionBo hydrated = co_await std::move(persisted);
  co_return Success{hydrated};
}

Task<Result<AuthSessionBo>> DjangoAuthenticationService::endStoredSession(SessionTicket ticket,
                                                                          DiagnosticContext context) {
  // Nothing to sign in with, or the remembered credentials were refused: the stored session is of
  // no further use, but the trusted device stays for the next sign-in.
  co_await clearBestEffort(ticket);
  co_return diagnosticFailure(sessionExpiredError(), context);
}

Task<Result<void>> DjangoAuthenticationService::logout(SessionTicket ticket) {
  const DiagnosticContext context = contextFor(DiagnosticAction::logout);
  if (!isCurrent(ticket)) return refusedAsStale<void>(context);
  const SignedOutTokens inMemory{.refreshToken = m_refreshToken, .trustedDevice = m_trustedDevice};
  beginSessionChange(ticket);
  forgetPendingTwoFactor();
  auto progress = std::make_shared<SignOutProgress>();
  // The sign-out takes effect in the program's own record before the keychain is asked anything,
  // and outside the storage queue: a write ahead of it may be waiting on a keychain that does not
  // answer, and the user must not wait with it.
  detach(recordSignOut(m_storage, progress));
  // The server is told at once with what the session holds in memory.
  const bool telling = inMemory.refreshToken.has_value();
  if (telling) detach(tellServer(m_api, inMemory, progress));
  // Queued before anything a later operation can store, and never refused: a sign-out has to
  // stick even when the user moves on before it ends.
  detach(m_storageQueue.run([storage = m_storage, api = m_api, progress, telling] {
    return cleanUpSignOut(storage, api, progress, telling);
  }));
  return signedOutLocally(progress, context);
}

Task<void> DjangoAuthenticationService::clearLocalSession(SessionTicket ticket) {
  if (!isCurrent(ticket)) return throwSessionChanged();
  beginSessionChange(ticket);
  forgetPendingTwoFactor();
  // Never refused, for the same reason as the sign-out's clear.
  return m_storageQueue.run([storage = m_storage] { return storage->clearSessionTokens(); });
}

Task<Result<void>> DjangoAuthenticationService::revokeCurrentTrustedDevice() {
  // Taken now: the token to forget is this session's, never one of a session begun meanwhile.
  const SessionTicket ticket = m_tickets.unbound();
  return guardedSession<void>(contextFor(DiagnosticAction::revokeCurrentTrustedDevice),
                              [this, ticket] { return revokeBody(ticket); });
}

Task<void> DjangoAuthenticationService::revokeBody(SessionTicket ticket) {
  const std::optional<QString> accessToken = co_await readAccessToken();
  const std::optional<QString> trustedDevice = co_await m_storage->readTrustedDeviceToken();
  require(ticket);
  if (!trustedDevice || trustedDevice->isEmpty()) co_return;
  if (!accessToken || accessToken->isEmpty()) throw sessionExpiredError();
  auto call = m_api->revokeTrustedDevice(kBearer + *accessToken, TrustedDeviceRequestDto{*trustedDevice});
  co_await std::move(call);
  co_await storageWrite(ticket, &SessionStorageService::deleteTrustedDeviceToken);
  if (isCurrent(ticket)) m_trustedDevice.reset();
}

Task<Result<AuthSessionBo>> DjangoAuthenticationService::acceptExternalSession(SessionTicket ticket,
                                                                               AuthResponseDto response) {
  const DiagnosticContext context = contextFor(DiagnosticAction::acceptExternalSession);
  // Checked before the session changes: a claim answered after the user moved on signs nobody in.
  if (!isCurrent(ticket)) return refusedAsStale<AuthSessionBo>(context);
  const SessionTicket own = beginSessionChange(ticket);
  return guardedSession<AuthSessionBo>(context, [this, own, response] { return acceptExternalBody(own, response); });
}

Task<AuthSessionBo> DjangoAuthenticationService::acceptExternalBody(SessionTicket ticket, AuthResponseDto response) {
  const std::optional<AuthSessionBo> session = AuthResponseDtoMapper::toBo(response).session();
  if (!session) throw FormatError(QStringLiteral("Incomplete Twitch session."));
  co_await storageWrite(ticket, &SessionStorageService::clearSessionTokens);
  // Marks the session as a Twitch one, so a silent re-login takes the Twitch route.
  co_await storageWrite(ticket, &SessionStorageService::markExternalLogin);
  auto persisted = persistLogin(ticket, *session, std::nullopt);
  const AuthSessionBo hydrated = co_await std::move(persisted);
  require(ticket);
  rememberSession(hydrated);
  co_return hydrated;
}

}  // namespace qv
