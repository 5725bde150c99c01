// A pending two-factor challenge: the token that answers it and how long it stays open.
#pragma once

#include <QString>

#include <chrono>

namespace qv {

struct AuthChallengeBo {
  QString challengeToken{};  // never empty
  std::chrono::seconds expiresIn{};

  bool operator==(const AuthChallengeBo&) const = default;
};

}  // namespace qv
