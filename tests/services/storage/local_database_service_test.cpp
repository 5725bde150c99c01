// Opening and closing the local database: the schema-version row, failures to open, damaged files
// set aside for fresh ones, a close during the open, and that a
// committed entry survives a process killed mid-run.
#include "entities/storage/storage_errors.h"
#include "raw_database.h"
#include "services/files/files_test_support.h"
#include "services/storage/local_store.h"
#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/object_box_local_database_service.h"
#include "storage_test_support.h"
#include "support/log_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>

#include <cstdio>

#include <sys/stat.h>

namespace qv {
namespace {

// Runs ObjectBoxLocalDatabaseService against a real file on disk and checks it from outside,
// mostly through test::RawDatabase, a second connection to the same file. Tests arrange the disk
// state first (an edited row, looser modes, a blocking folder, overwritten pages), then await
// open() and inspect the file, the store, the log or Qt's list of connection names. Several cases
// need a data folder without an earlier database, since they count rows or put something else at
// its path. The last pair of tests spans two processes that share one data folder through an
// environment variable.
QString databaseFile() { return QDir(ObjectBoxLocalDatabaseService::directory()).filePath(QString::fromLatin1(LocalStore::kFileName)); }

// Callers read the result by position: column 0 is the id, 1 the key, 2 the version. Reordering
// the columns breaks their indexes.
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
  // WAL mode is stored in the database file itself, so this separate connection sees the mode the
  // service set.
  EXPECT_EQ(raw.rows(QStringLiteral("PRAGMA journal_mode"))[0][0].toString(), QStringLiteral("wal"));
  test::await(database.close());
}

// The database and its log files are the owner's alone, also when an earlier version left them
// readable by everyone.
TEST(LocalDatabaseService, theDatabaseItsLogsAndItsFolderAreTheOwnersAlone) {
  const QString folder = ObjectBoxLocalDatabaseService::directory();
  // The order matters: the first pass creates the folder and the database that the second pass
  // loosens to 0755 and 0644 before opening them again.
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "left readable by an earlier version" : "first open");
    if (earlier) {
      for (const char* suffix : {"", "-wal", "-shm"})
        ::chmod(QFile::encodeName(databaseFile() + QLatin1String(suffix)).constData(), 0644);
      ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
    ObjectBoxLocalDatabaseService database;
    test::await(database.open());
    test::RawDatabase raw(databaseFile());  // a second connection keeps the log files in place
    // In WAL mode this write goes to the log, so the -wal and -shm files are there when their
    // modes are checked.
    raw.exec(QStringLiteral("INSERT INTO local_store_metadata (key, schema_version) VALUES ('probe', 0)"));
    EXPECT_EQ(test::modeOf(folder), 0700u);
    for (const char* suffix : {"", "-wal", "-shm"}) {
      const QString file = databaseFile() + QLatin1String(suffix);
      ASSERT_TRUE(QFileInfo::exists(file)) << suffix;
      EXPECT_EQ(test::modeOf(file), 0600u) << suffix;
    }
    // Takes the extra row out again, so the second pass opens a database that holds just the
    // schema row.
    raw.exec(QStringLiteral("DELETE FROM local_store_metadata WHERE key = 'probe'"));
    test::await(database.close());
  }
}

