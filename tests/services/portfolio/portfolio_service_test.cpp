// The REST portfolio against a fake backend and the real local cache: the requests each operation
// makes, the cached overview and its expiry, what a deletion clears, the search cancellation, and
// every failure as a Failure of the portfolio area carrying the caller's idempotency key.
#include "services/portfolio/django_portfolio_service.h"

#include "entities/storage/storage_errors.h"
#include "services/http/http_test_support.h"
#include "services/http/interceptors/idempotency_interceptor.h"
#include "services/observability/recording_sinks.h"
#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/object_box_local_database_service.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/portfolio_wire_json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using Ns = LocalCacheNamespace;

const QString kPortfolioServiceOwner = QStringLiteral("ana@example.com");
const QString kOtherOwner = QStringLiteral("bob@example.com");
const QString kOverviewPath = QStringLiteral("/api/v1/desktop/portfolio/");
// The first two paths serve the paged search, one per phase: local is a GET, refresh a POST. The
// third serves the single-page preview.
const QString kLocalSearchPath = QStringLiteral("/api/v1/desktop/apps/search/local/");
const QString kRefreshSearchPath = QStringLiteral("/api/v1/desktop/apps/search/refresh/preview/");
const QString kPreviewSearchPath = QStringLiteral("/api/v1/desktop/apps/search/preview/");

// One folder and three entries of each kind, numbered 0 to 2. Sharing those positions across kinds
// makes the tie between a tracked and a temporary entry visible in the merged order.
Json sampleOverview() {
  return test::overviewJson(Json::array({test::folderJson("f-1", 0)}),
                            {test::trackedAppJson("t-0", 0), test::trackedAppJson("t-1", 1), test::trackedAppJson("t-2", 2)},
                            {test::temporaryAppJson("p-0", 0), test::temporaryAppJson("p-1", 1), test::temporaryAppJson("p-2", 2)});
}

// Reduces a list to its ids in order, so a comparison checks membership and sequence without
// spelling out full entries.
QStringList uuidsOf(const QList<PortfolioItemBo>& items) {
  QStringList uuids;
  for (const auto& item : items) uuids << item.uuid;
  return uuids;
}

// A favourite at top level, with no alias and not paused. The update bodies expected further down
// rely on these values, so a change here changes what those rows must send.
PortfolioItemBo trackedItem(QString uuid) {
  return {.uuid = std::move(uuid), .type = PortfolioItemType::tracked, .name = "Foto", .platform = "ios",
          .appUuid = "store-app", .storeAppId = "42", .favorite = true};
}

// Unlike the tracked entry it starts inside folder f-1, so a case that wants it at top level has
// to clear the folder explicitly.
PortfolioItemBo temporaryItem(QString uuid) {
  return {.uuid = std::move(uuid), .type = PortfolioItemType::temporary, .name = "Idea", .folderUuid = "f-1",
          .platform = "ios", .officialName = "Idea"};
}

// The real cache, except that clearing one namespace fails as a broken disk would.
class FailingInvalidationCache final : public LocalCacheService {
 public:
  FailingInvalidationCache(std::shared_ptr<LocalCacheService> inner, Ns failing)
      : m_inner(std::move(inner)), m_failing(failing) {}

  Task<void> put(LocalCacheEntryBo entry) override { return m_inner->put(std::move(entry)); }
  Task<LocalCacheReadBo> read(Ns ns, std::optional<QString> owner, QString key, bool includeStale) override {
    return m_inner->read(ns, std::move(owner), std::move(key), includeStale);
  }
  Task<void> invalidate(Ns ns, QString owner) override {
    // Throws before the inner cache is touched, so the entry in the failing namespace really stays
    // there. The co_await below makes this a coroutine, so the error travels through the Task to
    // whoever awaits it.
    if (ns == m_failing) throw StorageEngineError(QStringLiteral("disk I/O error"));
    co_await m_inner->invalidate(ns, std::move(owner));
  }
  Task<void> clearPrivateData() override { return m_inner->clearPrivateData(); }
  Task<void> removeOtherOwners(QString owner) override { return m_inner->removeOtherOwners(std::move(owner)); }

 private:
  std::shared_ptr<LocalCacheService> m_inner;
  Ns m_failing;
};

class PortfolioServiceTest : public ::testing::Test {
 protected:
  // Added in the constructor, before a test body can send a request, so the idempotency header is
  // in place for the writes under test.
  PortfolioServiceTest() { client->addInterceptor(std::make_shared<IdempotencyInterceptor>(random)); }
  void SetUp() override { test::await(database->open()); }
  void TearDown() override {
    // One test closes the database itself to provoke a write failure, so it is closed here only
    // while still open.
    if (database->isOpen()) test::await(database->close());
  }

