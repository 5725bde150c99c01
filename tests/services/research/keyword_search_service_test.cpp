// The keyword search service against a fake backend: the one request it sends, how a page reads
// (empty uuids, unranked days, truncated numbers, nulls), and every failure — transport, status,
// a missing or mistyped key — as a Failure of the keyword search with only safe facts.
#include "services/research/django_keyword_search_service.h"

#include "support/async_wait.h"

#include "research_api_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using test::FakeAnswer;

// Serves both as the key for the fake answers and as the expected request path, without the query.
const QString kKeywordSearchPath = QStringLiteral("/api/v1/desktop/portfolio/keywords/search/");

// The trend mixes ranked days with 0 and -1, and 41.9 and 3.7 show whether numbers are cut or
// rounded. competitor_total is 12 although one competitor is listed, so the total cannot be taken
// from the length of the list.
Json keywordCandidateJson(const char* keyword = "photo editor") {
  return {{"keyword_uuid", "kw-1"},
          {"keyword", keyword},
          {"popularity", 41.9},
          {"difficulty", 55},
          {"trend", {12, 0, -1, 3.7}},
          {"competitor_total", 12},
          {"competitors",
           {{{"app_uuid", "a-1"},
             {"store_app_id", "111"},
             {"position", 1},
             {"name", "Snap"},
             {"artwork_url", "https://cdn.example/1.png"},
             {"average_rating", 4.5},
             {"rating_count", 10},
             {"quality", nullptr},
             {"is_banned", false}}}},
          {"already_tracked", false}};
}

// The page tells whether more follows through has_more and carries no total count.
Json keywordSearchPageJson(Json items, bool hasMore = false) { return {{"items", std::move(items)}, {"has_more", hasMore}}; }

struct KeywordSearchFixture : test::ResearchApiFixture<DjangoKeywordSearchService> {};

TEST_F(KeywordSearchFixture, sendsTheFourValuesInOrderAndReadsThePage) {
  // Starts from a complete candidate and blanks the fields that may be empty, so the keys are
  // still present and only their values differ.
  Json blank = keywordCandidateJson("new phrase");
  // An empty uuid is how the wire shows a keyword without one; it must read as no value, not as an
  // empty string.
  blank["keyword_uuid"] = "";
  blank["popularity"] = nullptr;
  blank["difficulty"] = nullptr;
  blank["competitor_total"] = nullptr;
  // Empty lists are valid here, whereas a missing trend or null competitors fails the page in the
  // cases further down.
  blank["trend"] = Json::array();
  blank["competitors"] = Json::array();
  blank["already_tracked"] = true;
  backend.on("GET", kKeywordSearchPath, FakeAnswer::json(keywordSearchPageJson({keywordCandidateJson(), blank}, true)));

  // The arguments are context, ordering, page and query, but the wire order is context, query,
  // page and ordering. Three of them are text, so a mix-up would compile and only show in the
  // query compared below.
  const auto page = test::await(service.search("ctx 1", "-popularity", 2, "photo & edit"));

  ASSERT_TRUE(page.isSuccess()) << page.error().message().toStdString();
  ASSERT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(backend.requests().first().path, kKeywordSearchPath);
  // The ampersand inside the phrase must become %26, otherwise it would end the query value and
  // start another parameter.
  EXPECT_EQ(backend.requests().first().query,
            "market_context_uuid=ctx%201&query=photo%20%26%20edit&page=2&ordering=-popularity");
  ASSERT_EQ(page.value().items.size(), 2);
  EXPECT_TRUE(page.value().hasMore);
  const KeywordCandidateBo& first = page.value().items[0];
  EXPECT_EQ(first.keywordUuid, QString("kw-1"));
  EXPECT_EQ(first.keyword, "photo editor");
  EXPECT_EQ(first.popularity, 41);
  EXPECT_EQ(first.difficulty, 55.0);
  // 12 stays; 0 and -1 are not ranks and both become 256; 3.7 is cut to 3.
  EXPECT_EQ(first.trend, (QList<double>{12.0, 256.0, 256.0, 3.0}));
  EXPECT_EQ(first.competitorTotal, 12);
  ASSERT_EQ(first.competitors.size(), 1);
  EXPECT_EQ(first.competitors[0].storeAppId, QString("111"));
  EXPECT_EQ(first.competitors[0].name, "Snap");
  EXPECT_EQ(first.competitors[0].artworkUrl, QUrl("https://cdn.example/1.png"));
  EXPECT_FALSE(first.alreadyTracked);
  const KeywordCandidateBo& second = page.value().items[1];
  EXPECT_FALSE(second.keywordUuid.has_value());
  // One check for three nulls: if any of them had been given a value, the expression would be true
  // and the test would fail.
  EXPECT_FALSE(second.popularity || second.difficulty || second.competitorTotal);
  EXPECT_TRUE(second.trend.isEmpty() && second.competitors.isEmpty());
  EXPECT_TRUE(second.alreadyTracked);
}

// A page without matches is a success. Comparing with a default-built page also fixes hasMore at
// false.
TEST_F(KeywordSearchFixture, anEmptyPageIsAnEmptyPage) {
  backend.on("GET", kKeywordSearchPath, FakeAnswer::json(keywordSearchPageJson(Json::array())));

  const auto page = test::await(service.search("ctx-1", "keyword", 1, "zzz"));

  ASSERT_TRUE(page.isSuccess());
  EXPECT_EQ(page.value(), KeywordSearchPageBo{});
}

