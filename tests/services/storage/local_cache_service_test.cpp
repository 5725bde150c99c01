// The expiring local cache: one row per storage key, the ownership rule, the expiry rule, the
// clearing operations (leaving nothing readable in the files, dropping other owners at sign-in),
// an owner's unsaved keyword notes, and how it fails when the database is closed or holds
// damaged rows.
#include "entities/storage/local_cache_mapper.h"
#include "entities/storage/storage_errors.h"
#include "raw_database.h"
#include "services/storage/local_store.h"
#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/object_box_local_database_service.h"
#include "storage_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace qv {
namespace {

using namespace std::chrono_literals;
using Ns = LocalCacheNamespace;

const QString kCacheOwner = QStringLiteral("ana@x.com");
const QString kBob = QStringLiteral("bob@x.com");

// Each test gets an open database, a cache on top of it and a clock that moves only when told to.
// The clock and the database are declared before the cache because the cache is built from them.
class LocalCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { test::await(database->open()); }
  void TearDown() override { test::await(database->close()); }

  // Both times come from the virtual clock, so an entry can be compared exactly after a read.
  // expiresIn may be zero or negative to build an entry that is already expired when it is put.
  LocalCacheEntryBo entry(Ns ns, std::optional<QString> owner, QString key, QString payload = QStringLiteral("{}"),
                          Duration expiresIn = 900s) const {
    LocalCacheEntryBo e;
    e.cacheNamespace = ns;
    e.ownerUserId = std::move(owner);
    e.resourceKey = std::move(key);
    e.payload = std::move(payload);
    e.cachedAt = clock.now();
    e.expiresAt = clock.now() + expiresIn;
    return e;
  }

  // Reaches the database file directly, past the cache service, so tests can see rows as they are
  // stored and plant rows that put() would not write.
  test::RawDatabase raw() const {
    return test::RawDatabase(QDir(ObjectBoxLocalDatabaseService::directory()).filePath(QString::fromLatin1(LocalStore::kFileName)));
  }

  // Sorted by key, so the expected lists must be written in that order: '_' comes before the
  // letters, and '#' before '|'.
  QStringList storedKeys() {
    QStringList keys;
    for (const auto& row : raw().rows(QStringLiteral("SELECT storage_key FROM local_cache_entry ORDER BY storage_key")))
      keys.append(row[0].toString());
    return keys;
  }

