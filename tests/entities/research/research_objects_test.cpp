// The research model's rules: metric freshness at microsecond precision, the keyword copy rule,
// filter JSON, ordering texts, and the tracked app's delete impact on the wire.
#include "core/format_error.h"
#include "entities/research/keyword_column_bo.h"
#include "entities/research/keyword_filter_bo.h"
#include "entities/research/keyword_sort_bo.h"
#include "entities/research/tracked_app_delete_impact_dto_mapper.h"
#include "entities/research/tracked_keyword_bo.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

using namespace std::chrono_literals;
using Metric = KeywordMetricKindBo;
using State = KeywordMetricStateBo;

// Fixed reference point for the tests below. The virtual clock stands at this instant and the ages
// in the metric table are subtracted from it, so no result depends on the time of the machine.
const Instant kNow = Instant(std::chrono::seconds(1'715'342'400));  // 2024-05-10T12:00:00Z

// Baseline for the metric and copy tests. It sets no rank, popularity or difficulty and no
// measurement times, so a metric test has to fill these in itself. updatedAt lies a day before
// kNow, which lets a copy that moved it to kNow be told from one that left it alone.
TrackedKeywordBo keyword() {
  return {.uuid = "tk-1",
          .marketContextUuid = "ctx-1",
          .keywordUuid = "kw-1",
          .keyword = "photo editor",
          .state = "active",
          .note = "revisar",
          .isFavorite = false,
          .updatedAt = kNow - 24h,
          .trend = {12, 9, 7}};
}

// --- metric freshness ---

struct MetricCase {
  // Doubles as the suffix of the generated test name, so GoogleTest needs it unique within the
  // table and made of letters, digits or underscores.
  const char* name;
  Metric kind;
  bool hasValue;
  // A negative age gives a time after the clock: -5min becomes kNow + 5min.
  std::optional<Duration> measuredAgo;  // none: no measurement time
  State expected;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case by its name.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const MetricCase& c, std::ostream* os) { *os << c.name; }

class TrackedKeywordMetricState : public ::testing::TestWithParam<MetricCase> {};

// Gives all three metrics a fresh value and time, overwrites the pair of the metric under test,
// then asks metricState for that metric alone. A state taken from a neighbouring metric would come
// out as available and fail the stale, pending and partialError cases.
TEST_P(TrackedKeywordMetricState, followsTheMeasurementTimeOfThatMetric) {
  const MetricCase& c = GetParam();
  TrackedKeywordBo bo = keyword();
  const std::optional<Instant> measuredAt =
      c.measuredAgo ? std::optional<Instant>(kNow - *c.measuredAgo) : std::nullopt;
  // The other metrics are fresh and complete, so only the asked one can decide.
  bo.rank = 4;
  bo.rankRegisteredAt = kNow;
  bo.popularity = 55;
  bo.popularityRegisteredAt = kNow;
  bo.difficulty = 37.5;
  bo.difficultyRegisteredAt = kNow;
  // Value and time are set independently, so the table can combine either one with the absence of
  // the other. A new metric kind needs its own case here, or it would be judged on untouched data.
  switch (c.kind) {
    case Metric::rank:
      // The empty branch has to clear the value actively, because the fresh 4 assigned above would
      // otherwise remain.
      bo.rank = c.hasValue ? std::optional<int>(4) : std::nullopt;
      bo.rankRegisteredAt = measuredAt;
      break;
    case Metric::popularity:
      bo.popularity = c.hasValue ? std::optional<int>(55) : std::nullopt;
      bo.popularityRegisteredAt = measuredAt;
      break;
    case Metric::difficulty:
      bo.difficulty = c.hasValue ? std::optional<double>(37.5) : std::nullopt;
      bo.difficultyRegisteredAt = measuredAt;
      break;
  }
  const VirtualClock clock(kNow);
  // Comparing the names instead of the enumerators makes a failure print readable states.
  EXPECT_EQ(valueName(bo.metricState(c.kind, clock)), valueName(c.expected));
}

// The 48 hour limit is inclusive: exactly 48h is still available, one microsecond more is stale,
// and a time in the future counts as fresh. A missing time gives pending with or without a value.
// A time without a value gives partialError, and this comes before age: 72h without a value is
// partialError, not stale.
INSTANTIATE_TEST_SUITE_P(
    Metrics, TrackedKeywordMetricState,
    ::testing::Values(MetricCase{"rankExactly48hAgo", Metric::rank, true, 48h, State::available},
                      MetricCase{"rank48hAnd1usAgo", Metric::rank, true, 48h + 1us, State::stale},
                      MetricCase{"rankJustNow", Metric::rank, true, 0us, State::available},
                      MetricCase{"rankInTheFuture", Metric::rank, true, -5min, State::available},
                      MetricCase{"popularityTimeWithoutValue", Metric::popularity, false, 1h, State::partialError},
                      MetricCase{"popularityValueWithoutTime", Metric::popularity, true, {}, State::pending},
                      MetricCase{"popularityNeither", Metric::popularity, false, {}, State::pending},
                      MetricCase{"staleTimeWithoutValue", Metric::difficulty, false, 72h, State::partialError},
                      MetricCase{"difficultyOld", Metric::difficulty, true, 72h, State::stale}),
    [](const auto& info) { return std::string(info.param.name); });

// --- copyWith ---

struct KeywordCopyCase {
  const char* name;
  // Fields left out of the changes mean "keep the current value"; a removed note needs its own
  // flag.
  TrackedKeywordBo::Changes changes;
  std::optional<QString> note;
  bool favorite;
  Instant updatedAt;
};
void PrintTo(const KeywordCopyCase& c, std::ostream* os) { *os << c.name; }

class TrackedKeywordCopyWith : public ::testing::TestWithParam<KeywordCopyCase> {};

// Checks the three changeable fields against the case, then resets them on a second copy and
// compares whole objects. That way a field lost by copyWith shows up without being listed here, as
// long as the equality operator covers it.
TEST_P(TrackedKeywordCopyWith, changesOnlyWhatItIsGiven) {
  const KeywordCopyCase& c = GetParam();
  const TrackedKeywordBo before = keyword();
  const TrackedKeywordBo after = before.copyWith(c.changes);

  EXPECT_EQ(after.note, c.note);
  EXPECT_EQ(after.isFavorite, c.favorite);
  EXPECT_EQ(after.updatedAt, c.updatedAt);
  TrackedKeywordBo rest = after;  // everything else is copied
  rest.note = before.note;
  rest.isFavorite = before.isFavorite;
  rest.updatedAt = before.updatedAt;
  EXPECT_EQ(rest, before);
}

// An empty note in the changes means "not given" and keeps "revisar", so it cannot be used to
// clear. Clearing goes through clearNote, which wins even when a note such as "x" is passed along
// with it.
INSTANTIATE_TEST_SUITE_P(
    Changes, TrackedKeywordCopyWith,
    ::testing::Values(
        KeywordCopyCase{"nothingGiven", {}, "revisar", false, kNow - 24h},
        KeywordCopyCase{"noNoteKeepsTheNote", {.note = std::nullopt}, "revisar", false, kNow - 24h},
        KeywordCopyCase{"newNote", {.note = "nueva"}, "nueva", false, kNow - 24h},
        KeywordCopyCase{"clearWinsOverANote", {.note = "x", .clearNote = true}, std::nullopt, false, kNow - 24h},
        KeywordCopyCase{"favouriteAndVersion", {.favorite = true, .updatedAtUtc = kNow}, "revisar", true, kNow}),
    [](const auto& info) { return std::string(info.param.name); });

// --- filters ---

struct FilterCase {
  const char* name;
  KeywordFilterBo filter;
  const char* json;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class KeywordFilterJson : public ::testing::TestWithParam<FilterCase> {};

// Compares the serialized bytes rather than JSON values, so the order of the keys and the number
// format count too: the integer 10 must appear as 10 and not as 10.0.
TEST_P(KeywordFilterJson, writesFieldOperatorAndAValueOnlyWhenThereIsOne) {
  EXPECT_EQ(jsonText(GetParam().filter.toJson()), QByteArray(GetParam().json));
}

// With an empty value the "value" key is left out altogether; it is not written as null.
INSTANTIATE_TEST_SUITE_P(
    Filters, KeywordFilterJson,
    ::testing::Values(
        FilterCase{"isNullWithoutValue", {"rank", KeywordFilterOperatorBo::isNull, {}},
                   R"({"field":"rank","operator":"is_null"})"},
        FilterCase{"notContainsText", {"keyword", KeywordFilterOperatorBo::notContains, "app"},
                   R"({"field":"keyword","operator":"not_contains","value":"app"})"},
        FilterCase{"intValue", {"rank", KeywordFilterOperatorBo::lte, 10}, R"({"field":"rank","operator":"lte","value":10})"},
        FilterCase{"doubleValue", {"difficulty", KeywordFilterOperatorBo::gt, 37.5},
                   R"({"field":"difficulty","operator":"gt","value":37.5})"},
        FilterCase{"isNotEmpty", {"note", KeywordFilterOperatorBo::isNotEmpty, {}},
                   R"({"field":"note","operator":"is_not_empty"})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Walks the operator list once and checks three things per entry: the wire text, reading it back,
// and whether a value belongs to it. The position in the list matters, so a new operator has to be
// placed with its group.
TEST(KeywordFilterOperator, wireValuesReadBackAndOnlyTheLastFourTakeNoValue) {
  const QStringList expected = {"eq",       "neq",          "gt",      "gte",         "lt",       "lte",
                                "contains", "not_contains", "is_null", "is_not_null", "is_empty", "is_not_empty"};
  QStringList wire;
  for (const auto op : kKeywordFilterOperators) {
    wire.append(wireValue(op));
    EXPECT_EQ(keywordFilterOperatorFromWireValue(wireValue(op)), op);
    // The text was appended just before, so the size is the one-based position of the operator:
    // not_contains is number 8 and takes a value, is_null is number 9 and does not.
    EXPECT_EQ(takesValue(op), wire.size() <= 8) << wireValue(op).toStdString();
  }
  EXPECT_EQ(wire, expected);
  // The enumerator's own spelling is not a wire value; the text known on the wire is
  // "not_contains".
  EXPECT_EQ(keywordFilterOperatorFromWireValue("notContains"), std::nullopt);
}

// --- orderings and columns ---

TEST(KeywordSort, wireTextsInDeclarationOrderAndTheDefaultForUnknownTexts) {
  // A leading minus marks the descending form. Favourites have just that form, so "favorite"
  // without the minus is not in the list.
  const QStringList expected = {"-created_at", "keyword",      "-keyword",   "rank",        "-rank",
                                "rank_change", "-rank_change", "popularity", "-popularity", "difficulty",
                                "-difficulty", "trend",        "-trend",     "-favorite"};
  QStringList wire;
  for (const auto sort : kKeywordSorts) {
    wire.append(wireText(sort));
    EXPECT_EQ(keywordSortFromWireText(wireText(sort)), sort);
  }
  EXPECT_EQ(wire, expected);
  EXPECT_EQ(valueName(KeywordSortBo::favoritesFirst), "favoritesFirst");
  // An unknown text falls back to newest first instead of giving an empty result, unlike filter
  // operators and columns. Matching is case-sensitive: "RANK" ends at createdDesc, not at the rank
  // ordering.
  for (const char* stored : {"name", "", "RANK", "-created_at "})
    EXPECT_EQ(keywordSortFromWireText(stored), KeywordSortBo::createdDesc) << stored;
}

TEST(KeywordColumn, namesReadBackExactly) {
  QStringList names;
  for (const auto column : kKeywordColumns) {
    names.append(valueName(column));
    EXPECT_EQ(keywordColumnFromName(valueName(column)), column);
  }
  EXPECT_EQ(names, (QStringList{"keyword", "rank", "change", "popularity", "difficulty", "trend", "competitors",
                                "tags", "note"}));
  // Names must match in case as well, and an unknown one gives no column rather than a default.
  EXPECT_EQ(keywordColumnFromName("Rank"), std::nullopt);
}

// --- a tracked app's delete impact ---

TEST(TrackedAppDeleteImpact, readsTruncatedCountsAndMapsAllSixValues) {
  const Json json = {{"contexts", 2},     {"keywords", 40.0},           {"tag_relations", 12},
                     {"drafts", 1},       {"total_private_records", 55}, {"requires_strong_confirmation", true}};
  const TrackedAppDeleteImpactDto dto = TrackedAppDeleteImpactDto::fromJson(json);

  // Both sides are filled by position. The five counts all differ, so two fields swapped in the
  // mapper would fail here.
  EXPECT_EQ(TrackedAppDeleteImpactDtoMapper::toBo(dto), (TrackedAppDeleteImpactBo{2, 40, 12, 1, 55, true}));
  // The JSON comparison is numeric, so the whole 40 written back equals the 40.0 that was read.
  EXPECT_EQ(dto.toJson(), json);
}

TEST(TrackedAppDeleteImpact, failsWithoutAnyOfItsKeys) {
  const Json full = {{"contexts", 2},     {"keywords", 40},             {"tag_relations", 12},
                     {"drafts", 1},       {"total_private_records", 55}, {"requires_strong_confirmation", false}};
  for (const auto& item : full.items()) {
    // Each pass starts from a complete copy, so one missing key is the sole cause of the failure.
    // Erasing from the object being iterated would also invalidate the loop.
    Json json = full;
    json.erase(item.key());
    EXPECT_THROW(TrackedAppDeleteImpactDto::fromJson(json), FormatError) << item.key();
  }
  Json mistyped = full;
  // The number 1 is not taken as true; the flag has to be a JSON boolean.
  mistyped["requires_strong_confirmation"] = 1;
  EXPECT_THROW(TrackedAppDeleteImpactDto::fromJson(mistyped), FormatError);
}

}  // namespace
}  // namespace qv
