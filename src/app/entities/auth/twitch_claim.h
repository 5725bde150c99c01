// The outcome of one claim of a Twitch sign-in: the backend's status ("pending", "processing",
// "awaiting_email", "email_required", "account_conflict", …) and, once there is one, the session.
#pragma once

#include "entities/auth/auth_session_bo.h"

#include <QString>

#include <optional>

namespace qv {

struct TwitchClaim {
  QString status{};  // as the backend sent it
  // Set once the attempt produced a session; it then ends the attempt whatever the status.
  std::optional<AuthSessionBo> session{};

  bool operator==(const TwitchClaim&) const = default;
};

}  // namespace qv