  void putInCache(Ns ns, const QString& owner, const QString& key, const QString& payload) {
    LocalCacheEntryBo entry;
    entry.cacheNamespace = ns;
    entry.resourceKey = key;
    entry.payload = payload;
    entry.ownerUserId = owner;
    entry.cachedAt = clock.now();
    // The same 900 s the service gives its own overview. Both times come from the virtual clock,
    // so real time spent in a test does not age the entry.
    entry.expiresAt = clock.now() + 900s;
    test::await(cache->put(entry));
  }
  void seedCache(Ns ns, const QString& owner) { putInCache(ns, owner, QStringLiteral("k"), QStringLiteral("{}")); }
  // Any status but missing counts as present. It looks for the key k that seedCache writes, so it
  // cannot see entries stored under another key.
  bool cached(Ns ns, const QString& owner) {
    return test::await(cache->read(ns, owner, QStringLiteral("k"))).status != LocalCacheReadStatus::missing;
  }

  // Runs the event loop until the backend and the client both know `count` requests went out.
  void waitForRequests(int count) {
    // An ASSERT_ in a helper ends just the helper. After a timeout the calling test still goes on
    // to its next line.
    ASSERT_TRUE(test::pumpUntil(
        [&] { return backend.requests().size() >= count && network->requestsSent >= count; }));
  }

  // Members are built top to bottom and destroyed bottom to top. The clock comes first because
  // backend, client, cache and service are constructed from it; moving a member below one that
  // uses it would hand out something not yet constructed.
  VirtualClock clock;
  test::FakeBackend backend{clock};
  // A fixed seed makes the generator produce the same sequence on each run.
  QRandomGenerator random{7};
  std::shared_ptr<test::ObservedNetwork> network = std::make_shared<test::ObservedNetwork>();
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  std::shared_ptr<test::RecordingConsoleLogService> console = std::make_shared<test::RecordingConsoleLogService>();
  // Parse errors go through this logger into console, where a test can look for their event.
  std::shared_ptr<PortfolioApiService> api =
      std::make_shared<PortfolioApiService>(client, std::make_shared<ConsoleParseErrorLogger>(console));
  std::shared_ptr<ObjectBoxLocalDatabaseService> database = std::make_shared<ObjectBoxLocalDatabaseService>();
  std::shared_ptr<ObjectBoxLocalCacheService> cache = std::make_shared<ObjectBoxLocalCacheService>(database, clock);
  DjangoPortfolioService service{api, cache, clock};
};

// --- the overview and its cached copy ---

TEST_F(PortfolioServiceTest, refreshAnswersTheMappedOverviewAndCachesItForThatOwnerOnly) {
  backend.on("GET", kOverviewPath, FakeAnswer::json(sampleOverview()));

  // An empty cache is a success without a value, so a caller can tell an overview that was never
  // loaded from one that could not be read.
  const auto nothing = test::await(service.cachedOverview(kPortfolioServiceOwner));
  ASSERT_TRUE(nothing.isSuccess());
  EXPECT_FALSE(nothing.value().has_value());

  const auto refreshed = test::await(service.refresh(kPortfolioServiceOwner));
  ASSERT_TRUE(refreshed.isSuccess()) << refreshed.error().message().toStdString();
  // Ordered by position first; at equal positions the tracked entry comes before the temporary
  // one, which gives t-0, p-0, t-1 and so on.
  EXPECT_EQ(uuidsOf(refreshed.value().items), (QStringList{"t-0", "p-0", "t-1", "p-1", "t-2", "p-2"}));
  ASSERT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(backend.requests().first().method, "GET");

  // Read from the cache directly, since the service's own answer does not show the stored lifetime
  // or payload.
  const auto entry = test::await(cache->read(Ns::apps, kPortfolioServiceOwner, DjangoPortfolioService::kOverviewResourceKey));
  ASSERT_EQ(entry.status, LocalCacheReadStatus::fresh);
  EXPECT_EQ(entry.entry->expiresAt - entry.entry->cachedAt, 900s);
  // The source time is when the backend generated the overview, kept apart from the time it was
  // cached.
  EXPECT_EQ(entry.entry->sourceUpdatedAt, refreshed.value().generatedAt);
  // The payload keeps the wire format, so the backend's key names and its spelling of times must
  // still be in it.
  EXPECT_EQ(parseJson(entry.entry->payload.toUtf8())["tracked_apps"][0]["created_at"], "2024-05-01T10:00:00Z");

  const auto cachedNow = test::await(service.cachedOverview(kPortfolioServiceOwner));
  ASSERT_TRUE(cachedNow.isSuccess() && cachedNow.value());
  EXPECT_FALSE(cachedNow.value()->stale);
  EXPECT_EQ(uuidsOf(cachedNow.value()->overview.items), uuidsOf(refreshed.value().items));
  EXPECT_EQ(cachedNow.value()->overview.folders, refreshed.value().folders);
  EXPECT_FALSE(test::await(service.cachedOverview(kOtherOwner)).value().has_value());

  // One second past the 900 s lifetime. Expiry marks the copy as stale but does not withdraw it,
  // so a caller still has something to show.
  clock.advance(901s);
  const auto cachedLater = test::await(service.cachedOverview(kPortfolioServiceOwner));
  ASSERT_TRUE(cachedLater.isSuccess() && cachedLater.value());
  EXPECT_TRUE(cachedLater.value()->stale);
  EXPECT_EQ(uuidsOf(cachedLater.value()->overview.items), uuidsOf(refreshed.value().items));
}

