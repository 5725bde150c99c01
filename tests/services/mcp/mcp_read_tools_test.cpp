// The assistant tools over the real REST services and a fake backend: the hand-typed catalogue,
// the argument checks as one table of (tool, arguments) → answer, paging, and each write's
// request, idempotency key, cache invalidations, audit and mutation.
#include "services/mcp/mcp_read_tools.h"

#include "core/format_error.h"
#include "entities/storage/storage_errors.h"
#include "services/http/http_test_support.h"
#include "services/http/interceptors/idempotency_interceptor.h"
#include "services/insights/django_market_insights_service.h"
#include "services/mcp/mcp_protocol_error.h"
#include "services/observability/recording_sinks.h"
#include "services/portfolio/django_portfolio_service.h"
#include "services/research/django_portfolio_research_service.h"
#include "services/research/research_wire_json.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/insights_wire_json.h"
#include "support/portfolio_wire_json.h"

#include "mcp_tools_list_golden.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using Ns = LocalCacheNamespace;

// The fixture builds the tool set for this owner, and invalidationsOf expects the same string at
// the end of each invalidation event, so a clear made for another owner fails the comparison.
const QString kMcpReadToolsOwner = QStringLiteral("ana@example.com");
// The trailing slash matters because the tests append endpoint names such as "keywords/" directly.
// The bare prefix is itself an endpoint: it answers the overview that list_apps pages through.
const QString kMcpReadToolsPortfolio = QStringLiteral("/api/v1/desktop/portfolio/");
const QString kInsights = QStringLiteral("/api/v1/desktop/insights/");

// The JSON-RPC code for invalid parameters. answerOf also gives it to a FormatError, so a table
// row expecting this code accepts either way of refusing.
constexpr int kInvalidParameters = -32602;
constexpr int kInternalError = -32603;

// A cache that keeps nothing and writes every invalidation into the shared event log; one
// namespace can be made to fail.
class RecordingCache final : public LocalCacheService {
 public:
  // The log is shared with the audit and mutation callbacks, so a single list shows the order of
  // clearing, auditing and announcing.
  explicit RecordingCache(std::shared_ptr<QStringList> events) : m_events(std::move(events)) {}

  // Empty by default, so every namespace clears normally until a test sets it.
  std::optional<Ns> failing;

  Task<void> put(LocalCacheEntryBo) override { co_return; }
  Task<LocalCacheReadBo> read(Ns, std::optional<QString>, QString, bool) override { co_return LocalCacheReadBo{}; }
  Task<void> invalidate(Ns ns, QString owner) override {
    *m_events << QStringLiteral("invalidate %1 %2").arg(LocalCacheNamespaceStorage::name(ns), owner);
    // The event is already logged at this point, so a namespace that fails leaves the same trace
    // as one that succeeds.
    if (failing == ns) throw StorageEngineError(QStringLiteral("disk I/O error"));
    co_return;
  }
  Task<void> clearPrivateData() override { co_return; }
  Task<void> removeOtherOwners(QString) override { co_return; }

 private:
  std::shared_ptr<QStringList> m_events;
};

// What the server would answer: a result, or a JSON-RPC error code and message.
struct Answer {
  // Engaged only when the call returned. The tests check it before dereferencing, because a
  // refused call leaves it empty and fills code and message instead.
  std::optional<Json> result{};
  int code = 0;
  QString message{};
};

// Waits for the call to finish and turns its outcome into a value, so refusals can be compared in
// tables. The std::exception handler has to stay last: the first matching handler wins, and placed
// earlier it would take the specific errors that derive from it and report them as internal ones.
Answer answerOf(Task<Json> call) {
  try {
    return {.result = test::await(std::move(call))};
  } catch (const McpProtocolError& error) {
    return {.code = error.code(), .message = error.message()};
  } catch (const FormatError& error) {
    return {.code = kInvalidParameters, .message = error.message()};
  } catch (const std::exception& error) {
    // Whatever is neither a protocol error nor a format error ends here, which is how a row such
    // as an offset given as text comes to expect -32603.
    return {.code = kInternalError, .message = QString::fromUtf8(error.what())};
  }
}

// Snapshots are slow to read under the sanitizers: only the app whose row a test looks at, t-3,
// keeps one.
Json overviewWithApps(int count) {
  Json tracked = Json::array();
  for (int i = 0; i < count; ++i) {
    // The second argument decides the store id: the expected rows in this file show 1003 for 3 and
    // 1004 for 4.
    Json app = test::trackedAppJson("t-" + std::to_string(i), i);
    tracked.push_back(i == 3 ? app : test::without(app, "snapshot"));
  }
  // The tracked apps are the second of the three lists; the other two stay empty so that they add
  // nothing to the pages.
  return test::overviewJson(Json::array(), tracked, Json::array());
}

