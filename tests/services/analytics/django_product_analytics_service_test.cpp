// The product analytics service against a fake backend and the real local cache, on a virtual
// clock: what each operation sends, what it remembers and for how long, what it serves from the
// cache, and which failures reach the caller.
#include "services/analytics/django_product_analytics_service.h"

#include "core/utc_time.h"
#include "entities/storage/storage_errors.h"
#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/object_box_local_database_service.h"
#include "state/insight_polling.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;

// Runs the service over an HttpClient pointed at the fake backend, then checks the recorded
// requests and the entries left in the cache. Backend, client, cache and service share one virtual
// clock, so an entry ages only when a test advances it. The service writes through FlakyCache,
// while the tests plant and inspect entries in the cache beneath it, which leaves the count of
// writes untouched. An overview request looks in the cache before asking the server; dashboard and
// update-job calls go to the server and feed separate cached reads. A failed cache write is
// swallowed for an overview but fails the other two.
const QString kOwner = QStringLiteral("ana@example.com");
const QString kApp = QStringLiteral("389801252");
const QString kContext = QStringLiteral("c-1");
// A POST here asks for an overview; a GET for one job appends its encoded id and a slash, as in
// jobs/o-1/. The update path below is used the same way.
const QString kJobsPath = QStringLiteral("/api/v1/desktop/dashboard/overview/visibility/jobs/");
const QString kUpdatePath = QStringLiteral("/api/v1/desktop/dashboard/update-data/");
const QString kDashboardPath = QStringLiteral("/api/v1/desktop/dashboard/keywords/");
const QString kPost = QStringLiteral("POST");
const QString kGet = QStringLiteral("GET");

// Writes whole seconds, so an instant with a fraction would not come back equal after a trip
// through the JSON.
std::string iso(Instant instant) { return UtcEpochSeconds::fromDateTime(instant).iso8601().toStdString(); }

// The real cache, with writes that can be made to fail and a count of them.
class FlakyCache final : public LocalCacheService {
 public:
  // Ownership is shared: the fixture keeps its own pointer to the inner cache and can go on
  // reading it directly.
  explicit FlakyCache(std::shared_ptr<LocalCacheService> inner) : m_inner(std::move(inner)) {}

  // Looked at on each put, so a test can let some writes through and then make later ones fail.
  bool failPuts = false;
  // Counts attempts, including those that fail.
  int puts = 0;

  Task<void> put(LocalCacheEntryBo entry) override {
    // Counted before the failure check, so a test can tell a write that was tried and failed from
    // one that was never tried.
    ++puts;
    // put is a coroutine, so this error is kept in the task and reaches the service when it awaits
    // the write, not at the call itself.
    if (failPuts) throw StorageEngineError(QStringLiteral("disk full"));
    co_await m_inner->put(std::move(entry));
  }
  Task<LocalCacheReadBo> read(LocalCacheNamespace ns, std::optional<QString> owner, QString key,
                              bool includeStale) override {
    return m_inner->read(ns, std::move(owner), std::move(key), includeStale);
  }
  Task<void> invalidate(LocalCacheNamespace ns, QString owner) override { return m_inner->invalidate(ns, std::move(owner)); }
  Task<void> clearPrivateData() override { return m_inner->clearPrivateData(); }
  Task<void> removeOtherOwners(QString owner) override { return m_inner->removeOtherOwners(std::move(owner)); }

 private:
  std::shared_ptr<LocalCacheService> m_inner;
};

// The error of a call that must fail; a success fails the test.
template <typename T>
Task<AppError> errorOf(Task<Result<T>> call) {
  // Reducing every result type to AppError lets calls with different values of T share one table.
  // The task is a by-value parameter, so the coroutine owns it until it has finished.
  Result<T> result = co_await std::move(call);
  if (result.isSuccess()) throw std::logic_error("the call succeeded");
  co_return result.error();
}

class ProductAnalyticsTest : public ::testing::Test {
 protected:
  // The cache is built on this database, so opening has to finish before a test body runs.
  // GoogleTest makes a new fixture for each test, which gives each its own database object,
  // backend and counters.
  void SetUp() override { test::await(database->open()); }
  void TearDown() override { test::await(database->close()); }

  // ---- answers ----

  Json overview(Duration lifetime = 6h) const {
    // Times are taken from the clock at the moment of the call, so a body built before an advance
    // keeps its old expiry. A negative lifetime gives an overview that has already expired.
    Json json = {{"app_uuid", "a-1"},
                 {"store_app_id", kApp.toStdString()},
                 {"storefront", "us"},
                 {"days", 30},
                 {"generated_at", iso(clock.now() - 10min)},
                 {"expires_at", iso(clock.now() + lifetime)}};
    // One point, whose position counts add up to its keyword_count: 1 + 2 + 5 + 9 = 17.
    json["points"] = {{{"registered_at", iso(clock.now() - 24h)},
                       {"value", 4.25},
                       {"keyword_count", 17},
                       {"scored_keyword_count", 15},
                       {"position_1_count", 1},
                       {"positions_2_to_3_count", 2},
                       {"positions_4_to_10_count", 5},
                       {"beyond_10_count", 9}}};
    return json;
  }

