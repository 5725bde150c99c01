// The REST research service against a fake backend and the real local cache on the virtual
// clock: which keyword pages are cached and read back (and when they turn stale), the
// invalidations after adding and migrating keywords that never fail the call, the bodies built
// from the operations' arguments, and every failure as a Failure of the keywords area with only
// safe facts, a write carrying the caller's idempotency key.
#include "services/research/django_portfolio_research_service.h"

#include "entities/storage/storage_errors.h"
#include "services/http/http_test_support.h"
#include "services/http/interceptors/idempotency_interceptor.h"
#include "services/observability/recording_sinks.h"
#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/object_box_local_database_service.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"

#include "research_wire_json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using Ns = LocalCacheNamespace;
using Service = DjangoPortfolioResearchService;

// Two owners let the tests show that a page belongs to one user. The local part of this address is
// also the text the failing-invalidation test searches the warning for, so the two have to change
// together.
const QString kOwner = QStringLiteral("ana@example.com");
const QString kOtherOwner = QStringLiteral("bob@example.com");
// The trailing slash matters: the routes below are built by appending pieces such as "tags/" or
// "tk-1/" straight onto these two strings.
const QString kPortfolioResearchServiceBase = QStringLiteral("/api/v1/desktop/portfolio/");
const QString kKeywordsPath = kPortfolioResearchServiceBase + QStringLiteral("keywords/");

// Two rows but a total of 120, so a test can tell the server's count from the number of rows on
// the page. The page and size are echoed as the server would answer them.
Json twoKeywordPage(int page, int pageSize) {
  return test::keywordPageJson({test::trackedKeywordJson("tk-1", "photo"), test::trackedKeywordJson("tk-2", "editor")},
                               120, page, pageSize);
}

// Keeps the order of the rows, so comparing the list also checks that the page was not reordered.
QStringList keywordsOf(const PageBo<TrackedKeywordBo>& page) {
  QStringList keywords;
  for (const auto& row : page.items) keywords << row.keyword;
  return keywords;
}

// The real cache, counting its reads, and failing to clear the namespaces it is told to.
class ObservedCache final : public LocalCacheService {
 public:
  // Shares the inner cache with the fixture, which also talks to it directly. What a test seeds or
  // inspects that way therefore leaves no trace in the counters here.
  explicit ObservedCache(std::shared_ptr<LocalCacheService> inner) : m_inner(std::move(inner)) {}

  // Counts the attempts made through this wrapper, whether they find an entry or not. Zero means
  // the cache was not even asked.
  int reads = 0;
  // Empty by default, so each namespace is cleared normally until a test names one here.
  QList<Ns> failingInvalidations;
  QList<Ns> invalidated;  // the namespaces actually cleared, in order

  Task<void> put(LocalCacheEntryBo entry) override { return m_inner->put(std::move(entry)); }
  // Counted before delegating, so a read that then fails is counted as well.
  Task<LocalCacheReadBo> read(Ns ns, std::optional<QString> owner, QString key, bool includeStale) override {
    ++reads;
    return m_inner->read(ns, std::move(owner), std::move(key), includeStale);
  }
  // The failure check comes first: a namespace told to fail is neither recorded in the list nor
  // cleared in the real cache, and its old entries stay readable.
  Task<void> invalidate(Ns ns, QString owner) override {
    if (failingInvalidations.contains(ns)) throw StorageEngineError(QStringLiteral("disk I/O error"));
    invalidated << ns;
    co_await m_inner->invalidate(ns, std::move(owner));
  }
  Task<void> clearPrivateData() override { return m_inner->clearPrivateData(); }
  Task<void> removeOtherOwners(QString owner) override { return m_inner->removeOtherOwners(std::move(owner)); }

 private:
  std::shared_ptr<LocalCacheService> m_inner;
};

// Wires the service as a whole: real HTTP client to a loopback backend, real cache on a real local
// database, one virtual clock for all of them. Only the wrapper around the cache is artificial.
// Tests act through the service and check through the backend's recorded requests and the
// unwrapped cache.
class ResearchServiceTest : public ::testing::Test {
 protected:
  // Runs after the members are built and before any test body, so each request a test makes passes
  // the interceptor that deals with idempotency keys.
  ResearchServiceTest() { client->addInterceptor(std::make_shared<IdempotencyInterceptor>(random)); }
  // The database is constructed closed, and both seeding and the service's own cache access need
  // it open.
  void SetUp() override { test::await(database->open()); }
  // Some tests close the database themselves to make the cache fail, hence the check before
  // closing it again.
  void TearDown() override {
    if (database->isOpen()) test::await(database->close());
  }

  // Reads the real cache and not the wrapper, so looking at an entry does not raise the read count
  // that a test may assert on.
  LocalCacheReadBo cachedEntry(const QString& key, const QString& owner = kOwner) {
    return test::await(realCache->read(Ns::trackedKeywords, owner, key));
  }
  // Puts a marker entry under the fixed key "k", which no keyword page uses since those keys start
  // with "v1:". It is there only to see whether a whole namespace of an owner is cleared, so its
  // payload is an empty object that no test parses.
  void seed(Ns ns, const QString& owner) {
    LocalCacheEntryBo entry;
    entry.cacheNamespace = ns;
    entry.resourceKey = QStringLiteral("k");
    entry.payload = QStringLiteral("{}");
    entry.ownerUserId = owner;
    entry.cachedAt = clock.now();
    entry.expiresAt = clock.now() + 900s;
    test::await(realCache->put(entry));
  }
  // Looks for the marker left by seed. Anything but missing counts as held, so an entry that had
  // merely turned stale would not pass for one that was dropped.
  bool holds(Ns ns, const QString& owner) {
    return test::await(realCache->read(ns, owner, QStringLiteral("k"))).status != LocalCacheReadStatus::missing;
  }

