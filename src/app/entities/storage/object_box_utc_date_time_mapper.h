// Whole epoch seconds as the local store keeps them, and back. The store keeps the name it has
// across the client although the engine underneath is SQLite.
#pragma once

#include "core/clock.h"

#include <cstdint>

namespace qv {

class ObjectBoxUtcDateTimeMapper {
 public:
  // Drops the fraction (toward zero); does not check the range, reading does.
  static std::int64_t toEpochSeconds(Instant instant);
  // Throws FormatError outside 1970-01-01T00:00:00Z .. 9999-12-31T23:59:59Z.
  static Instant fromEpochSeconds(std::int64_t seconds);
};

}  // namespace qv