  // Takes nine values in the order of the columns named in the statement. The id is left out for
  // the engine to assign, and nothing here checks the values, which is how damaged rows get in.
  void insertRawRow(const QVariantList& values) {
    raw().exec(QStringLiteral("INSERT INTO local_cache_entry (storage_key, namespace, resource_key, owner_user_id, payload,"
                              " cached_at_epoch_seconds, expires_at_epoch_seconds, sync_token, source_updated_at_epoch_seconds)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               values);
  }

  VirtualClock clock;
  std::shared_ptr<ObjectBoxLocalDatabaseService> database = std::make_shared<ObjectBoxLocalDatabaseService>();
  ObjectBoxLocalCacheService cache{database, clock};
};

TEST(LocalCacheMapper, storageKeyNormalisesOwnerAndResourceKey) {
  EXPECT_EQ(LocalCacheMapper::storageKey(Ns::apps, QStringLiteral(" Ana"), QStringLiteral("overview-v1")),
            QStringLiteral("ana|apps|overview-v1"));
  EXPECT_EQ(LocalCacheMapper::storageKey(Ns::catalogs, std::nullopt, QStringLiteral("k")), QStringLiteral("_global|catalogs|k"));
  EXPECT_EQ(LocalCacheMapper::storageKey(Ns::trackedKeywords, QStringLiteral("ANA@X.com "), QStringLiteral(" p1 ")),
            QStringLiteral("ana@x.com|trackedKeywords|p1"));
}

TEST(LocalCacheNamespaceStorage, namesRoundTripAndUnknownNamesAreRefused) {
  for (Ns ns : kAllLocalCacheNamespaces) EXPECT_EQ(LocalCacheNamespaceStorage::parse(LocalCacheNamespaceStorage::name(ns)), ns);
  EXPECT_EQ(LocalCacheNamespaceStorage::name(Ns::appSnapshots), QStringLiteral("appSnapshots"));
  // "Apps" differs from a valid name only in case, so parsing has to be case sensitive.
  for (const char* unknown : {"Apps", "tracked_keywords", ""}) {
    // ADD_FAILURE is reached only when parse() returns. An exception of another type is not caught
    // here and fails the test as well.
    try {
      LocalCacheNamespaceStorage::parse(QString::fromLatin1(unknown));
      ADD_FAILURE() << unknown << " was accepted";
    } catch (const StorageFormatError& error) {
      EXPECT_STREQ(error.what(), "Unknown cache namespace.");
    }
  }
}

TEST_F(LocalCacheTest, entriesRoundTripWithWholeSecondsAndAbsentOptionals) {
  LocalCacheEntryBo full = entry(Ns::histories, kCacheOwner, QStringLiteral("ranks"), QStringLiteral("{\"a\":[1,2]}"));
  full.syncToken = QStringLiteral("sync-1");
  full.sourceUpdatedAt = Instant(1'690'000'000s);
  // The sparse counterpart of the full entry: no owner, no sync token, no source time and an empty
  // payload. The empty payload must come back as an entry, not as a miss.
  LocalCacheEntryBo bare = entry(Ns::catalogs, std::nullopt, QStringLiteral("storefronts"), QString());
  bare.cachedAt += 900ms;  // the fraction is dropped when stored
  test::await(cache.put(full));
  test::await(cache.put(bare));

  EXPECT_EQ(test::await(cache.read(Ns::histories, kCacheOwner, QStringLiteral("ranks"))),
            (LocalCacheReadBo{LocalCacheReadStatus::fresh, full}));
  const LocalCacheReadBo read = test::await(cache.read(Ns::catalogs, std::nullopt, QStringLiteral("storefronts")));
  ASSERT_TRUE(read.entry);
  // The entry was put with clock.now() plus 900 ms, so equality with clock.now() shows that the
  // fraction was cut off and not rounded up to the next second.
  EXPECT_EQ(read.entry->cachedAt, clock.now());
  EXPECT_EQ(read.entry->payload, QString());
  EXPECT_EQ(read.entry->ownerUserId, std::nullopt);
  EXPECT_EQ(read.entry->syncToken, std::nullopt);
  EXPECT_EQ(read.entry->sourceUpdatedAt, std::nullopt);
  // A key that was never stored is an ordinary answer with the status missing, not an error.
  EXPECT_EQ(test::await(cache.read(Ns::histories, kCacheOwner, QStringLiteral("never-stored"))),
            (LocalCacheReadBo{LocalCacheReadStatus::missing, std::nullopt}));
}

TEST_F(LocalCacheTest, keysThatNormaliseAlikeShareOneRowThatKeepsTheFirstId) {
  test::await(cache.put(entry(Ns::apps, kCacheOwner, QStringLiteral("overview-v1"), QStringLiteral("first"))));
  // The id is noted before the second put, so the test can tell an update in place from a delete
  // followed by an insert.
  const qlonglong firstId = raw().rows(QStringLiteral("SELECT id FROM local_cache_entry"))[0][0].toLongLong();
  // Moves the clock so that the two puts carry different times: the second is stored as
  // 1'700'000'000 + 60.
  clock.advance(60s);
  test::await(cache.put(entry(Ns::apps, QStringLiteral("  ANA@x.com "), QStringLiteral(" overview-v1 "), QStringLiteral("second"))));

  const auto rows = raw().rows(QStringLiteral(
      "SELECT id, storage_key, resource_key, owner_user_id, payload, cached_at_epoch_seconds FROM local_cache_entry"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].toLongLong(), firstId);
  EXPECT_EQ(rows[0][1].toString(), QStringLiteral("ana@x.com|apps|overview-v1"));
  EXPECT_EQ(rows[0][2].toString(), QStringLiteral(" overview-v1 ")) << "the row keeps the key as last given";
  EXPECT_EQ(rows[0][3].toString(), kCacheOwner);
  EXPECT_EQ(rows[0][4].toString(), QStringLiteral("second"));
  EXPECT_EQ(rows[0][5].toLongLong(), 1'700'000'060);
  const LocalCacheReadBo read = test::await(cache.read(Ns::apps, QStringLiteral("Ana@X.com"), QStringLiteral("overview-v1")));
  ASSERT_TRUE(read.entry);
  EXPECT_EQ(read.entry->payload, QStringLiteral("second"));
}

// The lifetime and the elapsed time are separate so that an entry can be expired from the start or
// run out while the clock moves.
struct ExpiryCase {
  const char* name;
  Duration expiresIn;  // from the moment of the put
  Duration elapsed;    // before the read
  bool includeStale;
  LocalCacheReadStatus status;
  bool hasEntry;
};
// Keeps failure messages readable, as GoogleTest would otherwise print the struct as bytes.
void PrintTo(const ExpiryCase& c, std::ostream* os) { *os << c.name; }


// Uses WithParamInterface and not TestWithParam, because LocalCacheTest already derives from
// ::testing::Test and a second Test base would make the class ambiguous.
class LocalCacheExpiry : public LocalCacheTest, public ::testing::WithParamInterface<ExpiryCase> {};

TEST_P(LocalCacheExpiry, readReportsFreshnessAgainstTheClock) {
  const ExpiryCase& c = GetParam();
  test::await(cache.put(entry(Ns::trackedKeywords, kCacheOwner, QStringLiteral("page-1"), QStringLiteral("{}"), c.expiresIn)));
  clock.advance(c.elapsed);
  const LocalCacheReadBo read = test::await(cache.read(Ns::trackedKeywords, kCacheOwner, QStringLiteral("page-1"), c.includeStale));
  EXPECT_EQ(read.status, c.status);
  // includeStale affects the entry and not the status: an expired row read without it still
  // reports stale, but the entry is held back.
  EXPECT_EQ(read.entry.has_value(), c.hasEntry);
  EXPECT_EQ(raw().count(QStringLiteral("local_cache_entry")), 1) << "reading never deletes";
}

// An entry is fresh only while the clock is before its expiry, and the exact moment of expiry
// counts as stale. With a lifetime of 900 s, a read after 899.5 s is fresh and one after 900 s is
// stale.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalCacheExpiry,
    ::testing::Values(ExpiryCase{"expiresExactlyNow", 0s, 0s, true, LocalCacheReadStatus::stale, true},
                      ExpiryCase{"expiresOneSecondLater", 1s, 0s, true, LocalCacheReadStatus::fresh, true},
                      ExpiryCase{"expiredASecondAgo", -1s, 0s, true, LocalCacheReadStatus::stale, true},
                      ExpiryCase{"lifetimeRunsOutOnTheClock", 900s, 900s, true, LocalCacheReadStatus::stale, true},
                      ExpiryCase{"halfASecondBeforeExpiry", 900s, 899'500ms, true, LocalCacheReadStatus::fresh, true},
                      ExpiryCase{"staleWithoutStaleEntries", 0s, 0s, false, LocalCacheReadStatus::stale, false},
                      ExpiryCase{"freshWithoutStaleEntries", 1s, 0s, false, LocalCacheReadStatus::fresh, true}),
    [](const auto& info) { return std::string(info.param.name); });

// One combination of namespace and owner that breaks the ownership rule, with the message expected
// for it.
struct OwnershipCase {
  const char* name;
  Ns ns;
  std::optional<QString> owner;
  const char* message;
};
void PrintTo(const OwnershipCase& c, std::ostream* os) { *os << c.name; }


class LocalCacheOwnership : public LocalCacheTest, public ::testing::WithParamInterface<OwnershipCase> {};

TEST_P(LocalCacheOwnership, everyOperationNamingTheNamespaceRefusesTheOwner) {
  const OwnershipCase& c = GetParam();
  // The read lambda is itself a coroutine that uses the closure's captures, so the closures are
  // kept in this vector for as long as their tasks run.
  std::vector<std::function<Task<void>()>> operations = {
      [&]() -> Task<void> { return cache.put(entry(c.ns, c.owner, QStringLiteral("k"))); },
      [&]() -> Task<void> { co_await cache.read(c.ns, c.owner, QStringLiteral("k")); },
  };
  // invalidate() takes a plain QString, so the case without an owner cannot be expressed for it
  // and is left out.
  if (c.owner) operations.push_back([&]() -> Task<void> { return cache.invalidate(c.ns, *c.owner); });

  for (const auto& operation : operations) {
    const auto error = test::failureOf<StorageArgumentError>(operation());
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), c.message);
    EXPECT_EQ(error->name(), QStringLiteral("ownerUserId"));
    // The error carries the owner as the caller gave it: three blanks stay three blanks, and an
    // absent owner stays nullopt.
    EXPECT_EQ(error->invalidValue(), c.owner);
  }
  // The refusal comes before anything is written, so the refused put leaves no row.
  EXPECT_EQ(raw().count(QStringLiteral("local_cache_entry")), 0);
}

const char* const kGlobalOwned = "Global catalog entries cannot have a user owner.";
const char* const kPrivateUnowned = "Private cache entries require an owner user id.";

// An empty owner is not the same as no owner. A global catalog refuses even "", while a private
// namespace treats blanks as a missing owner.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalCacheOwnership,
    ::testing::Values(OwnershipCase{"catalogWithEmptyOwner", Ns::catalogs, QStringLiteral(""), kGlobalOwned},
                      OwnershipCase{"catalogWithOwner", Ns::catalogs, QStringLiteral("ana@x.com"), kGlobalOwned},
                      OwnershipCase{"privateWithBlankOwner", Ns::trackedKeywords, QStringLiteral("   "), kPrivateUnowned},
                      OwnershipCase{"privateWithoutOwner", Ns::apps, std::nullopt, kPrivateUnowned}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalCacheTest, invalidateRemovesOnlyThatNamespaceOfThatOwner) {
  test::await(cache.put(entry(Ns::apps, kCacheOwner, QStringLiteral("overview-v1"))));
  test::await(cache.put(entry(Ns::apps, kCacheOwner, QStringLiteral("search"))));
  test::await(cache.put(entry(Ns::trackedKeywords, kCacheOwner, QStringLiteral("page-1"))));
  test::await(cache.put(entry(Ns::apps, kBob, QStringLiteral("overview-v1"))));
  test::await(cache.put(entry(Ns::catalogs, std::nullopt, QStringLiteral("storefronts"))));

  test::await(cache.invalidate(Ns::apps, QStringLiteral("ANA@x.com")));
  EXPECT_EQ(storedKeys(), (QStringList{QStringLiteral("_global|catalogs|storefronts"), QStringLiteral("ana@x.com|trackedKeywords|page-1"),
                                       QStringLiteral("bob@x.com|apps|overview-v1")}));
}

TEST_F(LocalCacheTest, clearingPrivateDataKeepsOnlyGlobalCatalogEntries) {
  // Both clears give the same result for the namespaces used here. They differ for unsent drafts,
  // which clearProtectedData keeps and clearPrivateData removes.
  const std::vector<std::pair<const char*, std::function<Task<void>()>>> clears = {
      {"clearPrivateData", [&] { return cache.clearPrivateData(); }},
      {"clearProtectedData", [&] { return cache.clearProtectedData(); }},
  };
  for (const auto& [name, clear] : clears) {
    SCOPED_TRACE(name);
    // The rows are put again in each round because the previous clear removed them. The catalog
    // row survived that clear and is rewritten under its own key, so the count below is 3 in both
    // rounds.
    test::await(cache.put(entry(Ns::apps, kCacheOwner, QStringLiteral("overview-v1"))));
    test::await(cache.put(entry(Ns::histories, kBob, QStringLiteral("ranks"))));
    test::await(cache.put(entry(Ns::catalogs, std::nullopt, QStringLiteral("storefronts"))));

    test::await(cache.preserveAllowedDrafts());
    EXPECT_EQ(raw().count(QStringLiteral("local_cache_entry")), 3) << "preserving drafts touches nothing";
    test::await(clear());
    EXPECT_EQ(storedKeys(), QStringList{QStringLiteral("_global|catalogs|storefronts")});
  }
}

TEST_F(LocalCacheTest, everyOperationFailsOnceTheDatabaseIsClosed) {
  // TearDown closes the database once more after this, so closing it twice must be harmless.
  test::await(database->close());
  const std::vector<std::function<Task<void>()>> operations = {
      [&] { return cache.put(entry(Ns::apps, kCacheOwner, QStringLiteral("k"))); },
      [&]() -> Task<void> { co_await cache.read(Ns::apps, kCacheOwner, QStringLiteral("k")); },
      [&] { return cache.invalidate(Ns::apps, kCacheOwner); },
      [&] { return cache.clearPrivateData(); },
      [&] { return cache.clearProtectedData(); },
  };
  for (const auto& operation : operations) {
    const auto error = test::failureOf<StorageStateError>(operation());
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "The local database is not open.");
  }
}

// A row written past the service with one unacceptable field, except for the last case, which sits
// on the limits of the accepted range.
struct DamagedRowCase {
  const char* name;
  QString cacheNamespace;
  qlonglong cachedAt;
  qlonglong expiresAt;
  QVariant sourceUpdatedAt;
  const char* message;  // nullptr when the row reads back
};
void PrintTo(const DamagedRowCase& c, std::ostream* os) { *os << c.name; }


class LocalCacheDamagedRow : public LocalCacheTest, public ::testing::WithParamInterface<DamagedRowCase> {};

TEST_P(LocalCacheDamagedRow, readReportsTheRowAndTheNextPutReplacesIt) {
  const DamagedRowCase& c = GetParam();
  // The row is stored under the very key that the read below builds, so the read finds it and has
  // to convert its damaged fields.
  insertRawRow({QStringLiteral("ana@x.com|apps|k"), c.cacheNamespace, QStringLiteral("k"), kCacheOwner, QStringLiteral("{}"), c.cachedAt,
                c.expiresAt, QVariant(), c.sourceUpdatedAt});
  // A healthy row of another owner, there for the invalidate() further down to have something to
  // remove.
  insertRawRow({QStringLiteral("bob@x.com|apps|k"), QStringLiteral("apps"), QStringLiteral("k"), kBob, QStringLiteral("{}"), 0, 0,
                QVariant(), QVariant()});

  if (c.message) {
    const auto error = test::failureOf<StorageFormatError>(cache.read(Ns::apps, kCacheOwner, QStringLiteral("k")));
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), c.message);
  } else {
    // The expiry is second 0, far behind the clock, so the row is readable but stale.
    EXPECT_EQ(test::await(cache.read(Ns::apps, kCacheOwner, QStringLiteral("k"))).status, LocalCacheReadStatus::stale);
  }

  // The put finds the old row by its storage key and must not need to convert it. Otherwise a
  // damaged row would block its key for good.
  test::await(cache.put(entry(Ns::apps, kCacheOwner, QStringLiteral("k"), QStringLiteral("fresh"))));
  const LocalCacheReadBo read = test::await(cache.read(Ns::apps, kCacheOwner, QStringLiteral("k")));
  ASSERT_TRUE(read.entry);
  EXPECT_EQ(read.entry->payload, QStringLiteral("fresh"));

  // Clearing does not convert rows, so a damaged neighbour never blocks it.
  insertRawRow({QStringLiteral("ana@x.com|apps|bad"), QStringLiteral("nope"), QStringLiteral("bad"), kCacheOwner, QStringLiteral("{}"), -1,
                -1, QVariant(), QVariant()});
  // Bob's row goes through invalidate() and the remaining two through clearPrivateData(), both
  // with a row present whose namespace cannot be parsed.
  test::await(cache.invalidate(Ns::apps, kBob));
  test::await(cache.clearPrivateData());
  EXPECT_EQ(raw().count(QStringLiteral("local_cache_entry")), 0);
}