// Wires the real services to the fake backend. Members are built in declaration order, so the
// clock must precede the backend and client that take it, and the event log must precede the
// cache. GoogleTest makes a new fixture for each test, so routes, requests and events do not carry
// over.
class McpReadToolsTest : public ::testing::Test {
 protected:
  // Runs after the members are built. The services already hold this same client, so the
  // interceptor still applies to their requests.
  McpReadToolsTest() { client->addInterceptor(std::make_shared<IdempotencyInterceptor>(random)); }

  // Runs one tool to its end with callbacks that write to the event log. Passing false for allowed
  // plays the situation in which the user has not permitted calls.
  Answer call(const QString& tool, Json arguments, bool allowed = true) {
    return answerOf(tools.call(tool, std::move(arguments), allowed, audit(), mutation()));
  }
  McpAuditCallback audit() {
    // Captures a copy of the shared pointer instead of the fixture, so the callback keeps the log
    // alive by itself. A missing code is written as "-", giving for example "audit add_app true
    // -".
    return [events = events](QString tool, bool success, std::optional<QString> code) {
      *events << QStringLiteral("audit %1 %2 %3")
                     .arg(tool, success ? QStringLiteral("true") : QStringLiteral("false"), code.value_or("-"));
    };
  }
  McpMutationCallback mutation() {
    return [events = events](QString tool) { *events << QStringLiteral("mutation ") + tool; };
  }
  // The order counts, because the tests compare whole lists: apps, then trackedKeywords, then
  // histories.
  QStringList invalidationsOf(const QString& owner) const {
    return {"invalidate apps " + owner, "invalidate trackedKeywords " + owner, "invalidate histories " + owner};
  }

  VirtualClock clock;
  // Shares the fixture's virtual clock, so an answer delayed with after() arrives when a test
  // advances the clock and not after real waiting.
  test::FakeBackend backend{clock};
  // A fixed seed gives the same sequence on every run.
  QRandomGenerator random{7};
  // Kept as a member because one test has to watch the network to know when a request is waiting
  // for its answer.
  std::shared_ptr<test::ObservedNetwork> network = std::make_shared<test::ObservedNetwork>();
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  std::shared_ptr<ConsoleParseErrorLogger> parseErrors =
      std::make_shared<ConsoleParseErrorLogger>(std::make_shared<test::RecordingConsoleLogService>());
  std::shared_ptr<QStringList> events = std::make_shared<QStringList>();
  // The services and the tool set receive this same cache, so an invalidation in the log may come
  // from either of them.
  std::shared_ptr<RecordingCache> cache = std::make_shared<RecordingCache>(events);
  std::shared_ptr<DjangoPortfolioService> portfolio =
      std::make_shared<DjangoPortfolioService>(std::make_shared<PortfolioApiService>(client, parseErrors), cache, clock);
  std::shared_ptr<DjangoPortfolioResearchService> research = std::make_shared<DjangoPortfolioResearchService>(
      std::make_shared<PortfolioResearchApiService>(client, parseErrors), cache, clock);
  std::shared_ptr<DjangoMarketInsightsService> insights = std::make_shared<DjangoMarketInsightsService>(
      std::make_shared<MarketInsightsApiService>(client, parseErrors), cache, clock);
  McpReadTools tools{kMcpReadToolsOwner, portfolio, research, insights, cache};
};

TEST(McpCatalogue, isTheHandTypedListOfThirteenToolsInOrder) {
  // The golden text is parsed and both sides are dumped with the same indent, so its layout does
  // not matter while its content does.
  const Json golden = parseJson(QByteArray(test::kMcpToolsListGolden));
  // Texts compare the key order too.
  EXPECT_EQ(McpReadTools::catalogue().dump(2), golden.dump(2));
  // Pins the count separately, so a tool added to both the catalogue and the golden text still has
  // to be acknowledged here.
  EXPECT_EQ(McpReadTools::catalogue().size(), 13u);
}

// ---- the argument checks ----

struct ArgumentCase {
  // Printed with a failed expectation, since the rows share one loop and would otherwise look
  // alike.
  const char* name;
  const char* tool;
  Json arguments;
  int code;                     // 0: answered
  // Becomes the last field of the audit entry: "validation" for refused arguments, or the code as
  // text, as in "-32010" for a missing confirmation. With nullptr the first table expects no
  // events at all.
  const char* audit = nullptr;  // the write's audit entry, if any
};

