// The session state holder over the real expiry notifier and session recovery: after an expiry,
// another user's sign-in empties the ETag cache and the previous user's cache rows before it
// completes, while the same user keeps them.
#include "state/auth/global_cubit.h"

#include "services/auth/default_session_recovery_service.h"
#include "services/auth/session_expiration_notifier.h"
#include "services/storage/object_box_local_database_service.h"

#include "auth_state_fakes.h"

#include "support/async_wait.h"
#include "support/qt_printers.h"
#include "support/recording_observability_service.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;

// Used both to store the ETag and to look for it, so the two requests address the same resource.
const QString kCatalogPath = QStringLiteral("/api/v1/desktop/catalogs/storefronts/");

class GlobalCubitRecoveryTest : public ::testing::Test {
 protected:
  // Leaves every test at the same point: ana signed in, both caches filled, then her session
  // expired. The database has to be open before a row is stored, and the sign-in has to precede
  // the expiry for there to be a session to expire.
  void SetUp() override {
    test::await(database->open());
    cubit = std::make_unique<GlobalCubit>(auth, expiration, test::RecordingObservabilityService::create(), recovery,
                                          std::make_shared<test::ScriptedTwitchAuthService>(), clock);
    signInAs(QStringLiteral("ana@x.com"));
    fillCaches();
    expiration->notifyExpired();
    // The expiry is handled in response to the notification and gives the test no task to await,
    // so the event loop is pumped until the state shows the result.
    ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == GlobalStatus::reauthenticationRequired; }));
  }
  // The cubit goes first, so nothing it owns is still running against the database when that
  // closes.
  void TearDown() override {
    cubit.reset();
    test::await(database->close());
  }

  // The scripted service does not check credentials, so the answer is set to the user who is about
  // to sign in. The address is passed unchanged to both, blanks and capitals included.
  void signInAs(const QString& email) {
    auth->loginAnswer = Success{AuthResultBo(test::sessionFor(email))};
    test::await(cubit->login(email, QStringLiteral("secret")));
    ASSERT_EQ(cubit->state().status, GlobalStatus::authenticated);
  }

  void fillCaches() {
    HttpResponse answer;
    answer.statusCode = 200;
    // The inner quotes belong to the value, since HTTP entity tags are quoted strings.
    answer.headers = HttpHeaders{{QStringLiteral("etag"), QStringLiteral("\"v1\"")}};
    answer.setJson(Json{{"results", Json::array()}});
    answer.request = HttpRequest{.path = kCatalogPath};
    test::await(httpCache->onResponse(answer));
    LocalCacheEntryBo row;
    row.cacheNamespace = LocalCacheNamespace::apps;
    row.ownerUserId = QStringLiteral("ana@x.com");
    row.resourceKey = QStringLiteral("overview");
    row.payload = QStringLiteral("{}");
    row.cachedAt = clock.now();
    // The row has 15 minutes on a virtual clock that no test here advances, so its disappearance
    // can only come from clearing and not from age.
    row.expiresAt = clock.now() + 900s;
    test::await(localCache->put(row));
  }

  // The ETag is observed through its effect: a new request for the path leaves the cache service
  // with If-None-Match when an ETag is held for it.
  bool etagCached() {
    RequestStep step = test::await(httpCache->onRequest(HttpRequest{.path = kCatalogPath}));
    return step.passed().headers.value(QStringLiteral("If-None-Match")).has_value();
  }
  bool anaRowCached() {
    const LocalCacheReadBo read = test::await(
        localCache->read(LocalCacheNamespace::apps, QStringLiteral("ana@x.com"), QStringLiteral("overview")));
    // Any status other than missing counts, so a row that is present but out of date would still
    // be seen.
    return read.status != LocalCacheReadStatus::missing;
  }

  // Declared before localCache, which is constructed from it and from the database.
  VirtualClock clock;
  std::shared_ptr<ObjectBoxLocalDatabaseService> database = std::make_shared<ObjectBoxLocalDatabaseService>();
  std::shared_ptr<ConditionalHttpCacheService> httpCache = std::make_shared<ConditionalHttpCacheService>();
  std::shared_ptr<ObjectBoxLocalCacheService> localCache = std::make_shared<ObjectBoxLocalCacheService>(database, clock);
  std::shared_ptr<DefaultSessionRecoveryService> recovery =
      std::make_shared<DefaultSessionRecoveryService>(httpCache, localCache);
  std::shared_ptr<SessionExpirationNotifier> expiration = std::make_shared<SessionExpirationNotifier>();
  std::shared_ptr<test::ScriptedAuthenticationService> auth = std::make_shared<test::ScriptedAuthenticationService>();
  std::unique_ptr<GlobalCubit> cubit;
};

TEST_F(GlobalCubitRecoveryTest, AnotherUserFindsNothingOfThePreviousOne) {
  EXPECT_TRUE(expiration->isExpired());
  // These two assertions show that the caches are still filled after the expiry, so the later
  // checks prove that bob's sign-in emptied them.
  ASSERT_TRUE(etagCached());
  ASSERT_TRUE(anaRowCached());
  cubit->rememberSafeRoute(QStringLiteral("/workspace/apps"));
  signInAs(QStringLiteral("bob@x.com"));
  EXPECT_FALSE(etagCached());
  EXPECT_FALSE(anaRowCached());
  EXPECT_FALSE(cubit->state().restoreRoute);
  EXPECT_FALSE(expiration->isExpired());
}

TEST_F(GlobalCubitRecoveryTest, TheSameUserKeepsCachesAndRoute) {
  cubit->rememberSafeRoute(QStringLiteral("/workspace/apps"));
  // Blanks and capitals differ from the stored owner on purpose: the comparison of users has to
  // work on the normalised address, or ana would lose her own cache.
  signInAs(QStringLiteral(" ANA@x.com "));
  EXPECT_TRUE(etagCached());
  EXPECT_TRUE(anaRowCached());
  EXPECT_EQ(cubit->state().restoreRoute, QStringLiteral("/workspace/apps"));
  EXPECT_FALSE(expiration->isExpired());
}

}  // namespace
}  // namespace qv