  // Declaration order is construction order here: the clock comes first because the backend, the
  // client, the cache and the service are all built with it.
  VirtualClock clock;
  test::FakeBackend backend{clock};
  // A fixed seed keeps the generated values the same from run to run.
  QRandomGenerator random{7};
  // Kept as a member because the concurrency test asks it how many answers are still being
  // awaited.
  std::shared_ptr<test::ObservedNetwork> network = std::make_shared<test::ObservedNetwork>();
  // Needs the backend's base URL, so the backend has to be declared above it.
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  std::shared_ptr<test::RecordingConsoleLogService> console = std::make_shared<test::RecordingConsoleLogService>();
  std::shared_ptr<PortfolioResearchApiService> api =
      std::make_shared<PortfolioResearchApiService>(client, std::make_shared<ConsoleParseErrorLogger>(console));
  std::shared_ptr<ObjectBoxLocalDatabaseService> database = std::make_shared<ObjectBoxLocalDatabaseService>();
  std::shared_ptr<ObjectBoxLocalCacheService> realCache = std::make_shared<ObjectBoxLocalCacheService>(database, clock);
  // Wraps the same cache object the helpers use, so what the service writes through here is
  // visible to cachedEntry and holds.
  std::shared_ptr<ObservedCache> cache = std::make_shared<ObservedCache>(realCache);
  // Declared last, since it takes the API, the wrapped cache and the clock ready-made.
  Service service{api, cache, clock};
};

// --- the keyword-page cache ---

TEST_F(ResearchServiceTest, anUnfilteredPageIsCachedFor900SecondsAndReadBackStaleAfterwards) {
  backend.on("GET", kKeywordsPath, FakeAnswer::json(twoKeywordPage(2, 50)));
  // The virtual clock moves only when a test advances it, so the time taken before the load can be
  // compared for equality with the stored one.
  const Instant loadedAt = clock.now();

  const auto loaded = test::await(service.keywords("c1", KeywordSortBo::createdDesc, kOwner, 2, 50));

  ASSERT_TRUE(loaded.isSuccess()) << loaded.error().message().toStdString();
  EXPECT_EQ(keywordsOf(loaded.value()), (QStringList{"photo", "editor"}));
  EXPECT_EQ(loaded.value().count, 120);
  // Compared as one string, which pins the order of the parameters and the wire form of the sort:
  // createdDesc becomes "-created_at".
  EXPECT_EQ(backend.requests().first().query, "market_context_uuid=c1&ordering=-created_at&page=2&page_size=50");
  // The key joins a version, the context, the sort's wire value, the page and the page size with
  // colons. The owner is not part of it, because the cache takes the owner as a separate argument.
  EXPECT_EQ(Service::keywordPageKey("c1", KeywordSortBo::createdDesc, 2, 50), "v1:c1:-created_at:2:50");
  // A context containing "%3" has to come through untouched. Filling a template with chained
  // QString::arg calls would take it for a placeholder and put a later value inside the context.
  EXPECT_EQ(Service::keywordPageKey("c%3", KeywordSortBo::rankDesc, 1, 25), "v1:c%3:-rank:1:25");
  // The key is written out here and not computed, so a change of its format shows up as a missing
  // entry: pages already on disk would no longer be found either.
  const LocalCacheReadBo entry = cachedEntry("v1:c1:-created_at:2:50");
  ASSERT_EQ(entry.status, LocalCacheReadStatus::fresh);
  EXPECT_EQ(entry.entry->cachedAt, loadedAt);
  // 900 seconds is the lifetime the service gives a keyword page, counted from the load.
  EXPECT_EQ(entry.entry->expiresAt, loadedAt + 900s);
  EXPECT_FALSE(entry.entry->syncToken.has_value());
  EXPECT_FALSE(entry.entry->sourceUpdatedAt.has_value());
  // The payload is stored in the wire's own field names and time format, so it can be parsed the
  // same way as a server answer.
  EXPECT_EQ(parseJson(entry.entry->payload.toUtf8())["results"][0]["updated_at"], "2024-05-10T12:00:00Z");

  // No time has passed since the load, so the entry is within its 900 seconds and the page comes
  // back marked as not stale, equal to the one the server gave.
  const auto fresh = test::await(service.cachedKeywords("c1", KeywordSortBo::createdDesc, kOwner, 2, 50));
  ASSERT_TRUE(fresh.isSuccess() && fresh.value());
  EXPECT_FALSE(fresh.value()->stale);
  EXPECT_EQ(fresh.value()->page, loaded.value());

  // One second past the expiry. The page is still answered in full, only marked stale: expiry
  // changes the flag and does not remove the entry.
  clock.advance(901s);
  const auto stale = test::await(service.cachedKeywords("c1", KeywordSortBo::createdDesc, kOwner, 2, 50));
  ASSERT_TRUE(stale.isSuccess() && stale.value());
  EXPECT_TRUE(stale.value()->stale);
  EXPECT_EQ(stale.value()->page, loaded.value());

  // Another owner, ordering, page or page size is another entry.
  EXPECT_FALSE(test::await(service.cachedKeywords("c1", KeywordSortBo::createdDesc, kOtherOwner, 2, 50)).value());
  // The entry has expired by now, but the unchanged read just above still answered it, so an empty
  // result here can come only from the argument that differs.
  EXPECT_FALSE(test::await(service.cachedKeywords("c1", KeywordSortBo::keywordAsc, kOwner, 2, 50)).value());
  EXPECT_FALSE(test::await(service.cachedKeywords("c1", KeywordSortBo::createdDesc, kOwner, 1, 50)).value());
  EXPECT_FALSE(test::await(service.cachedKeywords("c1", KeywordSortBo::createdDesc, kOwner, 2, 25)).value());
}

// One way of narrowing the list. Each case sets a single field of the filter and leaves the rest
// unset, which shows that any one of them alone is enough to keep the page out of the cache.
struct FilteredCase {
  const char* name;
  KeywordListFilter filter;
  const char* queryTail;  // what follows the plain list's values
};
// Lets a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const FilteredCase& c, std::ostream* os) { *os << c.name; }

class FilteredList : public ResearchServiceTest, public ::testing::WithParamInterface<FilteredCase> {};

// A narrowed page shares context, sort, page and size with the plain list. Kept under that key, it
// would later be shown as the whole list, so the service both skips the write and answers the
// cached read with nothing.
TEST_P(FilteredList, isSentWithItsValuesButNeverCachedNorReadFromTheCache) {
  const FilteredCase& c = GetParam();
  backend.on("GET", kKeywordsPath, FakeAnswer::json(twoKeywordPage(1, 50)));

  const auto loaded = test::await(service.keywords("c1", KeywordSortBo::createdDesc, kOwner, 1, 50, c.filter));
  const auto cached = test::await(service.cachedKeywords("c1", KeywordSortBo::createdDesc, kOwner, 1, 50, c.filter));

  ASSERT_TRUE(loaded.isSuccess()) << loaded.error().message().toStdString();
  EXPECT_EQ(backend.requests().first().query,
            QStringLiteral("market_context_uuid=c1&ordering=-created_at&page=1&page_size=50&") + c.queryTail);
  // This is the key the plain list would use. The check goes to the real cache, so it does not
  // disturb the count of zero reads asserted below.
  EXPECT_EQ(cachedEntry("v1:c1:-created_at:1:50").status, LocalCacheReadStatus::missing);
  ASSERT_TRUE(cached.isSuccess());
  // A filtered cached read is a success without a page, not a failure: the caller simply has
  // nothing to show until the server answers.
  EXPECT_FALSE(cached.value().has_value());
  // The empty answer above came without touching the cache at all, so it does not depend on what
  // happens to be stored.
  EXPECT_EQ(cache->reads, 0);
}

