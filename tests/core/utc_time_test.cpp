// Reading and writing UTC instants at whole seconds.
#include "core/format_error.h"
#include "core/utc_time.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;

// Checks a whole-second UTC time limited to 1970 through 9999, a parser that reports trouble as a
// text instead of throwing, and the required and nullable JSON converters. The helper folds a
// parse into one string, with the error first, then the ISO text, then "nothing", so that one
// table can compare every outcome the same way.
QString iso(const Json& input) {
  const ParsedUtcDate parsed = parseUtcDate(input);
  if (parsed.error) return QStringLiteral("error: ") + *parsed.error;
  return parsed.value ? parsed.value->iso8601() : QStringLiteral("nothing");
}

TEST(UtcEpochSeconds, holdsTheSupportedRangeAndWritesIsoWithoutFraction) {
  EXPECT_EQ(UtcEpochSeconds(0).iso8601(), QStringLiteral("1970-01-01T00:00:00Z"));
  EXPECT_EQ(UtcEpochSeconds(253402300799).iso8601(), QStringLiteral("9999-12-31T23:59:59Z"));
  EXPECT_EQ(UtcEpochSeconds(1714571110).iso8601(), QStringLiteral("2024-05-01T13:45:10Z"));
  // This is one second past the end of 9999. The catch is written out because the message and the
  // source are checked too, not just the type.
  try {
    UtcEpochSeconds(253402300800);
    FAIL();
  } catch (const FormatError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("UTC timestamp must contain Unix epoch seconds."));
    EXPECT_EQ(error.source(), QStringLiteral("253402300800"));
  }
  EXPECT_THROW(UtcEpochSeconds(-1), FormatError);
  EXPECT_LT(UtcEpochSeconds(1), UtcEpochSeconds(2));
  EXPECT_EQ(UtcEpochSeconds(5), UtcEpochSeconds(5));
}

TEST(UtcEpochSeconds, fromDateTimeDropsTheFractionBelowASecond) {
  // One microsecond short of the next second: rounding to the nearest would give 1714557601.
  EXPECT_EQ(UtcEpochSeconds::fromDateTime(Instant(1714557600s + 999999us)).seconds(), 1714557600);
  // Milliseconds round down, then seconds truncate toward zero: half a second before the epoch is 0.
  EXPECT_EQ(UtcEpochSeconds::fromDateTime(Instant(-500ms)).seconds(), 0);
  // A whole second before the epoch is still -1 after truncation, so it is out of range, unlike
  // the half second above.
  EXPECT_THROW(UtcEpochSeconds::fromDateTime(Instant(-1s)), FormatError);
  EXPECT_EQ(UtcEpochSeconds(7).dateTimeUtc(), Instant(7s));
}

