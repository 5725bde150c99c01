// What a write carries explicitly through the layers, since C++ has no async-local scope.
#pragma once

#include "core/cancel_token.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

struct CallContext {
  // Shared by every write of one user action so the backend can recognise retries.
  QString idempotencyKey;
  // The session generation the call is pinned to; the HTTP chain refuses it once it changed.
  std::optional<std::uint64_t> sessionGeneration;
  CancelToken cancelToken;
};

}  // namespace qv
