// The discovered-keyword service against a fake backend: the one request it sends, how a page
// reads (nulls kept, numbers cut to integers, both timestamp forms), the not-ready answer a caller
// polls on, and every other failure as a Failure of the discovered keywords with only safe facts.
#include "services/research/django_discovered_keyword_service.h"

#include "support/async_wait.h"

#include "research_api_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using test::FakeAnswer;

// Answers are registered under this path and the sent request is compared with it; the query
// string is recorded separately, so it is not part of the constant.
const QString kDiscoveredPath = QStringLiteral("/api/v1/desktop/portfolio/keywords/discovered/");

// The fractions are chosen to tell cutting from rounding: position 3.9 must read as 3 and
// popularity 41.7 as 41, where rounding would give 4 and 42. Difficulty is a whole number on the
// wire but is compared as 55.0.
Json discoveredKeywordJson(const char* uuid = "kw-1") {
  return {{"keyword_uuid", uuid},   {"keyword", "photo editor"}, {"position", 3.9},
          {"popularity", 41.7},     {"difficulty", 55},          {"already_tracked", false}};
}

// dataAsOf is a Json so that a case can pass ISO text, an epoch number or something unreadable.
// The answered page stays 2 whatever page a test asks for, and loads of page 1 still succeed with
// it, so the two numbers need not agree.
Json discoveredPageJson(Json items, Json dataAsOf = "2024-05-01T10:20:30Z") {
  return {{"items", std::move(items)}, {"count", 31.6}, {"page", 2}, {"data_as_of", std::move(dataAsOf)}};
}

// GoogleTest builds a new fixture for each test, so answers and recorded requests never carry over
// from one test to the next.
struct DiscoveredKeywordFixture : test::ResearchApiFixture<DjangoDiscoveredKeywordService> {};

TEST_F(DiscoveredKeywordFixture, asksForTheContextAndPageAndReadsThePageInOrder) {
  // The second item holds null in both nullable numbers and turns the flag on, so one page covers
  // a filled and a blank item, and their order can be checked by uuid.
  Json blank = discoveredKeywordJson("kw-2");
  blank["popularity"] = nullptr;
  blank["difficulty"] = nullptr;
  blank["already_tracked"] = true;
  backend.on("GET", kDiscoveredPath, FakeAnswer::json(discoveredPageJson({discoveredKeywordJson(), blank})));

  const auto page = test::await(service.load("ctx 1", 2));

  ASSERT_TRUE(page.isSuccess()) << page.error().message().toStdString();
  ASSERT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(backend.requests().first().path, kDiscoveredPath);
  // Comparing the whole string fixes the parameter order as well as the encoding: the space in
  // "ctx 1" must travel as %20.
  EXPECT_EQ(backend.requests().first().query, "market_context_uuid=ctx%201&page=2");
  EXPECT_EQ(page.value().count, 31);
  EXPECT_EQ(page.value().page, 2);
  // 2024-05-01T00:00:00Z is 1714521600, and 10:20:30 adds 37230 seconds, which gives 1714558830.
  EXPECT_EQ(page.value().dataAsOf, Instant(std::chrono::seconds(1714558830)));
  ASSERT_EQ(page.value().items.size(), 2);
  EXPECT_EQ(page.value().items[0], (DiscoveredKeywordBo{.keywordUuid = "kw-1",
                                                        .keyword = "photo editor",
                                                        .position = 3,
                                                        .popularity = 41,
                                                        .difficulty = 55.0,
                                                        .alreadyTracked = false}));
  EXPECT_EQ(page.value().items[1].keywordUuid, "kw-2");
  // Both nulls must arrive as no value; either one being present fails the line.
  EXPECT_FALSE(page.value().items[1].popularity || page.value().items[1].difficulty);
  EXPECT_TRUE(page.value().items[1].alreadyTracked);
}

TEST_F(DiscoveredKeywordFixture, readsTheComputationTimeAsEpochSecondsOrIsoTextAlike) {
  // Two one-time answers on the same path, one for each load below. The number and the text name
  // the same moment, so the two results must agree.
  backend.once("GET", kDiscoveredPath, FakeAnswer::json(discoveredPageJson(Json::array(), 1714558830)));
  backend.once("GET", kDiscoveredPath, FakeAnswer::json(discoveredPageJson(Json::array(), "2024-05-01T10:20:30Z")));

  const auto epoch = test::await(service.load("ctx-1", 1));
  const auto text = test::await(service.load("ctx-1", 1));

  // Stops the test before value() is read from a load that failed.
  ASSERT_TRUE(epoch.isSuccess() && text.isSuccess());
  EXPECT_EQ(epoch.value().dataAsOf, text.value().dataAsOf);
  EXPECT_TRUE(epoch.value().items.isEmpty());
}

// The wait of 7 seconds is given only inside the error body, so the service has to read the body
// of a 503 and not just its status. A caller that polls needs all three facts: the code, the
// retryable flag and the delay.
TEST_F(DiscoveredKeywordFixture, aListStillComputedIsARetryableWaitWithTheServersRetryAfter) {
  backend.on("GET", kDiscoveredPath,
             FakeAnswer::json({{"error",
                                {{"code", "service_unavailable"},
                                 {"message", "Calculando"},
                                 {"retryable", true},
                                 {"retryAfter", 7},
                                 {"details", Json::array()}}}},
                              503));

  const auto page = test::await(service.load("ctx-1", 1));

  ASSERT_FALSE(page.isSuccess());
  EXPECT_EQ(page.error().code(), AppErrorCode::serviceUnavailable);
  EXPECT_TRUE(page.error().retryable());
  EXPECT_EQ(page.error().retryAfter(), std::chrono::seconds(7));
}

