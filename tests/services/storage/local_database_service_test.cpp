// Opening and closing the local database: the schema-version row, failures to open, and that a
// committed entry survives a process killed mid-run.
#include "entities/storage/storage_errors.h"
#include "raw_database.h"
#include "services/storage/local_store.h"
#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/object_box_local_database_service.h"
#include "storage_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>

#include <cstdio>

namespace qv {
namespace {

QString databaseFile() { return QDir(ObjectBoxLocalDatabaseService::directory()).filePath(QString::fromLatin1(LocalStore::kFileName)); }

const QString kSchemaRows = QStringLiteral("SELECT id, key, schema_version FROM local_store_metadata");

TEST(LocalDatabaseService, firstOpenCreatesTheFolderAndWritesOneSchemaRow) {
  ObjectBoxLocalDatabaseService database;
  test::await(database.open());
  EXPECT_TRUE(database.isOpen());
  EXPECT_EQ(ObjectBoxLocalDatabaseService::directory(),
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quorvanta/objectbox"));
  EXPECT_EQ(database.store().filePath(), databaseFile());

  test::RawDatabase raw(databaseFile());
  const auto rows = raw.rows(kSchemaRows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_GT(rows[0][0].toLongLong(), 0);
  EXPECT_EQ(rows[0][1].toString(), QStringLiteral("local_schema"));
  EXPECT_EQ(rows[0][2].toLongLong(), 2);
  EXPECT_EQ(raw.rows(QStringLiteral("PRAGMA journal_mode"))[0][0].toString(), QStringLiteral("wal"));
  test::await(database.close());
}

TEST(LocalDatabaseService, reopeningAStoreWithAnotherVersionSetsItToTwoAndKeepsIdAndCache) {
  qlonglong firstId = 0;
  {
    ObjectBoxLocalDatabaseService database;
    test::await(database.open());
    test::await(database.close());
    test::RawDatabase raw(databaseFile());
    firstId = raw.rows(kSchemaRows)[0][0].toLongLong();
    raw.exec(QStringLiteral("UPDATE local_store_metadata SET schema_version = 1"));
    raw.exec(QStringLiteral("INSERT INTO local_cache_entry (storage_key, namespace, resource_key, owner_user_id, payload,"
                            " cached_at_epoch_seconds, expires_at_epoch_seconds) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {QStringLiteral("ana@x.com|apps|k"), QStringLiteral("apps"), QStringLiteral("k"), QStringLiteral("ana@x.com"),
              QStringLiteral("{}"), 1, 2});
  }

  ObjectBoxLocalDatabaseService database;
  test::await(database.open());
  test::RawDatabase raw(databaseFile());
  const auto rows = raw.rows(kSchemaRows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].toLongLong(), firstId);
  EXPECT_EQ(rows[0][2].toLongLong(), 2);
  EXPECT_EQ(raw.count(QStringLiteral("local_cache_entry")), 1);
  test::await(database.close());
}

TEST(LocalDatabaseService, openingAnOpenServiceDoesNothing) {
  ObjectBoxLocalDatabaseService database;
  test::await(database.open());
  LocalStore* first = &database.store();
  test::RawDatabase raw(databaseFile());
  raw.exec(QStringLiteral("UPDATE local_store_metadata SET schema_version = 7"));

  test::await(database.open());
  EXPECT_EQ(&database.store(), first);
  EXPECT_EQ(raw.rows(kSchemaRows)[0][2].toLongLong(), 7) << "a second open must not write the version again";
  test::await(database.close());
}

TEST(LocalDatabaseService, closingIsIdempotentReleasesTheConnectionAndLocksTheStore) {
  const QStringList connectionsBefore = QSqlDatabase::connectionNames();
  ObjectBoxLocalDatabaseService database;
  test::await(database.close());  // never opened: nothing to do
  test::await(database.open());
  test::await(database.close());
  test::await(database.close());

  EXPECT_FALSE(database.isOpen());
  EXPECT_EQ(QSqlDatabase::connectionNames(), connectionsBefore);
  try {
    database.store();
    ADD_FAILURE() << "store() of a closed database must throw";
  } catch (const StorageStateError& error) {
    EXPECT_STREQ(error.what(), "The local database is not open.");
  }

  // A start-up retry opens the same service again after closing it.
  test::await(database.open());
  EXPECT_TRUE(database.isOpen());
  test::await(database.close());
}

struct OpenFailureCase {
  const char* name;
  void (*arrange)();
};
void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }


class LocalDatabaseOpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(LocalDatabaseOpenFailure, failsTheOpenAndLeavesNothingOpen) {
  GetParam().arrange();
  const QStringList connectionsBefore = QSqlDatabase::connectionNames();
  ObjectBoxLocalDatabaseService database;

