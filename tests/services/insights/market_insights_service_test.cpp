// The REST market insights against a fake backend and the real local cache: the query text of
// every operation, the reading rules reaching the caller as Failures, the ratings fallback on the
// virtual clock, and the diagnostic context of each operation.
#include "services/insights/django_market_insights_service.h"

#include "core/utc_time.h"
#include "services/http/http_test_support.h"
#include "services/http/interceptors/expensive_request_timeout_interceptor.h"
#include "services/observability/recording_sinks.h"
#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/object_box_local_database_service.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/insights_wire_json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;

// The fixture builds one client stack: the market insights service calls its API service, which
// sends through the HTTP client to a loopback backend, while ratings answers are also written to a
// cache on a local database. One virtual clock drives the backend, the client, the cache and the
// service, so a test passes hours by advancing it. A test registers an answer for a path, awaits
// the call, and then looks at the Result, at the requests the backend recorded and, for ratings,
// at the cache entry. The larger tests run a table of rows against the same service, so recorded
// requests add up from row to row.
const QString kOwner = QStringLiteral("ana@example.com");
const QString kBase = QStringLiteral("/api/v1/desktop/insights/");
const QString kSuggestions = kBase + "suggestions/";
const QString kCompetitors = kBase + "competitors/";
const QString kHistory = kBase + "rankings/history/";
const QString kRatings = kBase + "ratings/";

// Wraps the text as a JSON string and gives it to the converter, so an instant is written here as
// the ISO text a payload would carry.
Instant at(const char* text) { return UtcDateTimeJsonConverter::fromJson(Json(text)); }

// GoogleTest builds a new fixture for each test, so requests, cached ratings and the clock do not
// carry over from one test to the next.
class MarketInsightsServiceTest : public ::testing::Test {
 protected:
  // The cache works on this database, so it has to be open before a ratings call reads or writes a
  // copy.
  void SetUp() override { test::await(database->open()); }
  // The check keeps a failed open in SetUp from being followed by a close of a database that is
  // not open.
  void TearDown() override {
    if (database->isOpen()) test::await(database->close());
  }

  // EXPECT is used because an ASSERT macro returns without a value, which a function returning a
  // reference cannot do. At least one request must have been recorded before this is called.
  const test::FakeRequest& onlyRequest() {
    EXPECT_EQ(backend.requests().size(), 1);
    return backend.requests().last();
  }

  // Members are initialised in the order they are declared, and the later ones use the earlier:
  // the backend takes the clock, the client reads the backend's address, and the service takes the
  // API, the cache and the clock. Keep that order when adding one.
  VirtualClock clock;
  test::FakeBackend backend{clock};
  // Kept as a member because the time-out test reads its requestsSent count to learn when a
  // request is on its way.
  std::shared_ptr<test::ObservedNetwork> network = std::make_shared<test::ObservedNetwork>();
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  std::shared_ptr<test::RecordingConsoleLogService> console = std::make_shared<test::RecordingConsoleLogService>();
  std::shared_ptr<MarketInsightsApiService> api =
      std::make_shared<MarketInsightsApiService>(client, std::make_shared<ConsoleParseErrorLogger>(console));
  std::shared_ptr<ObjectBoxLocalDatabaseService> database = std::make_shared<ObjectBoxLocalDatabaseService>();
  std::shared_ptr<ObjectBoxLocalCacheService> cache = std::make_shared<ObjectBoxLocalCacheService>(database, clock);
  DjangoMarketInsightsService django{api, cache, clock};
  // Tests call through the interface. C++ takes default arguments from the static type, so the
  // arguments a call omits are filled in from MarketInsightsService, not from the Django class.
  MarketInsightsService& service = django;
};

// One row of the query table: the call to make, the answer it gets and the request it must have
// produced.
struct QueryCase {
  const char* name;
  // Written as it arrives, still percent-encoded: the keyword "tk 1" appears as tk%201. The same
  // text registers the answer and is compared with the recorded path.
  QString path;
  // Must be readable by the operation in question, because the row also expects the call to
  // succeed.
  Json answer;
  std::function<Task<bool>(MarketInsightsService&)> call;  // true when the call succeeded
  const char* query;                                       // as encoded on the wire
};