// Edge values that still count as filters: two blanks are sent untrimmed as "%20%20", and favorite
// false differs from favorite unset. Excluded tags keep the caller's order, joined by an encoded
// comma. The column filter decodes to [{"field":"rank","operator":"is_not_null"}]: a null value
// leaves no value key in the object.
INSTANTIATE_TEST_SUITE_P(
    Filters, FilteredList,
    ::testing::Values(FilteredCase{"searchOfTwoBlanks", {.search = "  "}, "search=%20%20"},
                      FilteredCase{"favoriteFalse", {.favorite = false}, "is_favorite=false"},
                      FilteredCase{"includedTag", {.includeTags = {"tag-1"}}, "include_tags=tag-1"},
                      FilteredCase{"excludedTags", {.excludeTags = {"tag-2", "tag-1"}}, "exclude_tags=tag-2%2Ctag-1"},
                      FilteredCase{"columnFilter",
                                   {.filters = {{"rank", KeywordFilterOperatorBo::isNotNull, nullptr}}},
                                   "filters=%5B%7B%22field%22%3A%22rank%22%2C%22operator%22%3A%22is_not_null%22%7D%5D"}),
    [](const auto& info) { return std::string(info.param.name); });

// The page and its cached copy are one operation for the caller: when storing fails, the result is
// a failure and the rows that arrived are not handed out.
TEST_F(ResearchServiceTest, aCacheThatCannotBeWrittenFailsTheLoadAlthoughThePageArrived) {
  backend.on("GET", kKeywordsPath, FakeAnswer::json(twoKeywordPage(1, 50)));
  // Closing the database after SetUp makes the real cache fail on its own, without a fake error.
  test::await(database->close());

  const auto result = test::await(service.keywords("c1", KeywordSortBo::createdDesc, kOwner, 1, 50));

  ASSERT_TRUE(result.isFailure());
  // The failure is reported under the load the caller asked for, not under a separate cache
  // action.
  EXPECT_EQ(result.error().diagnostics()->context->action, DiagnosticAction::keywords);
  // Shows that the request did go out, so the failure comes from storing the page and not from the
  // network.
  EXPECT_EQ(backend.requests().size(), 1);
}

class UnreadableCachedPage : public ResearchServiceTest, public ::testing::WithParamInterface<const char*> {};

// An entry that exists but cannot be turned into a page is a failure, which the caller can tell
// apart from the empty success that means nothing is kept.
TEST_P(UnreadableCachedPage, failsTheReadInsteadOfAnsweringAPartialPage) {
  LocalCacheEntryBo entry;
  entry.cacheNamespace = Ns::trackedKeywords;
  // Built with the service's own key function, and the entry is fresh and owned by the reader. The
  // lookup therefore hits, and the payload is the only thing left that can fail.
  entry.resourceKey = Service::keywordPageKey("c1", KeywordSortBo::rankAsc, 1, 50);
  entry.payload = QString::fromUtf8(GetParam());
  entry.ownerUserId = kOwner;
  entry.cachedAt = clock.now();
  entry.expiresAt = clock.now() + 900s;
  // Written directly into the real cache, since the service itself would only store pages it had
  // parsed.
  test::await(realCache->put(entry));

  const auto result = test::await(service.cachedKeywords("c1", KeywordSortBo::rankAsc, kOwner, 1, 50));

  ASSERT_TRUE(result.isFailure());
  const DiagnosticContext& context = *result.error().diagnostics()->context;
  EXPECT_EQ(context.area, DiagnosticArea::keywords);
  // The action names the cached read, so this failure is distinguishable from one of a load from
  // the server.
  EXPECT_EQ(context.action, DiagnosticAction::cachedKeywords);
}

// Four depths of damage: not JSON, JSON of the wrong type, an object without the page's fields,
// and a valid page whose single row has only its uuid. The last one guards against skipping the
// bad row and answering a page with fewer rows than its count says.
INSTANTIATE_TEST_SUITE_P(Payloads, UnreadableCachedPage,
                         ::testing::Values("not json", "[]", "{}",
                                           R"({"count":1,"page":1,"page_size":50,"results":[{"uuid":"tk-1"}]})"));

// A store that cannot be read must not look like a page that was not kept: the first is a failure,
// the second a success with no value.
TEST_F(ResearchServiceTest, aCacheThatCannotBeReadFailsTheCachedRead) {
  test::await(database->close());

  const auto result = test::await(service.cachedKeywords("c1", KeywordSortBo::createdDesc, kOwner, 1, 50));

  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error().diagnostics()->context->action, DiagnosticAction::cachedKeywords);
}

// --- writes and the cache ---

TEST_F(ResearchServiceTest, addingKeywordsDropsTheOwnersCachedPagesOnly) {
  backend.on("POST", kKeywordsPath, FakeAnswer::json(test::batchResultJson()));
  // Seeds two namespaces for two owners, so the test can see that clearing is limited in both
  // directions: to the tracked keywords, and to the owner who added them.
  for (const QString& owner : {kOwner, kOtherOwner}) {
    seed(Ns::trackedKeywords, owner);
    seed(Ns::appContexts, owner);
  }

  const auto result = test::await(service.addKeywords("c1", {"photo", "editor"}, kOwner));

  ASSERT_TRUE(result.isSuccess()) << result.error().message().toStdString();
  // The second word is rejected by the server, yet the call is a success: a partly accepted batch
  // is an answer, and the caller reads the counts.
  EXPECT_EQ(result.value(), (BatchKeywordResultBo{1, 0, 1, {"x"}, 0}));
  EXPECT_EQ(backend.requests().first().json(), (Json{{"market_context_uuid", "c1"}, {"keywords", {"photo", "editor"}}}));
  EXPECT_FALSE(holds(Ns::trackedKeywords, kOwner));
  // Adding keywords leaves the cached contexts alone, unlike a migration, which drops them too.
  EXPECT_TRUE(holds(Ns::appContexts, kOwner));
  EXPECT_TRUE(holds(Ns::trackedKeywords, kOtherOwner));
}

