// The expensive-request time-out, correlation id and idempotency key interceptors, the
// idempotency scope and the random ids they share.
#include "core/format_error.h"
#include "support/recording_observability_service.h"
#include "services/http/call_context_request.h"
#include "services/http/http_test_support.h"
#include "services/http/interceptors/correlation_id_interceptor.h"
#include "services/http/interceptors/expensive_request_timeout_interceptor.h"
#include "services/http/interceptors/idempotency_interceptor.h"
#include "services/http/interceptors/idempotency_scope.h"
#include "services/http/interceptors/random_uuid.h"
#include "services/http/request_stopwatch.h"

#include <QRegularExpression>
#include <QSet>

using namespace std::chrono_literals;

namespace qv {
namespace {

using test::FakeAnswer;
using test::failureOf;
using HttpEvent = test::RecordingObservabilityService::HttpEvent;

// Exercises request interceptors in two ways: by awaiting their steps directly and inspecting the
// request that comes out, and by registering them on an HttpClient and inspecting what a fake
// backend received. Delays run on a virtual clock that the test advances, so waits of minutes cost
// no real time. The scope tests put a CallContext into each request by hand, and that context is
// how a scope's key reaches the write. The pattern below is shared by the random id, correlation
// and idempotency tests.
const QRegularExpression kUuidV4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

// What one request step made of `request`.
HttpRequest afterRequestStep(Interceptor& interceptor, HttpRequest request) {
  // The request was taken by value, so moving it here leaves the caller's own copy intact; the
  // replay test relies on that when it passes `first` and then compares against it.
  RequestStep step = test::await(interceptor.onRequest(std::move(request)));
  EXPECT_TRUE(step.passesOn());
  return step.passed();
}

TEST(RandomUuidTest, everyIdIsALowerCaseVersion4UuidAndNoneRepeats) {
  QSet<QString> seen;
  for (int i = 0; i < 2000; ++i) {
    const QString id = randomUuidV4(*QRandomGenerator::system());
    // The pattern demands the version digit 4 and a variant digit of 8, 9, a or b, so purely
    // random hex digits would pass only once in 64 tries. ASSERT stops the loop at the first
    // malformed id.
    ASSERT_TRUE(kUuidV4.match(id).hasMatch()) << id.toStdString();
    seen.insert(id);
  }
  // A set drops duplicates, so a single repeated id would leave 1999 entries.
  EXPECT_EQ(seen.size(), 2000);
}

TEST(ExpensiveRequestTimeoutTest, onlyAGetOfExactlyAHeavyPathWaits300Seconds) {
  struct Case {
    const char* method;
    const char* path;
    HttpQuery query;
    // Whether the 60 s receive time-out set on the request must be raised to 300 s.
    bool heavy;
  };
  // The first two rows carry the same query once as a map and once inside the path, and neither
  // may hide the match. The third shows that the method's case does not matter. An extra segment,
  // a missing final slash or a POST is enough to lose the longer wait.
  const Case cases[] = {
      {"GET", "/api/v1/desktop/insights/competitors/", {{"x", {"1"}}}, true},
      {"GET", "/api/v1/desktop/insights/competitors/?x=1", {}, true},
      {"get", "/api/v1/desktop/dashboard/overview/visibility/", {}, true},
      {"GET", "/api/v1/desktop/insights/rankings/history/", {{"days", {"30"}}}, true},
      {"GET", "/api/v1/desktop/insights/competitors/extra/", {}, false},
      {"POST", "/api/v1/desktop/insights/competitors/", {}, false},
      {"GET", "/api/v1/desktop/insights/competitors", {}, false},
      {"GET", "/api/v1/desktop/portfolio/apps/", {}, false},
  };
  ExpensiveRequestTimeoutInterceptor interceptor;
  for (const Case& c : cases) {
    const HttpRequest sent = afterRequestStep(interceptor, {.method = c.method,
                                                            .path = c.path,
                                                            .query = c.query,
                                                            .receiveTimeout = 60s,
                                                            .baseUrl = "https://api.quorvanta.test"});
    // For the light rows this also proves that the time-out the request came with is left alone,
    // not reset to some default.
    EXPECT_EQ(sent.receiveTimeout, c.heavy ? Duration(300s) : Duration(60s)) << c.method << " " << c.path;
  }
}

TEST(ExpensiveRequestTimeoutTest, aHeavyGetOutlastsTheClientsReceiveTimeout) {
  VirtualClock clock;
  test::FakeBackend backend(clock);
  auto network = std::make_shared<test::ObservedNetwork>();
  HttpClient client(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  client.addInterceptor(std::make_shared<ExpensiveRequestTimeoutInterceptor>());
  // The answer comes after 200 virtual seconds, which is inside the raised limit of 300 s.
  backend.on("GET", "/api/v1/desktop/insights/competitors/", FakeAnswer::json({{"slow", true}}).after(200s));

  auto call = client.get("/api/v1/desktop/insights/competitors/", {{"x", {"1"}}});
  // The clock may only move once the request has left the client and reached the backend. Advanced
  // earlier, the 200 s would pass before the answer's delay had begun to count.
  ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == 1 && network->requestsSent == 1; }));
  clock.advance(200s);
  EXPECT_EQ(test::await(std::move(call)).json(), Json({{"slow", true}}));
}