TEST_F(McpReadToolsTest, argumentsAreCheckedBeforeAnyRequestAndRefusedWithTheServersCodes) {
  const std::string longText(129, 'x');
  // Nine entries, k0 to k8, which search_rankings must refuse as too many; the 101 keywords below
  // do the same for add_keywords.
  Json nineUuids = Json::array();
  for (int i = 0; i < 9; ++i) nineUuids.push_back("k" + std::to_string(i));
  Json manyKeywords = Json::array();
  for (int i = 0; i < 101; ++i) manyKeywords.push_back("kw" + std::to_string(i));
  const Json key = {{"idempotency_key", "key-0001"}};
  // Adds a valid key to its own copy of the arguments. Without one, a write row could be refused
  // for its key and would no longer test the fault it is named after, so only the rows about the
  // key itself skip this helper.
  auto keyed = [&key](Json arguments) {
    arguments.update(key);
    return arguments;
  };
  // Missing, blank or out-of-range values give -32602, while several wrongly typed optional or
  // nested values give -32603. The limit is checked before the tool name, so "nope" with limit 0
  // is an invalid parameter and not an unknown tool. The long keyword is 258 characters as sent
  // and still 256 once its two outer spaces are trimmed, so trimming cannot rescue it.
  const ArgumentCase cases[] = {
      {"limit 0", "list_apps", {{"limit", 0}}, kInvalidParameters},
      {"limit 101", "list_apps", {{"limit", 101}}, kInvalidParameters},
      {"limit -1", "list_apps", {{"limit", -1}}, kInvalidParameters},
      {"an unknown tool", "nope", Json::object(), mcp_codes::kUnknownTool},
      {"no name", "", Json::object(), mcp_codes::kUnknownTool},
      {"an unknown tool's limit first", "nope", {{"limit", 0}}, kInvalidParameters},
      {"offset as text", "list_apps", {{"offset", "1"}}, kInternalError},
      {"offset as a fraction", "list_apps", {{"offset", 1.5}}, kInternalError},
      {"negative offset", "list_apps", {{"offset", -1}}, kInternalError},
      {"no app", "get_app_keywords", Json::object(), kInvalidParameters},
      {"a blank app", "get_app_keywords", {{"app_uuid", "   "}}, kInvalidParameters},
      {"an app of 129 characters", "get_app_keywords", {{"app_uuid", longText}}, kInvalidParameters},
      {"an app as a number", "get_app_keywords", {{"app_uuid", 5}}, kInvalidParameters},
      {"nine ranking keywords", "search_rankings", {{"context_uuid", "c1"}, {"keyword_uuids", nineUuids}},
       kInvalidParameters},
      {"a ranking keyword as a number", "search_rankings", {{"context_uuid", "c1"}, {"keyword_uuids", {1}}},
       kInternalError},
      {"ranking keywords as text", "search_rankings", {{"context_uuid", "c1"}, {"keyword_uuids", "k1"}},
       kInternalError},
      {"a store platform as a number", "search_app_store", {{"query", "q"}, {"storefront", "us"}, {"platform", 7}},
       kInternalError},
      {"no store query", "search_app_store", {{"storefront", "us"}}, kInvalidParameters},
      {"a ratings storefront as a number", "get_app_ratings", {{"context_uuid", "c1"}, {"storefront", 7}},
       kInternalError},
      {"no source app", "get_keyword_suggestions", {{"context_uuid", "c1"}}, kInvalidParameters},
      {"a write without a key", "add_app", {{"store_app_id", "42"}, {"storefront", "us"}}, kInvalidParameters,
       "validation"},
      {"a key of 7 characters", "add_app", {{"store_app_id", "42"}, {"storefront", "us"}, {"idempotency_key", "abc1234"}},
       kInvalidParameters, "validation"},
      {"a key with a space", "add_app",
       {{"store_app_id", "42"}, {"storefront", "us"}, {"idempotency_key", "abcd efgh"}}, kInvalidParameters,
       "validation"},
      {"a lower-case confirmation", "delete_keywords",
       keyed({{"keyword_uuids", {"k1"}}, {"confirmation", "delete"}}), mcp_codes::kConfirmationRequired, "-32010"},
      {"101 keywords", "add_keywords", keyed({{"context_uuid", "c1"}, {"keywords", manyKeywords}}),
       kInvalidParameters, "validation"},
      {"an empty keyword", "add_keywords", keyed({{"context_uuid", "c1"}, {"keywords", {"ok", "  "}}}),
       kInvalidParameters, "validation"},
      {"a keyword of 256 characters", "add_keywords",
       keyed({{"context_uuid", "c1"}, {"keywords", {" " + std::string(256, 'k') + " "}}}), kInvalidParameters,
       "validation"},
      {"no keywords", "add_keywords", keyed({{"context_uuid", "c1"}, {"keywords", Json::array()}}),
       kInvalidParameters, "validation"},
      {"a note of 4001 characters", "set_keyword_note",
       keyed({{"keyword_uuid", "k1"}, {"expected_updated_at", "2024-05-10T12:00:00Z"}, {"note", std::string(4001, 'n')}}),
       kInvalidParameters, "validation"},
      {"an unreadable update time", "set_keyword_note",
       keyed({{"keyword_uuid", "k1"}, {"expected_updated_at", "yesterday"}}), kInvalidParameters, "validation"},
      {"assign as text", "set_keyword_tag", keyed({{"tag_uuid", "t1"}, {"keyword_uuids", {"k1"}}, {"assign", "true"}}),
       kInvalidParameters, "validation"},
      {"an unknown tag action", "manage_tag", keyed({{"action", "rename"}, {"name", "A"}, {"color", "blue"}}),
       kInvalidParameters, "validation"},
      {"a tag delete without confirmation", "manage_tag", keyed({{"action", "delete"}, {"tag_uuid", "t1"}}),
       mcp_codes::kConfirmationRequired, "-32010"},
      {"a page size of 0", "extract_competitors_keywords",
       keyed({{"tracked_keyword_uuid", "k1"}, {"source_app_uuid", "s1"}, {"page_size", 0}}), kInvalidParameters,
       "validation"},
  };
  for (const ArgumentCase& c : cases) {
    // Each row is compared with its own events only, so those of the previous row must go first.
    events->clear();
    const Answer answer = call(c.tool, c.arguments);
    EXPECT_EQ(answer.code, c.code) << c.name << ": " << answer.message.toStdString();
    // The whole log is compared: a refused write leaves exactly one audit entry, with no
    // invalidation or mutation beside it, and a refused read leaves nothing.
    EXPECT_EQ(*events, c.audit ? QStringList{QStringLiteral("audit %1 false %2").arg(c.tool, c.audit)} : QStringList())
        << c.name;
  }
  // Checked once after the loop, since requests accumulate: a single row that reached the backend
  // would show here.
  EXPECT_TRUE(backend.requests().isEmpty());
}