// The inner block leaves a closed database at version 1 with one cache row. The second open has to
// raise the version in the existing row: an added row would fail the size check, a replaced one
// could change the id.
TEST(LocalDatabaseService, reopeningAStoreWithAnotherVersionSetsItToTwoAndKeepsIdAndCache) {
  qlonglong firstId = 0;
  {
    ObjectBoxLocalDatabaseService database;
    test::await(database.open());
    test::await(database.close());
    test::RawDatabase raw(databaseFile());
    firstId = raw.rows(kSchemaRows)[0][0].toLongLong();
    raw.exec(QStringLiteral("UPDATE local_store_metadata SET schema_version = 1"));
    // Plain SQL puts the row in without the cache service. Its expiry is second 2 of 1970, so the
    // final count of 1 also requires that opening does not clear out expired entries.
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
  // The address is kept to show that the second open() leaves the same store object in place
  // instead of building another.
  LocalStore* first = &database.store();
  test::RawDatabase raw(databaseFile());
  // 7 is a value the service does not write: had the second open() stored the version again, the
  // row would read 2.
  raw.exec(QStringLiteral("UPDATE local_store_metadata SET schema_version = 7"));

  test::await(database.open());
  EXPECT_EQ(&database.store(), first);
  EXPECT_EQ(raw.rows(kSchemaRows)[0][2].toLongLong(), 7) << "a second open must not write the version again";
  test::await(database.close());
}

TEST(LocalDatabaseService, closingIsIdempotentReleasesTheConnectionAndLocksTheStore) {
  // Qt's connection names are global to the process, so the tests compare with a snapshot taken
  // beforehand instead of expecting an empty list.
  const QStringList connectionsBefore = QSqlDatabase::connectionNames();
  ObjectBoxLocalDatabaseService database;
  test::await(database.close());  // never opened: nothing to do
  test::await(database.open());
  test::await(database.close());
  test::await(database.close());

  EXPECT_FALSE(database.isOpen());
  EXPECT_EQ(QSqlDatabase::connectionNames(), connectionsBefore);
  // A try block instead of EXPECT_THROW lets the message be checked too. An exception of another
  // type passes the handler and fails the test.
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

// One way to make open() fail. The name becomes part of the test's name, so it must be unique and
// limited to letters, digits and underscores; arrange is a plain function pointer, so its lambda
// cannot capture.
struct OpenFailureCase {
  const char* name;
  void (*arrange)();
};
// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }


class LocalDatabaseOpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

// Both cases must surface as StorageEngineError from the awaited open(), while store() afterwards
// throws StorageStateError, as on a service that was never opened. The unchanged connection names
// show that the failed attempt removed its own connection.
TEST_P(LocalDatabaseOpenFailure, failsTheOpenAndLeavesNothingOpen) {
  GetParam().arrange();
  const QStringList connectionsBefore = QSqlDatabase::connectionNames();
  ObjectBoxLocalDatabaseService database;

  EXPECT_THROW(test::await(database.open()), StorageEngineError);
  EXPECT_FALSE(database.isOpen());
  EXPECT_THROW(database.store(), StorageStateError);
  EXPECT_EQ(QSqlDatabase::connectionNames(), connectionsBefore);
}

// Replaces any existing content. ASSERT_TRUE needs a void function and leaves only this one, so a
// caller carries on after a failure here. The bytes are flushed when the QFile is destroyed on
// return.
void localDatabaseServiceWriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// The first case puts a file where the folder belongs, so the folder cannot be created; the second
// puts a folder where SQLite expects its file.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalDatabaseOpenFailure,
    ::testing::Values(
        OpenFailureCase{"folderIsAFile",
                        [] {
                          const QString dir = ObjectBoxLocalDatabaseService::directory();
                          // Creates only the parent, leaving the last path component free to be
                          // written as a file.
                          QDir().mkpath(QFileInfo(dir).path());
                          localDatabaseServiceWriteFile(dir, "not a folder");
                        }},
        OpenFailureCase{"fileIsAFolder", [] { QDir().mkpath(databaseFile()); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray localDatabaseServiceReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A database the previous run left, with enough cache rows to span several pages.
constexpr int kSoundRows = 40;
// Each payload is 1011 characters, so 40 rows hold over 40,000 bytes, more than the 8 * 4096 =
// 32,768 the damagedPages case demands. The closing step matters as well: that case edits the main
// file directly.
void writeSoundDatabaseWithRows() {
  ObjectBoxLocalDatabaseService database;
  test::await(database.open());
  // The database lives on the stack, so the shared pointer gets a deleter that does nothing. The
  // cache is declared later and therefore destroyed first.
  ObjectBoxLocalCacheService cache(std::shared_ptr<LocalDatabaseService>(&database, [](LocalDatabaseService*) {}));
  for (int i = 0; i < kSoundRows; ++i) {
    LocalCacheEntryBo entry;
    entry.cacheNamespace = LocalCacheNamespace::apps;
    entry.ownerUserId = QStringLiteral("ana@x.com");
    entry.resourceKey = QStringLiteral("app-%1").arg(i);
    entry.payload = QStringLiteral("{\"name\":\"%1\"}").arg(QString(1000, QLatin1Char('n')));
    entry.cachedAt = Instant(std::chrono::seconds(1'700'000'000));
    entry.expiresAt = entry.cachedAt + std::chrono::seconds(900);
    test::await(cache.put(entry));
  }
  test::await(database.close());
}

// A way to damage the file, with the exact text that setAside() must then report as the reason.
struct DamagedFileCase {
  const char* name;
  void (*arrange)();
  const char* reason;
};
void PrintTo(const DamagedFileCase& c, std::ostream* os) { *os << c.name; }

class DamagedLocalDatabase : public ::testing::TestWithParam<DamagedFileCase> {};

TEST_P(DamagedLocalDatabase, isSetAsideWithItsLogAndAFreshDatabaseWorks) {
  // The garbage case writes its file before any service has run, so the folder has to exist
  // already.
  QDir().mkpath(ObjectBoxLocalDatabaseService::directory());
  GetParam().arrange();
  const QByteArray original = localDatabaseServiceReadFile(databaseFile());
  // Written after arrange(), whose own service may have used and closed a log at this path, and
  // before open(), which must move it along with the database.
  localDatabaseServiceWriteFile(databaseFile() + QStringLiteral("-wal"), "log of the damaged file");
  const QStringList connectionsBefore = QSqlDatabase::connectionNames();

  // 2023-11-14T22:13:20Z
  VirtualClock clock(Instant(std::chrono::seconds(1'700'000'000)));
  // Has to exist before open() runs, or the warning about the damaged file would be missed.
  test::LogCapture log;
  auto database = std::make_shared<ObjectBoxLocalDatabaseService>(clock);
  test::await(database->open());

  // The suffix is the injected clock's time in UTC, which makes the path predictable. The log's
  // new name is this whole path followed by -wal.
  const QString aside = databaseFile() + QStringLiteral(".corrupt-20231114T221320Z");
  ASSERT_TRUE(database->setAside());
  EXPECT_EQ(*database->setAside(), (LocalDatabaseSetAside{aside, QString::fromLatin1(GetParam().reason)}));
  EXPECT_EQ(localDatabaseServiceReadFile(aside), original) << "the damaged file is kept as it was";
  EXPECT_EQ(localDatabaseServiceReadFile(aside + QStringLiteral("-wal")), QByteArray("log of the damaged file"));
  ASSERT_EQ(log.warnings().size(), 1) << log.warnings().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(log.warnings().first().startsWith(QStringLiteral("quorvanta.storage: ")));
  EXPECT_TRUE(log.warnings().first().contains(aside));

  VirtualClock readClock;
  ObjectBoxLocalCacheService cache(database, readClock);
  LocalCacheEntryBo entry;
  entry.cacheNamespace = LocalCacheNamespace::catalogs;
  entry.resourceKey = QStringLiteral("storefronts");
  entry.payload = QStringLiteral("[1,2]");
  entry.cachedAt = readClock.now();
  entry.expiresAt = readClock.now() + std::chrono::seconds(60);
  test::await(cache.put(entry));
  // The entry was stored without an owner, so the lookup passes std::nullopt for it.
  const LocalCacheReadBo read = test::await(cache.read(entry.cacheNamespace, std::nullopt, entry.resourceKey));
  EXPECT_EQ(read.status, LocalCacheReadStatus::fresh);
  EXPECT_EQ(read.entry, entry);
  test::await(database->close());
  EXPECT_EQ(QSqlDatabase::connectionNames(), connectionsBefore);

  test::RawDatabase raw(databaseFile());
  EXPECT_EQ(raw.rows(kSchemaRows).size(), 1u);
  // Only the entry put above is present: none of the 40 rows of the damagedPages case is carried
  // over into the fresh database.
  EXPECT_EQ(raw.count(QStringLiteral("local_cache_entry")), 1);
}

// The two cases reach different checks: 4096 bytes of 'x' have no SQLite header and fail on
// opening, while the scribbled file still opens and is caught by the quick check.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLocalDatabase,
    ::testing::Values(DamagedFileCase{"garbage", [] { localDatabaseServiceWriteFile(databaseFile(), QByteArray(4096, 'x')); },
                                      "it cannot be opened as a database"},
                      DamagedFileCase{"damagedPages",
                                      [] {
                                        writeSoundDatabaseWithRows();
                                        // Scribbles over pages of the cache table; the header stays.
                                        QFile file(databaseFile());
                                        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                                        // The overwrite covers bytes 16,384 to 28,671. A file
                                        // larger than 32,768 bytes guarantees that it changes
                                        // existing content and does not extend the file.
                                        ASSERT_GT(file.size(), 8 * 4096);
                                        file.seek(4 * 4096);
                                        file.write(QByteArray(3 * 4096, '\xA5'));
                                      },
                                      "it fails SQLite's quick check"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocalDatabaseService, aSoundDatabaseIsNeitherSetAsideNorReported) {
  writeSoundDatabaseWithRows();
  // Created after the rows are written, so it records only the open under test.
  test::LogCapture log;
  ObjectBoxLocalDatabaseService database;
  test::await(database.open());
  EXPECT_FALSE(database.setAside());
  EXPECT_TRUE(log.warnings().isEmpty());
  EXPECT_EQ(test::RawDatabase(databaseFile()).count(QStringLiteral("local_cache_entry")), kSoundRows);
  test::await(database.close());
}

// The interrupted open() must end in StorageStateError, not the StorageEngineError of a failed
// one, and a connection its worker may have made must be gone too.
TEST(LocalDatabaseService, aCloseWhileOpeningLeavesItClosedAndFailsTheOpen) {
  const QStringList connectionsBefore = QSqlDatabase::connectionNames();
  ObjectBoxLocalDatabaseService database;
  Task<void> opening = database.open();  // its file work is under way on a worker
  test::await(database.close());

  EXPECT_THROW(test::await(std::move(opening)), StorageStateError);
  EXPECT_FALSE(database.isOpen());
  EXPECT_EQ(QSqlDatabase::connectionNames(), connectionsBefore);
  test::await(database.open());  // a later open works
  EXPECT_TRUE(database.isOpen());
  test::await(database.close());
}

constexpr int kChildEntries = 25;
// The parent searches the child's whole output for this text, so nothing the child prints earlier
// may contain it.
const char* const kCommittedMarker = "QV-CHILD-COMMITTED";

// Called in both processes, which must build equal entries for the same index. Hence the fixed
// times instead of the current one.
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
  // Without the variable the test skips, so running all disabled tests by hand does not block on
  // standard input.
  if (dataHome.isEmpty()) GTEST_SKIP() << "only run by killedProcessLosesNoCommittedEntry";
  // On Linux, GenericDataLocation follows XDG_DATA_HOME. Setting it before the service opens makes
  // the child write the very database the parent reads later.
  qputenv("XDG_DATA_HOME", dataHome);
  auto database = std::make_shared<ObjectBoxLocalDatabaseService>();
  test::await(database->open());
  ObjectBoxLocalCacheService cache(database);
  for (int i = 0; i < kChildEntries; ++i) test::await(cache.put(childEntry(i)));
  std::printf("%s\n", kCommittedMarker);
  // Output to a pipe is buffered in blocks; without the flush the marker would stay in the child
  // while it waits, and the parent would run into its time limit.
  std::fflush(stdout);
  (void)std::getchar();
}

TEST(LocalDatabaseService, killedProcessLosesNoCommittedEntry) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QV_CHILD_DATA_HOME"), QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")));
  child.setProcessEnvironment(environment);
  // Brings the child's error output into the text that is printed if the marker does not arrive.
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"),
               QStringLiteral("--gtest_filter=LocalDatabaseChild.DISABLED_commitThenWaitToBeKilled")});
  ASSERT_TRUE(child.waitForStarted());
  // Collected across reads because the marker may arrive in pieces. The 60 seconds apply to each
  // wait, not to the whole loop.
  QByteArray output;
  // The limit only keeps a broken child from hanging the run; the child signals when it is done.
  while (!output.contains(kCommittedMarker) && child.state() == QProcess::Running && child.waitForReadyRead(60'000)) {
    output += child.readAll();
  }
  ASSERT_TRUE(output.contains(kCommittedMarker)) << output.toStdString();
  // On Unix this sends SIGKILL, so the child runs no destructor and no close(), and nothing gets a
  // chance to tidy up the log.
  child.kill();
  ASSERT_TRUE(child.waitForFinished());
  // Confirms that the child was ended by the kill and had not already exited by itself.
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
  EXPECT_GT(QFileInfo(databaseFile() + QStringLiteral("-wal")).size(), 0) << "entries should still sit in the log";

  auto database = std::make_shared<ObjectBoxLocalDatabaseService>();
  test::await(database->open());
  // The entries expire at 1'700'000'900, in November 2023. Against the system time they would be
  // past that, so the fresh status below depends on the virtual clock.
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