  Json overviewJob(const char* status, std::optional<Json> withOverview, const char* storefront = "us") const {
    // The estimate and polling values are deliberately not zero or false: an overview served from
    // the cache has those instead, so the two sources can be told apart.
    Json json = {{"uuid", "o-1"},
                 {"status", status},
                 {"store_app_id", kApp.toStdString()},
                 {"storefront", storefront},
                 {"estimated_remaining_seconds", 120},
                 {"estimate_based_on_history", true},
                 {"poll_after_seconds", 10}};
    // Without an overview the key is left out altogether, not written as null.
    if (withOverview) json["overview"] = *withOverview;
    return json;
  }

  Json dashboard() const {
    // The answer names no period. The periodDays seen in results comes from the range the caller
    // passed.
    return {{"app_uuid", "a-1"},     {"storefront", "us"},   {"keyword_count", 40},
            {"top_3_count", 2},      {"top_10_count", 9},    {"unavailable", Json::array()},
            {"generated_at", iso(clock.now() - 1min)}, {"estimated_downloads", 120}};
  }

  Json updateJob(const char* scope = "keywords", const char* status = "running") const {
    // Progress agrees with the counts, 1 of 2 being 50 percent. updated_at is the current instant,
    // which the cache entry later takes as its source time.
    return {{"uuid", "j-1"},           {"scope", scope},
            {"market_context_uuid", kContext.toStdString()},
            {"status", status},        {"keyword_count", 2},
            {"app_queued", false},     {"duplicate", false},
            {"created_at", iso(clock.now() - 1min)},
            {"updated_at", iso(clock.now())},
            {"completed_count", 1},    {"total_count", 2},
            {"progress", 50}};
  }

  // ---- calls ----

  Result<AppOverviewJobBo> requestOverview(const QString& storefront, const QString& owner = kOwner) {
    return test::await(service.requestOverview(owner, kApp, storefront));
  }

  Result<KeywordDashboardBo> keywordDashboard(const QString& owner = kOwner, const QString& context = kContext,
                                              std::optional<Instant> from = std::nullopt,
                                              std::optional<Instant> to = std::nullopt) {
    // The service takes the start right after the context and the end last, with owner, app and
    // storefront between them, so the order differs from this helper's own parameters.
    return test::await(service.keywordDashboard(context, from, owner, kApp, QStringLiteral("us"), to));
  }

  LocalCacheReadBo cached(const QString& key) {
    // The last argument asks for stale entries too, so an expired one comes back marked stale
    // instead of looking absent.
    return test::await(realCache->read(LocalCacheNamespace::metrics, kOwner, key, true));
  }

  // Members are initialised in the order they are declared, so the clock comes before everything
  // that is built with it, and the backend before the client that needs its base URL.
  VirtualClock clock;
  test::FakeBackend backend{clock};
  std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  std::shared_ptr<ObjectBoxLocalDatabaseService> database = std::make_shared<ObjectBoxLocalDatabaseService>();
  std::shared_ptr<LocalCacheService> realCache = std::make_shared<ObjectBoxLocalCacheService>(database, clock);
  // Wraps the same cache that cached() reads, so whatever the service stores can be seen there.
  std::shared_ptr<FlakyCache> cache = std::make_shared<FlakyCache>(realCache);
  DjangoProductAnalyticsService service{std::make_shared<ProductAnalyticsApiService>(client, nullptr), cache, clock};
};

// ---- visibility overview jobs ----

