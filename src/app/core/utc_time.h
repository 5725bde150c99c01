// UTC instants as they cross the wire or are stored: whole seconds from 1970-01-01T00:00:00Z to
// 9999-12-31T23:59:59Z, written as "2024-05-01T13:45:10Z", read leniently from ISO-8601 texts,
// JSON numbers or digit texts.
#pragma once

#include "core/clock.h"
#include "core/json.h"

#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace qv {

class UtcEpochSeconds {
 public:
  static constexpr std::int64_t kMaxSeconds = 253'402'300'799;  // 9999-12-31T23:59:59Z

  // Raises FormatError "UTC timestamp must contain Unix epoch seconds." outside [0, kMaxSeconds].
  explicit UtcEpochSeconds(std::int64_t seconds);

  // Milliseconds rounded down, then whole seconds truncated toward zero; validated.
  static UtcEpochSeconds fromDateTime(Instant instant);

  std::int64_t seconds() const { return m_seconds; }
  Instant dateTimeUtc() const;
  // "2024-05-01T13:45:10Z": no fraction, always "Z".
  QString iso8601() const;

  auto operator<=>(const UtcEpochSeconds&) const = default;

 private:
  std::int64_t m_seconds;
};

// "2024-05-01T13:45:10.123Z", or "2024-05-01T13:45:10.123456Z" when the instant is not a whole
// millisecond: for log lines and error reports, which keep the precision the clock gave.
QString utcTimestampText(Instant instant);

struct ParsedUtcDate {
  Json raw;                               // the input, unchanged
  std::optional<UtcEpochSeconds> value{};  // when the input was valid
  std::optional<QString> error{};          // why it was not; neither is set for null
};

// Never raises. Accepts a JSON number of whole seconds, an ISO-8601 text (with or without "-"
// and ":", a fraction that is dropped, "Z" or an offset; without a zone the fields are UTC;
// fields beyond their range roll over), or a text holding an integer (decimal or "0x" hex) of
// epoch seconds. A digit text of 8 to 10 digits is a compact date, not seconds.
ParsedUtcDate parseUtcDate(const Json& input);

// Required date-time fields of wire objects.
struct UtcDateTimeJsonConverter {
  // Raises FormatError "Required UTC timestamp is invalid." for null and every unreadable value.
  static Instant fromJson(const Json& value);
  // The same for fields written only as text: numbers, which fromJson takes, are refused too.
  static Instant fromText(const Json& value);
  // ISO-8601 UTC text; an instant outside the supported years raises FormatError.
  static Json toJson(Instant instant);
};

// Optional date-time fields: null or an unreadable value read as absent.
struct NullableUtcDateTimeJsonConverter {
  static std::optional<Instant> fromJson(const Json& value);
  static Json toJson(const std::optional<Instant>& instant);
};

// Shorthands for wire writers: required and optional date-times.
inline Json utcJson(Instant instant) { return UtcDateTimeJsonConverter::toJson(instant); }
inline Json utcJson(const std::optional<Instant>& instant) { return NullableUtcDateTimeJsonConverter::toJson(instant); }

}  // namespace qv