struct DiscoveredFailureCase {
  const char* name;
  // A function rather than a finished answer, so the JSON is built when the test runs and not
  // while the parameter table is being registered.
  std::function<FakeAnswer()> answer;
  AppErrorCode code;
};

// GoogleTest finds this by argument type and shows the case name in failure output; without it the
// struct would be printed as raw bytes.
void PrintTo(const DiscoveredFailureCase& c, std::ostream* os) { *os << c.name; }

// Removes a key of the page itself; discoveredItemWith does the same kind of damage inside an
// item.
FakeAnswer discoveredWithout(const char* key) {
  Json page = discoveredPageJson({discoveredKeywordJson()});
  page.erase(key);
  return FakeAnswer::json(page);
}

// A discarded value means "leave the key out", which keeps a missing key distinct from an explicit
// null, since nullptr is a real JSON value that a case may want to send.
FakeAnswer discoveredItemWith(const char* key, Json value) {
  Json item = discoveredKeywordJson();
  if (value.is_discarded()) item.erase(key);
  else item[key] = std::move(value);
  return FakeAnswer::json(discoveredPageJson({item}));
}

class DiscoveredKeywordFailure : public DiscoveredKeywordFixture,
                                 public ::testing::WithParamInterface<DiscoveredFailureCase> {};

// Page 4 is requested while a readable answer would say 2, so the diagnostics must carry the
// number asked for. The context appears only as a present flag, and comparing the full list means
// an extra variable, such as the uuid itself, would fail the test.
TEST_P(DiscoveredKeywordFailure, failsTheWholePageWithTheDiscoveredKeywordsContext) {
  const DiscoveredFailureCase& c = GetParam();
  backend.on("GET", kDiscoveredPath, c.answer());

  const auto page = test::await(service.load("ctx-1", 4));

  ASSERT_FALSE(page.isSuccess());
  EXPECT_EQ(page.error().code(), c.code);
  // Both levels are checked with ASSERT because the next line dereferences them.
  ASSERT_TRUE(page.error().diagnostics() && page.error().diagnostics()->context);
  const DiagnosticContext& context = *page.error().diagnostics()->context;
  EXPECT_EQ(context.area, DiagnosticArea::discoveredKeywords);
  EXPECT_EQ(context.action, DiagnosticAction::load);
  EXPECT_EQ(context.phase, DiagnosticPhase::execution);
  using Name = DiagnosticVariableName;
  EXPECT_EQ(context.variables, (QList<DiagnosticVariable>{DiagnosticVariable(Name::contextPresent, true),
                                                          DiagnosticVariable(Name::page, 4)}));
}

// A bare 500 or 403 is classified by its status, while a 200 whose content cannot be read becomes
// unknown. One bad item fails the load as a whole; it is not skipped. The last lambda turns the
// case name into the test's suffix, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, DiscoveredKeywordFailure,
    ::testing::Values(
        DiscoveredFailureCase{"serverError", [] { return FakeAnswer::empty(500); }, AppErrorCode::serviceUnavailable},
        DiscoveredFailureCase{"forbidden", [] { return FakeAnswer::empty(403); }, AppErrorCode::permission},
        DiscoveredFailureCase{"emptyBody", [] { return FakeAnswer::empty(200); }, AppErrorCode::unknown},
        DiscoveredFailureCase{"noDataAsOf", [] { return discoveredWithout("data_as_of"); }, AppErrorCode::unknown},
        DiscoveredFailureCase{"unreadableDataAsOf",
                              [] { return FakeAnswer::json(discoveredPageJson(Json::array(), "yesterday")); },
                              AppErrorCode::unknown},
        DiscoveredFailureCase{"nullCount",
                              [] {
                                Json page = discoveredPageJson(Json::array());
                                // Unlike popularity and difficulty, count has no null form, so
                                // null here is an unreadable page.
                                page["count"] = nullptr;
                                return FakeAnswer::json(page);
                              },
                              AppErrorCode::unknown},
        DiscoveredFailureCase{"noPosition", [] { return discoveredItemWith("position", Json(Json::value_t::discarded)); },
                              AppErrorCode::unknown},
        DiscoveredFailureCase{"nullAlreadyTracked", [] { return discoveredItemWith("already_tracked", nullptr); },
                              AppErrorCode::unknown},
        DiscoveredFailureCase{"itemNotAnObject",
                              [] { return FakeAnswer::json(discoveredPageJson({"photo"})); }, AppErrorCode::unknown}),
    [](const auto& info) { return std::string(info.param.name); });

// The lost connection has to come back inside the result, because an exception would escape from
// await and end the test. The empty context also covers the contextPresent=false side, which the
// parameterized cases leave out.
TEST_F(DiscoveredKeywordFixture, aDroppedConnectionIsAFailureNotAThrow) {
  backend.on("GET", kDiscoveredPath, FakeAnswer::dropConnection());

  const auto page = test::await(service.load("", 1));

  ASSERT_FALSE(page.isSuccess());
  using Name = DiagnosticVariableName;
  EXPECT_EQ(page.error().diagnostics()->context->variables,
            (QList<DiagnosticVariable>{DiagnosticVariable(Name::contextPresent, false),
                                       DiagnosticVariable(Name::page, 1)}));
}

}  // namespace
}  // namespace qv
