// Conversion between stored epoch seconds and instants.
#include "entities/storage/object_box_utc_date_time_mapper.h"

#include "entities/storage/storage_errors.h"

namespace qv {

std::int64_t ObjectBoxUtcDateTimeMapper::toEpochSeconds(Instant instant) {
  return std::chrono::duration_cast<std::chrono::seconds>(instant.time_since_epoch()).count();
}

Instant ObjectBoxUtcDateTimeMapper::fromEpochSeconds(std::int64_t seconds) {
  if (seconds < kMinEpochSeconds || seconds > kMaxEpochSeconds) {
    throw StorageFormatError(QStringLiteral("UTC timestamp must contain Unix epoch seconds."), QString::number(seconds));
  }
  return Instant(std::chrono::seconds(seconds));
}

}  // namespace qv
