// Forgets or keeps the user's locally held data when a session ends or changes hands, through
// every store that takes part in session recovery.
#pragma once

#include "core/task.h"

namespace qv {

class SessionRecoveryService {
 public:
  virtual ~SessionRecoveryService() = default;

  // Sign-out, an abandoned re-authentication, another user after an expiry.
  virtual Task<void> clearProtectedData() = 0;
  // Before an expired session is cleared.
  virtual Task<void> preserveAllowedDrafts() = 0;
};

}  // namespace qv