// Registers the interceptor on the fixture's client and shares the recording service with it.
// Tests that build a second interceptor by hand pass the same service, so its events land in the
// same list.
class CorrelationIdTest : public test::HttpFixture {
 protected:
  std::shared_ptr<test::RecordingObservabilityService> observability =
      std::make_shared<test::RecordingObservabilityService>();

  void SetUp() override {
    client.addInterceptor(std::make_shared<CorrelationIdInterceptor>(observability, *QRandomGenerator::system(), clock));
  }
};

TEST_F(CorrelationIdTest, eachRequestGetsAnIdThatItsEventsReportAndACallersOwnIdIsKept) {
  backend.on("GET", "/api/v1/desktop/portfolio/", FakeAnswer::json({}));
  backend.on("POST", "/api/v1/desktop/reports/", FakeAnswer::json({}, 201));
  backend.on("DELETE", "/api/v1/desktop/apps/1/", FakeAnswer::empty(500));

  test::await(client.get("/api/v1/desktop/portfolio/"));
  test::await(client.send(
      {.method = "POST", .path = "/api/v1/desktop/reports/", .headers = {{"X-Correlation-ID", "mine"}}}));
  // The 500 makes this call fail, and failureOf consumes that failure so that the test can go on
  // to look at the events.
  failureOf(client.remove("/api/v1/desktop/apps/1/"));

  ASSERT_EQ(backend.requests().size(), 3);
  const QString first = *backend.requests()[0].headers.value("X-Correlation-ID");
  const QString third = *backend.requests()[2].headers.value("X-Correlation-ID");
  EXPECT_TRUE(kUuidV4.match(first).hasMatch()) << first.toStdString();
  EXPECT_NE(first, third);
  EXPECT_EQ(backend.requests()[1].headers.value("X-Correlation-ID"), QStringLiteral("mine"));
  // Each call is awaited before the next one starts, so the events come in start and end pairs.
  // The 500 counts as failed yet keeps its status, because a response did arrive.
  EXPECT_EQ(observability->httpEvents(), (QList<HttpEvent>{{"started", first, "GET", std::nullopt},
                                                           {"completed", first, "GET", 200},
                                                           {"started", "mine", "POST", std::nullopt},
                                                           {"completed", "mine", "POST", 201},
                                                           {"started", third, "DELETE", std::nullopt},
                                                           {"failed", third, "DELETE", 500}}));
}

TEST_F(CorrelationIdTest, aFailureWithoutResponseIsReportedWithoutStatusAndAnUnmarkedOneAsDash) {
  // Called directly and without a request step first, so the request carries neither an id nor a
  // stopwatch. Both reports must cope with that and use "-" as the id.
  CorrelationIdInterceptor interceptor(observability, *QRandomGenerator::system(), clock);
  const HttpRequest request{.method = "GET", .path = "/x/"};
  test::await(interceptor.onError(HttpFailure(HttpFailureKind::connectionError, request)));
  test::await(interceptor.onResponse(HttpResponse{.statusCode = 204, .request = request}));
  EXPECT_EQ(observability->httpEvents(),
            (QList<HttpEvent>{{"failed", "-", "GET", std::nullopt}, {"completed", "-", "GET", 204}}));
}

