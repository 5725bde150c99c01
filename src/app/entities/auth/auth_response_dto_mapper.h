// Turns a sign-in answer into either a session or a two-factor challenge.
#pragma once

#include "entities/auth/auth_dtos.h"
#include "entities/auth/auth_result_bo.h"

namespace qv {

class AuthResponseDtoMapper {
 public:
  // A challenge without a token, or a session missing any of its four values, raises FormatError.
  static AuthResultBo toBo(const AuthResponseDto& response);
};

}  // namespace qv