// Characters outside the Basic Multilingual Plane take two UTF-16 units and count one.
TEST_F(McpReadToolsTest, textLimitsCountCharactersSoAnEmojiCountsOne) {
  // Repeats one emoji of four UTF-8 bytes. A note of 4000 is therefore 16000 bytes and 8000 UTF-16
  // units, so a limit counted in either would refuse a text that must pass.
  const auto emoji = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\xF0\x9F\x98\x80";
    return text;
  };
  // The rows at the limit are accepted and do reach the backend, so their three endpoints need
  // answers.
  backend.on("PATCH", kMcpReadToolsPortfolio + "keywords/k1/", FakeAnswer::json(test::trackedKeywordJson("k1")));
  backend.on("POST", kMcpReadToolsPortfolio + "tags/", FakeAnswer::json(test::userTagJson("t1")));
  backend.on("POST", kMcpReadToolsPortfolio + "keywords/", FakeAnswer::json(test::batchResultJson()));
  // The rows come in pairs, one at the limit and one just past it: 4000 and 4001, 128 and 129, 255
  // and 256. A changed limit or an off-by-one comparison breaks one row of a pair. The audit field
  // stays unset because this loop does not look at events.
  const ArgumentCase cases[] = {
      {"a note of 4000 emoji", "set_keyword_note",
       {{"keyword_uuid", "k1"}, {"expected_updated_at", "2024-05-10T12:00:00Z"}, {"note", emoji(4000)}}, 0},
      {"a note of 4001 emoji", "set_keyword_note",
       {{"keyword_uuid", "k1"}, {"expected_updated_at", "2024-05-10T12:00:00Z"}, {"note", emoji(4001)}},
       kInvalidParameters},
      {"a tag name of 128 emoji", "manage_tag", {{"action", "create"}, {"name", emoji(128)}, {"color", "blue"}}, 0},
      {"a tag name of 129 emoji", "manage_tag", {{"action", "create"}, {"name", emoji(129)}, {"color", "blue"}},
       kInvalidParameters},
      {"a keyword of 255 emoji", "add_keywords", {{"context_uuid", "c1"}, {"keywords", {emoji(255)}}}, 0},
      {"a keyword of 256 emoji", "add_keywords", {{"context_uuid", "c1"}, {"keywords", {emoji(256)}}},
       kInvalidParameters},
  };
  for (const ArgumentCase& c : cases) {
    Json arguments = c.arguments;
    // Added here for every row, as all of these tools are writes and would otherwise be refused
    // for the missing key.
    arguments["idempotency_key"] = "key-0003";
    const Answer answer = call(c.tool, arguments);
    EXPECT_EQ(answer.code, c.code) << c.name << ": " << answer.message.toStdString();
  }
  // The accepted note must arrive whole. Only the 4000 emoji row sends a PATCH, so the first such
  // request is that one.
  EXPECT_EQ(QString::fromStdString(backend.requestsTo("PATCH", kMcpReadToolsPortfolio + "keywords/k1/").first().json()["note"]
                                       .get<std::string>()),
            QString::fromStdString(emoji(4000)));
}

TEST_F(McpReadToolsTest, whileCallsAreNotAllowedEveryToolIsRefusedAndNothingIsAudited) {
  // The names come from the catalogue, so a tool added later is covered without touching this
  // test.
  for (const Json& tool : McpReadTools::catalogue()) {
    const QString name = QString::fromStdString(tool["name"].get<std::string>());
    // Limit 0 would be an invalid parameter if calls were allowed, so getting the permission code
    // shows that permission is checked before the arguments.
    const Answer answer = call(name, {{"limit", 0}, {"idempotency_key", "key-0001"}}, false);
    EXPECT_EQ(answer.code, mcp_codes::kPermissionDenied) << name.toStdString();
    EXPECT_EQ(answer.message, "Permission denied");
  }
  // An unknown name is also answered with the permission code, so a caller without permission
  // cannot tell which tools exist.
  EXPECT_EQ(call("nope", Json::object(), false).code, mcp_codes::kPermissionDenied);
  EXPECT_TRUE(events->isEmpty());
  EXPECT_TRUE(backend.requests().isEmpty());
}

