// A store that holds user data and takes part in session recovery: it forgets the signed-in user's
// data on sign-out and may set drafts aside before an expired session is cleared.
#pragma once

#include "core/task.h"

namespace qv {

class SafeDraftPersistence {
 public:
  virtual ~SafeDraftPersistence() = default;

  // Forgets every piece of data that belongs to the signed-in user.
  virtual Task<void> clearProtectedData() = 0;
  // Keeps, before the session is cleared, whatever the user may get back after signing in again.
  virtual Task<void> preserveAllowedDrafts() = 0;
};

}  // namespace qv
