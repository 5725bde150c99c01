// The last interceptor of the main client: attaches the signed-in user's access token to calls
// for the backend, renews the session once for every call the backend answered 401 together (the
// authentication service owns the one renewal per session; a 401 from where a redirect led
// elsewhere does not count) and replays those safe to repeat, refuses calls that belong to an
// older session, and cancels every authenticated call in flight when the session expires.
//
// A token whose "exp" is less than 60 s away is renewed before the call goes out (the same one
// renewal), so a write seldom meets an expired token. When the backend refuses that renewal (the
// refresh token and the silent sign-in both), the session expires there and then, as after a 401,
// and the call is refused unsent. A call for the backend never leaves without the token while a
// session is held (AuthenticationService::holdsSession): finding none then is an expiry too. Only
// calls marked `kSessionOptionalKey` (telemetry) go out bare then. A write refused with 401 is never replayed
// here: once the session is renewed it goes back to its caller marked `wasRefusedBeforeRenewal`
// (services/http/write_after_renewal.h), and the holder that owns it repeats it once with a new
// idempotency key.
#pragma once

#include "core/clock.h"
#include "core/generation.h"
#include "core/result.h"
#include "entities/auth/auth_session_bo.h"
#include "services/auth/authentication_service.h"
#include "services/auth/session_expiration_service.h"
#include "services/http/http_client.h"
#include "services/http/interceptor.h"

#include <QMetaObject>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace qv {

// Extra-data keys of this interceptor.
inline const QString kJwtAccessTokenUsedKey = QStringLiteral("jwt_access_token_used");
inline const QString kJwtSessionGenerationKey = QStringLiteral("jwt_session_generation");
inline const QString kJwtRefreshedKey = QStringLiteral("jwt_refreshed");
// Put by the caller, true: the call may go out without the user's token when the session has none
// (telemetry).
inline const QString kSessionOptionalKey = QStringLiteral("quorvanta.session_optional");

class JwtInterceptor final : public Interceptor {
 public:
  // `client` is the client this interceptor is added to, which outlives it; replays go through it.
  static constexpr std::chrono::seconds kRenewAhead{60};

  JwtInterceptor(std::shared_ptr<AuthenticationService> authentication, HttpClient& client,
                 std::shared_ptr<SessionExpirationService> expiration, const Clock& clock = systemClock());
  ~JwtInterceptor() override;
  JwtInterceptor(const JwtInterceptor&) = delete;
  JwtInterceptor& operator=(const JwtInterceptor&) = delete;

  Task<RequestStep> onRequest(HttpRequest request) override;
  Task<ErrorStep> onError(HttpFailure failure) override;

  // GET, HEAD and OPTIONS; writes are left to their caller, who repeats them with a new key.
  static bool isSafeToRepeat(const HttpRequest& request);
  // Whether the call goes to the origin of the client's base URL: the token is sent nowhere else.
  static bool goesToBackend(const HttpRequest& request);

  // A refusal made here, in the form the caller's error mapping turns back into its AppError.
  static HttpFailure controlledFailure(const std::exception_ptr& error, const HttpRequest& request);

 private:
  using Ticket = Generation::Ticket;

  Task<RequestStep> prepare(HttpRequest request);
  Task<ErrorStep> handleUnauthorized(HttpFailure failure);
  Task<ErrorStep> replay(HttpRequest request, QString token, HttpFailure refused);
  // Joins the service's renewal of the session, starting it when none runs; the session-changed
  // failure once `generation` is no longer the session's.
  Task<Result<AuthSessionBo>> renewFor(Ticket generation);
  // The same, with anything thrown read as the generic failure.
  Task<Result<AuthSessionBo>> renewalOutcome(Ticket generation);
  // Announces the expiry (once while it lasts) and refuses the call as every call after it is.
  RequestStep expireBeforeSending(const HttpRequest& request);
  void announceExpiry();
  void cancelCallsInFlight();

  HttpClient* m_client;
  std::shared_ptr<AuthenticationService> m_authentication;
  std::shared_ptr<SessionExpirationService> m_expiration;
  const Clock* m_clock;
  // Given to every call that carries a token and no handle of its own; replaced at every expiry.
  CancelToken m_sharedCancel;
  QMetaObject::Connection m_expirySubscription;
};

}  // namespace qv