// ---- reads ----

TEST_F(McpReadToolsTest, listAppsPagesThroughThePortfolio) {
  // With 120 apps the default page of 50 leaves more to fetch, and offset 100 leaves a short last
  // page of 20.
  backend.on("GET", kMcpReadToolsPortfolio, FakeAnswer::json(overviewWithApps(120)));
  struct PageCase {
    Json arguments;
    std::size_t items;
    int offset;
    int limit;
    bool hasMore;
  };
  // More remains while offset plus items is below 120: 0 + 50 does, 100 + 20 does not. A limit of
  // 10.5 or "10" is not refused but falls back to the default 50, and a null offset counts as 0.
  // Offset 500 lies past the end and yields an empty page, not an error.
  const PageCase cases[] = {
      {Json::object(), 50, 0, 50, true},
      {{{"offset", 100}}, 20, 100, 50, false},
      {{{"offset", 100}, {"limit", 20}}, 20, 100, 20, false},
      {{{"offset", 10}, {"limit", 10}}, 10, 10, 10, true},
      {{{"limit", 10.5}}, 50, 0, 50, true},
      {{{"limit", "10"}, {"offset", nullptr}}, 50, 0, 50, true},
      {{{"offset", 500}}, 0, 500, 50, false},
  };
  for (const PageCase& c : cases) {
    const Answer answer = call("list_apps", c.arguments);
    // Has to be an ASSERT: the next line dereferences the result, which is empty when the call was
    // refused.
    ASSERT_TRUE(answer.result) << c.arguments.dump() << ": " << answer.message.toStdString();
    const Json& result = (*answer.result)["structuredContent"];
    EXPECT_EQ(result["items"].size(), c.items) << c.arguments.dump();
    EXPECT_EQ(result["offset"], c.offset) << c.arguments.dump();
    EXPECT_EQ(result["limit"], c.limit) << c.arguments.dump();
    EXPECT_EQ(result["has_more"], c.hasMore) << c.arguments.dump();
  }
  // Picks t-3, the one row that kept its snapshot, so its whole shape can be compared.
  const Answer first = call("list_apps", {{"limit", 1}, {"offset", 3}});
  EXPECT_EQ((*first.result)["structuredContent"]["items"][0],
            Json({{"uuid", "t-3"}, {"name", "Title t-3"}, {"store_app_id", "1003"}, {"platform", "ios"}, {"paused", false}}));
  EXPECT_TRUE(events->isEmpty()) << "reads are not audited";
}

TEST_F(McpReadToolsTest, appKeywordsCollectAcrossTheAppsContextsUpToTheLimit) {
  backend.on("GET", kMcpReadToolsPortfolio + "contexts/",
             FakeAnswer::json({test::marketContextJson("c1"), test::marketContextJson("c2"), test::marketContextJson("c3")}));
  // Answers by the context asked for: two keywords for c1, one for any other. With limit 3, c1 and
  // c2 together fill the result exactly.
  backend.on("GET", kMcpReadToolsPortfolio + "keywords/", [](const test::FakeRequest& request) {
    const QString context = request.queryValues("market_context_uuid").value(0);
    if (context == "c1") return FakeAnswer::json(test::keywordPageJson({test::trackedKeywordJson("a"), test::trackedKeywordJson("b")}, 2, 1, 3));
    // Json::array is spelled out because a bare brace around a single Json value may be taken as a
    // copy of that value instead of a list of one.
    return FakeAnswer::json(test::keywordPageJson(Json::array({test::trackedKeywordJson("c")}), 5, 1, 1));
  });

  const Answer answer = call("get_app_keywords", {{"app_uuid", "app-1"}, {"limit", 3}});

  ASSERT_TRUE(answer.result) << answer.message.toStdString();
  const Json& result = (*answer.result)["structuredContent"];
  EXPECT_EQ(result["limit"], 3);
  ASSERT_EQ(result["items"].size(), 3u);
  // The context is ctx-1, not the context named in the query, so it is taken from the keyword's
  // own row. Unknown numbers stay as null fields and are not left out.
  EXPECT_EQ(result["items"][2], Json({{"uuid", "c"}, {"keyword_uuid", "kw-1"}, {"keyword", "photo editor"},
                                      {"context_uuid", "ctx-1"}, {"rank", nullptr}, {"popularity", nullptr},
                                      {"difficulty", nullptr}}));
  // c3 is never asked: the limit was reached.
  const auto pages = backend.requestsTo("GET", kMcpReadToolsPortfolio + "keywords/");
  // Guards the indexing below, and shows that two requests were enough.
  ASSERT_EQ(pages.size(), 2);
  EXPECT_EQ(pages[0].queryValues("page_size"), QStringList{"3"});
  // Each request asks only for what is still missing: 3 at first, then 3 - 2 = 1 after c1 gave two
  // keywords.
  EXPECT_EQ(pages[1].queryValues("page_size"), QStringList{"1"});
  EXPECT_EQ(pages[1].queryValues("ordering"), QStringList{"keyword"});
}

