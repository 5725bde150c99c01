// Readers and writers of the authentication wire objects.
#include "entities/auth/auth_dtos.h"

namespace qv {

// Translates the authentication requests and answers between JSON and plain structs, one reader
// and one writer per type. A reader wraps the JSON in JsonIn and pulls keys by name, where
// required keys fail the whole object and optional ones may be empty. A writer chains calls on
// JsonOut and ends with json(). The key strings are repeated by hand in both directions, so a
// renamed key has to change in both. Whether a combination of values makes sense is not decided
// here but in the mappers.
LoginRequestDto LoginRequestDto::fromJson(const Json& json) {
  JsonIn in(json);
  // Values are matched to members by position, not by name. E-mail and password are both QString,
  // so swapping them would still compile and send each under the wrong key.
  return {in.required<QString>("email"), in.required<QString>("password"),
          in.optional<QString>("trusted_device_token")};
}

Json LoginRequestDto::toJson() const {
  // putIfPresent leaves the key out when there is no token, whereas put would send a null.
  return JsonOut()
      .put("email", email)
      .put("password", password)
      .putIfPresent("trusted_device_token", trustedDeviceToken)
      .json();
}

TwoFactorRequestDto TwoFactorRequestDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<QString>("challenge_token"), in.required<QString>("code")};
}

Json TwoFactorRequestDto::toJson() const {
  return JsonOut().put("challenge_token", challengeToken).put("code", code).json();
}

ResendTwoFactorRequestDto ResendTwoFactorRequestDto::fromJson(const Json& json) {
  return {JsonIn(json).required<QString>("challenge_token")};
}

Json ResendTwoFactorRequestDto::toJson() const { return JsonOut().put("challenge_token", challengeToken).json(); }

RegisterRequestDto RegisterRequestDto::fromJson(const Json& json) {
  JsonIn in(json);
  // Only the presence and type of the confirmation are checked; it is not compared with the
  // password here.
  return {in.required<QString>("email"), in.required<QString>("password"),
          in.required<QString>("password_confirmation")};
}

Json RegisterRequestDto::toJson() const {
  return JsonOut()
      .put("email", email)
      .put("password", password)
      .put("password_confirmation", passwordConfirmation)
      .json();
}

AccountAccessRequestDto AccountAccessRequestDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<QString>("email"), in.optional<QString>("password")};
}

Json AccountAccessRequestDto::toJson() const {
  // Without a password the body holds the e-mail alone, which is the form password recovery sends.
  return JsonOut().put("email", email).putIfPresent("password", password).json();
}

RefreshRequestDto RefreshRequestDto::fromJson(const Json& json) { return {JsonIn(json).required<QString>("refresh")}; }

Json RefreshRequestDto::toJson() const { return JsonOut().put("refresh", refresh).json(); }

ReloginRequestDto ReloginRequestDto::fromJson(const Json& json) {
  JsonIn in(json);
  // Unlike in the plain login request, the device token is required here, so an object without it
  // is refused instead of read as empty.
  return {in.required<QString>("email"), in.required<QString>("password"),
          in.required<QString>("trusted_device_token")};
}

Json ReloginRequestDto::toJson() const {
  return JsonOut()
      .put("email", email)
      .put("password", password)
      .put("trusted_device_token", trustedDeviceToken)
      .json();
}

LogoutRequestDto LogoutRequestDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<QString>("refresh"), in.optional<QString>("trusted_device_token")};
}

Json LogoutRequestDto::toJson() const {
  // The refresh token is always written, while the device token appears only when there is one.
  return JsonOut().put("refresh", refresh).putIfPresent("trusted_device_token", trustedDeviceToken).json();
}

TrustedDeviceRequestDto TrustedDeviceRequestDto::fromJson(const Json& json) {
  return {JsonIn(json).required<QString>("trusted_device_token")};
}

Json TrustedDeviceRequestDto::toJson() const {
  return JsonOut().put("trusted_device_token", trustedDeviceToken).json();
}

// One shape serves two outcomes, a session or a two-factor challenge, so only the flag is
// required. AuthResponseDtoMapper later checks that the values belonging to the chosen outcome are
// there.
AuthResponseDto AuthResponseDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {
      .requiresTwoFactor = in.required<bool>("requires_two_factor"),
      .access = in.optional<QString>("access"),
      .refresh = in.optional<QString>("refresh"),
      .email = in.optional<QString>("email"),
      .trustedDeviceToken = in.optional<QString>("trusted_device_token"),
      .challengeToken = in.optional<QString>("challenge_token"),
      .expiresIn = in.optional<std::int64_t>("expires_in"),
  };
}

// Uses put for the optional values too, so a challenge is written with its access, refresh and
// other session keys present as null.
Json AuthResponseDto::toJson() const {
  return JsonOut()
      .put("requires_two_factor", requiresTwoFactor)
      .put("access", access)
      .put("refresh", refresh)
      .put("email", email)
      .put("trusted_device_token", trustedDeviceToken)
      .put("challenge_token", challengeToken)
      .put("expires_in", expiresIn)
      .json();
}

RefreshResponseDto RefreshResponseDto::fromJson(const Json& json) {
  JsonIn in(json);
  // A missing refresh token is a normal answer, not a failure; it must stay distinguishable from a
  // new one, hence the optional.
  return {in.required<QString>("access"), in.optional<QString>("refresh")};
}

Json RefreshResponseDto::toJson() const { return JsonOut().put("access", access).put("refresh", refresh).json(); }

MessageResponseDto MessageResponseDto::fromJson(const Json& json) { return {JsonIn(json).required<QString>("message")}; }

Json MessageResponseDto::toJson() const { return JsonOut().put("message", message).json(); }

SessionProfileDto SessionProfileDto::fromJson(const Json& json) {
  JsonIn in(json);
  // Groups, permissions and version are demanded although SessionProfileDtoMapper keeps only the
  // e-mail, so an answer lacking one of them fails as a whole.
  return {in.required<QString>("email"), in.required<QList<QString>>("groups"),
          in.required<QList<QString>>("permissions"), in.required<QString>("authorization_version")};
}

Json SessionProfileDto::toJson() const {
  return JsonOut()
      .put("email", email)
      .put("groups", groups)
      .put("permissions", permissions)
      .put("authorization_version", authorizationVersion)
      .json();
}

TwitchStartResponseDto TwitchStartResponseDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The first two values are both QString and are matched by position; keep them in the order of
  // the struct.
  return {in.required<QString>("authorization_url"), in.required<QString>("claim_token"),
          in.required<std::int64_t>("expires_in")};
}

Json TwitchStartResponseDto::toJson() const {
  return JsonOut()
      .put("authorization_url", authorizationUrl)
      .put("claim_token", claimToken)
      .put("expires_in", expiresIn)
      .json();
}

TwitchClaimResponseDto TwitchClaimResponseDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The session has the same shape as a password sign-in answer and may be absent, for example
  // while the status is still "pending".
  return {in.required<QString>("status"), in.optional<AuthResponseDto>("session")};
}

Json TwitchClaimResponseDto::toJson() const { return JsonOut().put("status", status).put("session", session).json(); }

}  // namespace qv