// By the time the cache is cleared the server has already added the keywords. Reporting a failure
// then would invite the user to add them again, so the error goes to the log and the server's
// answer is returned.
TEST_F(ResearchServiceTest, aFailingInvalidationAfterAddingStillAnswersTheServersResult) {
  backend.on("POST", kKeywordsPath, FakeAnswer::json(test::batchResultJson()));
  // Makes only the clearing fail. The request itself is answered normally.
  cache->failingInvalidations = {Ns::trackedKeywords};
  test::LogCapture log;

  const auto result = test::await(service.addKeywords("c1", {"photo"}, kOwner));

  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(result.value().added, 1);
  // One warning for one failed clearing, naming the namespace so the log says what stayed behind.
  ASSERT_EQ(log.warnings().size(), 1);
  EXPECT_TRUE(log.warnings().first().contains("trackedKeywords"));
  // The owner is an e-mail address and must not reach the log. The comparison ignores case so that
  // a reformatted address is caught as well.
  EXPECT_FALSE(log.warnings().first().contains("ana", Qt::CaseInsensitive));
}

// The two namespaces are cleared one after the other, and an error in the first ends the sequence.
// The migration is still answered as the server reported it.
TEST_F(ResearchServiceTest, aMigrationDropsTheCachedPagesThenTheContextsAndAFailureStopsThereWithoutFailingIt) {
  backend.on("POST", kKeywordsPath + "migration/",
             FakeAnswer::json({{"added", 2}, {"duplicate", 1}, {"rejected", 0}, {"notes_copied", 1}, {"tags_copied", 0},
                               {"temporary_app_deleted", false}}));
  // One mapping without keywords and one with a single keyword. The empty list has to reach the
  // server as an empty array and not be left out, as the body check below shows.
  const QList<KeywordMigrationMappingBo> mappings{{"ctx-t1", "ctx-1", {}}, {"ctx-t2", "ctx-2", {"tk-9"}}};
  seed(Ns::trackedKeywords, kOwner);
  seed(Ns::appContexts, kOwner);
  // A control entry: a migration clears the keyword pages and the contexts but not the cached
  // apps.
  seed(Ns::apps, kOwner);

  const auto migrated = test::await(service.migrateKeywords("tmp-1", "app-1", mappings, true, false, kOwner));

  ASSERT_TRUE(migrated.isSuccess()) << migrated.error().message().toStdString();
  // The server's answer has six fields. Only added, duplicate and rejected make up the result,
  // here 2, 1 and 0.
  EXPECT_EQ(migrated.value(), (KeywordMigrationResultBo{2, 1, 0}));
  // The list is compared in order, so swapping the two clearings would fail here.
  EXPECT_EQ(cache->invalidated, (QList<Ns>{Ns::trackedKeywords, Ns::appContexts}));
  EXPECT_FALSE(holds(Ns::trackedKeywords, kOwner));
  EXPECT_FALSE(holds(Ns::appContexts, kOwner));
  EXPECT_TRUE(holds(Ns::apps, kOwner));
  EXPECT_EQ(backend.requests().first().json(),
            (Json{{"temporary_app_uuid", "tmp-1"},
                  {"destination_tracked_app_uuid", "app-1"},
                  {"mappings",
                   {{{"source_context_uuid", "ctx-t1"}, {"destination_context_uuid", "ctx-1"}, {"keyword_uuids", Json::array()}},
                    {{"source_context_uuid", "ctx-t2"}, {"destination_context_uuid", "ctx-2"}, {"keyword_uuids", {"tk-9"}}}}},
                  {"copy_notes", true},
                  {"copy_tags", false}}));

  // The wrapper's record adds up over the whole test, so it is emptied before the second
  // migration.
  cache->invalidated.clear();
  // Only the first namespace is told to fail. The contexts could have been cleared, so an empty
  // record afterwards shows that the sequence stopped at the error.
  cache->failingInvalidations = {Ns::trackedKeywords};
  test::LogCapture log;
  const auto again = test::await(service.migrateKeywords("tmp-1", "app-1", mappings, true, false, kOwner));
  ASSERT_TRUE(again.isSuccess());
  EXPECT_TRUE(cache->invalidated.isEmpty());
  // A single warning covers the interrupted sequence; the step that was not reached logs nothing
  // of its own.
  EXPECT_EQ(log.warnings().size(), 1);
}

// Without the clearing, the page loaded before the delete would still be fresh, and an offline
// read would show the deleted rows again.
TEST_F(ResearchServiceTest, deletedKeywordsDoNotComeBackFromTheCachedPageOffline) {
  backend.on("GET", kKeywordsPath, FakeAnswer::json(twoKeywordPage(1, 50)));
  backend.on("POST", kKeywordsPath + "bulk-delete/",
             FakeAnswer::json({{"added", 0}, {"duplicate", 0}, {"rejected", 0}, {"rejected_uuids", Json::array()}, {"affected", 2}}));
  seed(Ns::trackedKeywords, kOtherOwner);
  // Puts a real page into the cache through the service, so there is something for the delete to
  // drop.
  const auto loaded = test::await(service.keywords("c1", KeywordSortBo::createdDesc, kOwner, 1, 50));
  ASSERT_TRUE(loaded.isSuccess());

  const auto deleted = test::await(service.deleteKeywords({"tk-1", "tk-2"}, kOwner));

  ASSERT_TRUE(deleted.isSuccess()) << deleted.error().message().toStdString();
  EXPECT_EQ(deleted.value().affected, 2);
  // Exactly one clearing, and only of the keyword pages: a delete does not touch the contexts.
  EXPECT_EQ(cache->invalidated, QList<Ns>{Ns::trackedKeywords});
  // The network is gone: the page is read from the cache alone, which no longer holds the rows.
  const auto cached = test::await(service.cachedKeywords("c1", KeywordSortBo::createdDesc, kOwner, 1, 50));
  ASSERT_TRUE(cached.isSuccess());
  EXPECT_FALSE(cached.value().has_value());
  EXPECT_TRUE(holds(Ns::trackedKeywords, kOtherOwner)) << "another user's pages are theirs";
}