TEST_F(McpReadToolsTest, insightReadsShapeTheirResults) {
  backend.on("GET", kInsights + "rankings/history/", FakeAnswer::json(test::rankingChartJson({3, nullptr})));
  backend.on("GET", kInsights + "suggestions/",
             FakeAnswer::json(test::suggestionPageJson(Json::array({test::suggestionJson("foto")}))));

  const Answer rankings = call("search_rankings", {{"context_uuid", "c1"}, {"keyword_uuids", {"k1", "k2"}}});
  ASSERT_TRUE(rankings.result) << rankings.message.toStdString();
  const Json& chart = (*rankings.result)["structuredContent"];
  // The missing position must stay in the list as null; dropping it would shift the later
  // positions against their dates.
  EXPECT_EQ(chart["series"][0]["positions"], Json({3, nullptr}));
  EXPECT_TRUE(chart["generated_at"].is_string());
  // Both ids must arrive as separate values of a repeated query parameter, in the order given.
  EXPECT_EQ(backend.requests().last().queryValues("keyword_uuids"), (QStringList{"k1", "k2"}));

  const Answer suggestions = call("get_keyword_suggestions", {{"context_uuid", "c1"}, {"source_app_uuid", "s1"}, {"limit", 20}});
  ASSERT_TRUE(suggestions.result) << suggestions.message.toStdString();
  const Json& page = (*suggestions.result)["structuredContent"];
  EXPECT_EQ(page["items"][0]["keyword"], "foto");
  // The exact field count catches a field that slips into the answer without being part of the
  // tool's shape.
  EXPECT_EQ(page["items"][0].size(), 5u);
  EXPECT_TRUE(page["has_next"].is_boolean());
  // The tool's limit travels to this endpoint under the name page_size.
  EXPECT_EQ(backend.requests().last().queryValues("page_size"), QStringList{"20"});

  backend.on("GET", kInsights + "ratings/", FakeAnswer::json(test::ratingsJson()));
  const Answer ratings = call("get_app_ratings", {{"context_uuid", "c1"}, {"storefront", "us"}});
  ASSERT_TRUE(ratings.result) << ratings.message.toStdString();
  // Compares the dumped texts, so the order of the keys counts as well. The second history entry
  // checks that a missing value and storefront are passed on as null.
  EXPECT_EQ((*ratings.result)["structuredContent"].dump(),
            Json({{"app_uuid", "a1"}, {"store_app_id", "123"}, {"rating_total", 5400}, {"average_rating", 4.6},
                  {"stale", false},
                  {"history", {{{"registered_at", "2024-05-02T00:00:00Z"}, {"value", 4.5}, {"storefront", "us"}},
                               {{"registered_at", "2024-05-03T00:00:00Z"}, {"value", nullptr}, {"storefront", nullptr}}}}})
                .dump());
  // The call names no metric, so this value is supplied on the way to the backend.
  EXPECT_EQ(backend.requests().last().queryValues("metric"), QStringList{"total"});
  EXPECT_EQ(backend.requests().last().queryValues("storefront"), QStringList{"us"});
}

TEST_F(McpReadToolsTest, searchAppStoreSearchesIosByDefault) {
  backend.on("GET", QStringLiteral("/api/v1/desktop/apps/search/preview/"),
             FakeAnswer::json(test::searchPageJson(Json::array({test::searchRowJson("42", "Foto")}), 1, 1)));

  const Answer answer = call("search_app_store", {{"query", "foto"}, {"storefront", "us"}});

  ASSERT_TRUE(answer.result) << answer.message.toStdString();
  EXPECT_EQ((*answer.result)["structuredContent"],
            Json({{"items", {{{"app_uuid", nullptr}, {"store_app_id", "42"}, {"title", "Foto"}, {"developer", "Dev"},
                              {"rating", 4.25}}}}}));
  // The arguments hold no platform, so "ios" can only be the default.
  EXPECT_EQ(backend.requests().last().queryValues("platform"), QStringList{"ios"});
}

// ---- writes ----

