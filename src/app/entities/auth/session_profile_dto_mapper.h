// Keeps the one part of the session profile the client uses.
#pragma once

#include "entities/auth/auth_dtos.h"
#include "entities/auth/session_profile_bo.h"

namespace qv {

class SessionProfileDtoMapper {
 public:
  static SessionProfileBo toBo(const SessionProfileDto& profile) { return {profile.email}; }
};

}  // namespace qv
