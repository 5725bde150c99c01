// A running Twitch sign-in: the handle the backend gave at the start and wants at every claim.
#pragma once

#include <QString>

namespace qv {

struct TwitchAttempt {
  QString claimToken{};  // never empty

  bool operator==(const TwitchAttempt&) const = default;
};

}  // namespace qv