TEST_F(McpReadToolsTest, addAppSendsTheTrimmedKeyThenInvalidatesAuditsAndAnnounces) {
  backend.on("POST", kMcpReadToolsPortfolio + "apps/", FakeAnswer::json(test::trackedAppJson("t-9", 4)));

  // The key has spaces around it on purpose. They are trimmed before the check and before sending,
  // unlike a space inside the key, which is refused.
  const Answer answer =
      call("add_app", {{"store_app_id", "1004"}, {"storefront", "us"}, {"idempotency_key", "  key-0001  "}});

  ASSERT_TRUE(answer.result) << answer.message.toStdString();
  const Json structured = {{"uuid", "t-9"}, {"store_app_id", "1004"}, {"created", true}};
  // The result carries the same data twice, as an object and as its serialized text. Comparing
  // dumps pins both, together with the key order.
  EXPECT_EQ(answer.result->dump(), Json({{"content", {{{"type", "text"}, {"text", structured.dump()}}}},
                                         {"structuredContent", structured},
                                         {"isError", false}})
                                       .dump());
  ASSERT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(backend.requests()[0].headers.value(kIdempotencyKeyHeader), QString("key-0001"));
  // Clearing comes first, so whoever reacts to the mutation finds no stale copies; the audit entry
  // precedes the announcement. The outer parentheses keep the comma inside the braces from
  // splitting the macro's arguments.
  EXPECT_EQ(*events, (invalidationsOf(kMcpReadToolsOwner) + QStringList{"audit add_app true -", "mutation add_app"}));
}

TEST_F(McpReadToolsTest, aFailedWriteIsAServiceFailureThatInvalidatesAndAnnouncesNothing) {
  backend.on("POST", kMcpReadToolsPortfolio + "apps/", FakeAnswer::empty(503));

  const Answer answer =
      call("add_app", {{"store_app_id", "1004"}, {"storefront", "us"}, {"idempotency_key", "key-0001"}});

  // The HTTP status does not reach the caller: a 503 becomes the general service failure code with
  // a short reason as its message.
  EXPECT_EQ(answer.code, mcp_codes::kServiceFailure);
  EXPECT_EQ(answer.message, "serviceUnavailable");
  // The failed write is still audited, with its code as text. Equality with a list of one entry
  // rules out any invalidation or mutation.
  EXPECT_EQ(*events, QStringList{"audit add_app false -32000"});
}

TEST_F(McpReadToolsTest, aCacheThatCannotBeClearedDoesNotFailTheWrite) {
  // The middle one of the three namespaces fails, so the test also shows that histories is still
  // cleared afterwards.
  cache->failing = Ns::trackedKeywords;
  backend.on("POST", kMcpReadToolsPortfolio + "apps/", FakeAnswer::json(test::trackedAppJson("t-9", 4)));

  const Answer answer = call("add_app", {{"store_app_id", "1004"}, {"storefront", "us"}, {"idempotency_key", "key-0001"}});

  ASSERT_TRUE(answer.result) << answer.message.toStdString();
  // The same events as for an undisturbed write: the backend has already accepted the app, so
  // reporting a failure would mislead the caller.
  EXPECT_EQ(*events, (invalidationsOf(kMcpReadToolsOwner) + QStringList{"audit add_app true -", "mutation add_app"}));
}

struct WriteCase {
  const char* tool;
  Json arguments;
  const char* method;
  QString path;
  // What the fake backend returns for this row; structured below is what the tool must make of it.
  FakeAnswer answer;
  Json structured;
  bool keyed = true;  // a write request carrying the call's key
};

