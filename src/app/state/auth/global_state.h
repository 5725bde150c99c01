// The session as the user sees it: which step of signing in is showing, the texts it shows, the
// two-factor timings, the signed-in profile and where to go once signed in.
#pragma once

#include "core/app_error.h"
#include "entities/auth/session_profile_bo.h"

#include <QString>

#include <chrono>
#include <optional>

namespace qv {

enum class GlobalStatus {
  initializing,
  unauthenticated,
  submitting,
  awaitingTwoFactor,
  awaitingTwitch,
  twitchEmailRequired,
  authenticated,
  registrationComplete,
  reauthenticationRequired,
  sessionRestoreFailure,
  loggingOut,
  logoutFailure,
  revokingTrustedDevice,
  trustedDeviceRevoked,
  trustedDeviceRevocationFailure,
  failure,
};

struct GlobalState {
  GlobalStatus status = GlobalStatus::initializing;
  std::optional<QString> email = {};
  std::optional<QString> message = {};  // informative, never an error
  std::optional<AppError> error = {};
  std::optional<std::chrono::seconds> twoFactorExpiresIn = {};
  std::chrono::seconds resendTwoFactorAvailableIn{0};
  SessionProfileBo profile = SessionProfileBo::empty();
  std::optional<QString> restoreRoute = {};

  // Signed in, also while signing out, revoking the trusted device or after either failed.
  bool isAuthenticated() const;
  bool canResendTwoFactor() const { return resendTwoFactorAvailableIn <= std::chrono::seconds(0); }
  // The per-user key: the profile's e-mail, else the session's, else "unknown".
  QString ownerKey() const;

  // A clear flag wins over a value given for the same field. The two-factor lifetime and the
  // route to restore are never changed here: only a fresh state sets them.
  struct Changes {
    std::optional<GlobalStatus> status = {};
    std::optional<QString> email = {};
    std::optional<QString> message = {};
    std::optional<AppError> error = {};
    std::optional<std::chrono::seconds> resendTwoFactorAvailableIn = {};
    std::optional<SessionProfileBo> profile = {};
    bool clearMessage = false;
    bool clearError = false;
  };
  GlobalState copyWith(const Changes& changes) const;

  bool operator==(const GlobalState&) const = default;
};

}  // namespace qv