TEST_F(PortfolioServiceTest, anAnswerMissingARequiredKeyFailsTheRefreshAndCachesNothing) {
  Json broken = sampleOverview();
  // One key is gone from one of three tracked apps. The whole refresh has to fail: skipping the
  // bad entry would make an app vanish from the portfolio without a word.
  broken["tracked_apps"][1].erase("favorite");
  backend.on("GET", kOverviewPath, FakeAnswer::json(broken));

  const auto result = test::await(service.refresh(kPortfolioServiceOwner));

  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error().diagnostics()->context->action, DiagnosticAction::refresh);
  EXPECT_EQ(console->entries.back().event, "response_parse_error");
  // Nothing may be stored until the answer has been parsed. Written earlier, the broken answer
  // would come back here as a cached copy that cannot be read.
  EXPECT_FALSE(test::await(service.cachedOverview(kPortfolioServiceOwner)).value().has_value());
}

TEST_F(PortfolioServiceTest, aCacheThatCannotBeWrittenFailsTheRefresh) {
  backend.on("GET", kOverviewPath, FakeAnswer::json(sampleOverview()));
  // With the database closed the backend can still answer, but the overview cannot be stored.
  test::await(database->close());

  const auto result = test::await(service.refresh(kPortfolioServiceOwner));

  ASSERT_TRUE(result.isFailure());
  // The request count shows that the refresh got as far as the backend, so the failure does not
  // come from a call that was never made.
  EXPECT_EQ(backend.requests().size(), 1);
}

class UnreadableCachedOverview : public PortfolioServiceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnreadableCachedOverview, isAFailureNeverAPartialOverview) {
  // Written straight to the key the service reads, bypassing refresh, which would not store such
  // text.
  putInCache(Ns::apps, kPortfolioServiceOwner, DjangoPortfolioService::kOverviewResourceKey, QString::fromUtf8(GetParam()));

  const auto result = test::await(service.cachedOverview(kPortfolioServiceOwner));

  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error().diagnostics()->context->area, DiagnosticArea::portfolio);
  EXPECT_EQ(result.error().diagnostics()->context->action, DiagnosticAction::cachedOverview);
}

// Not JSON, the wrong top-level type, an object without its keys, and a full envelope whose one
// tracked app has nothing but a uuid. The last shows that the entries are checked too, not just
// the outer object.
INSTANTIATE_TEST_SUITE_P(Payloads, UnreadableCachedOverview,
                         ::testing::Values("not json", "[]", "{}",
                                           R"({"folders":[],"tracked_apps":[{"uuid":"t"}],"temporary_apps":[],)"
                                           R"("generated_at":"2024-06-01T12:00:00Z","app_count":1})"));

// --- edits ---

struct UpdateCase {
  const char* name;
  PortfolioItemBo item;
  const char* method;
  const char* path;
  // Expected request body. It is also compared as text, so its keys must be listed in the order
  // they are sent.
  Json body;
  Json answer;
  PortfolioItemType answeredType;
};
// Without a printer GoogleTest would show the struct as raw bytes in its messages.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class UpdateItem : public PortfolioServiceTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateItem, sendsTheEntrysOwnFieldsToItsKindsPathAndMapsTheAnswer) {
  const UpdateCase& c = GetParam();
  backend.on(c.method, c.path, FakeAnswer::json(c.answer));

  const auto result = test::await(service.updateItem(c.item));

  ASSERT_TRUE(result.isSuccess()) << result.error().message().toStdString();
  EXPECT_EQ(result.value().type, c.answeredType);
  ASSERT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(backend.requests().first().json(), c.body);
  EXPECT_EQ(jsonText(backend.requests().first().json()), jsonText(c.body));  // key order too
}