TEST_F(McpReadToolsTest, eachWriteReachesItsEndpointUnderTheCallsKey) {
  // The tool's view of test::batchResultJson(), shared by the three rows whose endpoints return a
  // batch result.
  const Json batch = {{"added", 1}, {"duplicate", 0}, {"rejected", 1}, {"rejected_values", {"x"}}, {"affected", 0},
                      {"partial", true}};
  const Json tag = {{"uuid", "t1"}, {"name", "Marca"}, {"color", "blue"}};
  // The note row uses an id full of slashes, which must be encoded as %2F so that it stays one
  // path segment and cannot lead to another endpoint. The create row sends a name of 100 letters
  // yet expects "Marca", because the result is built from the backend's answer and not from the
  // arguments. The last row reads with GET, so its request carries no key, though it is audited
  // and announced like the others.
  const WriteCase cases[] = {
      {"add_keywords", {{"context_uuid", "c1"}, {"keywords", {" foto ", "editor"}}}, "POST", kMcpReadToolsPortfolio + "keywords/",
       FakeAnswer::json(test::batchResultJson()), batch},
      {"delete_keywords", {{"keyword_uuids", {"k1"}}, {"confirmation", "DELETE"}}, "POST",
       kMcpReadToolsPortfolio + "keywords/bulk-delete/", FakeAnswer::json(test::batchResultJson()), batch},
      {"set_keyword_tag", {{"tag_uuid", "t1"}, {"keyword_uuids", {"k1"}}, {"assign", false}}, "PUT",
       kMcpReadToolsPortfolio + "tags/relations/", FakeAnswer::json(test::batchResultJson()), batch},
      {"set_keyword_note",
       {{"keyword_uuid", "../../auth/logout"}, {"expected_updated_at", "2024-05-10T12:00:00Z"}, {"note", nullptr}},
       "PATCH", kMcpReadToolsPortfolio + "keywords/..%2F..%2Fauth%2Flogout/", FakeAnswer::json(test::trackedKeywordJson("k1")),
       {{"uuid", "k1"}, {"updated_at", "2024-05-10T12:00:00Z"}}},
      {"manage_tag", {{"action", "create"}, {"name", std::string(100, 'n')}, {"color", "blue"}}, "POST",
       kMcpReadToolsPortfolio + "tags/", FakeAnswer::json(test::userTagJson("t1")), tag},
      {"manage_tag", {{"action", "update"}, {"tag_uuid", "t1"}, {"name", "Marca"}, {"color", "blue"}}, "PUT",
       kMcpReadToolsPortfolio + "tags/t1/", FakeAnswer::json(test::userTagJson("t1")), tag},
      {"manage_tag", {{"action", "delete"}, {"tag_uuid", "t1"}, {"confirmation", "DELETE"}}, "DELETE",
       kMcpReadToolsPortfolio + "tags/t1/", FakeAnswer::json({{"affected_relations", 3}}), {{"deleted", true}, {"affected", 3}}},
      {"extract_competitors_keywords", {{"tracked_keyword_uuid", "k1"}, {"source_app_uuid", "s1"}, {"page_size", 20}},
       "GET", kInsights + "keywords/k1/competitor-terms/",
       FakeAnswer::json(test::suggestionPageJson(Json::array())), {{"items", Json::array()}, {"has_next", true}},
       false},
  };
  for (const WriteCase& c : cases) {
    events->clear();
    backend.on(c.method, c.path, FakeAnswer(c.answer));
    Json arguments = c.arguments;
    arguments["idempotency_key"] = "key-0002";
    // Requests accumulate over the rows, so the count before the call is needed to show that each
    // write sends exactly one.
    const qsizetype before = backend.requests().size();

    const Answer answer = call(c.tool, arguments);

    ASSERT_TRUE(answer.result) << c.tool << ": " << answer.message.toStdString();
    EXPECT_EQ((*answer.result)["structuredContent"], c.structured) << c.tool;
    ASSERT_EQ(backend.requests().size(), before + 1) << c.tool;
    const test::FakeRequest& request = backend.requests().last();
    EXPECT_EQ(request.method, c.method) << c.tool;
    EXPECT_EQ(request.path, c.path) << c.tool;
    // Compares two booleans, so the row with keyed set to false also fails if the call's key does
    // appear in the header.
    EXPECT_EQ(request.headers.value(kIdempotencyKeyHeader) == QString("key-0002"), c.keyed) << c.tool;
    // With the three invalidations these make five events, which is why the last five of the log
    // are compared.
    const QStringList afterWrite = {QStringLiteral("audit %1 true -").arg(c.tool), QStringLiteral("mutation ") + c.tool};
    // The service may clear its own copies first; the tool's clearing comes after the write.
    EXPECT_EQ(events->mid(events->size() - 5), invalidationsOf(kMcpReadToolsOwner) + afterWrite) << c.tool;
  }
  // The row sent " foto " with spaces; the backend must receive the trimmed word.
  EXPECT_EQ(backend.requestsTo("POST", kMcpReadToolsPortfolio + "keywords/").first().json()["keywords"], Json({"foto", "editor"}));
  // No note clears it: the backend receives an empty one.
  EXPECT_EQ(backend.requestsTo("PATCH", kMcpReadToolsPortfolio + "keywords/..%2F..%2Fauth%2Flogout/").first().json()["note"], "");
}

TEST_F(McpReadToolsTest, aWriteFinishesAfterTheToolSetIsGone) {
  // The delay runs on the virtual clock, so the write stays unanswered until the test advances it.
  backend.on("POST", kMcpReadToolsPortfolio + "apps/", FakeAnswer::json(test::trackedAppJson("t-9", 4)).after(30s));
  // A separate tool set that the test can destroy in mid-call. The services and the cache belong
  // to the fixture and outlive it.
  auto owned = std::make_unique<McpReadTools>(kMcpReadToolsOwner, portfolio, research, insights, cache);
  // Started but not yet awaited, so that the test can act while the write is under way.
  auto call = owned->call("add_app", {{"store_app_id", "1004"}, {"storefront", "us"}, {"idempotency_key", "key-0001"}},
                          true, audit(), mutation());
  // A write has a body: the client sends it in full after the request went out.
  ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == 1; }));
  // The clock may move only once the request is waiting for its answer; advanced earlier, it could
  // pass before the delay has begun.
  ASSERT_TRUE(test::untilAnswersAwaited(*network, 1));
  // From here on the suspended call must live on what it holds itself; a use of the tool set's
  // members would reach a destroyed object.
  owned.reset();

  clock.advance(30s);

  EXPECT_TRUE(answerOf(std::move(call)).result);
  // The announcement is the final step of a write, so finding it last shows that the steps after
  // the answer also ran without the tool set.
  EXPECT_EQ(events->last(), "mutation add_app");
}

}  // namespace
}  // namespace qv