  EXPECT_THROW(test::await(database.open()), StorageEngineError);
  EXPECT_FALSE(database.isOpen());
  EXPECT_THROW(database.store(), StorageStateError);
  EXPECT_EQ(QSqlDatabase::connectionNames(), connectionsBefore);
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalDatabaseOpenFailure,
    ::testing::Values(
        OpenFailureCase{"folderIsAFile",
                        [] {
                          const QString dir = ObjectBoxLocalDatabaseService::directory();
                          QDir().mkpath(QFileInfo(dir).path());
                          writeFile(dir, "not a folder");
                        }},
        OpenFailureCase{"fileIsNotADatabase",
                        [] {
                          QDir().mkpath(ObjectBoxLocalDatabaseService::directory());
                          writeFile(databaseFile(), QByteArray(4096, 'x'));
                        }},
        OpenFailureCase{"fileIsAFolder", [] { QDir().mkpath(databaseFile()); }}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr int kChildEntries = 25;
const char* const kCommittedMarker = "QV-CHILD-COMMITTED";

LocalCacheEntryBo childEntry(int i) {
  LocalCacheEntryBo entry;
  entry.cacheNamespace = LocalCacheNamespace::trackedKeywords;
  entry.ownerUserId = QStringLiteral("ana@x.com");
  entry.resourceKey = QStringLiteral("page-%1").arg(i);
  entry.payload = QStringLiteral("{\"page\":%1}").arg(i);
  entry.cachedAt = Instant(std::chrono::seconds(1'700'000'000));
  entry.expiresAt = entry.cachedAt + std::chrono::seconds(900);
  return entry;
}

// Runs only as the child process of the test below: commits entries, says so, then blocks on its
// input (which the parent never writes) until it is killed.
TEST(LocalDatabaseChild, DISABLED_commitThenWaitToBeKilled) {
  const QByteArray dataHome = qgetenv("QV_CHILD_DATA_HOME");
  if (dataHome.isEmpty()) GTEST_SKIP() << "only run by killedProcessLosesNoCommittedEntry";
  qputenv("XDG_DATA_HOME", dataHome);
  auto database = std::make_shared<ObjectBoxLocalDatabaseService>();
  test::await(database->open());
  ObjectBoxLocalCacheService cache(database);
  for (int i = 0; i < kChildEntries; ++i) test::await(cache.put(childEntry(i)));
  std::printf("%s\n", kCommittedMarker);
  std::fflush(stdout);
  (void)std::getchar();
}

TEST(LocalDatabaseService, killedProcessLosesNoCommittedEntry) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QV_CHILD_DATA_HOME"), QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"),
               QStringLiteral("--gtest_filter=LocalDatabaseChild.DISABLED_commitThenWaitToBeKilled")});
  ASSERT_TRUE(child.waitForStarted());
  QByteArray output;
  // The limit only keeps a broken child from hanging the run; the child signals when it is done.
  while (!output.contains(kCommittedMarker) && child.state() == QProcess::Running && child.waitForReadyRead(60'000)) {
    output += child.readAll();
  }
  ASSERT_TRUE(output.contains(kCommittedMarker)) << output.toStdString();
  child.kill();
  ASSERT_TRUE(child.waitForFinished());
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
  EXPECT_GT(QFileInfo(databaseFile() + QStringLiteral("-wal")).size(), 0) << "entries should still sit in the log";

  auto database = std::make_shared<ObjectBoxLocalDatabaseService>();
  test::await(database->open());
  VirtualClock clock;
  ObjectBoxLocalCacheService cache(database, clock);
  for (int i = 0; i < kChildEntries; ++i) {
    const LocalCacheEntryBo expected = childEntry(i);
    const LocalCacheReadBo read = test::await(cache.read(expected.cacheNamespace, expected.ownerUserId, expected.resourceKey));
    ASSERT_EQ(read.status, LocalCacheReadStatus::fresh) << "entry " << i;
    EXPECT_EQ(read.entry, expected);
  }
  test::await(database->close());
}

}  // namespace
}  // namespace qv