// A top-level entry sends its folder as an explicit null, while an absent alias is left out
// altogether. Tracked entries use PUT with alias, paused and favorite; temporary ones use PATCH
// with name and platform. copyWith keeps the fields it is not given, which is why emptying the
// folder needs clearFolder: the row that changes just the name still sends f-1.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UpdateItem,
    ::testing::Values(
        UpdateCase{"trackedAtTopLevelWithoutAlias", trackedItem("t-1").copyWith({.paused = true}), "PUT",
                   "/api/v1/desktop/portfolio/apps/t-1/",
                   {{"folder_uuid", nullptr}, {"paused", true}, {"favorite", true}},
                   test::trackedAppJson("t-1", 0), PortfolioItemType::tracked},
        UpdateCase{"trackedInAFolderWithAlias", trackedItem("t-1").copyWith({.alias = "Mi app", .folderUuid = "f-2"}),
                   "PUT", "/api/v1/desktop/portfolio/apps/t-1/",
                   {{"folder_uuid", "f-2"}, {"alias", "Mi app"}, {"paused", false}, {"favorite", true}},
                   test::trackedAppJson("t-1", 0), PortfolioItemType::tracked},
        UpdateCase{"temporary", temporaryItem("p-1").copyWith({.name = "Nueva idea"}), "PATCH",
                   "/api/v1/desktop/portfolio/temporary-apps/p-1/",
                   {{"name", "Nueva idea"}, {"platform", "ios"}, {"folder_uuid", "f-1"}},
                   test::temporaryAppJson("p-1", 0), PortfolioItemType::temporary},
        UpdateCase{"temporaryAtTopLevel", temporaryItem("p-1").copyWith({.clearFolder = true}), "PATCH",
                   "/api/v1/desktop/portfolio/temporary-apps/p-1/",
                   {{"name", "Idea"}, {"platform", "ios"}, {"folder_uuid", nullptr}},
                   test::temporaryAppJson("p-1", 0), PortfolioItemType::temporary}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortfolioServiceTest, anIdReachesTheBackendAsOneEncodedSegmentOrNotAtAll) {
  // Slashes become %2F, so a/../b stays one path segment and cannot lead to another resource. The
  // dots need no encoding once the slashes are gone.
  backend.on("PUT", "/api/v1/desktop/portfolio/apps/a%2F..%2Fb/", FakeAnswer::json(test::trackedAppJson("a/../b", 0)));

  ASSERT_TRUE(test::await(service.updateItem(trackedItem("a/../b"))).isSuccess());
  ASSERT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(backend.requests().first().target, "/api/v1/desktop/portfolio/apps/a%2F..%2Fb/");

  // Encoding does not help with these: . and .. are complete dot segments, which URL handling may
  // resolve away, and an empty id would leave the segment blank.
  for (const char* unsafe : {"..", ".", ""}) {
    const auto result = test::await(service.deleteItem(trackedItem(unsafe), kPortfolioServiceOwner));
    EXPECT_TRUE(result.isFailure()) << unsafe;
  }
  // Still the one request from before, so the three ids were refused without contacting the
  // backend.
  EXPECT_EQ(backend.requests().size(), 1);
}

TEST_F(PortfolioServiceTest, aLayoutSaveSendsEveryFolderAndEveryEntryAndMapsTheStoredOverview) {
  backend.on("PUT", "/api/v1/desktop/portfolio/layout/", FakeAnswer::json(sampleOverview()));
  const QList<PortfolioFolderBo> folders{{.uuid = "f-2", .sortOrder = 0}, {.uuid = "f-1", .sortOrder = 1}};
  // Positions count within a container: p-1 is 0 in f-1 and t-1 is 0 in f-2, while t-2 is 1 at top
  // level. Entries are sent in list order with the positions they carry, not renumbered.
  const QList<PortfolioItemBo> items{temporaryItem("p-1").copyWith({.sortOrder = 0}),
                                     trackedItem("t-1").copyWith({.folderUuid = "f-2", .sortOrder = 0}),
                                     trackedItem("t-2").copyWith({.sortOrder = 1})};

  const auto result = test::await(service.saveLayout(folders, items));

  ASSERT_TRUE(result.isSuccess());
  // Three entries were sent and six come back: the result is what the backend answered, not an
  // echo of the arguments.
  EXPECT_EQ(result.value().items.size(), 6);
  // Folders go as bare ids, so their place in the array is the one sign of their order. Entries
  // carry their type and position, and a null folder means top level.
  EXPECT_EQ(backend.requests().first().json(),
            (Json{{"folder_uuids", {"f-2", "f-1"}},
                  {"apps",
                   {{{"uuid", "p-1"}, {"type", "temporary"}, {"folder_uuid", "f-1"}, {"sort_order", 0}},
                    {{"uuid", "t-1"}, {"type", "tracked"}, {"folder_uuid", "f-2"}, {"sort_order", 0}},
                    {{"uuid", "t-2"}, {"type", "tracked"}, {"folder_uuid", nullptr}, {"sort_order", 1}}}}}));
}

