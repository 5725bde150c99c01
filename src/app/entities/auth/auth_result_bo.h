// The outcome of one sign-in step: a session, or a two-factor challenge still to answer.
#pragma once

#include "entities/auth/auth_challenge_bo.h"
#include "entities/auth/auth_session_bo.h"

#include <optional>
#include <variant>

namespace qv {

class AuthResultBo {
 public:
  explicit AuthResultBo(AuthSessionBo session) : m_value(std::move(session)) {}
  explicit AuthResultBo(AuthChallengeBo challenge) : m_value(std::move(challenge)) {}

  // Exactly one of the two is set.
  std::optional<AuthSessionBo> session() const {
    if (auto* value = std::get_if<AuthSessionBo>(&m_value)) return *value;
    return std::nullopt;
  }
  std::optional<AuthChallengeBo> challenge() const {
    if (auto* value = std::get_if<AuthChallengeBo>(&m_value)) return *value;
    return std::nullopt;
  }

  bool operator==(const AuthResultBo&) const = default;

 private:
  std::variant<AuthSessionBo, AuthChallengeBo> m_value;
};

}  // namespace qv