TEST_F(ProductAnalyticsTest, aReadyOverviewIsCachedUntilItsExpiryAndServedForEitherCaseOfTheStorefront) {
  // Kept in a variable because the stored payload and both of its times are compared with this
  // same body below.
  const Json answer = overview();
  backend.on(kPost, kJobsPath, FakeAnswer::json(overviewJob("ready", answer)));

  const Result<AppOverviewJobBo> first = requestOverview(QStringLiteral("US"));
  ASSERT_TRUE(first.isSuccess());
  EXPECT_EQ(first.value().uuid, QStringLiteral("o-1"));
  ASSERT_TRUE(first.value().overview);
  // The request carries the storefront as the caller typed it; just the cache key is lower-cased.
  EXPECT_EQ(backend.requests().at(0).json(), Json::parse(R"({"app": "389801252", "storefront": "US"})"));

  const LocalCacheReadBo stored = cached(DjangoProductAnalyticsService::overviewKey(kApp, QStringLiteral("us")));
  ASSERT_EQ(stored.status, LocalCacheReadStatus::fresh);
  EXPECT_EQ(stored.entry->resourceKey, QStringLiteral("app-visibility:v7-current-opportunities:389801252:us"));
  // What is stored is the parsed overview written out again, not the text the server sent.
  EXPECT_EQ(stored.entry->payload, QString::fromUtf8(jsonText(AppVisibilityOverviewDto::fromJson(answer).toJson())));
  // The lifetime comes from the answer's own expires_at, unlike the fixed ones used for dashboards
  // and update jobs.
  EXPECT_EQ(stored.entry->expiresAt, UtcDateTimeJsonConverter::fromJson(answer["expires_at"]));
  EXPECT_EQ(stored.entry->sourceUpdatedAt, UtcDateTimeJsonConverter::fromJson(answer["generated_at"]));

  // The cache holds the overview without its job, so the job around it is made up: no uuid, status
  // ready, no waiting times. The storefront is echoed in the case just asked for.
  for (const QString& storefront : {QStringLiteral("us"), QStringLiteral("US")}) {
    const Result<AppOverviewJobBo> served = requestOverview(storefront);
    ASSERT_TRUE(served.isSuccess());
    EXPECT_EQ(served.value(), (AppOverviewJobBo{.uuid = QString(),
                                                .status = QStringLiteral("ready"),
                                                .storeAppId = kApp,
                                                .storefront = storefront,
                                                .estimatedRemainingSeconds = 0,
                                                .estimateBasedOnHistory = false,
                                                .pollAfterSeconds = 0,
                                                .overview = first.value().overview}));
  }
  EXPECT_EQ(backend.requests().size(), 1) << "served from the cache";

  // The overview was given six hours, so this lands on its expiry instant; an entry is no longer
  // served from that moment on.
  clock.advance(6h);
  EXPECT_TRUE(requestOverview(QStringLiteral("us")).isSuccess());
  EXPECT_EQ(backend.requests().size(), 2) << "an expired overview is asked for again";
}

TEST_F(ProductAnalyticsTest, anOverviewThatArrivesExpiredIsStoredButNeverServed) {
  // Expired one second before it arrives. The caller still gets it both times, but the second call
  // finds nothing fresh, so it costs a second request and a second write.
  backend.on(kPost, kJobsPath, FakeAnswer::json(overviewJob("ready", overview(-1s))));
  EXPECT_TRUE(requestOverview(QStringLiteral("us")).isSuccess());
  EXPECT_TRUE(requestOverview(QStringLiteral("us")).isSuccess());
  EXPECT_EQ(backend.requests().size(), 2);
  EXPECT_EQ(cache->puts, 2);
  EXPECT_EQ(cached(DjangoProductAnalyticsService::overviewKey(kApp, QStringLiteral("us"))).status,
            LocalCacheReadStatus::stale);
}

TEST_F(ProductAnalyticsTest, onlyAReadyJobWithAnOverviewIsStored) {
  const struct {
    const char* status;
    bool withOverview;
  } cases[] = {{"queued", true}, {"running", false}, {"ready", false}, {"failed", true}, {"Ready", true}};
  // Both conditions have to hold, and the status is matched by exact case: "Ready" with an
  // overview is not stored, nor is "ready" without one. Had a row been stored, the next request
  // would be served from the cache instead of receiving its own answer.
  for (const auto& c : cases) {
    backend.once(kPost, kJobsPath,
                 FakeAnswer::json(overviewJob(c.status, c.withOverview ? std::optional<Json>(overview()) : std::nullopt)));
    const Result<AppOverviewJobBo> job = requestOverview(QStringLiteral("us"));
    ASSERT_TRUE(job.isSuccess()) << c.status;
    EXPECT_EQ(job.value().status, QString::fromLatin1(c.status));
    EXPECT_EQ(job.value().overview.has_value(), c.withOverview) << c.status;
    EXPECT_EQ(cache->puts, 0) << c.status;
  }
}

TEST_F(ProductAnalyticsTest, aFailingOverviewCacheWriteStillReturnsTheJob) {
  cache->failPuts = true;
  backend.on(kPost, kJobsPath, FakeAnswer::json(overviewJob("ready", overview())));
  const Result<AppOverviewJobBo> job = requestOverview(QStringLiteral("us"));
  ASSERT_TRUE(job.isSuccess());
  EXPECT_TRUE(job.value().overview);
  // The write was attempted and its error dropped, since the caller already has the overview it
  // asked for.
  EXPECT_EQ(cache->puts, 1);
}