TEST_F(PortfolioServiceTest, creationsSendTheirBodiesAndMapTheAnswers) {
  backend.on("POST", "/api/v1/desktop/portfolio/temporary-apps/", FakeAnswer::json(test::temporaryAppJson("p-9", 3)));
  backend.on("POST", "/api/v1/desktop/portfolio/apps/", FakeAnswer::json(test::trackedAppJson("t-9", 4)));
  backend.on("POST", "/api/v1/desktop/portfolio/folders/", FakeAnswer::json(test::folderJson("f-9", 2)));
  backend.on("PUT", "/api/v1/desktop/portfolio/folders/f-9/", FakeAnswer::json(test::folderJson("f-9", 2)));

  // No folder and no name: both must appear as null in the body, not be left out.
  const auto temporary = test::await(service.createTemporaryApp(std::nullopt, std::nullopt, "es"));
  const auto tracked = test::await(service.trackApp("f-1", "ios", "42", "us"));
  const auto folder = test::await(service.createFolder("Rivales"));
  const auto renamed = test::await(service.renameFolder("f-9", "Rivales 2"));

  ASSERT_TRUE(temporary.isSuccess() && tracked.isSuccess() && folder.isSuccess() && renamed.isSuccess());
  EXPECT_EQ(temporary.value().uuid, "p-9");
  // The call passed no title, so this one must come from the answer.
  EXPECT_EQ(tracked.value().name, "Title t-9");
  EXPECT_EQ(folder.value().uuid, "f-9");
  const auto& requests = backend.requests();
  ASSERT_EQ(requests.size(), 4);
  // Compared as text to fix the key order as well. Platform and icon style were not passed in; ios
  // and default are filled in on the way.
  EXPECT_EQ(jsonText(requests[0].json()),
            R"({"name":null,"platform":"ios","icon_style":"default","folder_uuid":null,"storefront":"es"})");
  EXPECT_EQ(jsonText(requests[1].json()), R"({"store_app_id":"42","folder_uuid":"f-1","storefront":"us","platform":"ios"})");
  EXPECT_EQ(jsonText(requests[2].json()), R"({"name":"Rivales"})");
  EXPECT_EQ(jsonText(requests[3].json()), R"({"name":"Rivales 2"})");
}

// --- deleting an entry ---

const QList<Ns> kClearedByADeletion{Ns::apps, Ns::appContexts, Ns::trackedKeywords, Ns::metrics, Ns::histories};

class DeleteItem : public PortfolioServiceTest, public ::testing::WithParamInterface<PortfolioItemType> {
 protected:
  // Both kinds use the id x-1, so just the type can steer the request to the right path.
  PortfolioItemBo item() const { return GetParam() == PortfolioItemType::tracked ? trackedItem("x-1") : temporaryItem("x-1"); }
  QString path() const {
    return GetParam() == PortfolioItemType::tracked ? "/api/v1/desktop/portfolio/apps/x-1/"
                                                    : "/api/v1/desktop/portfolio/temporary-apps/x-1/";
  }
  void seedBothOwners() {
    for (Ns ns : kAllLocalCacheNamespaces) {
      // Global namespaces are not kept per owner, so they play no part in clearing one user's
      // data.
      if (LocalCacheNamespaceStorage::isGlobal(ns)) continue;
      seedCache(ns, kPortfolioServiceOwner);
      seedCache(ns, kOtherOwner);
    }
  }
};

TEST_P(DeleteItem, deletesByKindAndClearsTheOwnersFiveNamespacesOnly) {
  backend.on("DELETE", path(), FakeAnswer::empty(204));
  seedBothOwners();

  const auto result = test::await(service.deleteItem(item(), QStringLiteral(" ANA@example.com ")));

  ASSERT_TRUE(result.isSuccess()) << result.error().message().toStdString();
  ASSERT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(backend.requests().first().method, "DELETE");
  EXPECT_EQ(backend.requests().first().path, path());
  for (Ns ns : kAllLocalCacheNamespaces) {
    if (LocalCacheNamespaceStorage::isGlobal(ns)) continue;
    // Checks both directions: the five listed namespaces must be empty and the others untouched,
    // so a deletion that clears too much fails as well.
    EXPECT_EQ(cached(ns, kPortfolioServiceOwner), !kClearedByADeletion.contains(ns)) << LocalCacheNamespaceStorage::name(ns).toStdString();
    EXPECT_TRUE(cached(ns, kOtherOwner)) << LocalCacheNamespaceStorage::name(ns).toStdString();
  }
}

TEST_P(DeleteItem, aCacheThatCannotBeClearedStillReportsTheDoneDeletionAndClearsTheRest) {
  backend.on("DELETE", path(), FakeAnswer::empty(204));
  seedBothOwners();
  // Wraps the fixture's own cache, so cached() still sees what this service clears. Just metrics
  // refuses to be cleared.
  DjangoPortfolioService failing{api, std::make_shared<FailingInvalidationCache>(cache, Ns::metrics), clock};
  test::LogCapture log;

  const auto result = test::await(failing.deleteItem(item(), kPortfolioServiceOwner));

  // The backend has already deleted the entry; a failure here would invite a retry for something
  // that is gone.
  ASSERT_TRUE(result.isSuccess());
  EXPECT_TRUE(cached(Ns::metrics, kPortfolioServiceOwner));
  // The other four are cleared although one failed, so clearing must not stop at the first error.
  for (Ns ns : {Ns::apps, Ns::appContexts, Ns::trackedKeywords, Ns::histories}) EXPECT_FALSE(cached(ns, kPortfolioServiceOwner));
  // One warning for the one failure. It has to name the namespace but must hold neither the owner
  // nor the entry's id.
  ASSERT_EQ(log.warnings().size(), 1);
  EXPECT_TRUE(log.warnings().first().contains("metrics"));
  EXPECT_FALSE(log.warnings().first().contains("ana", Qt::CaseInsensitive));
  EXPECT_FALSE(log.warnings().first().contains("x-1"));
}