// Reduces a Result of whatever type to a bool, so that operations with different value types fit
// one std::function signature. The task is taken by value and so lives in the coroutine's own
// frame until it has been awaited.
template <typename T>
Task<bool> succeeded(Task<Result<T>> call) {
  const Result<T> result = co_await std::move(call);
  co_return result.isSuccess();
}

TEST_F(MarketInsightsServiceTest, everyOperationSendsItsQueryInOrder) {
  // The 750 ms show that the query drops fractions: 10:15:30.750 goes out as 10:15:30Z.
  const Instant from = at("2024-05-01T10:15:30Z") + 750ms;
  const Instant to = at("2024-05-08T00:00:00Z");
  // The rows fix which parameters are left out and which are sent empty. A missing filter, date or
  // storefront does not appear at all, whereas an empty ratings search is still sent as "search=".
  // A whole difficulty keeps its point (40.0) while popularity is an integer (20). Several
  // keywords repeat the parameter in the caller's order, so {"k2", "k1"} gives k2 before k1.
  const QueryCase cases[] = {
      {"suggestions without filters", kSuggestions, test::suggestionPageJson(Json::array()),
       [](MarketInsightsService& s) { return succeeded(s.suggestions("c1", 50, "s1")); },
       "market_context_uuid=c1&source_app_uuid=s1&ordering=-frequency&exclude_tracked=true&page=1&page_size=50"},
      {"suggestions with filters", kSuggestions, test::suggestionPageJson(Json::array()),
       [](MarketInsightsService& s) { return succeeded(s.suggestions("c1", 50, "s1", 40.0, 20, "-popularity", 3)); },
       "market_context_uuid=c1&source_app_uuid=s1&min_popularity=20&max_difficulty=40.0&ordering=-popularity"
       "&exclude_tracked=true&page=3&page_size=50"},
      {"competitor terms", kBase + "keywords/tk%201/competitor-terms/", test::suggestionPageJson(Json::array()),
       [](MarketInsightsService& s) { return succeeded(s.extractKeywords(50, "s1", "tk 1", 37.5)); },
       "source_app_uuid=s1&max_difficulty=37.5&ordering=-frequency&page=1&page_size=50"},
      {"opportunity apps", kBase + "opportunities/tk1/apps/", test::rankingPanelJson(Json::array()),
       [from](MarketInsightsService& s) { return succeeded(s.opportunityRankingApps("c1", from, "tk1", 2)); },
       "market_context_uuid=c1&day=2024-05-01T10%3A15%3A30Z&page=2&page_size=100"},
      {"ranking apps", kBase + "rankings/apps/tk1/", test::rankingPanelJson(Json::array()),
       [](MarketInsightsService& s) { return succeeded(s.rankingApps(1, "tk1")); }, "page=1&page_size=100"},
      {"competitors with a range", kCompetitors, test::competitorDashboardJson(Json::array()),
       [from, to](MarketInsightsService& s) { return succeeded(s.competitors("c1", from, to)); },
       "market_context_uuid=c1&from_date=2024-05-01T10%3A15%3A30Z&to_date=2024-05-08T00%3A00%3A00Z"},
      {"competitors without a range", kCompetitors, test::competitorDashboardJson(Json::array()),
       [](MarketInsightsService& s) { return succeeded(s.competitors("c1", std::nullopt, std::nullopt)); },
       "market_context_uuid=c1"},
      {"history with two keywords", kHistory, test::rankingChartJson(Json::array({1, 2, 3, 4})),
       [](MarketInsightsService& s) { return succeeded(s.rankingHistory("c1", std::nullopt, {"k2", "k1"})); },
       "market_context_uuid=c1&keyword_uuids=k2&keyword_uuids=k1"},
      {"history with dates and no keywords", kHistory, test::rankingChartJson(Json::array({1, 2, 3, 4})),
       [from, to](MarketInsightsService& s) { return succeeded(s.rankingHistory("c1", from, {}, to)); },
       "market_context_uuid=c1&from_date=2024-05-01T10%3A15%3A30Z&to_date=2024-05-08T00%3A00%3A00Z"},
      {"ratings by default", kRatings, test::ratingsJson(),
       [](MarketInsightsService& s) { return succeeded(s.ratings("c1", "total", kOwner, std::nullopt)); },
       "market_context_uuid=c1&search=&ordering=storefront&metric=total&page=1&page_size=100"},
      {"ratings of one storefront", kRatings, test::ratingsJson(),
       [to](MarketInsightsService& s) {
         // The nullopt after the storefront is the start date, so only to_date is sent. The search
         // " a&b" keeps its leading blank and becomes %20a%26b; an unescaped & would begin a new
         // parameter.
         return succeeded(s.ratings("c1", "average", kOwner, QString("es"), std::nullopt, "-rating_count", 2, " a&b", to));
       },
       "market_context_uuid=c1&to_date=2024-05-08T00%3A00%3A00Z&search=%20a%26b&ordering=-rating_count&metric=average"
       "&storefront=es&page=2&page_size=100"},
  };
  for (const auto& c : cases) {
    backend.on("GET", c.path, FakeAnswer::json(c.answer));
    // The backend keeps the requests of earlier rows, so each row counts from here.
    const qsizetype before = backend.requests().size();
    EXPECT_TRUE(test::await(c.call(service))) << c.name;
    // Fatal, because without a new request the checks below would read the request of the row
    // before.
    ASSERT_EQ(backend.requests().size(), before + 1) << c.name;
    EXPECT_EQ(backend.requests().last().path, c.path) << c.name;
    // Comparing the whole text catches a changed order, a changed encoding and an extra parameter
    // alike.
    EXPECT_EQ(backend.requests().last().query, QString::fromLatin1(c.query)) << c.name;
  }
}

