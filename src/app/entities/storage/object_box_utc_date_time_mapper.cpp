// Conversion between stored epoch seconds and instants.
#include "entities/storage/object_box_utc_date_time_mapper.h"

#include "core/utc_time.h"

namespace qv {

std::int64_t ObjectBoxUtcDateTimeMapper::toEpochSeconds(Instant instant) {
  return std::chrono::duration_cast<std::chrono::seconds>(instant.time_since_epoch()).count();
}

Instant ObjectBoxUtcDateTimeMapper::fromEpochSeconds(std::int64_t seconds) {
  return UtcEpochSeconds(seconds).dateTimeUtc();
}

}  // namespace qv