struct KeywordSearchFailureCase {
  const char* name;
  // Called inside the test body, so no answer is built while the table is being registered.
  std::function<FakeAnswer()> answer;
  AppErrorCode code;
  std::optional<int> status;  // the transport status the error keeps, when there was an answer
};

// Lets GoogleTest show the case name instead of the bytes of the struct.
void PrintTo(const KeywordSearchFailureCase& c, std::ostream* os) { *os << c.name; }

// Breaks a single item by dropping a key; the page around it stays valid, so a failure can only
// come from that item.
FakeAnswer withoutKey(const char* key) {
  Json item = keywordCandidateJson();
  item.erase(key);
  return FakeAnswer::json(keywordSearchPageJson({item}));
}

// Keeps the key but gives it a null or a value of the wrong type, which is a different fault from
// the missing key above.
FakeAnswer withValue(const char* key, Json value) {
  Json item = keywordCandidateJson();
  item[key] = std::move(value);
  return FakeAnswer::json(keywordSearchPageJson({item}));
}

class KeywordSearchFailure : public KeywordSearchFixture, public ::testing::WithParamInterface<KeywordSearchFailureCase> {};

// The empty query must be reported as queryPresent=false, with page 3 as requested. The full list
// is compared, so the searched text, the ordering or the uuid turning up as a variable would fail
// the test.
TEST_P(KeywordSearchFailure, failsTheWholePageInTheKeywordSearchWithSafeFactsOnly) {
  const KeywordSearchFailureCase& c = GetParam();
  backend.on("GET", kKeywordSearchPath, c.answer());

  const auto page = test::await(service.search("ctx-1", "keyword", 3, ""));

  ASSERT_FALSE(page.isSuccess());
  EXPECT_EQ(page.error().code(), c.code);
  // Guards the dereference on the next line, which needs both the diagnostics and their context.
  ASSERT_TRUE(page.error().diagnostics() && page.error().diagnostics()->context);
  const DiagnosticContext& context = *page.error().diagnostics()->context;
  EXPECT_EQ(context.area, DiagnosticArea::keywordSearch);
  EXPECT_EQ(context.action, DiagnosticAction::search);
  EXPECT_EQ(context.phase, DiagnosticPhase::execution);
  using Name = DiagnosticVariableName;
  EXPECT_EQ(context.variables, (QList<DiagnosticVariable>{DiagnosticVariable(Name::queryPresent, false),
                                                          DiagnosticVariable(Name::contextPresent, true),
                                                          DiagnosticVariable(Name::page, 3)}));
  // Only the 503 and 404 cases name a status; for the answers that arrived but could not be read,
  // nothing is claimed about it.
  if (c.status) {
    EXPECT_EQ(page.error().diagnostics()->status, *c.status);
  }
}

// Status failures map to their own codes, and unreadable 200 answers to unknown. In textInTrend
// the "2" must not be converted to a number, and one such entry is enough to lose the page. The
// names become test suffixes, so they have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Answers, KeywordSearchFailure,
    ::testing::Values(
        KeywordSearchFailureCase{"serverError", [] { return FakeAnswer::empty(503); }, AppErrorCode::serviceUnavailable, 503},
        KeywordSearchFailureCase{"notFound", [] { return FakeAnswer::empty(404); }, AppErrorCode::notFound, 404},
        KeywordSearchFailureCase{"emptyBody", [] { return FakeAnswer::empty(200); }, AppErrorCode::unknown, {}},
        KeywordSearchFailureCase{"notAnObject", [] { return FakeAnswer::json(Json::array()); }, AppErrorCode::unknown, {}},
        KeywordSearchFailureCase{"noHasMore", [] { return FakeAnswer::json({{"items", Json::array()}}); },
                                 AppErrorCode::unknown, {}},
        KeywordSearchFailureCase{"noAlreadyTracked", [] { return withoutKey("already_tracked"); }, AppErrorCode::unknown, {}},
        KeywordSearchFailureCase{"noTrend", [] { return withoutKey("trend"); }, AppErrorCode::unknown, {}},
        KeywordSearchFailureCase{"nullKeyword", [] { return withValue("keyword", nullptr); }, AppErrorCode::unknown, {}},
        KeywordSearchFailureCase{"textInTrend", [] { return withValue("trend", {1, "2"}); }, AppErrorCode::unknown, {}},
        KeywordSearchFailureCase{"nullCompetitors", [] { return withValue("competitors", nullptr); },
                                 AppErrorCode::unknown, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses the opposite flags from the parameterized test, with a query and no context, so both flags
// are seen in both states. The failure must be returned, since a thrown one would leave await as
// an exception.
TEST_F(KeywordSearchFixture, aDroppedConnectionIsAFailureNotAThrow) {
  backend.on("GET", kKeywordSearchPath, FakeAnswer::dropConnection());

  const auto page = test::await(service.search("", "trend", 1, "photo"));

  ASSERT_FALSE(page.isSuccess());
  using Name = DiagnosticVariableName;
  EXPECT_EQ(page.error().diagnostics()->context->variables,
            (QList<DiagnosticVariable>{DiagnosticVariable(Name::queryPresent, true),
                                       DiagnosticVariable(Name::contextPresent, false),
                                       DiagnosticVariable(Name::page, 1)}));
}

}  // namespace
}  // namespace qv