TEST_F(MarketInsightsServiceTest, badArgumentsFailBeforeAnyRequest) {
  // One second before the epoch, 1969-12-31T23:59:59Z.
  const Instant before1970 = Instant(std::chrono::seconds(-1));
  // The first three rows put an early date into different parameters. The others use "..", "" and
  // "." as a keyword identifier, which is a path segment: dot segments are resolved away in a URL
  // and an empty one names nothing, so the request would go to another address.
  const std::function<Task<bool>()> calls[] = {
      [&] { return succeeded(service.rankingHistory("c1", before1970)); },
      [&] { return succeeded(service.competitors("c1", std::nullopt, before1970)); },
      [&] { return succeeded(service.opportunityRankingApps("c1", before1970, "tk1", 1)); },
      [&] { return succeeded(service.rankingApps(1, "..")); },
      [&] { return succeeded(service.extractKeywords(50, "s1", "")); },
      [&] { return succeeded(service.opportunityRankingApps("c1", at("2024-05-01T00:00:00Z"), ".", 1)); },
  };
  for (std::size_t i = 0; i < std::size(calls); ++i) EXPECT_FALSE(test::await(calls[i]())) << i;
  // No answer is registered, so a request that was sent could fail as well. The empty list is what
  // shows that the arguments were refused beforehand.
  EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(MarketInsightsServiceTest, addCompetitorPostsTheBodyAndGivesNoValue) {
  // The body holds nothing the caller is given: the result is a Result<void>, and status 201
  // counts as success.
  backend.on("POST", kCompetitors, FakeAnswer::json({{"ignored", true}}, 201));
  const Result<void> result = test::await(service.addCompetitor("c1", "t1"));
  ASSERT_TRUE(result.isSuccess());
  const test::FakeRequest& request = onlyRequest();
  EXPECT_EQ(request.method, "POST");
  // Compared byte for byte, so the order of the two keys and the absence of spaces are part of the
  // expectation.
  EXPECT_EQ(request.body, QByteArray(R"({"market_context_uuid":"c1","tracked_app_uuid":"t1"})"));
}

TEST_F(MarketInsightsServiceTest, aRunningCalculationIsARetryableServiceUnavailable) {
  // The Retry-After value is in seconds and must reach the caller as a duration of 30 s, next to
  // the retryable flag.
  backend.on("GET", kCompetitors, FakeAnswer::empty(503).withHeader("Retry-After", "30"));
  const auto result = test::await(service.competitors("c1", std::nullopt, std::nullopt));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error().code(), AppErrorCode::serviceUnavailable);
  EXPECT_TRUE(result.error().retryable());
  EXPECT_EQ(result.error().retryAfter(), 30s);
  const auto& context = *result.error().diagnostics()->context;
  EXPECT_EQ(context.area, DiagnosticArea::insights);
  EXPECT_EQ(context.action, DiagnosticAction::competitors);
}