TEST_F(ProductAnalyticsTest, overviewJobReadsTheEncodedJobAndStoresUnderTheJobsOwnAppAndStorefront) {
  // The id stays a single path segment: in a/..?x the slash becomes %2F and the question mark %3F,
  // while the dots stay. Sent raw, the slash would split the path and the question mark would
  // start a query.
  backend.on(kGet, kJobsPath + QStringLiteral("a%2F..%3Fx/"), FakeAnswer::json(overviewJob("ready", overview(), "US")));
  const Result<AppOverviewJobBo> job = test::await(service.overviewJob(kOwner, QStringLiteral("a/..?x")));
  ASSERT_TRUE(job.isSuccess());
  EXPECT_EQ(job.value().storefront, QStringLiteral("US"));
  // The call passed just a job id, so app and storefront come from the answer, and its "US" is
  // lower-cased for the key.
  EXPECT_EQ(cached(DjangoProductAnalyticsService::overviewKey(kApp, QStringLiteral("us"))).status,
            LocalCacheReadStatus::fresh);

  // A polled job fills the same entry that requestOverview reads, so no second request is made.
  EXPECT_TRUE(requestOverview(QStringLiteral("us")).isSuccess());
  EXPECT_EQ(backend.requests().size(), 1);

  const Result<AppOverviewJobBo> blank = test::await(service.overviewJob(kOwner, QString()));
  EXPECT_TRUE(blank.isFailure()) << "an empty job id never reaches the job list";
  EXPECT_EQ(backend.requests().size(), 1);
}

TEST_F(ProductAnalyticsTest, cacheReadsRefuseABlankOwner) {
  backend.on(kPost, kJobsPath, FakeAnswer::json(overviewJob("ready", overview())));
  // Spaces alone count as blank. The backend would have answered the overview request, so the
  // empty request list at the end shows that the owner is checked before anything is sent.
  for (const QString& owner : {QString(), QStringLiteral("  ")}) {
    const Result<AppOverviewJobBo> overviewResult = requestOverview(QStringLiteral("us"), owner);
    ASSERT_TRUE(overviewResult.isFailure());
    EXPECT_EQ(overviewResult.error().code(), AppErrorCode::unknown);
    EXPECT_EQ(overviewResult.error().diagnostics()->context->action, DiagnosticAction::appVisibilityOverview);
    EXPECT_TRUE(test::await(service.cachedKeywordDashboard(kContext, owner)).isFailure());
    EXPECT_TRUE(test::await(service.cachedUpdateJob(kContext, owner)).isFailure());
  }
  EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(ProductAnalyticsTest, aDamagedCachedPayloadFailsInsteadOfAskingTheServer) {
  backend.on(kPost, kJobsPath, FakeAnswer::json(overviewJob("ready", overview())));
  for (const QString& key : {DjangoProductAnalyticsService::overviewKey(kApp, QStringLiteral("us")),
                             DjangoProductAnalyticsService::dashboardKey(kContext),
                             DjangoProductAnalyticsService::updateJobKey(kContext)}) {
    LocalCacheEntryBo entry;
    entry.cacheNamespace = LocalCacheNamespace::metrics;
    entry.resourceKey = key;
    // Valid JSON that lacks keys all three readers require. The entries are fresh for an hour, so
    // it is the parsing that fails, not the age.
    entry.payload = QStringLiteral(R"({"app_uuid": "a-1"})");
    entry.ownerUserId = kOwner;
    entry.cachedAt = clock.now();
    entry.expiresAt = clock.now() + 1h;
    test::await(realCache->put(entry));
  }
  EXPECT_TRUE(requestOverview(QStringLiteral("us")).isFailure());
  EXPECT_TRUE(test::await(service.cachedKeywordDashboard(kContext, kOwner)).isFailure());
  EXPECT_TRUE(test::await(service.cachedUpdateJob(kContext, kOwner)).isFailure());
  // An unreadable entry is not treated as a miss: the overview request fails without falling back
  // to the server.
  EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(ProductAnalyticsTest, pollingTheOverviewRequestWaitsTheRetryAfterOfAStillCalculatingAnswer) {
  // The one-time answer is used first, and the standing one below serves the requests after it.
  backend.once(kPost, kJobsPath,
               FakeAnswer::json(Json::parse(R"({"error": {"code": "service_unavailable", "message": "Calculando.",
                                                          "retryable": true, "retryAfter": 5, "details": []}})"),
                                503));
  backend.on(kPost, kJobsPath, FakeAnswer::json(overviewJob("queued", std::nullopt)));
  int answers = 0;
  auto poll = pollInsight<AppOverviewJobBo>(
      [this, &answers]() -> Task<Result<AppOverviewJobBo>> {
        Result<AppOverviewJobBo> result = co_await service.requestOverview(kOwner, kApp, QStringLiteral("us"));
        // Counted after the result has arrived, which tells the test that the first request is
        // over and not merely sent.
        ++answers;
        co_return result;
      },
      [] { return true; }, clock, clock);

  // The clock must not move before the first answer is in: the five-second wait starts from that
  // answer, and an earlier advance would not count towards it.
  ASSERT_TRUE(test::pumpUntil([&] { return answers == 1; }));
  EXPECT_FALSE(poll.isReady());
  // Four of the five seconds pass without a second request; the next second completes the wait and
  // triggers it.
  clock.advance(4s);
  EXPECT_EQ(backend.requests().size(), 1);
  clock.advance(1s);
  const Result<AppOverviewJobBo> job = test::await(std::move(poll));
  ASSERT_TRUE(job.isSuccess());
  // The polling of the request ends with the first successful answer, even though the job itself
  // is still queued.
  EXPECT_EQ(job.value().status, QStringLiteral("queued"));
  EXPECT_EQ(backend.requests().size(), 2);
}