const char* const kBadTime = "UTC timestamp must contain Unix epoch seconds.";

// Times are accepted from 0 to 253'402'300'799, the last second of the year 9999, so one second
// more is refused. The last case also shows that a row cached after its own expiry still reads
// back: the order of the two times is not checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalCacheDamagedRow,
    ::testing::Values(DamagedRowCase{"unknownNamespace", QStringLiteral("Apps"), 0, 0, QVariant(), "Unknown cache namespace."},
                      DamagedRowCase{"negativeExpiry", QStringLiteral("apps"), 0, -1, QVariant(), kBadTime},
                      DamagedRowCase{"cachedAfterYear9999", QStringLiteral("apps"), 253'402'300'800, 0, QVariant(), kBadTime},
                      DamagedRowCase{"negativeSourceTime", QStringLiteral("apps"), 0, 0, QVariant(qlonglong(-5)), kBadTime},
                      DamagedRowCase{"rangeLimitsReadBack", QStringLiteral("apps"), 253'402'300'799, 0,
                                     QVariant(qlonglong(0)), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalCacheTest, anEngineFailureFailsThePutAndKeepsThePreviousRow) {
  test::await(cache.put(entry(Ns::apps, kCacheOwner, QStringLiteral("k"), QStringLiteral("kept"))));
  // The trigger aborts every UPDATE on the table. It is created after the first put, and the
  // second put to the same key updates the existing row, so that is the statement that fails.
  raw().exec(QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON local_cache_entry BEGIN SELECT RAISE(ABORT, 'disk full'); END"));

  EXPECT_TRUE(test::failureOf<StorageEngineError>(cache.put(entry(Ns::apps, kCacheOwner, QStringLiteral("k"), QStringLiteral("lost")))));
  // The failed put must leave the old row whole, so the payload is still "kept" and not "lost".
  const LocalCacheReadBo read = test::await(cache.read(Ns::apps, kCacheOwner, QStringLiteral("k")));
  ASSERT_TRUE(read.entry);
  EXPECT_EQ(read.entry->payload, QStringLiteral("kept"));
}

// The bytes of the database file and of its log and shared-memory index, whichever exist.
QByteArray localStoreFileBytes() {
  const QString main = QDir(ObjectBoxLocalDatabaseService::directory()).filePath(QString::fromLatin1(LocalStore::kFileName));
  QByteArray bytes;
  // SQLite in write-ahead mode keeps recent pages in the -wal file beside the database. Looking at
  // the main file alone could miss text that has not been moved there yet.
  for (const QString& path : {main, main + QStringLiteral("-wal"), main + QStringLiteral("-shm")}) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) bytes += file.readAll();
  }
  return bytes;
}

// Written before a clear, in every shape a user's data takes: small rows rewritten several times,
// a payload larger than a page, the owner key itself. None of it may be found in any file after.
TEST_F(LocalCacheTest, clearingPrivateDataLeavesNoneOfItReadableInTheDatabaseFiles) {
  const QString owner = QStringLiteral("marker.owner@x.com");
  const QString secret = QStringLiteral("NOTA-PRIVADA-7f3a");
  // Rewriting one row five times leaves older versions of its text behind in freed space or in the
  // log, and these have to disappear as well.
  for (int version = 0; version < 5; ++version) {
    test::await(cache.put(entry(Ns::trackedKeywords, owner, QStringLiteral("page-1"),
                                QStringLiteral("{\"note\":\"%1 v%2\"}").arg(secret).arg(version))));
  }
  // The marker and a blank are 18 characters, repeated 2000 times: a payload of about 36,000 bytes
  // that does not fit in one default page of 4096.
  test::await(cache.put(entry(Ns::apps, owner, QStringLiteral("overview-v1"),
                              QStringLiteral("{\"apps\":\"%1\"}").arg(QString(secret + QLatin1Char(' ')).repeated(2000)))));
  test::await(cache.put(entry(Ns::catalogs, std::nullopt, QStringLiteral("storefronts"), QStringLiteral("{\"us\":1}"))));
  // Without this check the test would also pass if the marker had never reached the files.
  ASSERT_TRUE(localStoreFileBytes().contains(secret.toUtf8())) << "the marker must be on disk to begin with";

  // By default a delete in SQLite frees the space without overwriting it, and the log keeps
  // earlier page contents. Removing the rows is therefore not enough to pass the checks below.
  test::await(cache.clearPrivateData());
  const QByteArray files = localStoreFileBytes();
  EXPECT_FALSE(files.contains(secret.toUtf8()));
  EXPECT_FALSE(files.contains(owner.toUtf8()));
  // Also shows that the bytes come from the database in use and that the checks above did not
  // search an empty array.
  EXPECT_TRUE(files.contains(QByteArrayLiteral("storefronts"))) << "global entries stay";
  // QFileInfo::size() gives 0 for a file that does not exist, so a deleted log passes as well as
  // an emptied one.
  EXPECT_EQ(QFileInfo(QDir(ObjectBoxLocalDatabaseService::directory()).filePath(QString::fromLatin1(LocalStore::kFileName)) +
                      QStringLiteral("-wal"))
                .size(),
            0)
      << "the log is emptied";
}

// What an earlier user left cached goes at the next sign-in; the signed-in owner's own rows (its
// demo scope included), global entries and any owner's unsent academy progress stay. Owners that
// merely begin like the signed-in one are others.
TEST_F(LocalCacheTest, removingOtherOwnersKeepsTheOwnerItsScopesTheCatalogAndUnsentProgress) {
  const QString bobSecret = QStringLiteral("BOB-PORTAFOLIO-91c2");
  test::await(cache.put(entry(Ns::apps, kCacheOwner, QStringLiteral("overview-v1"))));
  test::await(cache.put(entry(Ns::trackedKeywords, kCacheOwner + QStringLiteral("#demo"), QStringLiteral("page-1"))));
  test::await(cache.put(entry(Ns::apps, kBob, QStringLiteral("overview-v1"), QStringLiteral("{\"p\":\"%1\"}").arg(bobSecret))));
  test::await(cache.put(entry(Ns::apps, kBob + QStringLiteral("#demo"), QStringLiteral("overview-v1"))));
  // Bob has two rows in the same namespace. Only the one with the academy progress key is spared,
  // so the exception depends on the resource key and not on the namespace.
  test::await(cache.put(entry(Ns::histories, kBob, kAcademyProgressResourceKey)));
  test::await(cache.put(entry(Ns::histories, kBob, QStringLiteral("ranks"))));
  test::await(cache.put(entry(Ns::apps, QStringLiteral("ana@x.com.ar"), QStringLiteral("overview-v1"))));
  test::await(cache.put(entry(Ns::apps, QStringLiteral("ana@x.co"), QStringLiteral("overview-v1"))));
  test::await(cache.put(entry(Ns::catalogs, std::nullopt, QStringLiteral("storefronts"))));

  test::await(cache.removeOtherOwners(QStringLiteral(" ANA@x.com ")));
  // Nine rows were put and four stay. The owner was passed with blanks and capitals, so its own
  // rows survive only because it is normalised first.
  EXPECT_EQ(storedKeys(), (QStringList{QStringLiteral("_global|catalogs|storefronts"),
                                       QStringLiteral("ana@x.com#demo|trackedKeywords|page-1"),
                                       QStringLiteral("ana@x.com|apps|overview-v1"),
                                       QStringLiteral("bob@x.com|histories|academy-progress-v1")}));
  EXPECT_FALSE(localStoreFileBytes().contains(bobSecret.toUtf8()));
  // A blank owner is refused, since otherwise every private row would count as belonging to
  // someone else.
  EXPECT_TRUE(test::failureOf<StorageArgumentError>(cache.removeOtherOwners(QStringLiteral("  "))));
}

}  // namespace
}  // namespace qv