// Each answer is held back for 200 s of virtual time. That is longer than the ordinary 60 s but
// within what the interceptor grants the heavy reads, so the same delay separates the two groups.
TEST_F(MarketInsightsServiceTest, theHeavyReadsWaitLongerThanTheOrdinaryReceiveTimeout) {
  // Start-up gives the main client this interceptor; the fixture's bare client lacks it.
  client->addInterceptor(std::make_shared<ExpensiveRequestTimeoutInterceptor>());
  struct SlowCase {
    const char* name;
    QString path;
    Json answer;
    std::function<Task<bool>(MarketInsightsService&)> call;
    // Whether the call is still waiting when its answer comes after 200 s.
    bool succeeds;
  };
  const SlowCase cases[] = {
      {"competitors", kCompetitors, test::competitorDashboardJson(Json::array()),
       [](MarketInsightsService& s) { return succeeded(s.competitors("c1", std::nullopt, std::nullopt)); }, true},
      {"ranking history", kHistory, test::rankingChartJson(Json::array({1, 2})),
       [](MarketInsightsService& s) { return succeeded(s.rankingHistory("c1", std::nullopt, {"k1"})); }, true},
      {"suggestions keep the ordinary 60 s", kSuggestions, test::suggestionPageJson(Json::array()),
       [](MarketInsightsService& s) { return succeeded(s.suggestions("c1", 50, "s1")); }, false},
  };
  for (const auto& c : cases) {
    backend.on("GET", c.path, FakeAnswer::json(c.answer).after(200s));
    const qsizetype before = backend.requests().size();
    const int sentBefore = network->requestsSent;
    // The call begins when it is made, not when it is awaited: the pump below expects its request
    // to arrive while the task is merely held.
    auto call = c.call(service);
    // Both counts must move before the clock does. Time that passed before the request was under
    // way would not count as waiting for its answer.
    ASSERT_TRUE(test::pumpUntil(
        [&] { return backend.requests().size() == before + 1 && network->requestsSent == sentBefore + 1; }))
        << c.name;
    clock.advance(200s);
    EXPECT_EQ(test::await(std::move(call)), c.succeeds) << c.name;
  }
}

TEST_F(MarketInsightsServiceTest, unreadableAnswersFailWithTheOperationsContext) {
  // A complete page with one item, from which a single field is then removed, so one unreadable
  // item is enough to fail the whole page.
  Json noRegistered = test::rankingPanelJson(Json::array({test::rankingAppJson("a", 1)}));
  noRegistered["items"][0].erase("registered_at");
  backend.on("GET", kBase + "rankings/apps/tk1/", FakeAnswer::json(noRegistered));
  // Status 200 with an empty body is a failure to read, not an empty chart.
  backend.on("GET", kHistory, FakeAnswer::empty(200));
  backend.on("GET", kSuggestions, FakeAnswer::json(test::without(test::suggestionPageJson(Json::array()), "count")));

  const auto apps = test::await(service.rankingApps(4, "tk1"));
  ASSERT_TRUE(apps.isFailure());
  EXPECT_EQ(apps.error().code(), AppErrorCode::unknown);
  const auto& appsContext = *apps.error().diagnostics()->context;
  EXPECT_EQ(appsContext.action, DiagnosticAction::rankingApps);
  // Fatal, because the next lines index the list.
  ASSERT_EQ(appsContext.variables.size(), 2);
  EXPECT_EQ(appsContext.variables[0], DiagnosticVariable(DiagnosticVariableName::page, 4));
  // The caller passed only page 4; the page size of 100 is filled in by the service, as in the
  // query table.
  EXPECT_EQ(appsContext.variables[1], DiagnosticVariable(DiagnosticVariableName::pageSize, 100));

  // An empty context and three keywords are recorded as contextPresent false and selectedCount 3:
  // the diagnostics carry presence and number, not the identifiers themselves.
  const auto history = test::await(service.rankingHistory("", std::nullopt, {"k1", "k2", "k3"}));
  ASSERT_TRUE(history.isFailure());
  const auto& historyContext = *history.error().diagnostics()->context;
  EXPECT_EQ(historyContext.action, DiagnosticAction::rankingHistory);
  EXPECT_EQ(historyContext.variables,
            (QList<DiagnosticVariable>{DiagnosticVariable(DiagnosticVariableName::contextPresent, false),
                                       DiagnosticVariable(DiagnosticVariableName::selectedCount, 3)}));

  EXPECT_TRUE(test::await(service.suggestions("c1", 50, "s1")).isFailure());
}