TEST_P(DeleteItem, aRefusedDeletionFailsAndLeavesTheCacheAlone) {
  backend.on("DELETE", path(), FakeAnswer::json({{"detail", "busy"}}, 503));
  seedBothOwners();

  const auto result = test::await(service.deleteItem(item(), kPortfolioServiceOwner));

  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error().diagnostics()->status, 503);
  // After a 503 the entry still counts as existing, so its cached data is still wanted. Clearing
  // has to wait until the backend confirms the deletion.
  for (Ns ns : kClearedByADeletion) EXPECT_TRUE(cached(ns, kPortfolioServiceOwner));
}

// Test names come from the kind's own name, so a failure points to the kind instead of a bare
// index.
INSTANTIATE_TEST_SUITE_P(Kinds, DeleteItem, ::testing::Values(PortfolioItemType::tracked, PortfolioItemType::temporary),
                         [](const auto& info) { return valueName(info.param).toStdString(); });

TEST_F(PortfolioServiceTest, theDeleteImpactOfATemporaryEntryIsNothingAndAsksNoOne) {
  const auto temporary = test::await(service.deleteImpact(temporaryItem("p-1")));
  ASSERT_TRUE(temporary.isSuccess());
  // A default-constructed impact stands for nothing to lose, which is why no strong confirmation
  // is asked for.
  EXPECT_EQ(temporary.value(), TrackedAppDeleteImpactBo());
  EXPECT_FALSE(temporary.value().requiresStrongConfirmation);
  EXPECT_TRUE(backend.requests().isEmpty());

  backend.on("GET", "/api/v1/desktop/portfolio/apps/t-1/delete-impact/",
             FakeAnswer::json({{"contexts", 2}, {"keywords", 40}, {"tag_relations", 3}, {"drafts", 1},
                               {"total_private_records", 46}, {"requires_strong_confirmation", true}}));
  const auto tracked = test::await(service.deleteImpact(trackedItem("t-1")));
  ASSERT_TRUE(tracked.isSuccess());
  // In order: contexts, keywords, tag relations, drafts, total, strong confirmation. The total
  // agrees with its parts: 2 + 40 + 3 + 1 = 46.
  EXPECT_EQ(tracked.value(), (TrackedAppDeleteImpactBo{2, 40, 3, 1, 46, true}));
}

// --- app search ---

TEST_F(PortfolioServiceTest, thePreviewSearchAsksForTheFirstPageOfFiftyAndAnswersItsRows) {
  // The page reports 80 matches but holds two rows. This call hands back just the rows, so a
  // caller that needs the total has to use the paged search.
  backend.on("GET", kPreviewSearchPath,
             FakeAnswer::json(test::searchPageJson({test::searchRowJson("1", "Uno"), test::searchRowJson("2", "Dos")}, 80, 1)));

  const auto result = test::await(service.searchApps(AppSearchMode::automatic, "ios", "foto & co", "us"));

  ASSERT_TRUE(result.isSuccess());
  ASSERT_EQ(result.value().size(), 2);
  EXPECT_EQ(result.value()[1].title, "Dos");
  // The & in the text is sent as %26; left bare it would end q and start another parameter.
  EXPECT_EQ(backend.requests().first().query, "q=foto%20%26%20co&mode=auto&storefront=us&platform=ios&page=1&page_size=50");
}

