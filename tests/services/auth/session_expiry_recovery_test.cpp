// The session-expiry notifier's flag and signals, and session recovery over the ETag cache and
// the local cache: order, stopping at the first failure, and what each store forgets.
#include "services/auth/default_session_recovery_service.h"
#include "services/auth/session_expiration_notifier.h"
#include "services/http/http_client.h"
#include "services/storage/object_box_local_database_service.h"

#include "support/async_wait.h"
#include "support/fake_backend.h"

#include <QNetworkAccessManager>
#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace qv {
namespace {

// Listeners connected without a context object run directly inside the emitting call, so the
// counters can be checked on the very next line. Nothing here needs an event loop turn except
// dispose.
TEST(SessionExpirationNotifier, emitsOnEveryCallUntilDisposed) {
  SessionExpirationNotifier notifier;
  int expirations = 0;
  QStringList renewed;
  QObject::connect(&notifier, &SessionExpirationService::expirations, [&] {
    ++expirations;
    EXPECT_TRUE(notifier.isExpired()) << "the flag is set before listeners run";
  });
  QObject::connect(&notifier, &SessionExpirationService::renewals,
                   [&](const AuthSessionBo& session) { renewed << session.accessToken; });
  EXPECT_FALSE(notifier.isExpired());

  // The second call finds the flag already set and still emits, giving 2. The signal follows the
  // calls and not the change of the flag, so a listener has to cope with repeats.
  notifier.notifyExpired();
  notifier.notifyExpired();
  EXPECT_EQ(expirations, 2) << "delivered inside the call, also when the flag stays";
  EXPECT_TRUE(notifier.isExpired());
  notifier.notifyRenewed(AuthSessionBo{.accessToken = "a-1"});
  EXPECT_FALSE(notifier.isExpired());
  EXPECT_EQ(renewed, QStringList{"a-1"});

  // After dispose the two calls below reach no listener: the count stays at 2 and "a-2" is not
  // added to the list.
  test::await(notifier.dispose());
  notifier.notifyExpired();
  notifier.notifyRenewed(AuthSessionBo{.accessToken = "a-2"});
  EXPECT_EQ(expirations, 2);
  EXPECT_EQ(renewed, QStringList{"a-1"});
  EXPECT_FALSE(notifier.isExpired()) << "the flag still follows the calls";
}

// Records its calls into a shared log; may fail.
class RecordingParticipant final : public SafeDraftPersistence {
 public:
  RecordingParticipant(QString name, QStringList& log, bool fails = false) : m_name(std::move(name)), m_log(&log), m_fails(fails) {}

  // The name is logged before the throw, so a failing participant still shows up in the log. The
  // co_return makes this a coroutine even on the failing path, so the exception goes to the Task's
  // promise and comes out where the Task is awaited.
  Task<void> clearProtectedData() override {
    *m_log << m_name + ".clear";
    if (m_fails) throw std::runtime_error("clear failed");
    co_return;
  }
  Task<void> preserveAllowedDrafts() override {
    *m_log << m_name + ".preserve";
    if (m_fails) throw std::runtime_error("preserve failed");
    co_return;
  }

 private:
  QString m_name;
  // Not owned. The log has to outlive the participant, which is why the test declares it before
  // the recovery service.
  QStringList* m_log;
  bool m_fails;
};

TEST(DefaultSessionRecoveryService, runsParticipantsInOrderAndStopsAtTheFirstFailure) {
  struct Case {
    bool firstFails;
    QStringList clearLog;
    QStringList preserveLog;
  };
  // With firstFails set, "etag" logs its call and throws, "local" is not reached, and the log ends
  // as just {"etag.clear"}. Without it both names appear in list order.
  const Case cases[] = {
      {false, {"etag.clear", "local.clear"}, {"etag.preserve", "local.preserve"}},
      {true, {"etag.clear"}, {"etag.preserve"}},
  };
  for (const Case& c : cases) {
    QStringList log;
    DefaultSessionRecoveryService recovery({std::make_shared<RecordingParticipant>("etag", log, c.firstFails),
                                            std::make_shared<RecordingParticipant>("local", log)});
    if (c.firstFails) {
      EXPECT_THROW(test::await(recovery.clearProtectedData()), std::runtime_error);
    } else {
      test::await(recovery.clearProtectedData());
    }
    EXPECT_EQ(log, c.clearLog);
    // The same service goes on to the second operation, so this also shows that a failed clear
    // does not keep a later preserve from reaching the first participant.
    log.clear();
    if (c.firstFails) {
      EXPECT_THROW(test::await(recovery.preserveAllowedDrafts()), std::runtime_error);
    } else {
      test::await(recovery.preserveAllowedDrafts());
    }
    EXPECT_EQ(log, c.preserveLog);
  }
}

class SessionRecoveryStoresTest : public ::testing::Test {
 protected:
  // The order matters: the database must be open before the puts, and the interceptor must be in
  // place before the GET so that it sees the ETag. Afterwards the ETag cache knows one answer and
  // the local cache holds an entry owned by "ana" and one without an owner.
  void SetUp() override {
    test::await(database->open());
    client.addInterceptor(httpCache);
    backend.on("GET", kCatalog, FakeAnswer::json({{"storefronts", 1}}).withHeader("ETag", "\"s1\""));
    test::await(client.get(kCatalog));
    test::await(localCache->put(entry(LocalCacheNamespace::apps, QStringLiteral("ana"))));
    test::await(localCache->put(entry(LocalCacheNamespace::catalogs, std::nullopt)));
  }
  void TearDown() override { test::await(database->close()); }

