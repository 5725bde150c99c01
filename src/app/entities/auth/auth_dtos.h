// Wire objects of the authentication endpoints. Readers are strict (a missing or mistyped
// required key fails the whole object); writers put every field, null included, except the keys
// the backend wants left out when there is no value.
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

struct LoginRequestDto {
  QString email;
  QString password;
  std::optional<QString> trustedDeviceToken{};  // omitted when null

  static LoginRequestDto fromJson(const Json& json);
  Json toJson() const;
};

struct TwoFactorRequestDto {
  QString challengeToken;
  QString code;

  static TwoFactorRequestDto fromJson(const Json& json);
  Json toJson() const;
};

struct ResendTwoFactorRequestDto {
  QString challengeToken;

  static ResendTwoFactorRequestDto fromJson(const Json& json);
  Json toJson() const;
};

struct RegisterRequestDto {
  QString email;
  QString password;
  QString passwordConfirmation;

  static RegisterRequestDto fromJson(const Json& json);
  Json toJson() const;
};

struct AccountAccessRequestDto {
  QString email;
  std::optional<QString> password{};  // omitted when null (password recovery sends none)

  static AccountAccessRequestDto fromJson(const Json& json);
  Json toJson() const;
};

struct RefreshRequestDto {
  QString refresh;

  static RefreshRequestDto fromJson(const Json& json);
  Json toJson() const;
};

struct ReloginRequestDto {
  QString email;
  QString password;
  QString trustedDeviceToken;

  static ReloginRequestDto fromJson(const Json& json);
  Json toJson() const;
};

struct LogoutRequestDto {
  QString refresh;
  std::optional<QString> trustedDeviceToken{};  // omitted when null

  static LogoutRequestDto fromJson(const Json& json);
  Json toJson() const;
};

struct TrustedDeviceRequestDto {
  QString trustedDeviceToken;

  static TrustedDeviceRequestDto fromJson(const Json& json);
  Json toJson() const;
};

struct AuthResponseDto {
  bool requiresTwoFactor = false;
  std::optional<QString> access{};
  std::optional<QString> refresh{};
  std::optional<QString> email{};
  std::optional<QString> trustedDeviceToken{};
  std::optional<QString> challengeToken{};
  std::optional<std::int64_t> expiresIn{};  // seconds

  static AuthResponseDto fromJson(const Json& json);
  Json toJson() const;
};

struct RefreshResponseDto {
  QString access;
  std::optional<QString> refresh{};  // absent: the old refresh token stays valid

  static RefreshResponseDto fromJson(const Json& json);
  Json toJson() const;
};

struct MessageResponseDto {
  QString message;  // Spanish, for the user

  static MessageResponseDto fromJson(const Json& json);
  Json toJson() const;
};

struct SessionProfileDto {
  QString email;
  // Required on the wire although the client uses none of them.
  QList<QString> groups;
  QList<QString> permissions;
  QString authorizationVersion;

  static SessionProfileDto fromJson(const Json& json);
  Json toJson() const;
};

struct TwitchStartResponseDto {
  QString authorizationUrl;
  QString claimToken;
  std::int64_t expiresIn = 0;  // seconds

  static TwitchStartResponseDto fromJson(const Json& json);
  Json toJson() const;
};

struct TwitchClaimResponseDto {
  QString status;
  std::optional<AuthResponseDto> session{};

  static TwitchClaimResponseDto fromJson(const Json& json);
  Json toJson() const;
};

}  // namespace qv
