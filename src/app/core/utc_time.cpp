/*
 * Converts between instants, whole epoch seconds, ISO-8601 text and JSON values. parseUtcDate
 * branches on the JSON type, tries the date grammar before plain integers and reports failure in
 * its result. The two converters build on it: one throws FormatError, the other returns nothing.
 * JSON output goes through UtcEpochSeconds, whose constructor enforces the range, and then through
 * dateTimeText.
 */
#include "core/utc_time.h"

#include "core/format_error.h"

#include <QRegularExpression>

#include <chrono>
#include <cmath>

namespace qv {
namespace {

using std::chrono::days;

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

bool inRange(std::int64_t value) { return value >= 0 && value <= UtcEpochSeconds::kMaxSeconds; }

// Integer division truncates toward zero; this rounds down instead, so floorDiv(-1, 1000) is -1,
// not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date, for any month count (rolls over).
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Counting months from year 0 lets a month beyond 12 roll into the next year: 2024-13 gives
  // index 24300, hence year 2025 and month 1.
  const std::int64_t monthIndex = year * 12 + (month - 1);
  std::int64_t y = floorDiv(monthIndex, 12);
  const std::int64_t m = monthIndex - y * 12 + 1;
  // Years are counted from March, so that the leap day comes last; January and February therefore
  // belong to the year before.
  y -= m <= 2;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  // Days from 1 March to the start of the month: March gives 2 / 5 = 0, April 155 / 5 = 31.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years hold 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01. The day is
  // added without a bound, so 31 April becomes 1 May.
  return era * 146097 + doe - 719468 + (day - 1);
}

// The ISO-8601 grammar: compact or extended date, optional time with a fraction of which six
// digits count, optional "Z" or offset.
std::optional<std::int64_t> isoMicroseconds(const QString& text, bool* matched) {
  // The year takes up to six digits but gives some back when the rest would not match: 20240501
  // splits into 2024, 05, 01, while 1714571110 reads as year 171457, month 11, day 10.
  static const QRegularExpression grammar(QStringLiteral(
      "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
      "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
  const auto match = grammar.match(text);
  *matched = match.hasMatch();
  if (!*matched) return std::nullopt;
  const auto number = [&](int group) { return match.captured(group).toLongLong(); };  // "" → 0

  std::int64_t minute = number(5);
  // A positive offset is ahead of UTC and is subtracted: 13:45+02:00 gives minute 45 - 120 = -75,
  // which with hour 13 makes 11:45.
  if (match.hasCaptured(9) && !match.captured(9).isEmpty()) {
    const std::int64_t sign = match.captured(9) == QLatin1String("-") ? -1 : 1;
    minute -= sign * (number(10) * 60 + number(11));
  }
  const std::int64_t wholeSeconds = daysFromCivil(number(1), number(2), number(3)) * 86'400 +
                                    number(4) * 3'600 + minute * 60 + number(6);
  // Beyond these the instant cannot become a valid value, and micros could overflow.
  if (wholeSeconds < -1 || wholeSeconds > UtcEpochSeconds::kMaxSeconds) return std::nullopt;
  std::int64_t fraction = 0;
  const QString digits = match.captured(7).left(6);
  // Pads short fractions with zeros, so ".5" becomes 500000 microseconds and not 5.
  for (int i = 0; i < 6; ++i) fraction = fraction * 10 + (i < digits.size() ? digits[i].digitValue() : 0);
  // For 1969-12-31T23:59:59.5Z this is -1000000 + 500000 = -500000, which parseUtcDate turns into
  // second 0; that is why a whole second of -1 passes the check above.
  return wholeSeconds * kMicrosPerSecond + fraction;
}

// An optional sign and decimal digits, or "0x" and hexadecimal digits; nothing on overflow.
std::optional<std::int64_t> integerText(const QString& text) {
  static const QRegularExpression integer(QStringLiteral("^([+-]?)(?:0[xX]([0-9A-Fa-f]+)|(\\d+))$"));
  const auto match = integer.match(text);
  if (!match.hasMatch()) return std::nullopt;
  bool ok = false;
  const bool hex = !match.captured(2).isEmpty();
  // The magnitude is parsed without its sign, so negating it afterwards cannot overflow.
  const qlonglong magnitude = hex ? match.captured(2).toLongLong(&ok, 16) : match.captured(3).toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return match.captured(1) == QLatin1String("-") ? -magnitude : magnitude;
}

// Empty seconds stand for a number that did not fit. The range is tested before construction
// because the UtcEpochSeconds constructor throws, and parsing must report the error in the result
// instead.
ParsedUtcDate epochSeconds(ParsedUtcDate result, std::optional<std::int64_t> seconds) {
  if (!seconds || !inRange(*seconds)) {
    result.error = QStringLiteral("Timestamp is outside the epoch-seconds range.");
  } else {
    result.value = UtcEpochSeconds(*seconds);
  }
  return result;
}

ParsedUtcDate failed(ParsedUtcDate result, const char* message) {
  result.error = QString::fromLatin1(message);
  return result;
}

// "2024-05-01T13:45:10", without a zone.
QString dateTimeText(std::chrono::sys_seconds time) {
  // Rounding down rather than truncating keeps the time of day non-negative for instants before
  // 1970.
  const auto day = std::chrono::floor<days>(time);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss clock(time - day);
  return QStringLiteral("%1-%2-%3T%4:%5:%6")
      .arg(int(date.year()), 4, 10, QLatin1Char('0'))
      .arg(unsigned(date.month()), 2, 10, QLatin1Char('0'))
      .arg(unsigned(date.day()), 2, 10, QLatin1Char('0'))
      .arg(clock.hours().count(), 2, 10, QLatin1Char('0'))
      .arg(clock.minutes().count(), 2, 10, QLatin1Char('0'))
      .arg(clock.seconds().count(), 2, 10, QLatin1Char('0'));
}

}  // namespace

UtcEpochSeconds::UtcEpochSeconds(std::int64_t value) : m_seconds(value) {
  if (!inRange(value)) {
    throw FormatError(QStringLiteral("UTC timestamp must contain Unix epoch seconds."), QString::number(value));
  }
}

UtcEpochSeconds UtcEpochSeconds::fromDateTime(Instant instant) {
  // An instant 1 microsecond before 1970 becomes -1 ms and then second 0, which is accepted; from
  // -1000 ms downwards the constructor throws.
  const std::int64_t millis = floorDiv(instant.time_since_epoch().count(), 1000);
  return UtcEpochSeconds(millis / 1000);
}

Instant UtcEpochSeconds::dateTimeUtc() const { return Instant(std::chrono::seconds(m_seconds)); }

QString UtcEpochSeconds::iso8601() const {
  return dateTimeText(std::chrono::sys_seconds(std::chrono::seconds(m_seconds))) + QLatin1Char('Z');
}

QString utcTimestampText(Instant instant) {
  const auto whole = std::chrono::floor<std::chrono::seconds>(instant);
  const auto micros = (instant - whole).count();
  // The padding keeps leading zeros: 5000 microseconds are written as "005", 5001 as "005001".
  const QString fraction = micros % 1000 == 0 ? QStringLiteral("%1").arg(micros / 1000, 3, 10, QLatin1Char('0'))
                                              : QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0'));
  return dateTimeText(whole) + QLatin1Char('.') + fraction + QLatin1Char('Z');
}

ParsedUtcDate parseUtcDate(const Json& input) {
  ParsedUtcDate result{.raw = input};
  if (input.is_null()) return result;
  if (input.is_boolean()) return failed(std::move(result), "Boolean is not a timestamp.");
  // Must come before the is_number_integer test, which is also true for unsigned values. Comparing
  // while still unsigned keeps huge values from turning negative in the cast.
  if (input.is_number_unsigned()) {
    const auto value = input.get<std::uint64_t>();
    return epochSeconds(std::move(result), value <= std::uint64_t(UtcEpochSeconds::kMaxSeconds)
                                               ? std::optional<std::int64_t>(std::int64_t(value))
                                               : std::nullopt);
  }
  if (input.is_number_integer()) return epochSeconds(std::move(result), input.get<std::int64_t>());
  if (input.is_number_float()) {
    const double value = input.get<double>();
    if (!std::isfinite(value) || value != std::round(value)) {
      return failed(std::move(result), "Timestamp is not a whole second.");
    }
    // Converting a double that does not fit the integer type is undefined behaviour, so the bounds
    // are tested first; -1 passes here and is refused by epochSeconds.
    const bool representable = value >= -1.0 && value <= double(UtcEpochSeconds::kMaxSeconds);
    return epochSeconds(std::move(result), representable ? std::optional<std::int64_t>(std::int64_t(value)) : std::nullopt);
  }
  // Arrays and objects become an empty text here and share the error below.
  const QString text = input.is_string() ? QString::fromStdString(input.get<std::string>()).trimmed() : QString();
  if (text.isEmpty()) return failed(std::move(result), "Timestamp is empty or has an unsupported type.");

  bool matched = false;
  // A text that fits the date grammar is settled here, valid or not. Only texts it refuses, such
  // as "1714" or "0x10", go on to be read as epoch seconds.
  if (const auto micros = isoMicroseconds(text, &matched); matched) {
    // Milliseconds rounded down, then seconds truncated toward zero, as for any date-time.
    const std::int64_t seconds = micros ? floorDiv(*micros, 1000) / 1000 : -1;
    if (!micros || !inRange(seconds)) return failed(std::move(result), "Timestamp is outside the supported range.");
    result.value = UtcEpochSeconds(seconds);
    return result;
  }
  if (const auto integer = integerText(text)) return epochSeconds(std::move(result), integer);
  return failed(std::move(result), "Timestamp is not valid ISO-8601.");
}

Instant UtcDateTimeJsonConverter::fromJson(const Json& value) {
  const ParsedUtcDate parsed = parseUtcDate(value);
  // Null input sets neither value nor error, so the test is on the value, which covers null and
  // unreadable input alike.
  if (!parsed.value) throw FormatError(QStringLiteral("Required UTC timestamp is invalid."));
  return parsed.value->dateTimeUtc();
}

Instant UtcDateTimeJsonConverter::fromText(const Json& value) {
  if (!value.is_string()) throw FormatError(QStringLiteral("Expected a date-time text."));
  return fromJson(value);
}

Json UtcDateTimeJsonConverter::toJson(Instant instant) {
  return UtcEpochSeconds::fromDateTime(instant).iso8601().toStdString();
}

// The error text is dropped, so callers cannot tell null from a malformed date.
std::optional<Instant> NullableUtcDateTimeJsonConverter::fromJson(const Json& value) {
  const ParsedUtcDate parsed = parseUtcDate(value);
  if (!parsed.value) return std::nullopt;
  return parsed.value->dateTimeUtc();
}

Json NullableUtcDateTimeJsonConverter::toJson(const std::optional<Instant>& instant) {
  return instant ? UtcDateTimeJsonConverter::toJson(*instant) : Json(nullptr);
}

}  // namespace qv
