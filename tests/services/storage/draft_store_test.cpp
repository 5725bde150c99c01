// Unsent text kept in the real local cache: one entry per owner and key, read back without being
// removed, kept through a refresh of server data and a sign-out, erased with the local data, cut
// to its bound, and never an error for its caller.
#include "services/storage/draft_store.h"

#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/object_box_local_database_service.h"
#include "storage_test_support.h"
#include "support/memory_local_cache_service.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

const QString kDraftAna = QStringLiteral("ana@x.com");
const QString kDraftBob = QStringLiteral("bob@x.com");
const QString kDraftKey = QStringLiteral("metadata/tracked/app-1/us/title");

class DraftStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { test::await(database->open()); }
  void TearDown() override { test::await(database->close()); }

  std::optional<QString> take(const QString& owner, const QString& key = kDraftKey) {
    return test::await(drafts.take(owner, key));
  }

  VirtualClock clock;
  std::shared_ptr<ObjectBoxLocalDatabaseService> database = std::make_shared<ObjectBoxLocalDatabaseService>();
  std::shared_ptr<ObjectBoxLocalCacheService> cache = std::make_shared<ObjectBoxLocalCacheService>(database, clock);
  DraftStore drafts{cache, clock};
};

TEST_F(DraftStoreTest, aKeptTextIsReadBackPerOwnerAndKeyUntilRemoved) {
  test::await(drafts.put(kDraftAna, kDraftKey, QStringLiteral("uno")));
  test::await(drafts.put(kDraftAna, kDraftKey, QStringLiteral("dos")));
  test::await(drafts.put(kDraftBob, kDraftKey, QStringLiteral("de Bob")));
  EXPECT_EQ(take(kDraftAna), "dos");
  EXPECT_EQ(take(kDraftAna), "dos") << "reading leaves it stored";
  EXPECT_EQ(take(QStringLiteral(" ANA@x.com ")), "dos");
  EXPECT_EQ(take(kDraftBob), "de Bob");
  EXPECT_FALSE(take(kDraftAna, QStringLiteral("metadata/tracked/app-1/us/subtitle")));
  // An empty text is a text: the user cleared the field.
  test::await(drafts.put(kDraftAna, QStringLiteral("vacío"), QString()));
  EXPECT_EQ(take(kDraftAna, QStringLiteral("vacío")), QString());

  test::await(drafts.remove(kDraftAna, kDraftKey));
  EXPECT_FALSE(take(kDraftAna));
  EXPECT_EQ(take(kDraftBob), "de Bob");
  // 30 days after its last write it is gone.
  clock.advance(DraftStore::kLifetime);
  EXPECT_FALSE(take(kDraftBob));
}

// A confirmation compares with what is stored when its turn comes, not with what was put when
// the save was asked.
TEST_F(DraftStoreTest, aConfirmationRemovesOnlyACopyThatIsStillTheTextConfirmed) {
  test::await(drafts.put(kDraftAna, kDraftKey, QStringLiteral("uno")));
  test::await(drafts.put(kDraftBob, kDraftKey, QStringLiteral("uno")));
  // Queued behind the put of the newer text: compared with it.
  detach(drafts.put(kDraftAna, kDraftKey, QStringLiteral("dos")));
  test::await(drafts.removeIf(kDraftAna, kDraftKey, QStringLiteral("uno")));
  EXPECT_EQ(take(kDraftAna), "dos");
  test::await(drafts.removeIf(kDraftAna, kDraftKey, QStringLiteral("dos")));
  EXPECT_FALSE(take(kDraftAna));
  EXPECT_EQ(take(kDraftBob), "uno") << "another owner's copy stays";

  // Texts kept together: each confirmed one goes; what was kept beside them only with the last.
  const QString title = QStringLiteral("metadata/tracked/app-1/us/title");
  const QString subtitle = QStringLiteral("metadata/tracked/app-1/us/subtitle");
  const QString version = QStringLiteral("metadata/tracked/app-1/us/version");
  test::await(drafts.put(kDraftAna, title, QStringLiteral("Nuevo")));
  test::await(drafts.put(kDraftAna, subtitle, QStringLiteral("Sub")));
  test::await(drafts.put(kDraftAna, version, QStringLiteral("4")));
  test::await(drafts.removeIf(kDraftAna, {{title, QStringLiteral("Viejo")}, {subtitle, QStringLiteral("Sub")}}, {version}));
  EXPECT_EQ(take(kDraftAna, title), "Nuevo");
  EXPECT_FALSE(take(kDraftAna, subtitle));
  EXPECT_EQ(take(kDraftAna, version), "4") << "stays with the newer title";
  test::await(drafts.removeIf(kDraftAna, {{title, QStringLiteral("Nuevo")}, {subtitle, QStringLiteral("Sub")}}, {version}));
  EXPECT_FALSE(take(kDraftAna, title));
  EXPECT_FALSE(take(kDraftAna, version));
}