// Every write of tracked keywords leaves no page kept from before it: answered, refused, or cut
// off without an answer (it may have landed). A write that changes no row keeps them.
TEST_F(ResearchServiceTest, aKeywordWriteLeavesNoPageKeptFromBeforeItWhateverItsOutcome) {
  // Shared by the operations that answer with batch counts. The numbers do not matter here, only
  // that the answer parses.
  const Json batch = test::batchResultJson();
  // One row per write: the route to answer, a well-formed answer for it, and the call. Several
  // calls, such as favourite or the tag operations, take no owner, yet the page kept for kOwner
  // has to go all the same: the service must know for itself whose pages it has kept.
  const struct {
    const char* name;
    const char* method;
    QString path;
    Json answer;
    std::function<bool(Service&)> write;  // true when answered well
    // Only creating a tag turns this off: a new tag is not on any keyword yet, so the kept rows
    // still hold.
    bool dropsPages = true;
  } writes[] = {
      {"favourite", "PATCH", kKeywordsPath + "tk-1/", test::trackedKeywordJson("tk-1"),
       [](Service& s) { return test::await(s.updateKeywordFavorite("tk-1", true)).isSuccess(); }},
      {"note", "PATCH", kKeywordsPath + "tk-1/", test::trackedKeywordJson("tk-1"),
       [](Service& s) { return test::await(s.updateKeywordNote("tk-1", QStringLiteral("mirar"), Instant(std::chrono::seconds(1'715'342'400)))).isSuccess(); }},
      {"notes cleared", "PATCH", kKeywordsPath + "notes/bulk-clear/", Json{{"affected", 2}},
       [](Service& s) { return test::await(s.clearKeywordNotes({"tk-1", "tk-2"})).isSuccess(); }},
      {"copy", "POST", kKeywordsPath + "copy/",
       Json{{"added", 1}, {"duplicate", 0}, {"rejected", 0}, {"notes_copied", 0}, {"tags_copied", 0}, {"tags_created", 0}},
       [](Service& s) { return test::await(s.copyKeywords({"tk-1"}, "c2", false, false, false)).isSuccess(); }},
      {"tag renamed", "PUT", kPortfolioResearchServiceBase + "tags/tag-1/", test::userTagJson("tag-1"),
       [](Service& s) { return test::await(s.updateTag("tag-1", "Marca", "red")).isSuccess(); }},
      {"tag deleted", "DELETE", kPortfolioResearchServiceBase + "tags/tag-1/", Json{{"affected_relations", 1}},
       [](Service& s) { return test::await(s.deleteTag("tag-1")).isSuccess(); }},
      {"tag given", "PUT", kPortfolioResearchServiceBase + "tags/relations/", batch,
       [](Service& s) { return test::await(s.updateTagRelations("tag-1", {"tk-1"}, true)).isSuccess(); }},
      {"added", "POST", kKeywordsPath, batch,
       [](Service& s) { return test::await(s.addKeywords("c1", {"photo"}, kOwner)).isSuccess(); }},
      {"untracked", "POST", kKeywordsPath + "bulk-delete/", batch,
       [](Service& s) { return test::await(s.deleteKeywords({"tk-1"}, kOwner)).isSuccess(); }},
      {"migrated", "POST", kKeywordsPath + "migration/",
       Json{{"added", 1}, {"duplicate", 0}, {"rejected", 0}, {"notes_copied", 0}, {"tags_copied", 0},
            {"temporary_app_deleted", false}},
       [](Service& s) { return test::await(s.migrateKeywords("tmp-1", "app-1", {}, false, false, kOwner)).isSuccess(); }},
      {"tag created", "POST", kPortfolioResearchServiceBase + "tags/", test::userTagJson("tag-2"),
       [](Service& s) { return test::await(s.createTag("Nueva", "blue")).isSuccess(); }, false},
  };
  // Three endings of the same write. A 409 and a dropped connection both come back as failures,
  // but after the dropped one nobody can tell whether the server applied the change, so an error
  // is no reason to keep the page.
  const struct {
    const char* name;
    std::function<FakeAnswer(const Json&)> answer;
  } outcomes[] = {{"answered", [](const Json& json) { return FakeAnswer::json(json); }},
                  {"refused", [](const Json&) { return FakeAnswer::json({{"detail", "conflict"}}, 409); }},
                  {"cut off", [](const Json&) { return FakeAnswer::dropConnection(); }}};
  backend.on("GET", kKeywordsPath, FakeAnswer::json(twoKeywordPage(1, 50)));
  // Eleven writes with three outcomes each give 33 passes over the same fixture, so each pass has
  // to set up its own starting state.
  for (const auto& w : writes) {
    for (const auto& o : outcomes) {
      SCOPED_TRACE(std::string(w.name) + ", " + o.name);
      // Loads the page again because the previous pass has usually dropped it. Without this, the
      // check at the end would find an empty cache and prove nothing about the write.
      ASSERT_TRUE(test::await(service.keywords("c1", KeywordSortBo::createdDesc, kOwner, 1, 50)).isSuccess());
      // Registers the route again for each outcome, so the newest answer has to replace the
      // earlier one. Some rows also share a route, such as favourite and note.
      backend.on(w.method, w.path, o.answer(w.answer));

      // Success is expected from the answered outcome only, which also confirms that the refused
      // and cut-off ones really reached the caller as failures.
      EXPECT_EQ(w.write(service), std::string(o.name) == "answered");

      const auto kept = test::await(service.cachedKeywords("c1", KeywordSortBo::createdDesc, kOwner, 1, 50));
      ASSERT_TRUE(kept.isSuccess());
      // The cached read itself must succeed in each pass. Whether it holds a page depends on the
      // kind of write and not on the outcome.
      EXPECT_EQ(kept.value().has_value(), !w.dropsPages);
    }
  }
}

// A page read while a write of tracked keywords runs may have been read before the write landed
// and answered after the kept pages were dropped: it is not kept. Both requests are really in
// flight together on the loopback backend, answered in the order of the case.
TEST_F(ResearchServiceTest, aPageReadBesideAKeywordWriteIsNotKeptOverIt) {
  // The four cases cover both starting orders combined with both answering orders. The times are
  // delays on the virtual clock: one of the two requests is answered after one second and the
  // other after two.
  const struct {
    const char* name;
    bool readFirst;
    std::chrono::seconds readAnswersAt;
    std::chrono::seconds writeAnswersAt;
  } cases[] = {
      {"read first, answered after the write", true, 2s, 1s},
      {"read first, answered while the write runs", true, 1s, 2s},
      {"write first, read answered while it runs", false, 1s, 2s},
      {"write first, read answered after it", false, 2s, 1s},
  };
  // One write that is given the owner and one that is not, since the service learns in different
  // ways whose pages are affected.
  const struct {
    const char* name;
    const char* method;
    QString path;
    Json answer;
    // Returns the task and not its result, so the write can be started and left running. The
    // lambdas capture nothing and take the service as a parameter, so the coroutine does not
    // depend on a closure that might be gone when it resumes.
    std::function<Task<bool>(Service&)> write;
  } writes[] = {
      {"untrack", "POST", kKeywordsPath + "bulk-delete/", test::batchResultJson(),
       [](Service& s) -> Task<bool> { co_return (co_await s.deleteKeywords({"tk-1"}, kOwner)).isSuccess(); }},
      {"favourite", "PATCH", kKeywordsPath + "tk-1/", test::trackedKeywordJson("tk-1"),
       [](Service& s) -> Task<bool> { co_return (co_await s.updateKeywordFavorite("tk-1", true)).isSuccess(); }},
  };
  for (const auto& w : writes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(w.name) + ": " + c.name);
      // A context of its own for each pass, such as "c-untrack-0" or "c-favourite-3". The offset
      // of c within the array is its index. Pages are keyed by context, so nothing left by one
      // pass can answer the check of another.
      const QString context = QStringLiteral("c-%1-%2").arg(w.name).arg(&c - cases);
      backend.on("GET", kKeywordsPath, FakeAnswer::json(twoKeywordPage(1, 50)).after(c.readAnswersAt));
      backend.on(w.method, w.path, FakeAnswer::json(w.answer).after(c.writeAnswersAt));
      // The backend's record grows over all passes, so arrivals are counted from here.
      const int before = static_cast<int>(backend.requests().size());
      // Empty until started, because the case decides which call goes first. Each task is later
      // moved out and awaited exactly once.
      std::optional<Task<Result<PageBo<TrackedKeywordBo>>>> reading;
      std::optional<Task<bool>> writing;
      // The call runs on by itself once it is made: the request reaches the backend while the test
      // only pumps events and has not yet awaited the task.
      const auto startRead = [&] { reading.emplace(service.keywords(context, KeywordSortBo::createdDesc, kOwner, 1, 50)); };
      const auto startWrite = [&] { writing.emplace(w.write(service)); };
      if (c.readFirst) startRead();
      else startWrite();
      // The second request starts only after the first has arrived, which makes the starting order
      // certain instead of a matter of timing.
      ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == before + 1; }));
      ASSERT_TRUE(test::untilAnswersAwaited(*network, 1));
      if (c.readFirst) startWrite();
      else startRead();
      ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == before + 2; }));
      // Both requests must be waiting for their answers before the clock moves. As it has stood
      // still so far, both delays count from the same moment.
      ASSERT_TRUE(test::untilAnswersAwaited(*network, 2));

      // Each answer is taken before the clock reaches the next.
      clock.advance(1s);
      // Takes whichever answer is due after one second. In the first case that is the write, whose
      // clearing is then done before the older page arrives at two seconds. The delays are always
      // one and two, so the two steps between them await each task once.
      if (c.readAnswersAt == 1s) ASSERT_TRUE(test::await(std::move(*reading)).isSuccess());
      else ASSERT_TRUE(test::await(std::move(*writing)));
      clock.advance(1s);
      if (c.readAnswersAt == 2s) ASSERT_TRUE(test::await(std::move(*reading)).isSuccess());
      else ASSERT_TRUE(test::await(std::move(*writing)));

      // The read gave its page to the caller in each case, but nothing may be stored. This holds
      // even where the read was answered while the write was still running, or started after it.
      const auto kept = test::await(service.cachedKeywords(context, KeywordSortBo::createdDesc, kOwner, 1, 50));
      ASSERT_TRUE(kept.isSuccess());
      EXPECT_FALSE(kept.value().has_value()) << "a page from before the write would be painted over newer rows";
    }
  }
  // Once the write has ended, a read is kept again.
  backend.on("GET", kKeywordsPath, FakeAnswer::json(twoKeywordPage(1, 50)));
  // Uses a context no pass has touched. It guards against the opposite mistake, a service that
  // stops keeping pages for good after the first write.
  ASSERT_TRUE(test::await(service.keywords("c-after", KeywordSortBo::createdDesc, kOwner, 1, 50)).isSuccess());
  const auto after = test::await(service.cachedKeywords("c-after", KeywordSortBo::createdDesc, kOwner, 1, 50));
  ASSERT_TRUE(after.isSuccess());
  EXPECT_TRUE(after.value().has_value());
}

