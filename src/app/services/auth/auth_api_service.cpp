// One request per endpoint; the calls hold the client, never this object, once they have started.
#include "services/auth/auth_api_service.h"

namespace qv {
namespace {

// Each call of the auth client becomes one request built here, with the endpoint appended to the
// common prefix: "login/" gives "/api/v1/desktop/auth/login/". The public methods pass it either
// to answer(), which sends it and reads the body into a DTO, or to sent(), which drops the
// response. The Authorization header is set only when a value is given and is sent exactly as
// received, so callers supply it whole, scheme included.
HttpRequest authCall(QString method, const char* endpoint, std::optional<Json> body,
                     std::optional<QString> authorization) {
  HttpRequest request{.method = std::move(method), .path = QStringLiteral("/api/v1/desktop/auth/") + QLatin1String(endpoint)};
  if (body) request.body = std::move(*body);
  if (authorization) request.headers.set(QStringLiteral("Authorization"), *authorization);
  return request;
}

// The default leaves the Authorization header out, which suits the calls whose body alone
// identifies the user, such as login and refresh.
HttpRequest post(const char* endpoint, Json body, std::optional<QString> authorization = std::nullopt) {
  return authCall(QStringLiteral("POST"), endpoint, std::move(body), std::move(authorization));
}

// A free coroutine with by-value parameters: its frame owns the client and the logger until the
// answer has been read, even if the AuthApiService is gone by then.
template <typename Answer>
Task<Answer> authApiServiceAnswerOf(std::shared_ptr<HttpClient> client, std::shared_ptr<const ConsoleParseErrorLogger> parseErrors,
                      HttpRequest request) {
  const HttpResponse response = co_await client->send(std::move(request));
  // An answer without a body reads as null, which is not an object: the call fails here.
  co_return parseErrors->read<Answer>(response);
}

// For calls whose answer carries nothing of use. The body is not read, so an empty one is fine
// here, while an exception from send still reaches the caller.
Task<void> sent(std::shared_ptr<HttpClient> client, HttpRequest request) { co_await client->send(std::move(request)); }

}  // namespace

AuthApiService::AuthApiService(std::shared_ptr<HttpClient> client,
                               std::shared_ptr<const ConsoleParseErrorLogger> parseErrors)
    : m_client(std::move(client)), m_parseErrors(std::move(parseErrors)) {}

// Not a coroutine itself: it copies the two shared pointers into the free function's task and
// needs `this` only until it returns. The template is defined in this source file, where the calls
// below instantiate it for each answer type.
template <typename Answer>
Task<Answer> AuthApiService::answer(HttpRequest request) const {
  return authApiServiceAnswerOf<Answer>(m_client, m_parseErrors, std::move(request));
}

Task<AuthResponseDto> AuthApiService::login(LoginRequestDto body) {
  return answer<AuthResponseDto>(post("login/", body.toJson()));
}

Task<AuthResponseDto> AuthApiService::verifyTwoFactor(TwoFactorRequestDto body) {
  return answer<AuthResponseDto>(post("login/verify/", body.toJson()));
}

Task<AuthResponseDto> AuthApiService::resendTwoFactor(ResendTwoFactorRequestDto body) {
  return answer<AuthResponseDto>(post("login/resend/", body.toJson()));
}

// The trailing underscore is needed because `register` is a reserved word in C++.
Task<MessageResponseDto> AuthApiService::register_(RegisterRequestDto body) {
  return answer<MessageResponseDto>(post("register/", body.toJson()));
}

Task<MessageResponseDto> AuthApiService::recoverPassword(AccountAccessRequestDto body) {
  return answer<MessageResponseDto>(post("password/recovery/", body.toJson()));
}

Task<RefreshResponseDto> AuthApiService::refresh(RefreshRequestDto body) {
  return answer<RefreshResponseDto>(post("token/refresh/", body.toJson()));
}

Task<AuthResponseDto> AuthApiService::relogin(ReloginRequestDto body) {
  return answer<AuthResponseDto>(post("relogin/", body.toJson()));
}

Task<AuthResponseDto> AuthApiService::twitchRelogin(TrustedDeviceRequestDto body) {
  return answer<AuthResponseDto>(post("twitch/relogin/", body.toJson()));
}

// The body is written by hand, so the key names here are the wire names. The claim token travels
// in the body and no Authorization header is sent.
Task<TwitchClaimResponseDto> AuthApiService::twitchEmail(QString claimToken, QString email) {
  return answer<TwitchClaimResponseDto>(
      post("twitch/email/", JsonOut().put("claim_token", claimToken).put("email", email).json()));
}

// Finishes without reading an answer; the session to end is described by the body alone.
Task<void> AuthApiService::logout(LogoutRequestDto body) { return sent(m_client, post("logout/", body.toJson())); }

Task<MessageResponseDto> AuthApiService::changeEmail(std::optional<QString> authorization, AccountAccessRequestDto body) {
  return answer<MessageResponseDto>(post("email/change/", body.toJson(), std::move(authorization)));
}

// The one GET here, so it calls authCall directly: post() would fix the method and demand a body.
Task<SessionProfileDto> AuthApiService::sessionMe(std::optional<QString> authorization) {
  return answer<SessionProfileDto>(
      authCall(QStringLiteral("GET"), "session/me/", std::nullopt, std::move(authorization)));
}

Task<void> AuthApiService::revokeTrustedDevice(std::optional<QString> authorization, TrustedDeviceRequestDto body) {
  return sent(m_client, post("trusted-device/revoke/", body.toJson(), std::move(authorization)));
}

// Both consents are plain bools side by side, so swapping them compiles. Each is sent explicitly,
// false as well as true.
Task<TwitchStartResponseDto> AuthApiService::twitchStart(bool acceptedTerms, bool acceptedEmailContact,
                                                         std::optional<QString> authorization) {
  const Json body = JsonOut().put("accepted_terms", acceptedTerms).put("accepted_email_contact", acceptedEmailContact).json();
  return answer<TwitchStartResponseDto>(post("twitch/start/", body, std::move(authorization)));
}

// Takes the same claim token as twitchEmail, but can also carry the caller's authorization.
Task<TwitchClaimResponseDto> AuthApiService::twitchClaim(QString claimToken, std::optional<QString> authorization) {
  return answer<TwitchClaimResponseDto>(
      post("twitch/claim/", JsonOut().put("claim_token", claimToken).json(), std::move(authorization)));
}

}  // namespace qv