TEST_F(PortfolioServiceTest, eachSearchPhaseAsksItsEndpointForTheGivenPage) {
  backend.on("GET", kLocalSearchPath, FakeAnswer::json(test::searchPageJson(Json::array({test::searchRowJson("1", "Uno")}), 120, 3)));
  backend.on("POST", kRefreshSearchPath, FakeAnswer::json(test::searchPageJson(Json::array({test::searchRowJson("2", "Dos")}), 121, 3)));
  // Shared by both calls and never fired, so neither is aborted.
  const AppSearchCancellation cancellation;

  const auto local = test::await(
      service.searchAppsPage(cancellation, AppSearchMode::developer, 3, AppSearchPhase::local, "acme", "s-1", "es"));
  const auto refreshed = test::await(
      service.searchAppsPage(cancellation, AppSearchMode::developer, 3, AppSearchPhase::refresh, "acme", "s-1", "es"));

  ASSERT_TRUE(local.isSuccess() && refreshed.isSuccess());
  // 120 is the total across pages, not the one row on this page.
  EXPECT_EQ(local.value().count, 120);
  EXPECT_EQ(local.value().page, 3);
  EXPECT_EQ(local.value().pageSize, 50);
  EXPECT_EQ(refreshed.value().items.first().title, "Dos");
  const auto& requests = backend.requests();
  ASSERT_EQ(requests.size(), 2);
  // The local phase leaves out the session id although it was given one; the refresh body below
  // carries it as search_session.
  EXPECT_EQ(requests[0].query, "q=acme&mode=developer&storefront=es&platform=ios&page=3&page_size=50");
  EXPECT_EQ(jsonText(requests[1].json()),
            R"({"q":"acme","mode":"developer","storefront":"es","platform":"ios","page":3,"page_size":50,"search_session":"s-1"})");
}

