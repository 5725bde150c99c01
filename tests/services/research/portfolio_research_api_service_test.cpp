// The research REST client against a fake backend: the method, path, query and body of every
// operation, the write's idempotency key reaching the backend, uuids kept inside one path
// segment, and failures handed on as raised.
#include "services/research/portfolio_research_api_service.h"

#include "core/format_error.h"
#include "services/http/http_failure.h"
#include "services/http/interceptors/idempotency_interceptor.h"
#include "services/observability/recording_sinks.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"

#include "research_wire_json.h"

#include <QNetworkAccessManager>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qv {
namespace {

using test::FakeAnswer;
using Api = PortfolioResearchApiService;

// The common beginning of the paths; table rows hold just the part after it.
const QString kPortfolioResearchApiServiceBase = QStringLiteral("/api/v1/desktop/portfolio/");
// A fixed key, so a test can compare the exact header value rather than merely check that there is
// one.
const QString kPortfolioResearchApiServiceIdempotencyKey = QStringLiteral("research-write-0001");

// --- bodies the calls send ---

KeywordMigrationRequestDto migrationRequest() {
  // The two copy flags differ, so swapping them would change the body. The empty keywordUuids list
  // is kept on purpose: it has to be written as an empty array and not left out.
  return {.temporaryAppUuid = "tmp-1",
          .destinationTrackedAppUuid = "app-1",
          .mappings = {{.sourceContextUuid = "ctx-t", .destinationContextUuid = "ctx-1", .keywordUuids = {}}},
          .copyNotes = true,
          .copyTags = false};
}

// The operations return different result types; dropping the result gives them all the type
// Task<void>, so that they fit into one table of calls.
template <typename T>
Task<void> discarded(Task<T> task) {
  // Awaiting here still lets an exception from the call through, so a failed request or an
  // unreadable answer reaches test::await.
  co_await std::move(task);
}

// The members depend on one another and are built in the order declared: clock, backend, network,
// client, console, api. They are destroyed in reverse, so the api and the client go before the
// backend and the clock. Moving a member above one it uses would read an object that is not built
// yet.
struct ResearchApiFixture : ::testing::Test {
  VirtualClock clock;
  test::FakeBackend backend{clock};
  std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
  // Called at once to build the client in a member initializer. It needs the backend's base URL,
  // so the backend has to come first.
  std::shared_ptr<HttpClient> client = [this] {
    auto made = std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
    // The operation tests expect the context's key as a request header, so the client under test
    // has to be built with this interceptor.
    made->addInterceptor(std::make_shared<IdempotencyInterceptor>(*QRandomGenerator::global()));
    return made;
  }();
  // Kept as a member because the failure test looks through its entries after the call.
  std::shared_ptr<test::RecordingConsoleLogService> console = std::make_shared<test::RecordingConsoleLogService>();
  Api api{client, std::make_shared<ConsoleParseErrorLogger>(console)};