TEST_F(DraftStoreTest, refreshAndSignOutKeepTheTextAndErasingTheLocalDataDoesNot) {
  test::await(drafts.put(kDraftAna, kDraftKey, QStringLiteral("sin enviar")));
  test::await(cache->invalidate(kUnsentDraftNamespace, kDraftAna));
  EXPECT_EQ(take(kDraftAna), "sin enviar");
  test::await(cache->clearProtectedData());
  EXPECT_EQ(take(kDraftAna), "sin enviar");
  test::await(cache->clearPrivateData());
  EXPECT_FALSE(take(kDraftAna));
}

TEST_F(DraftStoreTest, aHugeTextIsKeptCutToItsBoundAndABrokenCacheFailsNothing) {
  test::await(drafts.put(kDraftAna, kDraftKey, QString(DraftStore::kMaxTextLength + 10, u'x')));
  EXPECT_EQ(take(kDraftAna)->size(), DraftStore::kMaxTextLength);
  // Its confirmation compares it as it was kept.
  test::await(drafts.removeIf(kDraftAna, kDraftKey, QString(DraftStore::kMaxTextLength + 10, u'x')));
  EXPECT_FALSE(take(kDraftAna));

  test::await(database->close());
  EXPECT_NO_THROW(test::await(drafts.put(kDraftAna, kDraftKey, QStringLiteral("y"))));
  EXPECT_FALSE(take(kDraftAna));
  EXPECT_NO_THROW(test::await(drafts.remove(kDraftAna, kDraftKey)));
  EXPECT_NO_THROW(test::await(drafts.removeIf(kDraftAna, kDraftKey, QStringLiteral("y"))));
  test::await(database->open());
}

TEST(DraftStoreWithoutDeletion, aCacheThatCannotDeleteLetsTheRemovedTextExpire) {
  // The interface's own removal, as a cache without deletion of single entries uses it.
  class ExpiringOnlyCache final : public LocalCacheService {
   public:
    explicit ExpiringOnlyCache(const Clock& clock) : memory(clock) {}
    Task<void> put(LocalCacheEntryBo entry) override { return memory.put(std::move(entry)); }
    Task<LocalCacheReadBo> read(LocalCacheNamespace ns, std::optional<QString> owner, QString key,
                                bool includeStale) override {
      return memory.read(ns, std::move(owner), std::move(key), includeStale);
    }
    Task<void> invalidate(LocalCacheNamespace ns, QString owner) override { return memory.invalidate(ns, std::move(owner)); }
    Task<void> clearPrivateData() override { return memory.clearPrivateData(); }
    Task<void> removeOtherOwners(QString owner) override { return memory.removeOtherOwners(std::move(owner)); }
    test::MemoryLocalCacheService memory;
  };
  VirtualClock clock;
  auto cache = std::make_shared<ExpiringOnlyCache>(clock);
  DraftStore drafts(cache, clock);
  test::await(drafts.put(kDraftAna, kDraftKey, QStringLiteral("texto")));
  test::await(drafts.remove(kDraftAna, kDraftKey));
  EXPECT_FALSE(test::await(drafts.take(kDraftAna, kDraftKey)));
  EXPECT_EQ(cache->memory.entries.size(), 1);
  EXPECT_EQ(cache->memory.entries.first().payload, QString());
}

}  // namespace
}  // namespace qv