// --- ratings and their cached copy ---

TEST_F(MarketInsightsServiceTest, ratingsAreCachedPerQueryAndServedWhenTheSameQueryFails) {
  // Answers a single request, so the later call depends on what is registered further down.
  backend.once("GET", kRatings, FakeAnswer::json(test::ratingsJson()));
  const auto fresh = test::await(service.ratings("c1", "total", kOwner, std::nullopt));
  ASSERT_TRUE(fresh.isSuccess()) << fresh.error().message().toStdString();
  EXPECT_FALSE(fresh.value().servedFromCache);

  // The parts are context, page, ordering, search, metric, storefront, start and end. Here
  // "storefront" is the default ordering, the empty part after it is the search, "all" stands for
  // no storefront filter, and the two empty parts at the end are the missing dates.
  const QString key = QStringLiteral("ratings:c1:1:storefront::total:all::");
  EXPECT_EQ(DjangoMarketInsightsService::ratingsResourceKey("c1", 1, "storefront", "", "total", std::nullopt,
                                                            std::nullopt, std::nullopt),
            key);
  const auto entry = test::await(cache->read(LocalCacheNamespace::metrics, kOwner, key));
  ASSERT_EQ(entry.status, LocalCacheReadStatus::fresh);
  // 21,600 s is six hours.
  EXPECT_EQ(entry.entry->expiresAt - entry.entry->cachedAt, 21'600s);
  EXPECT_EQ(entry.entry->sourceUpdatedAt, at("2024-05-03T12:00:00Z"));

  backend.on("GET", kRatings, FakeAnswer::dropConnection());
  // The copy lived for six hours and is now 18 hours past its expiry, so the fallback below shows
  // that an expired copy is still served when the request fails.
  clock.advance(24h);
  const auto fallback = test::await(service.ratings("c1", "total", kOwner, std::nullopt));
  ASSERT_TRUE(fallback.isSuccess());
  EXPECT_EQ(fallback.value().ratingTotal, 5400);
  EXPECT_EQ(fallback.value().stores.items.size(), 2);
  EXPECT_TRUE(fallback.value().servedFromCache);  // so the tab can say it was not brought up to date

  // Any other key part, or another owner, has nothing to fall back on.
  const std::function<Task<bool>()> others[] = {
      [&] { return succeeded(service.ratings("c1", "total", kOwner, std::nullopt, std::nullopt, "storefront", 2)); },
      [&] { return succeeded(service.ratings("c1", "total", kOwner, std::nullopt, std::nullopt, "-rating_count")); },
      [&] { return succeeded(service.ratings("c1", "total", kOwner, std::nullopt, std::nullopt, "storefront", 1, " ")); },
      [&] { return succeeded(service.ratings("c1", "average", kOwner, std::nullopt)); },
      [&] { return succeeded(service.ratings("c1", "total", kOwner, QString("us"))); },
      [&] { return succeeded(service.ratings("c1", "total", kOwner, std::nullopt, at("2024-05-01T00:00:00Z"))); },
      [&] { return succeeded(service.ratings("c1", "total", "bob@example.com", std::nullopt)); },
  };
  // The backend still drops connections, so a success could come only from a stored copy. A search
  // of one blank counts as a different query from an empty one, and another owner does not see
  // this owner's copy.
  for (std::size_t i = 0; i < std::size(others); ++i) EXPECT_FALSE(test::await(others[i]())) << i;
}

TEST_F(MarketInsightsServiceTest, theRatingsKeyWritesRangesInMillisecondsAndTheStorefront) {
  // Unlike the query text, the key keeps milliseconds: 2024-05-01T00:00:00.750Z becomes
  // 1714521600750. The blank search stays as a blank between its colons, so it differs from an
  // empty one.
  EXPECT_EQ(DjangoMarketInsightsService::ratingsResourceKey("c1", 12, "-rating_change", " ", "total", QString("es"),
                                                            at("2024-05-01T00:00:00Z") + 750ms,
                                                            at("2024-05-02T00:00:00Z")),
            "ratings:c1:12:-rating_change: :total:es:1714521600750:1714608000000");
}

TEST_F(MarketInsightsServiceTest, aRatingsFailureWithAnUndecodableCopyFailsForTheDecodingError) {
  // Stored directly under the key that the default first-page query uses, with the right owner and
  // an hour left to live, so the payload is the one thing wrong with it.
  LocalCacheEntryBo entry{.cacheNamespace = LocalCacheNamespace::metrics,
                          .resourceKey = QStringLiteral("ratings:c1:1:storefront::total:all::"),
                          .payload = QStringLiteral("{not json"),
                          .ownerUserId = kOwner,
                          .cachedAt = clock.now(),
                          .expiresAt = clock.now() + 1h,
                          .syncToken = std::nullopt,
                          .sourceUpdatedAt = std::nullopt};
  test::await(cache->put(entry));
  backend.on("GET", kRatings, FakeAnswer::empty(500));
  const auto result = test::await(service.ratings("c1", "total", kOwner, std::nullopt));
  ASSERT_TRUE(result.isFailure());
  // The same code that the unreadable ranking page gets: once the copy is found but cannot be
  // decoded, that is the error reported.
  EXPECT_EQ(result.error().code(), AppErrorCode::unknown);
  EXPECT_EQ(result.error().diagnostics()->context->action, DiagnosticAction::ratings);
}

TEST_F(MarketInsightsServiceTest, aBlankOwnerFailsEvenAGoodRatingsAnswer) {
  backend.on("GET", kRatings, FakeAnswer::json(test::ratingsJson()));
  // Ratings copies are filed under their owner. With a blank one the whole call fails, although
  // the answer itself could be read.
  EXPECT_TRUE(test::await(service.ratings("c1", "total", "", std::nullopt)).isFailure());
}

TEST_F(MarketInsightsServiceTest, anUnreadableRatingsAnswerFallsBackToo) {
  backend.once("GET", kRatings, FakeAnswer::json(test::ratingsJson()));
  ASSERT_TRUE(test::await(service.ratings("c1", "total", kOwner, std::nullopt)).isSuccess());
  // The request succeeds but the answer lacks a required field, which must lead to the stored copy
  // just as a lost connection does.
  backend.on("GET", kRatings, FakeAnswer::json(test::without(test::ratingsJson(), "stale")));
  const auto result = test::await(service.ratings("c1", "total", kOwner, std::nullopt));
  ASSERT_TRUE(result.isSuccess());
  // The second answer has no such field, so this value can come only from the copy.
  EXPECT_FALSE(result.value().stale);
}

TEST(DecimalQueryText, writesTheShortestTextWithAPoint) {
  // A whole number gets ".0" and other values keep their shortest form, so 0.1 does not turn into
  // a long binary expansion. Zero and negative numbers follow the same rule.
  const std::pair<double, const char*> cases[] = {{40, "40.0"}, {37.5, "37.5"}, {0, "0.0"}, {0.1, "0.1"}, {-3, "-3.0"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(decimalQueryText(value), QString::fromLatin1(text)) << text;
}

}  // namespace
}  // namespace qv