// ---- keyword dashboard ----

TEST_F(ProductAnalyticsTest, keywordDashboardSendsItsQueryInOrderAndRemembersTheAnswerFor900Seconds) {
  backend.on(kGet, kDashboardPath, FakeAnswer::json(dashboard()));
  const Instant from = Instant(std::chrono::seconds(1'714'521'600)) + 1500ms;  // 2024-05-01T00:00:01.5Z
  // The range spans 30 times 24 hours and both end days count, so the period is 31 days.
  const Result<KeywordDashboardBo> answer = keywordDashboard(kOwner, kContext, from, from + 24h * 30);
  ASSERT_TRUE(answer.isSuccess());
  EXPECT_EQ(answer.value().keywordCount, 40);
  EXPECT_EQ(answer.value().estimatedDownloads, 120);
  EXPECT_EQ(answer.value().periodDays, 31);
  // The half second of the start is cut, giving 00:00:01Z, and each colon is sent as %3A.
  EXPECT_EQ(backend.requests().at(0).query,
            QStringLiteral("app=389801252&storefront=us&market_context_uuid=c-1"
                           "&from_date=2024-05-01T00%3A00%3A01Z&to_date=2024-05-31T00%3A00%3A01Z"));

  // The key is made from the market context alone, without dates, so a later range replaces this
  // entry instead of being stored beside it.
  const LocalCacheReadBo stored = cached(QStringLiteral("v1:c-1"));
  ASSERT_EQ(stored.status, LocalCacheReadStatus::fresh);
  Json kept = KeywordDashboardDto::fromJson(dashboard()).toJson();
  // The period asked for is added to the stored copy, as the server's answer does not hold it.
  kept["asked_period_days"] = 31;
  EXPECT_EQ(stored.entry->payload, QString::fromUtf8(jsonText(kept)));
  EXPECT_EQ(stored.entry->expiresAt, clock.now() + 900s);
  EXPECT_EQ(stored.entry->sourceUpdatedAt, clock.now() - 1min);

  const auto fresh = test::await(service.cachedKeywordDashboard(kContext, kOwner));
  ASSERT_TRUE(fresh.isSuccess());
  EXPECT_EQ(fresh.value(), (CachedKeywordDashboardBo{.dashboard = answer.value(), .stale = false}));

  EXPECT_TRUE(keywordDashboard().isSuccess());
  EXPECT_EQ(backend.requests().size(), 2) << "the cache only feeds the cached read";

  // One second past the 900. The copy is still returned, flagged as stale, so the caller can show
  // it while deciding whether to refresh.
  clock.advance(901s);
  const auto stale = test::await(service.cachedKeywordDashboard(kContext, kOwner));
  ASSERT_TRUE(stale.isSuccess());
  ASSERT_TRUE(stale.value());
  EXPECT_TRUE(stale.value()->stale);
}

// The one copy kept per market is whichever period was asked for last: it reads back with that
// period's days. A copy kept before copies recorded their period, or one whose record no period
// has, reads with none, so it is never taken for the period selected.
TEST_F(ProductAnalyticsTest, aKeptDashboardReadsBackWithThePeriodItWasAskedFor) {
  backend.on(kGet, kDashboardPath, FakeAnswer::json(dashboard()));
  const Instant to = clock.now();
  for (const int days : {90, 7}) {
    // Both ends count, so 90 days start 89 days before the end and 7 days start 6 before it.
    // Running the longer period first shows that the shorter one replaces it.
    const Result<KeywordDashboardBo> answer = keywordDashboard(kOwner, kContext, to - 24h * (days - 1), to);
    ASSERT_TRUE(answer.isSuccess());
    EXPECT_EQ(answer.value().periodDays, days);
    const auto kept = test::await(service.cachedKeywordDashboard(kContext, kOwner));
    ASSERT_TRUE(kept.isSuccess() && kept.value());
    EXPECT_EQ(kept.value()->dashboard, answer.value());
  }
  // Replaces the copy recorded with 7 days, whose period must not survive into an answer that was
  // asked for without one.
  ASSERT_TRUE(keywordDashboard().isSuccess());
  EXPECT_EQ(test::await(service.cachedKeywordDashboard(kContext, kOwner)).value()->dashboard.periodDays, std::nullopt)
      << "asked without a range";

  // Numbers in text, fractions, zero and negatives are not accepted as a period. The last row is
  // 2^40, which does not fit a 32-bit int; cutting it to its low 32 bits would give 0.
  const struct {
    const char* name;
    std::optional<Json> record;
    std::optional<int> days;
  } cases[] = {{"kept before periods were recorded", std::nullopt, std::nullopt},
               {"thirty days", Json(30), 30},
               {"text", Json("30"), std::nullopt},
               {"a fraction", Json(7.5), std::nullopt},
               {"no day", Json(0), std::nullopt},
               {"before its start", Json(-7), std::nullopt},
               {"longer than any period", Json(std::int64_t(1) << 40), std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json payload = dashboard();
    if (c.record) payload["asked_period_days"] = *c.record;
    LocalCacheEntryBo entry;
    entry.cacheNamespace = LocalCacheNamespace::metrics;
    entry.resourceKey = QStringLiteral("v1:c-1");
    entry.payload = QString::fromUtf8(jsonText(payload));
    entry.ownerUserId = kOwner;
    entry.cachedAt = clock.now();
    entry.expiresAt = clock.now() + 900s;
    test::await(realCache->put(entry));

    const auto read = test::await(service.cachedKeywordDashboard(kContext, kOwner));
    ASSERT_TRUE(read.isSuccess() && read.value());
    // A bad period costs just the period: the dashboard itself still reads.
    EXPECT_EQ(read.value()->dashboard.keywordCount, 40);
    EXPECT_EQ(read.value()->dashboard.periodDays, c.days);
  }
}

TEST_F(ProductAnalyticsTest, keywordDashboardWithoutDatesSendsNeitherDateKey) {
  backend.on(kGet, kDashboardPath, FakeAnswer::json(dashboard()));
  ASSERT_TRUE(keywordDashboard().isSuccess());
  // The whole query is compared, so a date key sent with an empty value would fail here as well.
  EXPECT_EQ(backend.requests().at(0).query, QStringLiteral("app=389801252&storefront=us&market_context_uuid=c-1"));
}

TEST_F(ProductAnalyticsTest, keywordDashboardWithoutOwnerOrContextStoresNothing) {
  backend.on(kGet, kDashboardPath, FakeAnswer::json(dashboard()));
  // Either one missing is enough to skip the write, and the caller still receives the answer.
  for (const auto& [owner, context] : {std::pair{QString(), kContext}, std::pair{kOwner, QString()}}) {
    EXPECT_TRUE(keywordDashboard(owner, context).isSuccess());
  }
  EXPECT_EQ(cache->puts, 0);
  // Having nothing stored is a success holding an empty optional, unlike a blank owner, which is a
  // failure.
  EXPECT_FALSE(test::await(service.cachedKeywordDashboard(kContext, kOwner)).value());
}

TEST_F(ProductAnalyticsTest, aFailingDashboardCacheWriteFailsTheCall) {
  cache->failPuts = true;
  backend.on(kGet, kDashboardPath, FakeAnswer::json(dashboard()));
  // The server answers properly here, yet the call fails because the copy could not be kept. An
  // overview request in the same situation still returns its job.
  const Result<KeywordDashboardBo> answer = keywordDashboard();
  ASSERT_TRUE(answer.isFailure());
  EXPECT_EQ(answer.error().code(), AppErrorCode::unknown);
  EXPECT_EQ(answer.error().diagnostics()->context->area, DiagnosticArea::analytics);
  EXPECT_EQ(answer.error().diagnostics()->context->action, DiagnosticAction::keywordDashboard);
}

TEST_F(ProductAnalyticsTest, keywordDashboardFailuresReachTheCaller) {
  const struct {
    const char* name;
    FakeAnswer answer;
    AppErrorCode code;
  } cases[] = {
      {"no body", FakeAnswer::empty(200), AppErrorCode::unknown},
      {"missing key", FakeAnswer::json(Json::parse(R"({"app_uuid": "a-1"})")), AppErrorCode::unknown},
      {"server busy", FakeAnswer::empty(503).withHeader(QStringLiteral("Retry-After"), QStringLiteral("7")),
       AppErrorCode::serviceUnavailable},
      {"not found", FakeAnswer::empty(404), AppErrorCode::notFound},
  };
  // Each row queues one answer for one call. An empty 200 and a body without its required keys
  // both end as unknown, while 503 and 404 keep codes of their own.
  for (const auto& c : cases) {
    backend.once(kGet, kDashboardPath, c.answer);
    const Result<KeywordDashboardBo> answer = keywordDashboard();
    ASSERT_TRUE(answer.isFailure()) << c.name;
    EXPECT_EQ(answer.error().code(), c.code) << c.name;
  }
  EXPECT_EQ(cache->puts, 0);

  // An instant outside the supported years never leaves the client.
  const Result<KeywordDashboardBo> outOfRange = keywordDashboard(kOwner, kContext, Instant(std::chrono::seconds(-1)));
  EXPECT_TRUE(outOfRange.isFailure());
  // Still one request for each of the four rows above, so the refused instant added none.
  EXPECT_EQ(backend.requests().size(), 4);
}

// ---- failures ----

// Each operation, made to fail (the server answering 500, or the cache refusing a blank owner),
// names itself in the failure, with only the variables that say nothing about the user.
TEST_F(ProductAnalyticsTest, everyOperationFailsWithItsOwnDiagnosticContext) {
  backend.on(kGet, kJobsPath + QStringLiteral("o-1/"), FakeAnswer::empty(500));
  backend.on(kGet, kUpdatePath + QStringLiteral("j-1/"), FakeAnswer::empty(500));
  backend.on(kGet, kDashboardPath, FakeAnswer::empty(500));
  backend.on(kPost, kUpdatePath, FakeAnswer::empty(500));
  using Variables = QList<DiagnosticVariable>;
  const auto present = [](bool value) { return Variables{{DiagnosticVariableName::contextPresent, value}}; };
  // Each row holds a function, not a running task, so a call is made when its row is reached. Rows
  // with a blank owner fail at the cache; the others need the 500 answers set above.
  const struct {
    const char* name;
    std::function<Task<AppError>()> fail;
    DiagnosticAction action;
    Variables variables;
  } cases[] = {
      {"requestOverview", [this] { return errorOf(service.requestOverview(QString(), kApp, QStringLiteral("us"))); },
       DiagnosticAction::appVisibilityOverview, {}},
      {"overviewJob", [this] { return errorOf(service.overviewJob(kOwner, QStringLiteral("o-1"))); },
       DiagnosticAction::appVisibilityOverview, {}},
      {"cachedKeywordDashboard", [this] { return errorOf(service.cachedKeywordDashboard(kContext, QString())); },
       DiagnosticAction::cachedKeywordDashboard, present(true)},
      {"cachedKeywordDashboardWithoutContext",
       [this] { return errorOf(service.cachedKeywordDashboard(QString(), QString())); },
       DiagnosticAction::cachedKeywordDashboard, present(false)},
      {"requestUpdate", [this] { return errorOf(service.requestUpdate(false, QString(), {}, UpdateScopeBo::app)); },
       DiagnosticAction::requestUpdate,
       {{DiagnosticVariableName::contextPresent, false},
        {DiagnosticVariableName::selectedCount, 0},
        {DiagnosticVariableName::confirmPaused, false}}},
      {"updateJob", [this] { return errorOf(service.updateJob(QStringLiteral("j-1"), kContext, kOwner)); },
       DiagnosticAction::updateJob, {}},
      {"cachedUpdateJob", [this] { return errorOf(service.cachedUpdateJob(QString(), QStringLiteral(" "))); },
       DiagnosticAction::cachedUpdateJob, present(false)},
      {"keywordDashboard", [this] { return errorOf(service.keywordDashboard(kContext, {}, kOwner, kApp, QStringLiteral("us"), {})); },
       DiagnosticAction::keywordDashboard, {}},
  };
  for (const auto& c : cases) {
    const AppError error = test::await(c.fail());
    // Fatal, because the next line dereferences both levels.
    ASSERT_TRUE(error.diagnostics() && error.diagnostics()->context) << c.name;
    const DiagnosticContext& context = *error.diagnostics()->context;
    EXPECT_EQ(context.area, DiagnosticArea::analytics) << c.name;
    EXPECT_EQ(context.action, c.action) << c.name;
    EXPECT_EQ(context.phase, DiagnosticPhase::execution) << c.name;
    // The lists are compared whole, so an extra variable fails as much as a missing one. updateJob
    // reports none even though it was given a context, while cachedUpdateJob reports whether one
    // was present.
    EXPECT_EQ(context.variables, c.variables) << c.name;
  }
}

// ---- measurement-update jobs ----

TEST_F(ProductAnalyticsTest, requestUpdateSendsTheScopeByNameAndCachesNothing) {
  // A 201 is accepted like a 200, and a queued job counts as active.
  backend.on(kPost, kUpdatePath, FakeAnswer::json(updateJob("keywords", "queued"), 201));
  const Result<UpdateJobBo> job = test::await(service.requestUpdate(
      true, kContext, {QStringLiteral("k-1"), QStringLiteral("k-2")}, UpdateScopeBo::keywords));
  ASSERT_TRUE(job.isSuccess());
  EXPECT_TRUE(job.value().active());
  EXPECT_EQ(backend.requests().at(0).json(),
            Json::parse(R"({"market_context_uuid": "c-1", "scope": "keywords", "keyword_uuids": ["k-1", "k-2"],
                            "confirm_paused": true})"));

  ASSERT_TRUE(test::await(service.requestUpdate(false, kContext, {}, UpdateScopeBo::ratings)).isSuccess());
  EXPECT_EQ(backend.requests().at(1).json()["scope"], "ratings");
  // An empty selection is sent as an empty array, not left out.
  EXPECT_EQ(backend.requests().at(1).json()["keyword_uuids"], Json::array());
  EXPECT_EQ(cache->puts, 0);
}

TEST_F(ProductAnalyticsTest, aFailedUpdateRequestCarriesItsDiagnosticContext) {
  backend.on(kPost, kUpdatePath, FakeAnswer::empty(500));
  const Result<UpdateJobBo> job = test::await(
      service.requestUpdate(true, kContext, {QStringLiteral("k-1"), QStringLiteral("k-2")}, UpdateScopeBo::keywords));
  ASSERT_TRUE(job.isFailure());
  // A 500 maps to the same code as the 503 in the dashboard failures.
  EXPECT_EQ(job.error().code(), AppErrorCode::serviceUnavailable);
  const DiagnosticContext context = *job.error().diagnostics()->context;
  EXPECT_EQ(context.area, DiagnosticArea::analytics);
  EXPECT_EQ(context.action, DiagnosticAction::requestUpdate);
  // Two keywords were passed, and the diagnostics carry their count, not their ids.
  EXPECT_EQ(context.variables, (QList<DiagnosticVariable>{{DiagnosticVariableName::contextPresent, true},
                                                          {DiagnosticVariableName::selectedCount, 2},
                                                          {DiagnosticVariableName::confirmPaused, true}}));
}

TEST_F(ProductAnalyticsTest, theLastPolledJobIsRememberedForADayAndReturnedWhateverItsAge) {
  backend.on(kGet, kUpdatePath + QStringLiteral("j-1/"), FakeAnswer::json(updateJob("context", "completed")));
  // Nothing has been polled yet, so the read succeeds with an empty optional.
  EXPECT_FALSE(test::await(service.cachedUpdateJob(kContext, kOwner)).value());

  const Result<UpdateJobBo> job = test::await(service.updateJob(QStringLiteral("j-1"), kContext, kOwner));
  ASSERT_TRUE(job.isSuccess());
  EXPECT_TRUE(job.value().terminal());
  const LocalCacheReadBo stored = cached(QStringLiteral("update-job:c-1"));
  ASSERT_EQ(stored.status, LocalCacheReadStatus::fresh);
  EXPECT_EQ(stored.entry->expiresAt, clock.now() + 24h);
  // Taken from the job's updated_at, which the fixture sets to the current instant.
  EXPECT_EQ(stored.entry->sourceUpdatedAt, clock.now());

  // Three days, well past the 24 hours given to the entry. The job comes back all the same, and
  // without the stale flag that a dashboard carries.
  clock.advance(72h);
  const Result<std::optional<UpdateJobBo>> old = test::await(service.cachedUpdateJob(kContext, kOwner));
  ASSERT_TRUE(old.isSuccess());
  EXPECT_EQ(old.value(), job.value());
}

TEST_F(ProductAnalyticsTest, aJobWithAnUnknownScopeFailsAndIsNotRemembered) {
  // Scopes are matched by exact case: "keywords" is known, "Keywords" is not. The answer is
  // refused while it is read, before the write, so no put is counted.
  backend.on(kGet, kUpdatePath + QStringLiteral("j-1/"), FakeAnswer::json(updateJob("Keywords")));
  const Result<UpdateJobBo> job = test::await(service.updateJob(QStringLiteral("j-1"), kContext, kOwner));
  ASSERT_TRUE(job.isFailure());
  EXPECT_EQ(job.error().diagnostics()->context->action, DiagnosticAction::updateJob);
  EXPECT_EQ(cache->puts, 0);

  // The answer to a new request is read under the same rule, so a scope outside the known names
  // fails it too.
  backend.on(kPost, kUpdatePath, FakeAnswer::json(updateJob("everything")));
  EXPECT_TRUE(test::await(service.requestUpdate(false, kContext, {}, UpdateScopeBo::app)).isFailure());
}

TEST_F(ProductAnalyticsTest, updateJobWithoutOwnerOrContextStoresNothingAndAFailedWriteFailsIt) {
  backend.on(kGet, kUpdatePath + QStringLiteral("j-1/"), FakeAnswer::json(updateJob()));
  // The context is missing first, then the owner. Both calls still return the job, since storing
  // it is just a side step of polling.
  EXPECT_TRUE(test::await(service.updateJob(QStringLiteral("j-1"), QString(), kOwner)).isSuccess());
  EXPECT_TRUE(test::await(service.updateJob(QStringLiteral("j-1"), kContext, QString())).isSuccess());
  EXPECT_EQ(cache->puts, 0);

  // Now owner and context are both present, so the write is tried, and its error becomes the
  // result of the call.
  cache->failPuts = true;
  EXPECT_TRUE(test::await(service.updateJob(QStringLiteral("j-1"), kContext, kOwner)).isFailure());
}

}  // namespace
}  // namespace qv