// A text of digits may be a date or a count of seconds. "20240501" is the first of May and
// "1234567" is epoch seconds, 14 days and 06:56:07 after the epoch. "1714557600" ends in the same
// range error as the date "999999-01-01", though the JSON number 1714557600 reads as an instant.
TEST(ParseUtcDate, readsTextsNumbersAndDigitTexts) {
  struct Case {
    Json input;
    const char* expected;
  };
  // Days and months out of range roll over: month 13 of 2024 is January 2025, and day 0 of March
  // is 29 February. An offset is subtracted, so 11:30 at +0130 is 10:00 UTC. A fraction is dropped
  // from a date text, but a JSON number with one is refused.
  const std::vector<Case> cases{
      {"253402300799", "9999-12-31T23:59:59Z"},
      {"253402300800", "error: Timestamp is outside the epoch-seconds range."},
      {"0x10", "1970-01-01T00:00:16Z"},
      {"-5", "error: Timestamp is outside the epoch-seconds range."},
      {"1234567", "1970-01-15T06:56:07Z"},
      {"2024-13-01T00:00:00Z", "2025-01-01T00:00:00Z"},
      {"2024-03-00", "2024-02-29T00:00:00Z"},
      {"2024-05-01T12:00:00+02:00", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00Z", "2024-05-01T10:00:00Z"},
      {"2024-05-01 10:00:00z", "2024-05-01T10:00:00Z"},
      {"20240501T100000Z", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00", "2024-05-01T10:00:00Z"},
      {"2024-05-01T11:30:00+0130", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00.999Z", "2024-05-01T10:00:00Z"},
      {"  2024-05-01T10:00:00,5Z \n", "2024-05-01T10:00:00Z"},
      {"+2024-05-01", "2024-05-01T00:00:00Z"},
      {"20240501", "2024-05-01T00:00:00Z"},
      {"1714557600", "error: Timestamp is outside the supported range."},
      {"1969-12-31T23:59:59Z", "error: Timestamp is outside the supported range."},
      {"999999-01-01", "error: Timestamp is outside the supported range."},
      {"yesterday", "error: Timestamp is not valid ISO-8601."},
      {"99999999999999999999", "error: Timestamp is not valid ISO-8601."},
      {1714557600, "2024-05-01T10:00:00Z"},
      {1714557600.0, "2024-05-01T10:00:00Z"},
      {1714557600.5, "error: Timestamp is not a whole second."},
      {-1, "error: Timestamp is outside the epoch-seconds range."},
      {1e300, "error: Timestamp is outside the epoch-seconds range."},
      {true, "error: Boolean is not a timestamp."},
      {"", "error: Timestamp is empty or has an unsupported type."},
      {"   ", "error: Timestamp is empty or has an unsupported type."},
      {Json::array({1}), "error: Timestamp is empty or has an unsupported type."},
      {Json::object(), "error: Timestamp is empty or has an unsupported type."},
      {nullptr, "nothing"},
  };
  // The dumped input names the failing row, since the rows have no names.
  for (const auto& c : cases) EXPECT_EQ(iso(c.input), QString::fromUtf8(c.expected)) << c.input.dump();
}

TEST(ParseUtcDate, compactAndOffsetFormsNameTheSameInstant) {
  EXPECT_EQ(parseUtcDate("20240501T100000Z").value, parseUtcDate("2024-05-01T12:00:00+02:00").value);
  const ParsedUtcDate parsed = parseUtcDate(" 7 ");
  // The raw input is kept as given, spaces included.
  EXPECT_EQ(parsed.raw, Json(" 7 "));
  // Null means "no date" and is not an error.
  EXPECT_FALSE(parseUtcDate(nullptr).error);
}

TEST(UtcDateTimeJsonConverter, requiredFailsOptionalGivesNothing) {
  EXPECT_EQ(UtcDateTimeJsonConverter::fromJson("2024-05-01T10:00:00Z"), Instant(1714557600s));
  // Each of these four values goes through both converters: the required one throws, the nullable
  // one gives nothing.
  for (const Json& bad : {Json(nullptr), Json("yesterday"), Json(1.5), Json(false)}) {
    try {
      UtcDateTimeJsonConverter::fromJson(bad);
      ADD_FAILURE() << bad.dump();
    } catch (const FormatError& error) {
      // The message is the required converter's own, whatever reason the parser had.
      EXPECT_EQ(error.message(), QStringLiteral("Required UTC timestamp is invalid."));
    }
    EXPECT_FALSE(NullableUtcDateTimeJsonConverter::fromJson(bad)) << bad.dump();
  }
  EXPECT_EQ(NullableUtcDateTimeJsonConverter::fromJson(1714557600), Instant(1714557600s));

  // The 250 ms are lost in writing, so a written time reads back at its whole second.
  EXPECT_EQ(UtcDateTimeJsonConverter::toJson(Instant(1714557600s + 250ms)), Json("2024-05-01T10:00:00Z"));
  EXPECT_THROW(UtcDateTimeJsonConverter::toJson(Instant(-10s)), FormatError);
  EXPECT_EQ(NullableUtcDateTimeJsonConverter::toJson(std::nullopt), Json(nullptr));
  // The epoch itself is a real time and must not be taken for a missing one.
  EXPECT_EQ(NullableUtcDateTimeJsonConverter::toJson(Instant(0s)), Json("1970-01-01T00:00:00Z"));
}

TEST(UtcDateTimeJsonConverter, worksAsAJsonInReader) {
  const Json json = parseJson(R"({"created_at":"2024-05-01T10:00:00Z","seen_at":"soon"})");
  JsonIn in(json);
  EXPECT_EQ(in.required("created_at", &UtcDateTimeJsonConverter::fromJson), Instant(1714557600s));
  // "soon" is present but unreadable. The nullable converter turns it into nothing, while the
  // required one throws on the same key below.
  const std::optional<Instant> seen = in.optional("seen_at", &NullableUtcDateTimeJsonConverter::fromJson);
  EXPECT_FALSE(seen);
  EXPECT_EQ(in.optional("created_at", &NullableUtcDateTimeJsonConverter::fromJson), Instant(1714557600s));
  EXPECT_THROW(in.required("seen_at", &UtcDateTimeJsonConverter::fromJson), FormatError);
}

}  // namespace
}  // namespace qv