TEST_F(CorrelationIdTest, aReplayKeepsItsIdIsReportedAgainAndIsTimedFromItsOwnStart) {
  CorrelationIdInterceptor interceptor(observability, *QRandomGenerator::system(), clock);
  const HttpRequest first = afterRequestStep(interceptor, {.method = "POST", .path = "/api/v1/desktop/reports/"});
  clock.advance(1500ms);
  // The stopwatch travels in the request's extra values and reads the virtual clock, so it shows
  // exactly the 1500 ms just advanced.
  EXPECT_EQ(first.extra.value(kRequestWatchKey).value<RequestStopwatch>().elapsedMilliseconds(), 1500);

  // Feeds the already marked request through again, as a retry would. The id header is found and
  // kept, but the stopwatch is replaced, so the elapsed time below is 0 and not 1500.
  const HttpRequest replay = afterRequestStep(interceptor, first);
  EXPECT_EQ(replay.headers.value("X-Correlation-ID"), first.headers.value("X-Correlation-ID"));
  EXPECT_EQ(replay.extra.value(kRequestWatchKey).value<RequestStopwatch>().elapsedMilliseconds(), 0);
  ASSERT_EQ(observability->httpEvents().size(), 2);
  // Both are started events with the same id and method and no status, which makes them equal.
  EXPECT_EQ(observability->httpEvents()[0], observability->httpEvents()[1]);
}

TEST(IdempotencyInterceptorTest, onlyWritesToTheBackendOutsideSignInGetAKey) {
  struct Case {
    const char* method;
    const char* path;
    bool keyed;
  };
  // The keyed rows are POST, PUT, PATCH and DELETE below /api/v1/desktop/, with the method in
  // either case. Sign-in paths, reads, another API version and an absolute URL to another host
  // stay without a key.
  const Case cases[] = {
      {"POST", "/api/v1/desktop/portfolio/apps/", true},
      {"post", "/api/v1/desktop/portfolio/apps/", true},
      {"PUT", "/api/v1/desktop/portfolio/layout/", true},
      {"PATCH", "/api/v1/desktop/portfolio/folders/3/", true},
      {"DELETE", "/api/v1/desktop/portfolio/apps/9/", true},
      {"POST", "/api/v1/desktop/auth/login/", false},
      {"DELETE", "/api/v1/desktop/auth/trusted-devices/1/", false},
      {"GET", "/api/v1/desktop/portfolio/apps/", false},
      {"HEAD", "/api/v1/desktop/portfolio/apps/", false},
      {"POST", "/api/v2/desktop/portfolio/apps/", false},
      {"POST", "https://updates.quorvanta.test/api/v1/desktop/x/", false},
  };
  IdempotencyInterceptor interceptor(*QRandomGenerator::system());
  for (const Case& c : cases) {
    const HttpRequest sent = afterRequestStep(interceptor, {.method = c.method, .path = c.path});
    const std::optional<QString> key = sent.headers.value("Idempotency-Key");
    EXPECT_EQ(key.has_value(), c.keyed) << c.method << " " << c.path;
    // A missing key was already judged by the line above, so only a present one has its format
    // checked.
    if (key) {
      EXPECT_TRUE(kUuidV4.match(*key).hasMatch()) << key->toStdString();
    }
  }

  // A key already there (a replay's, a caller's own) stays.
  const HttpRequest replay = afterRequestStep(
      interceptor, {.method = "POST", .path = "/api/v1/desktop/portfolio/apps/", .headers = {{"idempotency-key", "k-1"}}});
  // values() returns all entries of the header, so a single one shows that the lower-case name was
  // recognised and no second key was added beside it.
  EXPECT_EQ(replay.headers.values("Idempotency-Key"), QStringList{"k-1"});
}

class IdempotencyScopeTest : public test::HttpFixture {
 protected:
  void SetUp() override {
    client.addInterceptor(std::make_shared<IdempotencyInterceptor>(*QRandomGenerator::system()));
    backend.on("POST", "/api/v1/desktop/portfolio/apps/", FakeAnswer::json({}, 201));
    backend.on("GET", "/api/v1/desktop/portfolio/apps/", FakeAnswer::json({}));
    backend.on("POST", "/api/v1/desktop/auth/login/", FakeAnswer::json({}));
  }

  // Built outside the coroutines: GCC 12 destroys braced temporaries inside them twice.
  static HttpRequest call(const QString& method, const QString& path, const CallContext& context) {
    return withCallContext({.method = method, .path = path, .body = Json::object()}, context);
  }

  // A write made with the context its scope handed over.
  Task<void> write(CallContext context, QString path = "/api/v1/desktop/portfolio/apps/") {
    // The context and path are by-value parameters, so the coroutine holds its own copies and they
    // stay valid across the co_await.
    HttpRequest request = call("POST", path, context);
    co_await client.send(std::move(request));
  }

  QStringList keysSent() const {
    QStringList keys;
    // Keeps the order in which the backend received the requests; "none" marks a request that came
    // without the header.
    for (const auto& request : backend.requests()) keys << request.headers.value("Idempotency-Key").value_or("none");
    return keys;
  }
};

