#include "services/http/interceptors/jwt_interceptor.h"

#include "core/app_error_mapper.h"
#include "core/diagnostic_context.h"
#include "services/auth/authentication_errors.h"
#include "services/auth/jwt_payload.h"
#include "services/auth/secure_credential_store_exception.h"
#include "services/http/http_error_mapper.h"
#include "services/http/write_after_renewal.h"

#include <QUrl>

#include <stdexcept>
#include <utility>

namespace qv {
namespace {

const QString kAuthorization = QStringLiteral("Authorization");
const QString kAuthenticationRequired = QStringLiteral("authentication_required");

// A generation kept in the extra data; none when absent or not a number (which then matches no
// generation).
std::optional<Generation::Ticket> ticketAt(const HttpRequest& request, const QString& key) {
  const QVariant value = request.extra.value(key);
  if (!value.isValid()) return std::nullopt;
  bool ok = false;
  const qulonglong ticket = value.toULongLong(&ok);
  if (!ok) return std::nullopt;
  return ticket;
}

bool isReplay(const HttpRequest& request) { return request.extra.value(kJwtRefreshedKey).toBool(); }

HttpFailure sessionChanged(const HttpRequest& request) {
  return JwtInterceptor::controlledFailure(std::make_exception_ptr(sessionChangedError()), request);
}

// Made here, never sent: the error mapping reads it as the authentication error of a 401.
HttpFailure unauthorizedWithoutSending(const HttpRequest& request) {
  HttpResponse synthetic{.statusCode = 401, .request = request};
  return HttpFailure(HttpFailureKind::badResponse, request, std::move(synthetic), nullptr,
                     QStringLiteral("session expired"));
}

const AppError& signInToContinue() {
  static const AppError error(AppErrorCode::authentication, QStringLiteral("Inicia sesión para continuar."));
  return error;
}

// The backend refused both the refresh token and the silent sign-in: nothing can save the session.
// A renewal that could not reach the backend, or one of a session that has since changed, is not.
bool endsTheSession(const Result<AuthSessionBo>& renewal) {
  return renewal.isFailure() && renewal.error().code() == AppErrorCode::authentication;
}

QString bearer(const QString& token) { return QStringLiteral("Bearer ") + token; }

bool onBackendOrigin(const QString& baseUrl, const QUrl& url) {
  const QUrl base(baseUrl);
  return base.isValid() && !base.host().isEmpty() && url.isValid() && sameOrigin(base, url);
}

// A 401 refuses our token only when the backend gave it: a redirect may have led the call to
// another origin, whose refusal says nothing about the session.
bool refusedByBackend(const HttpFailure& failure) {
  const std::optional<HttpResponse>& response = failure.response();
  return response && response->statusCode == 401 && onBackendOrigin(failure.request().baseUrl, response->url);
}

// A write refused before the session was renewed goes back to its caller marked, so that the
// holder owning it may send it once more as a new call.
HttpFailure writeRefusedBeforeRenewal(const HttpFailure& failure) {
  const AppError marked = refusedBeforeRenewal(HttpErrorMapper::fromHttpFailure(failure));
  return HttpFailure(failure.kind(), failure.request(), failure.response(), std::make_exception_ptr(marked),
                     failure.reason());
}

}  // namespace

JwtInterceptor::JwtInterceptor(std::shared_ptr<AuthenticationService> authentication, HttpClient& client,
                               std::shared_ptr<SessionExpirationService> expiration, const Clock& clock)
    : m_client(&client),
      m_authentication(std::move(authentication)),
      m_expiration(std::move(expiration)),
      m_clock(&clock) {
  if (!m_authentication || !m_expiration) {
    throw std::invalid_argument("the bearer token needs the authentication and session-expiration services");
  }
  // Direct connection: the cancellation has happened when notifyExpired() returns.
  m_expirySubscription =
      QObject::connect(m_expiration.get(), &SessionExpirationService::expirations, [this] { cancelCallsInFlight(); });
}

JwtInterceptor::~JwtInterceptor() { QObject::disconnect(m_expirySubscription); }

bool JwtInterceptor::isSafeToRepeat(const HttpRequest& request) {
  const QString method = request.method.toUpper();
  return method == QLatin1String("GET") || method == QLatin1String("HEAD") || method == QLatin1String("OPTIONS");
}

bool JwtInterceptor::goesToBackend(const HttpRequest& request) {
  return onBackendOrigin(request.baseUrl, request.url());
}

HttpFailure JwtInterceptor::controlledFailure(const std::exception_ptr& error, const HttpRequest& request) {
  DiagnosticContext context{.area = DiagnosticArea::authentication, .action = DiagnosticAction::renewSession};
  std::optional<AppError> mapped;
  try {
    std::rethrow_exception(error);
  } catch (const SecureCredentialStoreException&) {
    context.phase = DiagnosticPhase::secureStorage;
    mapped = keychainDeniedError().withContext(context);
  } catch (...) {
    mapped = AppErrorMapper::fromObject(error).withContext(context);
  }
  return HttpFailure(HttpFailureKind::unknown, request, std::nullopt, std::make_exception_ptr(*mapped));
}

Task<RequestStep> JwtInterceptor::onRequest(HttpRequest request) {
  try {
    Task<RequestStep> preparing = prepare(request);
    co_return co_await std::move(preparing);
  } catch (...) {
    co_return RequestStep::reject(controlledFailure(std::current_exception(), request));
  }
}

Task<RequestStep> JwtInterceptor::prepare(HttpRequest request) {
  const Ticket generation = m_authentication->sessionGeneration();
  if (request.extra.contains(kExpectedSessionGenerationKey) &&
      ticketAt(request, kExpectedSessionGenerationKey) != generation) {
    co_return RequestStep::reject(sessionChanged(request));
  }
  if (isReplay(request) && ticketAt(request, kJwtSessionGenerationKey) != generation) {
    co_return RequestStep::reject(sessionChanged(request));
  }
  request.extra.insert(kJwtSessionGenerationKey, QVariant::fromValue(qulonglong(generation)));
  if (m_expiration->isExpired()) co_return RequestStep::reject(unauthorizedWithoutSending(request));
  // The token goes nowhere else, so a call to another origin needs no keychain read and no wait.
  if (!goesToBackend(request)) co_return RequestStep::next(std::move(request));

  // A call prepared while its session is being renewed goes out with the new token instead of
  // provoking another 401.
  if (m_authentication->isRenewing()) {
    Task<Result<AuthSessionBo>> joining = renewalOutcome(generation);
    const Result<AuthSessionBo> joined = co_await std::move(joining);
    if (endsTheSession(joined)) co_return expireBeforeSending(request);
  }

  Task<std::optional<QString>> reading = m_authentication->readAccessToken();
  std::optional<QString> token = co_await std::move(reading);
  if (m_authentication->sessionGeneration() != generation) co_return RequestStep::reject(sessionChanged(request));
  if (token && expiresWithin(*token, m_clock->now(), kRenewAhead)) {
    // Renewed now rather than after a 401, which a write could not be repeated after. A renewal
    // the backend could not answer leaves the call to go out with the token it has; one it refused
    // ends the session here, as a refused renewal after a 401 does.
    Task<Result<AuthSessionBo>> renewal = renewalOutcome(generation);
    const Result<AuthSessionBo> renewed = co_await std::move(renewal);
    const bool refused = endsTheSession(renewed);
    if (m_authentication->sessionGeneration() != generation) co_return RequestStep::reject(sessionChanged(request));
    if (refused) co_return expireBeforeSending(request);
    Task<std::optional<QString>> rereading = m_authentication->readAccessToken();
    token = co_await std::move(rereading);
    if (m_authentication->sessionGeneration() != generation) co_return RequestStep::reject(sessionChanged(request));
  }
  if (m_expiration->isExpired()) {
    co_return RequestStep::reject(controlledFailure(std::make_exception_ptr(signInToContinue()), request));
  }
  if (!token || token->isEmpty()) {
    // Nobody signed in: the call goes out as it is. A session whose token is gone has ended
    // without anyone saying so; sent bare, the call would only be refused, and the refusal of a
    // call that carried no token renews nothing.
    if (m_authentication->holdsSession() && !request.extra.value(kSessionOptionalKey).toBool()) {
      co_return expireBeforeSending(request);
    }
    co_return RequestStep::next(std::move(request));
  }
  if (!request.cancelToken) request.cancelToken = m_sharedCancel;
  request.extra.insert(kJwtAccessTokenUsedKey, *token);
  request.headers.set(kAuthorization, bearer(*token));
  co_return RequestStep::next(std::move(request));
}

RequestStep JwtInterceptor::expireBeforeSending(const HttpRequest& request) {
  announceExpiry();
  return RequestStep::reject(unauthorizedWithoutSending(request));
}

void JwtInterceptor::announceExpiry() {
  // Every call that meets the dead session ends the same way; the user is asked to sign in once.
  if (!m_expiration->isExpired()) m_expiration->notifyExpired();
}

Task<ErrorStep> JwtInterceptor::onError(HttpFailure failure) {
  if (!refusedByBackend(failure)) co_return ErrorStep::next(std::move(failure));
  const HttpRequest request = failure.request();
  try {
    Task<ErrorStep> handling = handleUnauthorized(failure);
    co_return co_await std::move(handling);
  } catch (...) {
    co_return ErrorStep::next(controlledFailure(std::current_exception(), request));
  }
}

Task<ErrorStep> JwtInterceptor::handleUnauthorized(HttpFailure failure) {
  const HttpRequest request = failure.request();
  const QVariant used = request.extra.value(kJwtAccessTokenUsedKey);
  // A call that carried no token of ours: nothing to renew.
  if (used.metaType() != QMetaType::fromType<QString>() || used.toString().isEmpty()) {
    co_return ErrorStep::next(std::move(failure));
  }
  const QString usedToken = used.toString();
  const std::optional<Ticket> called = ticketAt(request, kJwtSessionGenerationKey);
  if (!called || *called != m_authentication->sessionGeneration()) co_return ErrorStep::next(sessionChanged(request));
  const Ticket generation = *called;

  Task<std::optional<QString>> reading = m_authentication->readAccessToken();
  const std::optional<QString> current = co_await std::move(reading);
  if (m_authentication->sessionGeneration() != generation) co_return ErrorStep::next(sessionChanged(request));

  if (isReplay(request)) {
    // The token renewed a moment ago is refused too: the session cannot be saved.
    if (current == usedToken) announceExpiry();
    co_return ErrorStep::next(std::move(failure));
  }
  if (current && !current->isEmpty() && *current != usedToken) {
    // Another call renewed the session since this one went out.
    if (!isSafeToRepeat(request)) co_return ErrorStep::next(writeRefusedBeforeRenewal(failure));
    Task<ErrorStep> replaying = replay(request, *current, failure);
    co_return co_await std::move(replaying);
  }

  Task<Result<AuthSessionBo>> renewal = renewalOutcome(generation);
  const Result<AuthSessionBo> renewed = co_await std::move(renewal);
  if (m_authentication->sessionGeneration() != generation) co_return ErrorStep::next(sessionChanged(request));
  if (renewed.isFailure()) {
    const AppError error = renewed.error();
    if (endsTheSession(renewed)) announceExpiry();
    co_return ErrorStep::next(
        HttpFailure(HttpFailureKind::unknown, request, std::nullopt, std::make_exception_ptr(error)));
  }
  if (!isSafeToRepeat(request)) co_return ErrorStep::next(writeRefusedBeforeRenewal(failure));

  Task<std::optional<QString>> rereading = m_authentication->readAccessToken();
  const std::optional<QString> fresh = co_await std::move(rereading);
  if (m_authentication->sessionGeneration() != generation) co_return ErrorStep::next(sessionChanged(request));
  if (!fresh) co_return ErrorStep::next(std::move(failure));
  Task<ErrorStep> replaying = replay(request, *fresh, failure);
  co_return co_await std::move(replaying);
}

Task<ErrorStep> JwtInterceptor::replay(HttpRequest request, QString token, HttpFailure refused) {
  request.extra.insert(kJwtRefreshedKey, true);
  request.headers.set(kAuthorization, bearer(token));
  // The replay passes the whole chain again: it keeps its correlation id and idempotency key,
  // waits at the update gate like any call, and this interceptor checks its generation again.
  std::optional<HttpFailure> failed;
  try {
    Task<HttpResponse> call = m_client->send(request);
    HttpResponse response = co_await std::move(call);
    co_return ErrorStep::resolve(std::move(response));
  } catch (const HttpFailure& failure) {
    failed.emplace(failure);
  } catch (...) {
  }
  if (failed) co_return ErrorStep::next(std::move(*failed));
  co_return ErrorStep::next(std::move(refused));
}

Task<Result<AuthSessionBo>> JwtInterceptor::renewFor(Ticket generation) {
  // Every call refused together shares the service's one renewal; the call that started it is the
  // one that announces the renewed session.
  const bool joining = m_authentication->isRenewing();
  Task<Result<AuthSessionBo>> renewal = m_authentication->renewSession();
  Result<AuthSessionBo> renewed = co_await std::move(renewal);
  if (m_authentication->sessionGeneration() != generation) co_return Failure{sessionChangedError()};
  if (renewed.isSuccess() && !joining) m_expiration->notifyRenewed(renewed.value());
  co_return renewed;
}

Task<Result<AuthSessionBo>> JwtInterceptor::renewalOutcome(Ticket generation) {
  try {
    Task<Result<AuthSessionBo>> renewal = renewFor(generation);
    co_return co_await std::move(renewal);
  } catch (...) {
    co_return Failure{AppError::genericFailure()};
  }
}

void JwtInterceptor::cancelCallsInFlight() {
  // Replaced before cancelling: cancellation callbacks may resume calls that start new ones,
  // and those must get the new handle.
  CancelToken expired = std::exchange(m_sharedCancel, CancelToken());
  expired.cancel(kAuthenticationRequired);
}

}  // namespace qv