TEST_F(PortfolioServiceTest, theLocalSearchLeavesOutEveryParameterWithoutAValue) {
  backend.on("GET", kLocalSearchPath, FakeAnswer::json(test::searchPageJson(Json::array(), 0, 1)));

  // Called on the API service directly, because the portfolio service's paged search takes a mode,
  // a page and a text, and this test needs them absent.
  test::await(api->searchLocalApps(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
  test::await(api->searchLocalApps(std::nullopt, QStringLiteral("auto"), 2, QStringLiteral(""), std::nullopt));

  // Platform and page size are sent even when nothing is given. An empty text counts as a value
  // and goes out as q=, while an absent one drops the parameter.
  EXPECT_EQ(backend.requests()[0].query, "platform=ios&page_size=50");
  EXPECT_EQ(backend.requests()[1].query, "q=&mode=auto&platform=ios&page=2&page_size=50");
}

TEST_F(PortfolioServiceTest, firingTheCancellationAbortsBothPhasesInFlight) {
  // The long delay keeps the answers from arriving before the cancellation does.
  backend.on("GET", kLocalSearchPath, FakeAnswer::json(test::searchPageJson(Json::array(), 0, 1)).after(30s));
  backend.on("POST", kRefreshSearchPath, FakeAnswer::json(test::searchPageJson(Json::array(), 0, 1)).after(30s));
  AppSearchCancellation cancellation;

  // Started but not awaited, so both phases are in flight together, tied to the same cancellation.
  auto local = service.searchAppsPage(cancellation, AppSearchMode::keyword, 1, AppSearchPhase::local, "foto", "s", "us");
  auto refreshed =
      service.searchAppsPage(cancellation, AppSearchMode::keyword, 1, AppSearchPhase::refresh, "foto", "s", "us");
  // Cancelling before the requests went out would exercise the never-sent path at the end of this
  // test instead of the abort.
  waitForRequests(2);
  cancellation.cancel();

  // Pointers, because awaiting moves the Task, and the elements of a braced list are const and
  // could not be moved from.
  for (auto* phase : {&local, &refreshed}) {
    const auto result = test::await(std::move(*phase), 2s);  // answered now, not after the backend's 30 s
    ASSERT_TRUE(result.isFailure());
    // This transport type lets a caller tell a search it gave up from a real network fault.
    EXPECT_EQ(result.error().diagnostics()->transportType, "cancel");
    EXPECT_EQ(result.error().diagnostics()->context->action, DiagnosticAction::searchAppsPage);
  }

  // A search started with a cancellation that already fired is never sent.
  const auto late = test::await(
      service.searchAppsPage(cancellation, AppSearchMode::keyword, 2, AppSearchPhase::local, "foto", "s", "us"));
  EXPECT_TRUE(late.isFailure());
  // Still the two requests from before. A cancellation stays fired, so a new search needs a new
  // one.
  EXPECT_EQ(backend.requests().size(), 2);
}

// --- every operation: the failure's diagnostics, and a write's idempotency key ---

const QString kIdempotencyKey = QStringLiteral("mcp-call-0001");

// A fixed, recognisable key lets the test tell the caller's key from one made elsewhere.
CallContext keyed() {
  CallContext context;
  context.idempotencyKey = kIdempotencyKey;
  return context;
}

// The operations return Results of different types. Reducing them to an optional error lets one
// function signature hold them all; nullopt means the call succeeded, which the test using it
// treats as a failure.
template <typename T>
std::optional<AppError> errorOf(Task<Result<T>> call) {
  auto result = test::await(std::move(call));
  if (result.isSuccess()) return std::nullopt;
  return result.error();
}

struct OperationCase {
  const char* name;
  // Takes the service as a parameter because the table is built outside the fixture, whose service
  // is created anew for each test.
  std::function<std::optional<AppError>(DjangoPortfolioService&)> call;
  DiagnosticAction action;
  // Compared as a list, so the order counts as well as the values.
  QList<DiagnosticVariable> variables;
  // True for the rows that pass a keyed call context and must therefore show the key in the
  // request.
  bool write;
};
// Shows the row by name; the std::function inside it has no useful printed form.
void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

class EveryPortfolioOperation : public PortfolioServiceTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(EveryPortfolioOperation, failsInThePortfolioAreaWithItsFactsAndAWriteCarriesTheCallersKey) {
  const OperationCase& c = GetParam();  // the backend knows no route: every request answers 404

  const std::optional<AppError> error = c.call(service);

  ASSERT_TRUE(error.has_value());
  ASSERT_TRUE(error->diagnostics() && error->diagnostics()->context);
  const DiagnosticContext& context = *error->diagnostics()->context;
  EXPECT_EQ(context.area, DiagnosticArea::portfolio);
  EXPECT_EQ(context.action, c.action);
  EXPECT_EQ(context.phase, DiagnosticPhase::execution);
  EXPECT_EQ(context.variables, c.variables);
  EXPECT_EQ(error->diagnostics()->status, 404);
  // Exactly one request: the 404 must not be retried.
  ASSERT_EQ(backend.requests().size(), 1);
  const auto key = backend.requests().first().headers.value(kIdempotencyKeyHeader);
  // A write has to pass the caller's key on unchanged, so that a repeated call can be recognised
  // as the same one. For the other rows the check is just that this key does not turn up; another
  // value or none is accepted.
  if (c.write) EXPECT_EQ(key, kIdempotencyKey);
  else EXPECT_FALSE(key == kIdempotencyKey);
}

using V = DiagnosticVariable;
using Name = DiagnosticVariableName;

// The variables carry counts and flags instead of contents: a layout of one folder and two entries
// gives 1 and 2, an empty query gives queryPresent false and a missing folder gives folderPresent
// false. Names, ids and search text stay out of them.
INSTANTIATE_TEST_SUITE_P(
    Operations, EveryPortfolioOperation,
    ::testing::Values(
        OperationCase{"refresh", [](auto& s) { return errorOf(s.refresh(kPortfolioServiceOwner)); }, DiagnosticAction::refresh, {}, false},
        OperationCase{"saveLayout",
                      [](auto& s) { return errorOf(s.saveLayout({{.uuid = "f"}}, {trackedItem("a"), temporaryItem("b")}, keyed())); },
                      DiagnosticAction::saveLayout, {V(Name::folderCount, 1), V(Name::itemCount, 2)}, true},
        OperationCase{"createFolder", [](auto& s) { return errorOf(s.createFolder("F", keyed())); },
                      DiagnosticAction::createFolder, {}, true},
        OperationCase{"renameFolder", [](auto& s) { return errorOf(s.renameFolder("f", "F", keyed())); },
                      DiagnosticAction::renameFolder, {}, true},
        OperationCase{"deleteFolder", [](auto& s) { return errorOf(s.deleteFolder("f", keyed())); },
                      DiagnosticAction::deleteFolder, {}, true},
        OperationCase{"createTemporaryApp",
                      [](auto& s) { return errorOf(s.createTemporaryApp("f", "Idea", "us", keyed())); },
                      DiagnosticAction::createTemporaryApp, {V(Name::folderPresent, true)}, true},
        OperationCase{"updateTemporaryItem", [](auto& s) { return errorOf(s.updateItem(temporaryItem("p"), keyed())); },
                      DiagnosticAction::updateItem, {V(Name::temporary, true)}, true},
        OperationCase{"deleteTrackedItem", [](auto& s) { return errorOf(s.deleteItem(trackedItem("t"), kPortfolioServiceOwner, keyed())); },
                      DiagnosticAction::deleteItem, {V(Name::temporary, false)}, true},
        OperationCase{"deleteImpact", [](auto& s) { return errorOf(s.deleteImpact(trackedItem("t"))); },
                      DiagnosticAction::deleteImpact, {V(Name::temporary, false)}, false},
        OperationCase{"trackApp", [](auto& s) { return errorOf(s.trackApp(std::nullopt, "ios", "42", "us", keyed())); },
                      DiagnosticAction::trackApp, {V(Name::folderPresent, false)}, true},
        OperationCase{"searchApps", [](auto& s) { return errorOf(s.searchApps(AppSearchMode::id, "ios", "", "us")); },
                      DiagnosticAction::searchApps, {V(Name::queryPresent, false)}, false},
        OperationCase{"searchAppsPage",
                      [](auto& s) {
                        // The refresh phase is a POST, yet the call is given no context, so this
                        // row is marked as not being a write.
                        return errorOf(s.searchAppsPage(AppSearchCancellation(), AppSearchMode::url, 4,
                                                        AppSearchPhase::refresh, "q", "s", "us"));
                      },
                      DiagnosticAction::searchAppsPage, {V(Name::page, 4), V(Name::queryPresent, true)}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