TEST_F(IdempotencyScopeTest, writesInsideOneScopeShareItsKeyAndWritesOutsideGetTheirOwn) {
  test::await(IdempotencyScope::run(QStringLiteral("  tool-call:42  "), [this](CallContext context) -> Task<void> {
    // The scope trims the blanks around the key before handing it over.
    EXPECT_EQ(context.idempotencyKey, QStringLiteral("tool-call:42"));
    co_await write(context);
    HttpRequest read = call("GET", "/api/v1/desktop/portfolio/apps/", context);
    co_await client.send(std::move(read));
    co_await write(context, "/api/v1/desktop/auth/login/");
    co_await write(context);
  }));
  // An empty context stands for a write outside any scope, so the interceptor has to make a fresh
  // key for each.
  test::await(write({}));
  test::await(write({}));

  const QStringList keys = keysSent();
  ASSERT_EQ(keys.size(), 6);
  // In order: write, read, sign-in, write. The read and the sign-in carry the scope's context too,
  // yet go out without its key.
  EXPECT_EQ(keys.mid(0, 4), (QStringList{"tool-call:42", "none", "none", "tool-call:42"}));
  EXPECT_TRUE(kUuidV4.match(keys[4]).hasMatch());
  EXPECT_NE(keys[4], keys[5]);
}

TEST_F(IdempotencyScopeTest, anInnerScopeKeysItsOwnWritesAndKeepsTheOuterContext) {
  CancelToken cancel;
  // The key starts empty and is filled in by the scope; the other fields are there to be carried
  // along.
  CallContext outer{.idempotencyKey = {}, .sessionGeneration = 7, .cancelToken = cancel};
  const QString seen = test::await(IdempotencyScope::run(
      QStringLiteral("outer-key"),
      [](CallContext context) -> Task<QString> {
        const QString inner = co_await IdempotencyScope::run(
            QStringLiteral("inner-key"),
            [](CallContext nested) -> Task<QString> { co_return nested.idempotencyKey; }, context);
        // Read after the inner scope has ended, so it shows that the inner key did not overwrite
        // the outer one.
        co_return context.idempotencyKey + "/" + inner;
      },
      outer));
  EXPECT_EQ(seen, QStringLiteral("outer-key/inner-key"));

  const HttpRequest request = withCallContext({.method = "POST"}, {.idempotencyKey = "k", .sessionGeneration = 7,
                                                                    .cancelToken = cancel});
  // The generation is stored among the request's extra values, whereas the cancel token becomes a
  // field of the request itself.
  EXPECT_EQ(request.extra.value(kExpectedSessionGenerationKey).toULongLong(), 7u);
  EXPECT_EQ(request.cancelToken, cancel);
}

TEST_F(IdempotencyScopeTest, anInvalidKeyFailsBeforeTheBodyRuns) {
  // Lengths 7 and 129 lie just outside the accepted range of 8 to 128. The eight blanks are long
  // enough until they are trimmed. The others hold a character that is not allowed, such as a
  // slash, a line break or an accented letter.
  const QString invalid[] = {
      QString(7, 'a'), QString(129, 'a'), QStringLiteral("abc def"), QStringLiteral("abc/defgh"), QString(),
      QStringLiteral("        "), QStringLiteral("abcdefgh\n1"), QStringLiteral("clé-unique"),
  };
  for (const QString& key : invalid) {
    bool ran = false;
    try {
      test::await(IdempotencyScope::run(key, [&ran](CallContext) -> Task<void> {
        ran = true;
        co_return;
      }));
      // Reached only when the scope accepted the key, since a rejected one throws out of the
      // await.
      ADD_FAILURE() << "accepted " << key.toStdString();
    } catch (const FormatError& error) {
      EXPECT_EQ(error.message(), QStringLiteral("Invalid idempotency key.")) << key.toStdString();
    }
    // The key must be checked before the body starts, otherwise a write could already have gone
    // out by the time the error appears.
    EXPECT_FALSE(ran) << key.toStdString();
  }

  // The first two sit exactly on the limits of 8 and 128, and the third uses each permitted
  // punctuation mark: dot, underscore, colon and hyphen.
  const QString valid[] = {QString(8, 'a'), QString(128, 'Z'), QStringLiteral("A.b_c:d-9")};
  for (const QString& key : valid) {
    EXPECT_EQ(test::await(IdempotencyScope::run(key, [](CallContext c) -> Task<QString> { co_return c.idempotencyKey; })),
              key);
  }
  // Running a scope sends nothing by itself; only the body's own calls reach the backend, and
  // these bodies make none.
  EXPECT_TRUE(backend.requests().isEmpty());
}

}  // namespace
}  // namespace qv