  // Used for reads and writes alike; the table's read calls ignore it, which is why no key is
  // expected on them.
  static CallContext writeContext() {
    CallContext context;
    context.idempotencyKey = kPortfolioResearchApiServiceIdempotencyKey;
    return context;
  }
};

// --- every operation's request ---

struct PortfolioResearchApiServiceOperationCase {
  // Becomes the test's suffix, so it must be unique and a valid identifier part.
  const char* name;
  const char* method;
  const char* path;   // under the common beginning, as the backend receives it
  const char* query;  // encoded, in order
  Json body;          // null: no body at all
  // Must hold what the operation's result needs, because an answer that cannot be read makes the
  // call throw.
  Json answer;
  // Takes the api and the context as arguments because the table is made before any fixture
  // exists.
  std::function<Task<void>(Api&, CallContext)> call;
};
// Shows the operation's name in GoogleTest output in place of the struct's bytes.
void PrintTo(const PortfolioResearchApiServiceOperationCase& c, std::ostream* os) { *os << c.name; }

class ResearchApiOperation : public ResearchApiFixture, public ::testing::WithParamInterface<PortfolioResearchApiServiceOperationCase> {};

// The answer is registered for one method and path, the call runs, and the recorded request is
// then compared piece by piece. The result is dropped, so reading the answer is proved by the call
// finishing without an exception.
TEST_P(ResearchApiOperation, sendsItsRequestAndReadsItsAnswer) {
  const PortfolioResearchApiServiceOperationCase& c = GetParam();
  const QString path = kPortfolioResearchApiServiceBase + QLatin1String(c.path);
  backend.on(c.method, path, FakeAnswer::json(c.answer));

  test::await(c.call(api, writeContext()));

  // Checked with ASSERT since first() below needs an entry; it also rules out a second request.
  ASSERT_EQ(backend.requests().size(), 1);
  const test::FakeRequest& request = backend.requests().first();
  EXPECT_EQ(request.method, c.method);
  EXPECT_EQ(request.path, path);
  EXPECT_EQ(request.query, QLatin1String(c.query));
  // A null body in the table stands for nothing sent, so selectContext and deleteTag must not send
  // "null" or an empty object.
  if (c.body.is_null()) {
    EXPECT_TRUE(request.body.isEmpty());
  } else {
    EXPECT_EQ(request.json(), c.body);  // ordered: the keys' order is compared too
  }
  // A write carries the caller's key; a read carries none.
  const bool write = QLatin1String(c.method) != QLatin1String("GET");
  // The rule follows the method, not the effect: keywordDeleteImpact and previewKeywordMigration
  // are POST requests and must carry the key too. For GET the header has to be absent, not empty.
  EXPECT_EQ(request.headers.value(kIdempotencyKeyHeader),
            write ? std::optional<QString>(kPortfolioResearchApiServiceIdempotencyKey) : std::optional<QString>());
}

// In these brace lists JSON becomes an object only when each element is a pair that begins with
// text; otherwise it becomes an array. That is why {"tk-1", "tk-2"} is a list, and why lists that
// are empty or hold a single built value are spelled with Json::array.
INSTANTIATE_TEST_SUITE_P(
    Operations, ResearchApiOperation,
    ::testing::Values(
        PortfolioResearchApiServiceOperationCase{"keywords", "GET", "keywords/",
                      "market_context_uuid=ctx-1&ordering=-created_at&page=1&page_size=50", nullptr,
                      {{"count", 1}, {"page", 1}, {"page_size", 50}, {"results", Json::array({test::trackedKeywordJson()})}},
                      [](Api& api, CallContext) {
                        // The empty search, filters and tag lists and the unset favorite leave no
                        // trace in the query, which ends at page_size=50. createdDesc is sent as
                        // -created_at.
                        return discarded(api.keywords(TrackedKeywordQueryDto::of(
                            "ctx-1", KeywordSortBo::createdDesc, 1, 50, {}, {}, {}, {}, std::nullopt)));
                      }},
        PortfolioResearchApiServiceOperationCase{"discoveredKeywords", "GET", "keywords/discovered/", "market_context_uuid=ctx-1&page=2",
                      nullptr,
                      {{"items", Json::array()}, {"count", 0}, {"page", 2}, {"data_as_of", "2024-05-10T12:00:00Z"}},
                      [](Api& api, CallContext) { return discarded(api.discoveredKeywords("ctx-1", 2)); }},
        PortfolioResearchApiServiceOperationCase{"searchKeywords", "GET", "keywords/search/",
                      "market_context_uuid=ctx-1&query=photo%20editor&page=1&ordering=-popularity", nullptr,
                      {{"items", Json::array()}, {"has_more", false}},
                      [](Api& api, CallContext) {
                        // Here the arguments follow the wire order: context, query, page,
                        // ordering.
                        return discarded(api.searchKeywords("ctx-1", "photo editor", 1, "-popularity"));
                      }},
        PortfolioResearchApiServiceOperationCase{"addKeywords", "POST", "keywords/", "",
                      {{"market_context_uuid", "ctx-1"}, {"keywords", {"photo", "editor"}}}, test::batchResultJson(),
                      [](Api& api, CallContext context) {
                        return discarded(api.addKeywords({"ctx-1", {"photo", "editor"}}, context));
                      }},
        PortfolioResearchApiServiceOperationCase{"updateKeyword", "PATCH", "keywords/tk-1/", "", {{"is_favorite", true}}, test::trackedKeywordJson(),
                      [](Api& api, CallContext context) {
                        // Only the field that was set is sent. Keys for unset fields would break
                        // the comparison, and in a PATCH they could be taken as changes.
                        return discarded(api.updateKeyword("tk-1", {.isFavorite = true}, context));
                      }},
        PortfolioResearchApiServiceOperationCase{"deleteKeywords", "POST", "keywords/bulk-delete/", "", {{"uuids", {"tk-1", "tk-2"}}},
                      test::batchResultJson(),
                      [](Api& api, CallContext context) {
                        return discarded(api.deleteKeywords({{"tk-1", "tk-2"}}, context));
                      }},
        PortfolioResearchApiServiceOperationCase{"keywordDeleteImpact", "POST", "keywords/delete-impact/", "", {{"uuids", {"tk-1"}}},
                      {{"keywords", 1}, {"notes", 0}, {"tag_relations", 2}},
                      [](Api& api, CallContext context) {
                        // Asks for counts, but the uuids travel in a body, so it is a POST like
                        // the deletion itself.
                        return discarded(api.keywordDeleteImpact({{"tk-1"}}, context));
                      }},
        PortfolioResearchApiServiceOperationCase{"clearKeywordNotes", "PATCH", "keywords/notes/bulk-clear/", "", {{"uuids", {"tk-1"}}},
                      {{"affected", 1}},
                      [](Api& api, CallContext context) {
                        return discarded(api.clearKeywordNotes({{"tk-1"}}, context));
                      }},
        PortfolioResearchApiServiceOperationCase{"copyKeywords", "POST", "keywords/copy/", "",
                      {{"source_uuids", {"tk-1"}},
                       {"destination_context_uuid", "ctx-2"},
                       {"copy_notes", true},
                       {"copy_tags", false},
                       {"create_missing_tags", true}},
                      {{"added", 1},
                       {"duplicate", 0},
                       {"rejected", 0},
                       {"notes_copied", 1},
                       {"tags_copied", 0},
                       {"tags_created", 0}},
                      [](Api& api, CallContext context) {
                        // The values are positional: after the destination come copy_notes,
                        // copy_tags and create_missing_tags, so true, false, true must land on
                        // those keys in that order.
                        return discarded(api.copyKeywords({{"tk-1"}, "ctx-2", true, false, true}, context));
                      }},
        PortfolioResearchApiServiceOperationCase{"previewKeywordMigration", "POST", "keywords/migration/preview/", "",
                      {{"temporary_app_uuid", "tmp-1"}, {"destination_tracked_app_uuid", "app-1"}},
                      {{"temporary_app_uuid", "tmp-1"},
                       {"destination_tracked_app_uuid", "app-1"},
                       {"keyword_count", 0},
                       {"compatible_keyword_count", 0},
                       {"contexts", Json::array()}},
                      [](Api& api, CallContext context) {
                        // Temporary app first, destination second; both are plain text, so only
                        // the body comparison would reveal a swap.
                        return discarded(api.previewKeywordMigration({"tmp-1", "app-1"}, context));
                      }},
        PortfolioResearchApiServiceOperationCase{"migrateKeywords", "POST", "keywords/migration/", "",
                      {{"temporary_app_uuid", "tmp-1"},
                       {"destination_tracked_app_uuid", "app-1"},
                       {"mappings",
                        {{{"source_context_uuid", "ctx-t"},
                          {"destination_context_uuid", "ctx-1"},
                          {"keyword_uuids", Json::array()}}}},
                       {"copy_notes", true},
                       {"copy_tags", false}},
                      {{"added", 2},
                       {"duplicate", 0},
                       {"rejected", 0},
                       {"notes_copied", 1},
                       {"tags_copied", 0},
                       {"temporary_app_deleted", false}},
                      [](Api& api, CallContext context) {
                        // The expected body has keyword_uuids as an empty array inside the single
                        // mapping, matching the empty list in migrationRequest().
                        return discarded(api.migrateKeywords(migrationRequest(), context));
                      }},
        PortfolioResearchApiServiceOperationCase{"contexts", "GET", "contexts/", "owner_type=temporary&owner_uuid=tmp-1", nullptr,
                      Json::array({test::marketContextJson("ctx-1")}),
                      [](Api& api, CallContext) { return discarded(api.contexts("temporary", "tmp-1")); }},
        PortfolioResearchApiServiceOperationCase{"createContext", "POST", "contexts/", "",
                      {{"owner_type", "tracked"}, {"owner_uuid", "app-1"}, {"storefront", "es"}, {"platform", "ios"}},
                      test::marketContextJson("ctx-9"),
                      [](Api& api, CallContext context) {
                        // Four texts in a row: owner type, owner uuid, storefront and platform.
                        // Their order is checked by the expected body.
                        return discarded(api.createContext({"tracked", "app-1", "es", "ios"}, context));
                      }},
        PortfolioResearchApiServiceOperationCase{"selectContext", "POST", "contexts/ctx-1/select/", "", nullptr, test::marketContextJson("ctx-1"),
                      [](Api& api, CallContext context) { return discarded(api.selectContext("ctx-1", context)); }},
        PortfolioResearchApiServiceOperationCase{"tags", "GET", "tags/", "", nullptr, Json::array({test::userTagJson("tag-1")}),
                      [](Api& api, CallContext) { return discarded(api.tags()); }},
        PortfolioResearchApiServiceOperationCase{"createTag", "POST", "tags/", "", {{"name", "Marca"}, {"color", "blue"}}, test::userTagJson("tag-1"),
                      [](Api& api, CallContext context) {
                        return discarded(api.createTag({"Marca", "blue"}, context));
                      }},
        PortfolioResearchApiServiceOperationCase{"updateTag", "PUT", "tags/tag-1/", "", {{"name", "Marca"}, {"color", "red"}}, test::userTagJson("tag-1"),
                      [](Api& api, CallContext context) {
                        // The uuid goes into the path and not into the body, which holds the
                        // complete name and color.
                        return discarded(api.updateTag("tag-1", {"Marca", "red"}, context));
                      }},
        PortfolioResearchApiServiceOperationCase{"deleteTag", "DELETE", "tags/tag-1/", "", nullptr, {{"affected_relations", 4}},
                      [](Api& api, CallContext context) { return discarded(api.deleteTag("tag-1", context)); }},
        PortfolioResearchApiServiceOperationCase{"updateTagRelations", "PUT", "tags/relations/", "",
                      {{"tag_uuid", "tag-1"}, {"tracked_keyword_uuids", {"tk-1", "tk-2"}}, {"action", "remove"}},
                      test::batchResultJson(),
                      [](Api& api, CallContext context) {
                        // The enum value is written as the text "remove" on the wire.
                        return discarded(api.updateTagRelations(
                            {"tag-1", {"tk-1", "tk-2"}, TagRelationAction::remove}, context));
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the keyword list's query ---

TEST_F(ResearchApiFixture, keywordListSendsEveryGivenValueInOrderAndEncoded) {
  // The full counterpart of the "keywords" row above: here each optional value is given, so each
  // must show up, in a fixed order.
  const QString path = kPortfolioResearchApiServiceBase + "keywords/";
  backend.on("GET", path, FakeAnswer::json({{"count", 0}, {"page", 3}, {"page_size", 25}, {"results", Json::array()}}));
  // One filter with a value and one without. The is_null filter must be sent with no "value" key
  // at all, not with a null one.
  const QList<KeywordFilterBo> filters{{"rank", KeywordFilterOperatorBo::lte, 10},
                                       {"note", KeywordFilterOperatorBo::isNull, nullptr}};

  // The favorite filter is false, not unset, and has to be sent as is_favorite=false; leaving it
  // out would ask for favorites and others alike.
  const TrackedKeywordPageDto page = test::await(api.keywords(TrackedKeywordQueryDto::of(
      "ctx-1", KeywordSortBo::favoritesFirst, 3, 25, "a&b=c", filters, {"t1", "t2"}, {"t3"}, false)));

  EXPECT_EQ(page.page, 3);
  const test::FakeRequest& request = backend.requests().first();
  // The search text a&b=c becomes a%26b%3Dc, which keeps it one value. The tags t1 and t2 are
  // joined by a comma that is itself encoded as %2C.
  EXPECT_EQ(request.query,
            "market_context_uuid=ctx-1&ordering=-favorite&page=3&page_size=25&search=a%26b%3Dc"
            "&filters=%5B%7B%22field%22%3A%22rank%22%2C%22operator%22%3A%22lte%22%2C%22value%22%3A10%7D%2C"
            "%7B%22field%22%3A%22note%22%2C%22operator%22%3A%22is_null%22%7D%5D"
            "&include_tags=t1%2Ct2&exclude_tags=t3&is_favorite=false");
  // The same filters after decoding, which shows that the backend gets back valid JSON with the
  // filters in the order given.
  EXPECT_EQ(request.queryValues("filters"),
            QStringList{R"([{"field":"rank","operator":"lte","value":10},{"field":"note","operator":"is_null"}])"});
}

// --- uuids stay inside their segment ---

TEST_F(ResearchApiFixture, aContextUuidWithSlashesAndQueryMarksStaysOneSegment) {
  // Unencoded, contexts/a/../b?x/select/ would resolve to contexts/b with the rest as a query.
  // With the slashes and the question mark encoded, the ".." is only text inside one segment.
  const QString path = kPortfolioResearchApiServiceBase + "contexts/a%2F..%2Fb%3Fx/select/";
  backend.on("POST", path, FakeAnswer::json(test::marketContextJson("ctx-1")));

  const MarketContextDto selected = test::await(api.selectContext("a/../b?x"));

  EXPECT_EQ(selected.uuid, "ctx-1");
  ASSERT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(backend.requests().first().path, path);
  // Shows that the question mark did not start a query.
  EXPECT_TRUE(backend.requests().first().query.isEmpty());
}

TEST_F(ResearchApiFixture, aUuidThatCannotBeASegmentFailsTheCallWithoutSendingIt) {
  // Encoding cannot help these three: an empty uuid leaves no segment, and dots are not escaped,
  // so tags/../ would point at the parent path. They have to be refused instead.
  for (const QString& uuid : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
    Task<TagDeleteResultDto> call = api.deleteTag(uuid);  // handed back, not thrown at the caller
    // The error appears only when the task is awaited. The uuid is added to the message because
    // the three rounds share one line.
    EXPECT_THROW(test::await(std::move(call)), FormatError) << uuid.toStdString();
  }
  // Checked after the loop, so it covers all three uuids at once.
  EXPECT_TRUE(backend.requests().isEmpty());
}

// --- answers ---

TEST_F(ResearchApiFixture, arrayAnswersKeepTheServersOrder) {
  // ctx-2 comes before ctx-1 on purpose: a client that sorted the list would return them the other
  // way round.
  backend.on("GET", kPortfolioResearchApiServiceBase + "contexts/",
             FakeAnswer::json(Json::array({test::marketContextJson("ctx-2"), test::marketContextJson("ctx-1")})));
  backend.on("GET", kPortfolioResearchApiServiceBase + "tags/", FakeAnswer::json(Json::array({test::userTagJson("tag-b"), test::userTagJson("tag-a")})));

  const QList<MarketContextDto> contexts = test::await(api.contexts("tracked", "app-1"));
  const QList<UserTagDto> tags = test::await(api.tags());

  // The sizes are asserted first because the lines after them index into the lists.
  ASSERT_EQ(contexts.size(), 2);
  EXPECT_EQ(contexts[0].uuid, "ctx-2");
  EXPECT_EQ(contexts[1].uuid, "ctx-1");
  ASSERT_EQ(tags.size(), 2);
  EXPECT_EQ(tags[0].uuid, "tag-b");
}

struct ResearchApiFailureCase {
  const char* name;
  // Held as a finished value here, unlike the call in the operation table, and registered as it
  // is.
  FakeAnswer answer;
  bool httpFailure;  // else the answer arrived and could not be read
};
// Names the case in GoogleTest output.
void PrintTo(const ResearchApiFailureCase& c, std::ostream* os) { *os << c.name; }

class ResearchApiFailure : public ResearchApiFixture, public ::testing::WithParamInterface<ResearchApiFailureCase> {};

// tags() takes no arguments, so the answer alone decides the outcome. The two exception types let
// a caller tell a refused request from an answer that could not be read.
TEST_P(ResearchApiFailure, reachesTheCallerAsRaisedAndUnlogged) {
  const ResearchApiFailureCase& c = GetParam();
  backend.on("GET", kPortfolioResearchApiServiceBase + "tags/", c.answer);

  if (c.httpFailure) {
    EXPECT_THROW(test::await(api.tags()), HttpFailure);
  } else {
    EXPECT_THROW(test::await(api.tags()), FormatError);
  }
  // The client was given a parse error logger, yet an unreadable list must leave no such entry;
  // the exception is the only report. Other events are allowed.
  for (const auto& entry : console->entries) EXPECT_NE(entry.event, "response_parse_error");
}

// The first three arrive with status 200 and fail while being read: no body, an object in place of
// the list, and a tag lacking a required key. The 503 has a readable JSON body, but its status
// decides, so it is an HttpFailure and not a FormatError.
INSTANTIATE_TEST_SUITE_P(
    Answers, ResearchApiFailure,
    ::testing::Values(ResearchApiFailureCase{"noBody", FakeAnswer::empty(200), false},
                      ResearchApiFailureCase{"objectWhereAListIsDue", FakeAnswer::json({{"results", Json::array()}}), false},
                      ResearchApiFailureCase{"tagWithoutKeywordCount",
                                  FakeAnswer::json(Json::array({{{"uuid", "t"}, {"name", "n"}, {"color", "c"}}})),
                                  false},
                      ResearchApiFailureCase{"serverError", FakeAnswer::json({{"detail", "down"}}, 503), true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
