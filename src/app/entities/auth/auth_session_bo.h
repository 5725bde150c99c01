// A signed-in session: the tokens, the e-mail as the backend wrote it, the trusted-device token
// and whether it was restored from storage without the backend confirming it.
#pragma once

#include "entities/auth/session_profile_bo.h"

#include <QString>

#include <optional>

namespace qv {

struct AuthSessionBo {
  QString accessToken{};
  QString refreshToken{};
  QString email{};
  QString trustedDeviceToken{};  // may be empty
  SessionProfileBo profile{};
  bool offline = false;

  // `profile` replaces the current one only when given.
  AuthSessionBo copyWith(bool offlineValue, std::optional<SessionProfileBo> profileValue = std::nullopt) const {
    AuthSessionBo copy = *this;
    copy.offline = offlineValue;
    if (profileValue) copy.profile = std::move(*profileValue);
    return copy;
  }

  bool operator==(const AuthSessionBo&) const = default;
};

}  // namespace qv
