// The research wire objects: strict reading (numbers, optional and required keys, times), what the
// mappers keep, the keyword page written back for the cache, request bodies and the keyword list's
// query values.
#include "core/format_error.h"
#include "core/utc_time.h"
#include "entities/research/discovered_keyword_dtos.h"
#include "entities/research/keyword_batch_dto_mapper.h"
#include "entities/research/keyword_migration_dto_mapper.h"
#include "entities/research/keyword_search_dtos.h"
#include "entities/research/market_context_dto_mapper.h"
#include "entities/research/tracked_keyword_dto_mapper.h"
#include "entities/research/tracked_keyword_query_dto.h"
#include "entities/research/user_tag_dto_mapper.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace qv {
namespace {

using namespace std::chrono_literals;

// The same instant as the "updated_at" text in fullKeyword, so the expected times below can be
// written as offsets from it.
const Instant kUpdated = Instant(std::chrono::seconds(1'715'342'400));  // 2024-05-10T12:00:00Z

// A competitor with its optional keys filled in. It is nested in the tracked keyword and in the
// search candidate, and is also read on its own, so a change here reaches all three.
Json competitor() {
  return {{"app_uuid", "app-9"},   {"store_app_id", "123"}, {"position", 2},          {"name", "Rival"},
          {"artwork_url", "https://cdn.example/a.png"},     {"average_rating", 4.5}, {"rating_count", 1200},
          {"quality", 0.8},        {"is_banned", false}};
}

// Every key a tracked keyword can carry.
Json fullKeyword() {
  // The order of these keys is part of the test data: the page writing test compares it with what
  // toJson produces, and that comparison is ordered. A key moved here without the same move in the
  // writer breaks it.
  return {{"uuid", "tk-1"},
          {"market_context_uuid", "ctx-1"},
          {"keyword_uuid", "kw-1"},
          {"keyword", "photo editor"},
          {"state", "active"},
          {"note", "revisar"},
          {"is_favorite", true},
          {"updated_at", "2024-05-10T12:00:00Z"},
          {"tags", Json::array({{{"uuid", "tag-1"}, {"name", "Marca"}, {"color", "blue"}}})},
          {"rank", 4},
          {"rank_change", -2},
          {"rank_registered_at", "2024-05-10T11:00:00Z"},
          {"popularity", 55},
          {"popularity_registered_at", "2024-05-09T11:00:00Z"},
          {"difficulty", 37.5},
          {"difficulty_confidence", 0.9},
          {"difficulty_registered_at", "2024-05-08T11:00:00Z"},
          {"trend", {9, 6, 4}},
          {"competitor_total", 31},
          {"competitors", Json::array({competitor()})}};
}

// Wraps a single keyword in a valid page, so that a failure to read can come only from what the
// caller changed in the keyword.
Json pageOf(Json keyword) {
  return {{"count", 1}, {"page", 1}, {"page_size", 50}, {"results", Json::array({std::move(keyword)})}};
}

// --- reading a tracked keyword ---

struct KeywordReadCase {
  const char* name;
  // Edits a complete keyword in place before it is wrapped in a page.
  std::function<void(Json&)> change;
  // Checks the keyword read; none: the whole page fails.
  std::function<void(const TrackedKeywordDto&)> expect;
};
void PrintTo(const KeywordReadCase& c, std::ostream* os) { *os << c.name; }

class TrackedKeywordReading : public ::testing::TestWithParam<KeywordReadCase> {};

// Each case breaks or varies a complete keyword and reads it through a page. This shows that one
// unreadable keyword fails the page as a whole and is not skipped.
TEST_P(TrackedKeywordReading, readsOrFailsTheWholePage) {
  const KeywordReadCase& c = GetParam();
  Json keyword = fullKeyword();
  c.change(keyword);
  const Json page = pageOf(std::move(keyword));

  // A nullptr in the table makes an empty std::function, which tests as false here and means that
  // reading must throw.
  if (!c.expect) {
    EXPECT_THROW(TrackedKeywordPageDto::fromJson(page), FormatError);
    return;
  }
  const TrackedKeywordPageDto dto = TrackedKeywordPageDto::fromJson(page);
  // Has to be an ASSERT: with an empty list the test must stop before first() is called.
  ASSERT_EQ(dto.results.size(), 1);
  c.expect(dto.results.first());
}

// Missing and null are equal for optional keys, but a present value of the wrong type fails, such
// as the text "4" for rank. Times are milder: an unreadable optional time is treated as absent,
// while the same text in the required updated_at fails the page. An offset is converted, so 14:00
// at +02:00 reads as 12:00 UTC. Trend accepts neither absence nor null nor a text among its
// numbers.
INSTANTIATE_TEST_SUITE_P(
    Keys, TrackedKeywordReading,
    ::testing::Values(
        KeywordReadCase{"withoutCompetitorTotalAndCompetitors",
                        [](Json& k) {
                          // A missing total becomes 0 and a missing list becomes empty, so users
                          // of the DTO have no absent state to handle for these two.
                          k.erase("competitor_total");
                          k.erase("competitors");
                        },
                        [](const TrackedKeywordDto& dto) {
                          EXPECT_EQ(dto.competitorTotal, 0);
                          EXPECT_TRUE(dto.competitors.isEmpty());
                        }},
        KeywordReadCase{"nullCompetitorTotalAndCompetitors",
                        [](Json& k) {
                          // An explicit null must end in the same 0 and empty list as a missing
                          // key.
                          k["competitor_total"] = nullptr;
                          k["competitors"] = nullptr;
                        },
                        [](const TrackedKeywordDto& dto) {
                          EXPECT_EQ(dto.competitorTotal, 0);
                          EXPECT_TRUE(dto.competitors.isEmpty());
                        }},
        KeywordReadCase{"decimalIntAndIntegerDouble",
                        [](Json& k) {
                          // The field's type decides the result, not the form on the wire: 4.0
                          // becomes the integer 4, and 37 becomes the double 37.0.
                          k["rank"] = 4.0;
                          k["difficulty"] = 37;
                          // The negative entry tells truncation from rounding down: -1.5 must give
                          // -1, where rounding down would give -2.
                          k["trend"] = {9.9, -1.5, 4};
                        },
                        [](const TrackedKeywordDto& dto) {
                          EXPECT_EQ(dto.rank, 4);
                          EXPECT_EQ(dto.difficulty, 37.0);
                          EXPECT_EQ(dto.trend, (QList<int>{9, -1, 4}));  // toward zero
                        }},
        KeywordReadCase{"nullOrMissingOptionals",
                        [](Json& k) {
                          // Mixes null and erased keys on purpose, since both have to end as an
                          // empty optional.
                          k["note"] = nullptr;
                          k["rank"] = nullptr;
                          k.erase("popularity");
                          k.erase("difficulty_registered_at");
                        },
                        [](const TrackedKeywordDto& dto) {
                          EXPECT_EQ(dto.note, std::nullopt);
                          EXPECT_EQ(dto.rank, std::nullopt);
                          EXPECT_EQ(dto.popularity, std::nullopt);
                          EXPECT_EQ(dto.difficultyRegisteredAt, std::nullopt);
                        }},
        KeywordReadCase{"unreadableOptionalTimeIsAbsent", [](Json& k) { k["rank_registered_at"] = "yesterday"; },
                        [](const TrackedKeywordDto& dto) {
                          // Losing the time must not cost the value next to it, so the rank is
                          // still 4.
                          EXPECT_EQ(dto.rankRegisteredAt, std::nullopt);
                          EXPECT_EQ(dto.rank, 4);
                        }},
        KeywordReadCase{"timeWithOffsetReadsAsUtc", [](Json& k) { k["updated_at"] = "2024-05-10T14:00:00+02:00"; },
                        [](const TrackedKeywordDto& dto) { EXPECT_EQ(dto.updatedAt, kUpdated); }},
        KeywordReadCase{"withoutTrend", [](Json& k) { k.erase("trend"); }, nullptr},
        KeywordReadCase{"nullTrend", [](Json& k) { k["trend"] = nullptr; }, nullptr},
        KeywordReadCase{"trendWithText", [](Json& k) { k["trend"] = {1, "2"}; }, nullptr},
        KeywordReadCase{"unreadableUpdatedAt", [](Json& k) { k["updated_at"] = "yesterday"; }, nullptr},
        KeywordReadCase{"optionalOfTheWrongType", [](Json& k) { k["rank"] = "4"; }, nullptr},
        KeywordReadCase{"favouriteAsNumber", [](Json& k) { k["is_favorite"] = 1; }, nullptr},
        // Keys the mappers drop are still required.
        KeywordReadCase{"competitorWithoutIsBanned", [](Json& k) { k["competitors"][0].erase("is_banned"); }, nullptr},
        KeywordReadCase{"competitorWithoutAppUuid", [](Json& k) { k["competitors"][0].erase("app_uuid"); }, nullptr},
        KeywordReadCase{"tagWithoutColor", [](Json& k) { k["tags"][0].erase("color"); }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes through the required keys one by one, first those of the keyword and then those of the page
// around it. The lists tags and trend are among them, so the server has to send them even when
// they are empty.
TEST(TrackedKeywordReading, failsWithoutAnyRequiredKey) {
  for (const char* key : {"uuid", "market_context_uuid", "keyword_uuid", "keyword", "state", "is_favorite",
                          "updated_at", "tags", "trend"}) {
    Json keyword = fullKeyword();
    keyword.erase(key);
    // Printing the key on failure is needed because the loop runs many checks from one line.
    EXPECT_THROW(TrackedKeywordPageDto::fromJson(pageOf(std::move(keyword))), FormatError) << key;
  }
  for (const char* key : {"count", "page", "page_size", "results"}) {
    Json page = pageOf(fullKeyword());
    page.erase(key);
    EXPECT_THROW(TrackedKeywordPageDto::fromJson(page), FormatError) << key;
  }
}

// --- mapping a tracked keyword ---

TEST(TrackedKeywordMapping, keepsEveryFieldAndReducesTagsAndCompetitors) {
  Json body = pageOf(fullKeyword());
  // A total larger than the one result shows that count is taken from the body and not from the
  // length of the list. Sent as 120.0, it must still arrive as the integer 120.
  body["count"] = 120.0;

  const PageBo<TrackedKeywordBo> page = TrackedKeywordPageDtoMapper::toBo(TrackedKeywordPageDto::fromJson(body));

  EXPECT_EQ(page.count, 120);
  EXPECT_EQ(page.page, 1);
  EXPECT_EQ(page.pageSize, 50);
  ASSERT_EQ(page.items.size(), 1);
  // A tag shrinks to its uuid, and a competitor to store id, position, name and artwork; its
  // rating, quality and ban flag are gone. The times follow from kUpdated at 12:00 on 10 May:
  // 11:00 that day is 1h earlier, 11:00 on the 9th is 25h earlier and 11:00 on the 8th is 49h
  // earlier.
  const TrackedKeywordBo expected{
      .uuid = "tk-1",
      .marketContextUuid = "ctx-1",
      .keywordUuid = "kw-1",
      .keyword = "photo editor",
      .state = "active",
      .note = "revisar",
      .isFavorite = true,
      .updatedAt = kUpdated,
      .tags = {{"tag-1"}},
      .rank = 4,
      .rankChange = -2,
      .rankRegisteredAt = kUpdated - 1h,
      .popularity = 55,
      .popularityRegisteredAt = kUpdated - 25h,
      .difficulty = 37.5,
      .difficultyConfidence = 0.9,
      .difficultyRegisteredAt = kUpdated - 49h,
      .trend = {9, 6, 4},
      .competitorTotal = 31,
      .competitors = {{"123", 2, "Rival", QUrl("https://cdn.example/a.png")}}};
  EXPECT_EQ(page.items.first(), expected);
}

struct ArtworkCase {
  const char* name;
  // Since null is used as the marker for erasing the key, this table cannot express an explicit
  // null on the wire.
  Json artwork;  // null: the key is missing
  std::optional<QUrl> expected;
};
void PrintTo(const ArtworkCase& c, std::ostream* os) { *os << c.name; }

class CompetitorArtwork : public ::testing::TestWithParam<ArtworkCase> {};

// Reads and maps one keyword without a page. A bad address may cost the artwork alone: the
// competitor's name, the tag and the keyword text are checked to show that the rest survives.
TEST_P(CompetitorArtwork, thatDoesNotParseIsNoneAndTheKeywordStillMaps) {
  const ArtworkCase& c = GetParam();
  Json keyword = fullKeyword();
  if (c.artwork.is_null()) {
    keyword["competitors"][0].erase("artwork_url");
  } else {
    keyword["competitors"][0]["artwork_url"] = c.artwork;
  }

  const TrackedKeywordBo bo = TrackedKeywordDtoMapper::toBo(TrackedKeywordDto::fromJson(keyword));

  // Guards the calls to first() below, which need a non-empty list.
  ASSERT_EQ(bo.competitors.size(), 1);
  EXPECT_EQ(bo.competitors.first().artworkUrl, c.expected);
  EXPECT_EQ(bo.competitors.first().name, "Rival");
  EXPECT_EQ(bo.tags, QList<KeywordTagBo>{{"tag-1"}});
  EXPECT_EQ(bo.keyword, "photo editor");
}

// An empty text also maps to no artwork, not to a present but empty QUrl, so callers have a single
// way to see that there is none. The two broken addresses fail in the host, one through a blank
// and one through an unclosed bracket.
INSTANTIATE_TEST_SUITE_P(
    Addresses, CompetitorArtwork,
    ::testing::Values(ArtworkCase{"valid", "https://cdn.example/a.png", QUrl("https://cdn.example/a.png")},
                      ArtworkCase{"badHost", "https://cdn example/a.png", std::nullopt},
                      ArtworkCase{"unclosedIpv6Host", "http://[::1/a.png", std::nullopt},
                      ArtworkCase{"empty", "", std::nullopt}, ArtworkCase{"missing", nullptr, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the keyword page written back ---

TEST(TrackedKeywordPageWriting, keepsEveryKnownKeyInOrderAndDropsUnknownOnes) {
  Json keyword = fullKeyword();
  keyword["rank_registered_at"] = "2024-05-10T11:00:00.750Z";  // written back without the fraction
  // Reading ignores a key it does not know, and since writing starts from the DTO, the key cannot
  // reappear in the result.
  keyword["server_only"] = "dropped";
  const TrackedKeywordPageDto dto = TrackedKeywordPageDto::fromJson(pageOf(keyword));

  const Json written = dto.toJson();

  Json expected = fullKeyword();
  expected["rank_registered_at"] = "2024-05-10T11:00:00Z";
  EXPECT_EQ(written, pageOf(expected));  // ordered comparison: the keys' order counts
  // The first read saw 11:00:00.750 and the second saw 11:00:00. That both are equal means the
  // fraction is already dropped on reading, so a page restored from the cache matches the one that
  // came from the server.
  EXPECT_EQ(TrackedKeywordPageDto::fromJson(written), dto);
}

// Absent optionals are written as null keys instead of being left out, while the competitor total
// and list come back as the 0 and empty list that reading gave them. Either form must read back to
// an equal DTO.
TEST(TrackedKeywordPageWriting, writesAbsentValuesAsNullAndReadsThemBackTheSame) {
  Json keyword = fullKeyword();
  for (const char* key : {"note", "rank", "rank_registered_at", "difficulty", "competitor_total", "competitors"}) {
    keyword.erase(key);
  }
  const TrackedKeywordPageDto dto = TrackedKeywordPageDto::fromJson(pageOf(keyword));

  // Taken by value, because the page returned by toJson is a temporary that ends with this
  // statement.
  const Json written = dto.toJson()["results"][0];

  // at() throws when the key is missing, so this checks that "note" is present and null, which a
  // plain lookup would not separate as clearly.
  EXPECT_TRUE(written.at("note").is_null());
  EXPECT_TRUE(written.at("rank_registered_at").is_null());
  EXPECT_EQ(written.at("competitor_total"), 0);
  EXPECT_EQ(written.at("competitors"), Json::array());
  EXPECT_EQ(TrackedKeywordPageDto::fromJson(dto.toJson()), dto);
}

// --- request bodies ---

struct BodyCase {
  const char* name;
  // Already serialized when the table is built, so the test body only has to compare two JSON
  // values.
  Json written;
  Json expected;
};
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class RequestBody : public ::testing::TestWithParam<BodyCase> {};

// The comparison is ordered, so keys in another sequence fail even when all values match.
TEST_P(RequestBody, writesItsKeysInOrder) { EXPECT_EQ(GetParam().written, GetParam().expected); }

// Update bodies leave out what is not set, unlike the written page, which uses null. An empty note
// is still sent, so "make it empty" differs from "leave it". The expected time loses its 250ms and
// goes out as whole seconds. An update without changes must be an empty object, which
// Json::object() spells out because a default Json would be null. The inner {"tk-1"} becomes an
// array of one text.
INSTANTIATE_TEST_SUITE_P(
    Bodies, RequestBody,
    ::testing::Values(
        BodyCase{"updateWithOnlyTheFavourite", TrackedKeywordUpdateDto{.isFavorite = true}.toJson(),
                 {{"is_favorite", true}}},
        BodyCase{"updateOfTheNote",
                 TrackedKeywordUpdateDto{.note = "", .expectedUpdatedAt = kUpdated + 250ms}.toJson(),
                 {{"note", ""}, {"expected_updated_at", "2024-05-10T12:00:00Z"}}},
        BodyCase{"emptyUpdate", TrackedKeywordUpdateDto{}.toJson(), Json::object()},
        BodyCase{"tagRelationsAssign", TagRelationWriteDto{"tag-1", {"tk-1"}, TagRelationAction::assign}.toJson(),
                 {{"tag_uuid", "tag-1"}, {"tracked_keyword_uuids", {"tk-1"}}, {"action", "assign"}}},
        BodyCase{"marketContext", MarketContextWriteDto{"temporary", "tmp-1", "mx", "ios"}.toJson(),
                 {{"owner_type", "temporary"}, {"owner_uuid", "tmp-1"}, {"storefront", "mx"}, {"platform", "ios"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the keyword list's query values ---

TEST(TrackedKeywordQuery, withoutChoicesHoldsOnlyContextOrderingAndPaging) {
  // The arguments after the page size are search, filters, tags to include, tags to exclude and
  // the favourite choice, all passed as "nothing chosen".
  const auto query =
      TrackedKeywordQueryDto::of("ctx-1", KeywordSortBo::rankAsc, 2, 50, "", {}, {}, {}, std::nullopt);

  // Comparing with a DTO that names just four fields shows that the empty search and the empty
  // lists leave the other fields at their defaults.
  EXPECT_EQ(query,
            (TrackedKeywordQueryDto{.marketContextUuid = "ctx-1", .ordering = "rank", .page = 2, .pageSize = 50}));
  // Ordering and paging do not count as filters: page 2 sorted by rank is still an unfiltered
  // list.
  EXPECT_TRUE(query.isUnfiltered());
}

// Covers how lists are flattened into single query values: filters into one JSON array text, tags
// into a comma-separated text.
TEST(TrackedKeywordQuery, sendsFiltersAsOneJsonTextAndTagsJoinedInOrder) {
  const QList<KeywordFilterBo> filters{{"rank", KeywordFilterOperatorBo::lte, 10},
                                       {"keyword", KeywordFilterOperatorBo::notContains, "app"}};

  const auto query = TrackedKeywordQueryDto::of("ctx-1", KeywordSortBo::createdDesc, 1, 25, "", filters,
                                                {"t2", "t1"}, {"t3"}, std::nullopt);

  // The two raw literals are joined into one text by the compiler. It must match exactly, so the
  // JSON is compact, without blanks, and the filters stay in the order they were given.
  EXPECT_EQ(query.filters, QStringLiteral(R"([{"field":"rank","operator":"lte","value":10},)"
                                          R"({"field":"keyword","operator":"not_contains","value":"app"}])"));
  // The tags keep the caller's order and are not sorted: t2 stays before t1.
  EXPECT_EQ(query.includeTags, "t2,t1");
  EXPECT_EQ(query.excludeTags, "t3");
  // An empty search text becomes absent, so no search value is held for it.
  EXPECT_EQ(query.search, std::nullopt);
  EXPECT_FALSE(query.isUnfiltered());
}

TEST(TrackedKeywordQuery, aSearchOfBlanksAndAFalseFavouriteAreChoices) {
  // The search text is not trimmed. Two blanks are kept as they are and make the query a filtered
  // one, whereas "" counts as no search.
  const auto blanks =
      TrackedKeywordQueryDto::of("ctx-1", KeywordSortBo::createdDesc, 1, 25, "  ", {}, {}, {}, std::nullopt);
  // The favourite choice has three states: nullopt asks for no filter, while false is a real
  // choice and makes the list filtered.
  const auto notFavourite =
      TrackedKeywordQueryDto::of("ctx-1", KeywordSortBo::createdDesc, 1, 25, "", {}, {}, {}, false);

  EXPECT_EQ(blanks.search, "  ");
  EXPECT_FALSE(blanks.isUnfiltered());
  // An empty optional does not compare equal to false, so this holds only if the value was really
  // stored.
  EXPECT_EQ(notFavourite.isFavorite, false);
  EXPECT_FALSE(notFavourite.isUnfiltered());
}

// --- the other answers ---

struct AnswerCase {
  const char* name;
  // A valid sample holding the keys to be tested. A key missing from it is never tried, so a new
  // wire key has to be added here to be covered.
  Json full;
  // Keys that may be missing; the others found in the sample are expected to be required. A key
  // that turns optional in a DTO must be entered here, or its case fails.
  std::set<std::string> optionalKeys;
  // Reports through throwing or not throwing; the object read is discarded.
  std::function<void(const Json&)> read;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class ResearchAnswer : public ::testing::TestWithParam<AnswerCase> {};

// Reads the complete sample first, which shows that the sample itself is valid, then once more for
// each of its keys with that key removed. Without the first check a broken sample would make the
// required keys appear correct.
TEST_P(ResearchAnswer, readsInFullAndFailsWithoutAnyRequiredKey) {
  const AnswerCase& c = GetParam();
  EXPECT_NO_THROW(c.read(c.full));
  for (const auto& item : c.full.items()) {
    // The copy is needed because the loop iterates over the sample itself, and the next pass must
    // start from the full set again.
    Json without = c.full;
    without.erase(item.key());
    if (c.optionalKeys.count(item.key())) {
      EXPECT_NO_THROW(c.read(without)) << item.key();
    } else {
      EXPECT_THROW(c.read(without), FormatError) << item.key();
    }
  }
}

// Gives the fromJson of different DTO types one common signature, so a single table can hold them
// all. The values that come out are checked in the separate tests below.
template <typename Dto>
std::function<void(const Json&)> reader() {
  return [](const Json& json) { Dto::fromJson(json); };
}

// sort_order is sent as 2.0 on purpose: the mapping test expects the integer 2 from it.
Json marketContext() {
  return {{"uuid", "ctx-1"}, {"owner_type", "temporary"}, {"owner_uuid", "tmp-1"},
          {"storefront", "us"}, {"platform", "ios"},       {"enabled", true},
          {"sort_order", 2.0}, {"last_selected", "2024-05-10T12:00:00Z"}};
}

// Used alone and inside the migration preview. The mapping test also turns a copy of it into a
// context without a destination.
Json migrationContext() {
  return {{"source_context_uuid", "ctx-t"},      {"storefront", "us"}, {"platform", "ios"}, {"keyword_count", 4},
          {"destination_context_uuid", "ctx-1"}, {"compatible", true}, {"reason", "same market"}};
}

Json migrationPreview() {
  return {{"temporary_app_uuid", "tmp-1"}, {"destination_tracked_app_uuid", "app-1"}, {"keyword_count", 4},
          {"compatible_keyword_count", 4}, {"contexts", Json::array({migrationContext()})}};
}

// Carries the edge values of a candidate: a keyword_uuid that is present but empty, a decimal
// popularity, a whole number for the double difficulty and a null competitor total. The empty uuid
// is accepted, because the key is required but its content is not checked.
Json searchCandidate() {
  return {{"keyword_uuid", ""},        {"keyword", "photo"}, {"popularity", 41.9},
          {"difficulty", 55},          {"trend", {12, 0}},   {"competitor_total", nullptr},
          {"competitors", Json::array({competitor()})},     {"already_tracked", false}};
}

Json discoveredKeyword() {
  return {{"keyword_uuid", "kw-1"}, {"keyword", "photo"}, {"position", 3.0},
          {"popularity", 20},       {"difficulty", 10.5}, {"already_tracked", true}};
}

// Keys are removed at the top level of each sample alone. Nested objects such as the competitor,
// the migration context and the candidate therefore have cases of their own. A list of pairs that
// each begin with a text becomes a JSON object, so {{"affected", 2}} is an object with one key,
// while {"x"} becomes an array.
INSTANTIATE_TEST_SUITE_P(
    Objects, ResearchAnswer,
    ::testing::Values(
        AnswerCase{"marketContext", marketContext(), {"last_selected"}, reader<MarketContextDto>()},
        AnswerCase{"userTag",
                   {{"uuid", "tag-1"}, {"name", "Marca"}, {"color", "blue"}, {"keyword_count", 3}},
                   {},
                   reader<UserTagDto>()},
        AnswerCase{"tagDeleteResult", {{"affected_relations", 4}}, {}, reader<TagDeleteResultDto>()},
        AnswerCase{"affected", {{"affected", 2}}, {}, reader<AffectedDto>()},
        AnswerCase{"batchResult",
                   {{"added", 1}, {"duplicate", 2}, {"rejected", 1}, {"rejected_uuids", {"x"}}, {"affected", 0}},
                   {},
                   reader<BatchKeywordResultDto>()},
        AnswerCase{"deleteImpact", {{"keywords", 3}, {"notes", 1}, {"tag_relations", 2}}, {},
                   reader<KeywordDeleteImpactDto>()},
        AnswerCase{"copyResult",
                   {{"added", 1},
                    {"duplicate", 2},
                    {"rejected", 0},
                    {"notes_copied", 1},
                    {"tags_copied", 1},
                    {"tags_created", 0}},
                   {},
                   reader<KeywordCopyResultDto>()},
        AnswerCase{"migrationContext", migrationContext(), {"destination_context_uuid", "reason"},
                   reader<MigrationContextPreviewDto>()},
        AnswerCase{"migrationPreview", migrationPreview(), {}, reader<KeywordMigrationPreviewDto>()},
        AnswerCase{"migrationResult",
                   {{"added", 2},
                    {"duplicate", 0},
                    {"rejected", 1},
                    {"notes_copied", 1},
                    {"tags_copied", 0},
                    {"temporary_app_deleted", true}},
                   {},
                   reader<KeywordMigrationResultDto>()},
        AnswerCase{"competitor", competitor(),
                   {"store_app_id", "artwork_url", "average_rating", "rating_count", "quality"},
                   reader<KeywordCompetitorPreviewDto>()},
        AnswerCase{"searchCandidate", searchCandidate(), {"popularity", "difficulty", "competitor_total"},
                   reader<KeywordSearchDto>()},
        AnswerCase{"searchPage", {{"items", Json::array({searchCandidate()})}, {"has_more", true}}, {},
                   reader<KeywordSearchPageDto>()},
        AnswerCase{"discoveredKeyword", discoveredKeyword(), {"popularity", "difficulty"},
                   reader<DiscoveredKeywordDto>()},
        AnswerCase{"discoveredPage",
                   {{"items", Json::array({discoveredKeyword()})},
                    {"count", 31},
                    {"page", 1},
                    {"data_as_of", "2024-05-10T12:00:00Z"}},
                   {},
                   reader<DiscoveredKeywordPageDto>()}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks which values pass from the DTOs to the business objects. Several DTOs carry more than the
// business object keeps, and whole-object comparisons pin down what remains.
TEST(ResearchAnswerMapping, keepsWhatTheBusinessObjectsHold) {
  // The owner type "temporary" is not carried over; the owner's uuid is.
  EXPECT_EQ(MarketContextDtoMapper::toBo(MarketContextDto::fromJson(marketContext())),
            (MarketContextBo{"ctx-1", "tmp-1", "us", "ios", true, 2, kUpdated}));
  Json unreadable = marketContext();
  // A time that cannot be read counts as absent here and does not fail the context, because this
  // key is optional.
  unreadable["last_selected"] = "soon";
  EXPECT_EQ(MarketContextDto::fromJson(unreadable).lastSelected, std::nullopt);

  EXPECT_EQ(UserTagDtoMapper::toBo(UserTagDto::fromJson(
                {{"uuid", "tag-1"}, {"name", "Marca"}, {"color", "blue"}, {"keyword_count", 3.0}})),
            (UserTagBo{"tag-1", "Marca", "blue", 3}));
  // The rejected entry contains a blank to show that it is passed on unchanged, neither split nor
  // trimmed.
  EXPECT_EQ(BatchKeywordResultDtoMapper::toBo(BatchKeywordResultDto::fromJson(
                {{"added", 1}, {"duplicate", 2}, {"rejected", 1}, {"rejected_uuids", {"x y"}}, {"affected", 4}})),
            (BatchKeywordResultBo{1, 2, 1, {"x y"}, 4}));
  EXPECT_EQ(KeywordDeleteImpactDtoMapper::toBo({3, 1, 2}), (KeywordDeleteImpactBo{3, 1, 2}));
  // Six different numbers make the selection visible: the first two, added and duplicate, are kept
  // and the other four are dropped.
  EXPECT_EQ(KeywordCopyResultDtoMapper::toBo({1, 2, 3, 4, 5, 6}), (KeywordCopyResultBo{1, 2}));
  // The first three values are kept; the note and tag counts and the deletion flag do not reach
  // the business object.
  EXPECT_EQ(KeywordMigrationResultDtoMapper::toBo({2, 0, 1, 1, 0, true}), (KeywordMigrationResultBo{2, 0, 1}));

  Json preview = migrationPreview();
  // A second context differing in source, destination and compatibility shows that the contexts
  // are mapped one by one and stay in order.
  Json withoutDestination = migrationContext();
  withoutDestination["source_context_uuid"] = "ctx-u";
  // An explicit null must end like a missing key, as an empty destination in the business object.
  withoutDestination["destination_context_uuid"] = nullptr;
  withoutDestination["compatible"] = false;
  preview["contexts"].push_back(withoutDestination);
  // The preview's own keyword counts and each context's reason are left behind. What stays are the
  // two app uuids and, per context, source, storefront, platform, keyword count, destination and
  // compatibility.
  EXPECT_EQ(KeywordMigrationPreviewDtoMapper::toBo(KeywordMigrationPreviewDto::fromJson(preview)),
            (KeywordMigrationPreviewBo{"tmp-1",
                                       "app-1",
                                       {{"ctx-t", "us", "ios", 4, "ctx-1", true},
                                        {"ctx-u", "us", "ios", 4, std::nullopt, false}}}));
}

TEST(KeywordSearchPage, readsCandidatesWithTheirCompetitors) {
  const KeywordSearchPageDto page =
      KeywordSearchPageDto::fromJson({{"items", Json::array({searchCandidate()})}, {"has_more", true}});

  EXPECT_TRUE(page.hasMore);
  ASSERT_EQ(page.items.size(), 1);
  const KeywordSearchDto& candidate = page.items.first();
  EXPECT_EQ(candidate.keywordUuid, "");
  // The 41.9 on the wire is cut to 41, not rounded to 42.
  EXPECT_EQ(candidate.popularity, 41);
  EXPECT_EQ(candidate.difficulty, 55.0);
  EXPECT_EQ(candidate.trend, (QList<int>{12, 0}));
  EXPECT_EQ(candidate.competitorTotal, std::nullopt);  // null stays null here, unlike a tracked keyword
  ASSERT_EQ(candidate.competitors.size(), 1);
  // The DTO still holds the competitor's app uuid, which the mapped competitor of a tracked
  // keyword no longer has.
  EXPECT_EQ(candidate.competitors.first().appUuid, "app-9");

  Json nullCompetitors = searchCandidate();
  // Null is refused for a candidate's competitors, while a tracked keyword reads the same null as
  // an empty list. The two readers must not be merged without keeping this difference.
  nullCompetitors["competitors"] = nullptr;
  EXPECT_THROW(KeywordSearchDto::fromJson(nullCompetitors), FormatError);
}

TEST(DiscoveredKeywordPage, readsItsItemsAndNeedsAReadableComputationTime) {
  // count is 31 with a single item, so it has to come from the body and not from the length of the
  // list. It is sent as 31.0 and must read as an integer.
  const Json body = {{"items", Json::array({discoveredKeyword()})},
                     {"count", 31.0},
                     {"page", 2},
                     {"data_as_of", "2024-05-10T12:00:00.900Z"}};

  const DiscoveredKeywordPageDto page = DiscoveredKeywordPageDto::fromJson(body);

  EXPECT_EQ(page.count, 31);
  EXPECT_EQ(page.page, 2);
  EXPECT_EQ(page.dataAsOf, kUpdated);  // whole seconds
  // Filled by position, which also shows that the position 3.0 arrives as the integer 3 while the
  // difficulty keeps its 10.5.
  EXPECT_EQ(page.items, (QList<DiscoveredKeywordDto>{{"kw-1", "photo", 3, 20, 10.5, true}}));

  Json unreadable = body;
  // This time is required, so an unreadable text fails the whole page, unlike last_selected above,
  // where the same text merely counts as absent.
  unreadable["data_as_of"] = "soon";
  EXPECT_THROW(DiscoveredKeywordPageDto::fromJson(unreadable), FormatError);
}

}  // namespace
}  // namespace qv