  using FakeAnswer = test::FakeAnswer;
  const QString kCatalog = QStringLiteral("/api/v1/desktop/catalogs/storefronts/");

  // Entries expire 900 s after the virtual now, and the tests do not advance the clock, so a
  // surviving entry reads as fresh and not as stale.
  LocalCacheEntryBo entry(LocalCacheNamespace ns, std::optional<QString> owner) const {
    return LocalCacheEntryBo{.cacheNamespace = ns, .resourceKey = "k", .payload = "{}", .ownerUserId = owner,
                             .cachedAt = clock.now(), .expiresAt = clock.now() + 900s, .syncToken = {},
                             .sourceUpdatedAt = {}};
  }
  LocalCacheReadStatus localStatus(LocalCacheNamespace ns, std::optional<QString> owner) {
    return test::await(localCache->read(ns, owner, QStringLiteral("k"))).status;
  }
  // Repeats the GET and looks for If-None-Match in what the backend received, which is there while
  // the cache still holds the ETag. The answer carries the ETag again and can refill the cache, so
  // ask once, after the step under test.
  bool revalidates() {
    test::await(client.get(kCatalog));
    return backend.requests().last().headers.contains("If-None-Match");
  }

  // Declaration order is initialisation order: the clock comes first because the backend, the
  // client and the local cache take it.
  VirtualClock clock;
  test::FakeBackend backend{clock};
  HttpClient client{std::make_shared<QNetworkAccessManager>(), HttpClientOptions::backend(backend.baseUrl()), clock};
  std::shared_ptr<ObjectBoxLocalDatabaseService> database = std::make_shared<ObjectBoxLocalDatabaseService>();
  std::shared_ptr<ConditionalHttpCacheService> httpCache = std::make_shared<ConditionalHttpCacheService>();
  std::shared_ptr<ObjectBoxLocalCacheService> localCache = std::make_shared<ObjectBoxLocalCacheService>(database, clock);
  // The list order is the clearing order. httpCache is the same object the client uses as
  // interceptor, so clearing it here shows in the client's next request.
  DefaultSessionRecoveryService recovery{httpCache, localCache};
};

TEST_F(SessionRecoveryStoresTest, preservingDraftsTouchesNeitherStore) {
  test::await(recovery.preserveAllowedDrafts());
  EXPECT_TRUE(revalidates());
  EXPECT_EQ(localStatus(LocalCacheNamespace::apps, QStringLiteral("ana")), LocalCacheReadStatus::fresh);
}

TEST_F(SessionRecoveryStoresTest, clearingEmptiesTheEtagCacheThenTheOwnedLocalEntries) {
  test::await(recovery.clearProtectedData());
  EXPECT_FALSE(revalidates());
  EXPECT_EQ(localStatus(LocalCacheNamespace::apps, QStringLiteral("ana")), LocalCacheReadStatus::missing);
  // The entry without an owner belongs to no user and survives the clear.
  EXPECT_EQ(localStatus(LocalCacheNamespace::catalogs, std::nullopt), LocalCacheReadStatus::fresh);
}

TEST_F(SessionRecoveryStoresTest, aFailingLocalCacheFailsTheRecoveryAfterTheEtagCacheWasEmptied) {
  // A closed database makes the second participant fail after the first has done its work. There
  // is no rollback, so the ETag stays forgotten.
  test::await(database->close());
  EXPECT_ANY_THROW(test::await(recovery.clearProtectedData()));
  EXPECT_FALSE(revalidates());
  // Reopened so the entry can be read. It is still fresh, so the failed clear removed nothing from
  // the local cache.
  test::await(database->open());
  EXPECT_EQ(localStatus(LocalCacheNamespace::apps, QStringLiteral("ana")), LocalCacheReadStatus::fresh);
}

}  // namespace
}  // namespace qv
