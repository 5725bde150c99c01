// How reporting sees the session without depending on the authentication service itself: the
// current session generation, the access token, and the backend user id derived from it.
#pragma once

#include "core/task.h"

#include <QString>

#include <functional>
#include <optional>

namespace qv {

// The authentication service's session generation, read synchronously.
using SessionGenerationReader = std::function<int()>;
// The access token of the current session, or nothing; may throw (the keychain).
using AccessTokenReader = std::function<Task<std::optional<QString>>()>;
// The backend user id of the current session, or nothing; never throws.
using OwnerProvider = std::function<Task<std::optional<QString>>()>;

}  // namespace qv