// --- bodies built from the arguments ---

TEST_F(ResearchServiceTest, aNoteUpdateSendsOnlyTheNoteAndTheVersionAndNoNoteIsAnEmptyOne) {
  // The note and the favourite use the same route and method, so only the body tells the server
  // which of the two is meant.
  backend.on("PATCH", kKeywordsPath + "tk-1/", FakeAnswer::json(test::trackedKeywordJson("tk-1")));
  const Instant version = Instant(std::chrono::seconds(1'715'342'400));  // 2024-05-10T12:00:00Z

  // No note is sent as an empty string. Leaving the field out would give the server a body that
  // says nothing about the note.
  const auto removed = test::await(service.updateKeywordNote("tk-1", std::nullopt, version));
  const auto written = test::await(service.updateKeywordNote("tk-1", QStringLiteral("mirar"), version));
  const auto favourite = test::await(service.updateKeywordFavorite("tk-1", false));

  ASSERT_TRUE(removed.isSuccess() && written.isSuccess() && favourite.isSuccess());
  EXPECT_EQ(removed.value().uuid, "tk-1");
  const auto& requests = backend.requests();
  ASSERT_EQ(requests.size(), 3);
  // Compared as text, which fixes the order of the fields as well as their values, and shows that
  // the favourite flag is not sent along with a note.
  EXPECT_EQ(jsonText(requests[0].json()), R"({"note":"","expected_updated_at":"2024-05-10T12:00:00Z"})");
  EXPECT_EQ(jsonText(requests[1].json()), R"({"note":"mirar","expected_updated_at":"2024-05-10T12:00:00Z"})");
  // A favourite change carries no expected version, unlike a note.
  EXPECT_EQ(jsonText(requests[2].json()), R"({"is_favorite":false})");
}

TEST_F(ResearchServiceTest, tagRelationsAreAssignedOrRemovedByTheFlag) {
  backend.on("PUT", kPortfolioResearchServiceBase + "tags/relations/", FakeAnswer::json(test::batchResultJson()));

  // Called with false first, so the two requests show both values of the flag: false becomes
  // "remove" and true becomes "assign".
  ASSERT_TRUE(test::await(service.updateTagRelations("tag-1", {"tk-1", "tk-2"}, false)).isSuccess());
  ASSERT_TRUE(test::await(service.updateTagRelations("tag-1", {"tk-3"}, true)).isSuccess());

  EXPECT_EQ(backend.requests()[0].json(),
            (Json{{"tag_uuid", "tag-1"}, {"tracked_keyword_uuids", {"tk-1", "tk-2"}}, {"action", "remove"}}));
  EXPECT_EQ(backend.requests()[1].json()["action"], "assign");
}

// Besides the order, this covers the arguments of the context operations and the two operations
// whose answer is reduced to a bare number.
TEST_F(ResearchServiceTest, contextsAndTagsKeepTheServersOrderAndCountsComeFromTheirKeys) {
  // Both lists are sent in descending order, ctx-2 before ctx-1 and tag-b before tag-a, so any
  // sorting on the client would be noticed.
  backend.on("GET", kPortfolioResearchServiceBase + "contexts/",
             FakeAnswer::json(Json::array({test::marketContextJson("ctx-2", false, 1), test::marketContextJson("ctx-1")})));
  backend.on("POST", kPortfolioResearchServiceBase + "contexts/", FakeAnswer::json(test::marketContextJson("ctx-9")));
  backend.on("GET", kPortfolioResearchServiceBase + "tags/", FakeAnswer::json(Json::array({test::userTagJson("tag-b"), test::userTagJson("tag-a")})));
  backend.on("DELETE", kPortfolioResearchServiceBase + "tags/tag-b/", FakeAnswer::json({{"affected_relations", 4}}));
  backend.on("PATCH", kKeywordsPath + "notes/bulk-clear/", FakeAnswer::json({{"affected", 3}}));

  const auto contexts = test::await(service.contexts("temporary", "tmp-1"));
  const auto created = test::await(service.createContext("tracked", "app-1", "es"));
  const auto tags = test::await(service.tags());
  const auto unlinked = test::await(service.deleteTag("tag-b"));
  const auto cleared = test::await(service.clearKeywordNotes({"tk-1", "tk-2", "tk-3"}));

  ASSERT_TRUE(contexts.isSuccess() && created.isSuccess() && tags.isSuccess() && unlinked.isSuccess() && cleared.isSuccess());
  ASSERT_EQ(contexts.value().size(), 2);
  EXPECT_EQ(contexts.value()[0].uuid, "ctx-2");
  EXPECT_FALSE(contexts.value()[0].enabled);
  EXPECT_EQ(contexts.value()[1].uuid, "ctx-1");
  // The requests are recorded in the order of the calls above, so the index follows from the
  // position of the call: 0 is the list and 1 the creation.
  EXPECT_EQ(backend.requests()[0].query, "owner_type=temporary&owner_uuid=tmp-1");
  EXPECT_EQ(created.value().uuid, "ctx-9");
  // The platform is not an argument of the call; the service adds it to the body itself.
  EXPECT_EQ(backend.requests()[1].json(),
            (Json{{"owner_type", "tracked"}, {"owner_uuid", "app-1"}, {"storefront", "es"}, {"platform", "ios"}}));
  ASSERT_EQ(tags.value().size(), 2);
  EXPECT_EQ(tags.value()[0].uuid, "tag-b");
  // The two counts come under different names, affected_relations for a deleted tag and affected
  // for cleared notes. The values 4 and 3 differ, so a mix-up would show.
  EXPECT_EQ(unlinked.value(), 4);
  EXPECT_EQ(cleared.value(), 3);
}

// --- every operation: the failure's diagnostics, and a write's idempotency key ---

const QString kPortfolioResearchServiceIdempotencyKey = QStringLiteral("mcp-call-0001");

// A call context with nothing set but the key, as a caller passes it when it wants to repeat a
// write under the same identity.
CallContext keyed() {
  CallContext context;
  context.idempotencyKey = kPortfolioResearchServiceIdempotencyKey;
  return context;
}

// Brings operations with different result types down to one type, so they fit in a single table.
// Success becomes an empty optional, which the test then reports as a missing error.
template <typename T>
std::optional<AppError> errorOf(Task<Result<T>> call) {
  auto result = test::await(std::move(call));
  if (result.isSuccess()) return std::nullopt;
  return result.error();
}

// One operation and the diagnostics its failure must carry. The call is stored as a function
// because the service it runs on exists only once the fixture of the test does.
struct PortfolioResearchServiceOperationCase {
  const char* name;
  std::function<std::optional<AppError>(Service&)> call;
  DiagnosticAction action;
  // The complete list in its expected order; an empty one states that the operation reports no
  // facts at all.
  QList<DiagnosticVariable> variables;
  // True for the operations called with keyed(). It also covers previews such as
  // keywordDeleteImpact, which pass a key although they drop no cached page.
  bool write;
  // A write of tracked keywords naming its owner: a failed one may have landed all the same, so
  // that owner's kept pages go (no page was kept for anyone else here).
  bool dropsOwnersPages = false;
};
void PrintTo(const PortfolioResearchServiceOperationCase& c, std::ostream* os) { *os << c.name; }

class EveryResearchOperation : public ResearchServiceTest, public ::testing::WithParamInterface<PortfolioResearchServiceOperationCase> {};

// One test body for the whole table: with no route registered, each operation fails the same way,
// and what differs is only what it says about itself.
TEST_P(EveryResearchOperation, failsInTheKeywordsAreaWithSafeFactsOnlyAndAWriteCarriesTheCallersKey) {
  const PortfolioResearchServiceOperationCase& c = GetParam();  // the backend knows no route: every request answers 404

  const std::optional<AppError> error = c.call(service);

  ASSERT_TRUE(error.has_value());
  // Checked before the dereference below, so an error without diagnostics fails the test instead
  // of crashing it.
  ASSERT_TRUE(error->diagnostics() && error->diagnostics()->context);
  const DiagnosticContext& context = *error->diagnostics()->context;
  EXPECT_EQ(context.area, DiagnosticArea::keywords);
  EXPECT_EQ(context.action, c.action);
  EXPECT_EQ(context.phase, DiagnosticPhase::execution);
  // Compares the whole list, so an additional fact, such as a search text or a uuid, fails just
  // like a missing one.
  EXPECT_EQ(context.variables, c.variables);
  EXPECT_EQ(error->diagnostics()->status, 404);
  // A 404 is final: the operation sends one request and does not try again.
  ASSERT_EQ(backend.requests().size(), 1);
  const auto key = backend.requests().first().headers.value(kIdempotencyKeyHeader);
  // The key has to arrive exactly as the caller gave it, so that a repeated call is recognised as
  // the same one. The reads in the table are called without a context.
  if (c.write) EXPECT_EQ(key, kPortfolioResearchServiceIdempotencyKey);
  else EXPECT_FALSE(key == kPortfolioResearchServiceIdempotencyKey);
  // Nothing was loaded in this test, so the service knows of no kept pages. Only a write that is
  // told its owner has something to clear, and it does so although the server answered 404.
  EXPECT_EQ(cache->invalidated.isEmpty(), !c.dropsOwnersPages);
}

using V = DiagnosticVariable;
using Name = DiagnosticVariableName;
// The same instant as in the note test above, 2024-05-10T12:00:00Z. Its value plays no part here,
// since the request is refused anyway.
const Instant kVersion{std::chrono::seconds(1'715'342'400)};

// A new operation of the service belongs in this table. The counts reported are those of the
// arguments: two keywords added give selectedCount 2, three deleted give 3.
INSTANTIATE_TEST_SUITE_P(
    Operations, EveryResearchOperation,
    ::testing::Values(
        PortfolioResearchServiceOperationCase{"contexts", [](auto& s) { return errorOf(s.contexts("tracked", "app-1")); },
                      DiagnosticAction::contexts, {}, false},
        PortfolioResearchServiceOperationCase{"selectContext", [](auto& s) { return errorOf(s.selectContext("ctx-1", keyed())); },
                      DiagnosticAction::selectContext, {}, true},
        PortfolioResearchServiceOperationCase{"createContext", [](auto& s) { return errorOf(s.createContext("tracked", "app-1", "es", keyed())); },
                      DiagnosticAction::createContext, {}, true},
        PortfolioResearchServiceOperationCase{"keywords",
                      [](auto& s) { return errorOf(s.keywords("ctx-1", KeywordSortBo::rankAsc, kOwner, 3, 25)); },
                      DiagnosticAction::keywords,
                      {V(Name::page, 3), V(Name::pageSize, 25), V(Name::contextPresent, true)}, false},
        PortfolioResearchServiceOperationCase{"keywordsWithoutContext",
                      [](auto& s) {
                        // An empty context and a search text together: the facts only say that no
                        // context was present, and the word searched for must not appear among
                        // them. The request is sent all the same, as the 404 shows.
                        return errorOf(s.keywords("", KeywordSortBo::rankAsc, kOwner, 1, 50, {.search = "secreto"}));
                      },
                      DiagnosticAction::keywords,
                      {V(Name::page, 1), V(Name::pageSize, 50), V(Name::contextPresent, false)}, false},
        PortfolioResearchServiceOperationCase{"addKeywords",
                      [](auto& s) { return errorOf(s.addKeywords("ctx-1", {"photo", "editor"}, kOwner, keyed())); },
                      DiagnosticAction::addKeywords, {V(Name::contextPresent, true), V(Name::selectedCount, 2)}, true, true},
        PortfolioResearchServiceOperationCase{"deleteKeywords", [](auto& s) { return errorOf(s.deleteKeywords({"a", "b", "c"}, kOwner, keyed())); },
                      DiagnosticAction::deleteKeywords, {V(Name::selectedCount, 3)}, true, true},
        PortfolioResearchServiceOperationCase{"keywordDeleteImpact", [](auto& s) { return errorOf(s.keywordDeleteImpact({"a"}, keyed())); },
                      DiagnosticAction::keywordDeleteImpact, {V(Name::selectedCount, 1)}, true},
        PortfolioResearchServiceOperationCase{"updateKeywordNote",
                      [](auto& s) { return errorOf(s.updateKeywordNote("tk-1", "nota", kVersion, keyed())); },
                      DiagnosticAction::updateKeywordNote, {}, true},
        PortfolioResearchServiceOperationCase{"updateKeywordFavorite",
                      [](auto& s) { return errorOf(s.updateKeywordFavorite("tk-1", true, keyed())); },
                      DiagnosticAction::updateKeywordFavorite, {}, true},
        PortfolioResearchServiceOperationCase{"clearKeywordNotes", [](auto& s) { return errorOf(s.clearKeywordNotes({"a", "b"}, keyed())); },
                      DiagnosticAction::clearKeywordNotes, {V(Name::selectedCount, 2)}, true},
        PortfolioResearchServiceOperationCase{"copyKeywords",
                      [](auto& s) { return errorOf(s.copyKeywords({"a"}, "ctx-2", true, false, true, keyed())); },
                      DiagnosticAction::copyKeywords, {V(Name::copyNotes, true), V(Name::copyTags, false)}, true},
        PortfolioResearchServiceOperationCase{"previewKeywordMigration",
                      [](auto& s) { return errorOf(s.previewKeywordMigration("tmp-1", "app-1", keyed())); },
                      DiagnosticAction::previewKeywordMigration, {}, true},
        PortfolioResearchServiceOperationCase{"migrateKeywords",
                      [](auto& s) {
                        // The two flags are the reverse of those in the copy case, so exchanging
                        // copyNotes and copyTags would fail in both. An empty list of mappings
                        // does not keep the request from being sent.
                        return errorOf(s.migrateKeywords("tmp-1", "app-1", {}, false, true, kOwner, keyed()));
                      },
                      DiagnosticAction::migrateKeywords, {V(Name::copyNotes, false), V(Name::copyTags, true)}, true, true},
        PortfolioResearchServiceOperationCase{"tags", [](auto& s) { return errorOf(s.tags()); }, DiagnosticAction::tags, {}, false},
        PortfolioResearchServiceOperationCase{"createTag", [](auto& s) { return errorOf(s.createTag("Marca", "blue", keyed())); },
                      DiagnosticAction::createTag, {}, true},
        PortfolioResearchServiceOperationCase{"updateTag", [](auto& s) { return errorOf(s.updateTag("tag-1", "Marca", "red", keyed())); },
                      DiagnosticAction::updateTag, {}, true},
        PortfolioResearchServiceOperationCase{"deleteTag", [](auto& s) { return errorOf(s.deleteTag("tag-1", keyed())); },
                      DiagnosticAction::deleteTag, {}, true},
        PortfolioResearchServiceOperationCase{"updateTagRelations",
                      [](auto& s) { return errorOf(s.updateTagRelations("tag-1", {"a", "b"}, true, keyed())); },
                      DiagnosticAction::updateTagRelations, {V(Name::selectedCount, 2)}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
