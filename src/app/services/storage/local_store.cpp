// SQLite implementation of the local store.
#include "services/storage/local_store.h"

#include "entities/storage/storage_errors.h"
#include "services/files/atomic_write.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace qv {
namespace {

// The driver binds a null QString as SQL NULL; required text columns must get "" instead.
QVariant requiredText(const QString& value) { return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value); }

// Keeps "absent" and "empty" apart: nullopt binds as a typed null and lands as SQL NULL, while a
// present but null QString goes through requiredText and lands as "". The bulk deletes rely on
// this, since they test owner_user_id IS NOT NULL to tell owned rows from catalog rows.
QVariant optionalText(const std::optional<QString>& value) {
  return value ? requiredText(*value) : QVariant(QMetaType(QMetaType::QString));
}

// An absent number must reach the column as NULL rather than 0, because 0 is itself a valid epoch
// second.
QVariant optionalInteger(const std::optional<std::int64_t>& value) {
  return value ? QVariant(qlonglong(*value)) : QVariant(QMetaType(QMetaType::LongLong));
}

// The inverse of optionalText. The NULL test has to come first: toString() on a NULL column gives
// an empty string, which would make an ownerless row read as one owned by "".
std::optional<QString> optionalTextAt(const QSqlQuery& query, int column) {
  if (query.isNull(column)) return std::nullopt;
  return query.value(column).toString();
}

// cacheEntryAt reads these columns by position, 0 for id up to 9 for
// source_updated_at_epoch_seconds, so a column added or moved here must be matched there.
const QString kCacheColumns = QStringLiteral(
    "id, storage_key, namespace, resource_key, owner_user_id, payload, cached_at_epoch_seconds, "
    "expires_at_epoch_seconds, sync_token, source_updated_at_epoch_seconds");

// The query must select kCacheColumns and stand on a row, that is, next() must have returned true.
LocalCacheEntryDbo cacheEntryAt(const QSqlQuery& query) {
  LocalCacheEntryDbo row;
  row.id = query.value(0).toLongLong();
  row.storageKey = query.value(1).toString();
  row.cacheNamespace = query.value(2).toString();
  row.resourceKey = query.value(3).toString();
  row.ownerUserId = optionalTextAt(query, 4);
  row.payload = query.value(5).toString();
  row.cachedAtEpochSeconds = query.value(6).toLongLong();
  row.expiresAtEpochSeconds = query.value(7).toLongLong();
  row.syncToken = optionalTextAt(query, 8);
  // Left unset for NULL, as toLongLong() would turn it into 0, a real moment in 1970.
  if (!query.isNull(9)) row.sourceUpdatedAtEpochSeconds = query.value(9).toLongLong();
  return row;
}

// SQLite's primary result codes for a file that is not a database, or a damaged one.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

// The driver hands the code over as text. Text that is empty or no number leaves `ok` false and
// counts as an ordinary engine failure, not as damage.
bool isDamage(const QSqlError& error) {
  bool ok = false;
  // For example, extended code 267 is 11 + 256, and 267 & 0xff gives 11, so it is recognised as
  // corruption.
  const int code = error.nativeErrorCode().toInt(&ok) & 0xff;  // extended codes keep the primary in the low byte
  return ok && (code == kSqliteCorrupt || code == kSqliteNotADatabase);
}

[[noreturn]] void throwEngineError(const QSqlError& error, const QString& message) {
  if (isDamage(error)) throw StorageDamagedError(message);
  throw StorageEngineError(message);
}

// Each connection has a name of its own, so stores over different folders (and tests that make
// several in a row) never share or clobber one.
QString newConnectionName() {
  // Atomic because stores are opened on a worker thread as well as on the caller's, while Qt's
  // connection names are shared by the whole process. The counter's old value is used, so the
  // first name ends in 0.
  static std::atomic<int> nextConnection{0};
  return QStringLiteral("qv-local-store-%1").arg(nextConnection.fetch_add(1));
}

}  // namespace

// Has three outcomes: nothing for a usable or absent file, a reason for a damaged one, and an
// exception when neither can be told. The database service moves the file away whenever it gets a
// reason, so a passing trouble such as a lock or denied access must throw instead of returning
// one.
std::optional<QString> damageOfLocalStoreFile(const QString& filePath) {
  // exists() follows links and is false for a dangling one. The extra isSymLink() test below keeps
  // such a link from passing as "no file yet" and sends it on to the open.
  const QFileInfo info(filePath);
  // Nothing there yet, or an empty file: SQLite makes a database of it.
  if (!info.exists() && !info.isSymLink()) return std::nullopt;
  if (info.isFile() && info.size() == 0) return std::nullopt;
  const QString name = newConnectionName();
  // Findings are collected in these locals and judged only after the connection is removed, so the
  // throws further down do not leave its name registered.
  bool driverMissing = false;
  QSqlError error;
  std::optional<QString> damage;
  {
    // The block exists for lifetimes: `db` and any query on it must be destroyed before
    // removeDatabase(), which otherwise warns that the connection is still in use.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // Read-only: the check must neither replay nor remove a log, nor write to a file kept as it is.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    db.setDatabaseName(filePath);
    if (!db.isValid()) {
      driverMissing = true;
    } else if (!db.open()) {
      error = db.lastError();
    } else {
      QSqlQuery query(db);
      // SQLite reads the file lazily, so open() can succeed on something that is no database and
      // the refusal appears only here. That is why errors of both steps end up in `error`.
      if (!query.exec(QStringLiteral("PRAGMA quick_check"))) {
        error = query.lastError();
      } else if (!query.next() || query.value(0).toString() != QLatin1String("ok") || query.next()) {
        // A sound file answers one row, "ok"; a damaged one lists its problems instead.
        damage = QStringLiteral("it fails SQLite's quick check");
      }
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  if (driverMissing) throw StorageEngineError(QStringLiteral("The SQLite driver is not available."));
  if (error.isValid()) {
    // Only primary codes 11 and 26 become a damage reason. Code 14, for a file that cannot be
    // opened, throws here and the file stays in place.
    if (!isDamage(error)) throw StorageEngineError(QStringLiteral("Cannot check the local database: %1").arg(error.text()));
    damage = QStringLiteral("it cannot be opened as a database");
  }
  return damage;
}

LocalStore::LocalStore(const QString& directory) {
  m_connectionName = newConnectionName();
  m_filePath = QDir(directory).filePath(QString::fromLatin1(kFileName));
  m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
  try {
    if (!m_db.isValid()) throw StorageEngineError(QStringLiteral("The SQLite driver is not available."));
    m_db.setDatabaseName(m_filePath);
    // The user's data, readable by its owner only from its first byte; SQLite gives the log files
    // it creates the database file's mode. Files left wider by an earlier version are narrowed.
    for (const char* suffix : {"", "-wal", "-shm"}) restrictFileToOwner(m_filePath + QLatin1String(suffix), !*suffix);
    if (!m_db.open()) {
      throwEngineError(m_db.lastError(), QStringLiteral("Cannot open the local database: %1").arg(m_db.lastError().text()));
    }
    createSchema();
  } catch (...) {
    // A constructor that throws gets no destructor call, so the connection must be taken out of
    // Qt's registry here.
    release();
    throw;
  }
}

LocalStore::~LocalStore() { close(); }

// The flag is set before the release, so a second call, including the destructor's after an
// explicit close(), returns at once.
void LocalStore::close() {
  if (m_closed) return;
  m_closed = true;
  release();
}

// The order matters: the member is itself a handle on the connection, so it is replaced by an
// empty one before the name is removed. Queries on this connection must be gone by then too.
void LocalStore::release() {
  m_db.close();
  m_db = QSqlDatabase();
  QSqlDatabase::removeDatabase(m_connectionName);
}

// Called first by each public row operation, so that a closed store reports its state instead of a
// driver error from the emptied handle.
void LocalStore::ensureOpen() const {
  if (m_closed) throw StorageStateError(QStringLiteral("The local database is not open."));
}

// SQLite compiles the statement here, so a missing table or a damaged schema already shows at this
// point, before a write has begun its transaction. Forward-only mode must be set before execution;
// rows can then be read once, in order.
QSqlQuery LocalStore::prepare(const QString& sql) {
  QSqlQuery query(m_db);
  query.setForwardOnly(true);
  if (!query.prepare(sql)) {
    throwEngineError(query.lastError(),
                     QStringLiteral("Local database statement refused: %1").arg(query.lastError().text()));
  }
  return query;
}

void LocalStore::exec(QSqlQuery& query, const char* step) {
  if (!query.exec()) {
    throwEngineError(query.lastError(),
                     QStringLiteral("Local database %1 failed: %2").arg(QLatin1String(step), query.lastError().text()));
  }
}

// For statements with RETURNING id. The upserts need this because SQLite's last inserted row id
// does not change when a conflict turns the insert into an update.
std::int64_t LocalStore::execReturningId(QSqlQuery& query, const char* step) {
  exec(query, step);
  if (!query.next()) {
    throw StorageEngineError(QStringLiteral("Local database %1 returned no id.").arg(QLatin1String(step)));
  }
  // Read before finish(), which discards the result row.
  const std::int64_t id = query.value(0).toLongLong();
  // The statement stays active until reset, and an active write statement blocks the commit.
  query.finish();
  return id;
}

void LocalStore::createSchema() {
  // In WAL mode a commit is one append to the log, which a killed process cannot undo; FULL also
  // syncs the log at each commit, because the cache holds progress that exists nowhere else.
  // Secure delete overwrites freed content with zeros whatever the engine's compiled default,
  // so one user's removed rows cannot be read back from the file by the next.
  for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA secure_delete=ON"}) {
    QSqlQuery query = prepare(QString::fromLatin1(pragma));
    exec(query, "setup");
  }
  // Runs at every open, so each statement must tolerate what exists. IF NOT EXISTS leaves an
  // existing table as it is: a column added here would not reach files already created. The UNIQUE
  // constraints are what the upserts' ON CONFLICT clauses refer to, and a NULL owner_user_id marks
  // a catalog row.
  static const char* const kSchema[] = {
      "CREATE TABLE IF NOT EXISTS local_store_metadata ("
      " id INTEGER PRIMARY KEY AUTOINCREMENT,"
      " key TEXT NOT NULL UNIQUE,"
      " schema_version INTEGER NOT NULL DEFAULT 0)",
      "CREATE TABLE IF NOT EXISTS local_cache_entry ("
      " id INTEGER PRIMARY KEY AUTOINCREMENT,"
      " storage_key TEXT NOT NULL UNIQUE,"
      " namespace TEXT NOT NULL,"
      " resource_key TEXT NOT NULL,"
      " owner_user_id TEXT,"
      " payload TEXT NOT NULL,"
      " cached_at_epoch_seconds INTEGER NOT NULL,"
      " expires_at_epoch_seconds INTEGER NOT NULL,"
      " sync_token TEXT,"
      " source_updated_at_epoch_seconds INTEGER)",
      "CREATE INDEX IF NOT EXISTS local_cache_entry_namespace ON local_cache_entry (namespace)",
      "CREATE INDEX IF NOT EXISTS local_cache_entry_resource_key ON local_cache_entry (resource_key)",
      "CREATE INDEX IF NOT EXISTS local_cache_entry_owner ON local_cache_entry (owner_user_id)",
      "CREATE INDEX IF NOT EXISTS local_cache_entry_expires_at ON local_cache_entry (expires_at_epoch_seconds)",
  };
  // One transaction for all statements, so a failure halfway leaves no partial schema. The
  // returned 0 only satisfies the body's signature.
  inWriteTransaction("schema setup", [&] {
    for (const char* statement : kSchema) {
      QSqlQuery query = prepare(QString::fromLatin1(statement));
      exec(query, "schema setup");
    }
    return std::int64_t{0};
  });
}

// The body's result is returned only once the commit has succeeded. The body must not begin a
// transaction itself, as SQLite does not nest them, and must leave no write statement active.
std::int64_t LocalStore::inWriteTransaction(const char* step, const std::function<std::int64_t()>& body) {
  // Outside the try block, since a transaction that never began has nothing to roll back.
  if (!m_db.transaction()) {
    throw StorageEngineError(
        QStringLiteral("Local database %1 could not begin: %2").arg(QLatin1String(step), m_db.lastError().text()));
  }
  try {
    const std::int64_t result = body();
    // A failed commit (full disk, lost lock) must fail the call, not vanish with the statement.
    if (!m_db.commit()) {
      throw StorageEngineError(
          QStringLiteral("Local database %1 could not commit: %2").arg(QLatin1String(step), m_db.lastError().text()));
    }
    return result;
  } catch (...) {
    m_db.rollback();
    throw;
  }
}

std::vector<LocalStoreMetadataDbo> LocalStore::allMetadata() {
  ensureOpen();
  QSqlQuery query = prepare(QStringLiteral("SELECT id, key, schema_version FROM local_store_metadata ORDER BY id"));
  exec(query, "metadata read");
  std::vector<LocalStoreMetadataDbo> rows;
  while (query.next()) {
    rows.push_back({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toLongLong()});
  }
  return rows;
}

// The id passed in is ignored. If the key already sits at id 3 with version 1, storing it with
// version 2 updates that row and sets row.id to 3; if the write throws, `row` is unchanged.
void LocalStore::putMetadata(LocalStoreMetadataDbo& row) {
  ensureOpen();
  QSqlQuery query = prepare(QStringLiteral(
      "INSERT INTO local_store_metadata (key, schema_version) VALUES (?, ?) "
      "ON CONFLICT (key) DO UPDATE SET schema_version = excluded.schema_version RETURNING id"));
  query.addBindValue(requiredText(row.key));
  query.addBindValue(qlonglong(row.schemaVersion));
  row.id = inWriteTransaction("metadata write", [&] { return execReturningId(query, "metadata write"); });
}

// The UNIQUE storage key allows at most one match. Expiry plays no part here; the cache service
// judges it from the returned row.
std::optional<LocalCacheEntryDbo> LocalStore::findCacheEntry(const QString& storageKey) {
  ensureOpen();
  QSqlQuery query = prepare(QStringLiteral("SELECT %1 FROM local_cache_entry WHERE storage_key = ?").arg(kCacheColumns));
  query.addBindValue(requiredText(storageKey));
  exec(query, "cache read");
  if (!query.next()) return std::nullopt;
  return cacheEntryAt(query);
}

// An update in place rather than a delete and insert, which would give the row a new id. All other
// columns are overwritten, also with NULL: storing an entry without a sync token erases the
// earlier token.
void LocalStore::putCacheEntry(LocalCacheEntryDbo& row) {
  ensureOpen();
  QSqlQuery query = prepare(QStringLiteral(
      "INSERT INTO local_cache_entry (storage_key, namespace, resource_key, owner_user_id, payload,"
      " cached_at_epoch_seconds, expires_at_epoch_seconds, sync_token, source_updated_at_epoch_seconds)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"
      " ON CONFLICT (storage_key) DO UPDATE SET namespace = excluded.namespace,"
      " resource_key = excluded.resource_key, owner_user_id = excluded.owner_user_id,"
      " payload = excluded.payload, cached_at_epoch_seconds = excluded.cached_at_epoch_seconds,"
      " expires_at_epoch_seconds = excluded.expires_at_epoch_seconds, sync_token = excluded.sync_token,"
      " source_updated_at_epoch_seconds = excluded.source_updated_at_epoch_seconds"
      " RETURNING id"));
  // Values are bound by position and must follow the column list of the INSERT.
  query.addBindValue(requiredText(row.storageKey));
  query.addBindValue(requiredText(row.cacheNamespace));
  query.addBindValue(requiredText(row.resourceKey));
  query.addBindValue(optionalText(row.ownerUserId));
  query.addBindValue(requiredText(row.payload));
  query.addBindValue(qlonglong(row.cachedAtEpochSeconds));
  query.addBindValue(qlonglong(row.expiresAtEpochSeconds));
  query.addBindValue(optionalText(row.syncToken));
  query.addBindValue(optionalInteger(row.sourceUpdatedAtEpochSeconds));
  row.id = inWriteTransaction("cache write", [&] { return execReturningId(query, "cache write"); });
}

// Expects the values to be bound already. The count is taken inside the transaction but reaches
// the caller only if the commit succeeds.
int LocalStore::removeRows(QSqlQuery& query) {
  return int(inWriteTransaction("cache removal", [&] {
    exec(query, "cache removal");
    return std::int64_t{query.numRowsAffected()};
  }));
}

int LocalStore::removeCacheEntry(const QString& storageKey) {
  ensureOpen();
  QSqlQuery query = prepare(QStringLiteral("DELETE FROM local_cache_entry WHERE storage_key = ?"));
  query.addBindValue(requiredText(storageKey));
  return removeRows(query);
}

namespace {

// The condition that spares rows whose resource key starts with `prefix` (none when empty).
QString localStoreKeptPrefixClause(const QString& prefix) {
  // Compares by substr because LIKE would treat "_" and "%" in a prefix as wildcards and ignore
  // ASCII case. With "unsent-draft/" the first 13 characters are compared, so "unsent-draft/a"
  // stays. An empty prefix must add no clause: "" <> "" is false for each row, which would spare
  // them all. Callers bind the prefix twice.
  return prefix.isEmpty() ? QString() : QStringLiteral(" AND substr(resource_key, 1, length(?)) <> ?");
}

}  // namespace

// The owner is matched exactly, so it must come in the form in which it was stored, and rows of
// its "#" scopes are not touched. Ownerless rows cannot match, since NULL equals nothing in SQL.
int LocalStore::removeCacheEntries(const QString& cacheNamespace, const QString& ownerUserId,
                                   const QStringList& keptStorageKeys, const QString& keptResourcePrefix) {
  ensureOpen();
  QString sql = QStringLiteral("DELETE FROM local_cache_entry WHERE namespace = ? AND owner_user_id = ?");
  if (!keptStorageKeys.isEmpty()) {
    // Only placeholders enter the SQL text: two kept keys give "?, ?", and the keys themselves are
    // bound below.
    QStringList marks(keptStorageKeys.size(), QStringLiteral("?"));
    sql += QStringLiteral(" AND storage_key NOT IN (%1)").arg(marks.join(QStringLiteral(", ")));
  }
  sql += localStoreKeptPrefixClause(keptResourcePrefix);
  QSqlQuery query = prepare(sql);
  // The binding order mirrors how the text was put together: namespace, owner, kept keys, then the
  // prefix twice. A clause added above needs its values at the same place here.
  query.addBindValue(requiredText(cacheNamespace));
  query.addBindValue(requiredText(ownerUserId));
  for (const QString& key : keptStorageKeys) query.addBindValue(requiredText(key));
  if (!keptResourcePrefix.isEmpty()) {
    query.addBindValue(keptResourcePrefix);
    query.addBindValue(keptResourcePrefix);
  }
  return removeRows(query);
}

int LocalStore::removeOwnedCacheEntries(const QString& keptResourcePrefix, const QString& keptNamespace,
                                        const QString& keptResourceKey) {
  ensureOpen();
  QString sql = QStringLiteral("DELETE FROM local_cache_entry WHERE owner_user_id IS NOT NULL") +
                localStoreKeptPrefixClause(keptResourcePrefix);
  // The exemption needs both halves; with only one given, no row is spared by it.
  const bool keepsOne = !keptNamespace.isEmpty() && !keptResourceKey.isEmpty();
  // Spares a row only when both columns match, so the same resource key in another namespace is
  // still removed.
  if (keepsOne) sql += QStringLiteral(" AND NOT (namespace = ? AND resource_key = ?)");
  QSqlQuery query = prepare(sql);
  if (!keptResourcePrefix.isEmpty()) {
    query.addBindValue(keptResourcePrefix);
    query.addBindValue(keptResourcePrefix);
  }
  if (keepsOne) {
    query.addBindValue(keptNamespace);
    query.addBindValue(keptResourceKey);
  }
  return removeRows(query);
}

// Takes no kept prefix, so other owners' drafts are removed as well. The comparison is
// case-sensitive, which is why the cache service normalizes the owner first.
int LocalStore::removeOtherOwnersCacheEntries(const QString& ownerUserId, const QString& keptNamespace,
                                              const QString& keptResourceKey) {
  ensureOpen();
  // The "#" belongs to the prefix so that ids which merely begin alike are not spared: for owner
  // "u1", rows of "u1" and "u1#demo" stay, while those of "u12" go.
  const QString scopePrefix = ownerUserId + QLatin1Char('#');
  QSqlQuery query = prepare(QStringLiteral(
      "DELETE FROM local_cache_entry WHERE owner_user_id IS NOT NULL AND owner_user_id <> ?"
      " AND substr(owner_user_id, 1, length(?)) <> ? AND NOT (namespace = ? AND resource_key = ?)"));
  query.addBindValue(requiredText(ownerUserId));
  query.addBindValue(requiredText(scopePrefix));
  query.addBindValue(requiredText(scopePrefix));
  query.addBindValue(requiredText(keptNamespace));
  query.addBindValue(requiredText(keptResourceKey));
  return removeRows(query);
}

// Must run outside a transaction, as SQLite cannot checkpoint while this connection is writing.
// The cache service therefore calls it after the removal has committed.
void LocalStore::truncateLog() {
  ensureOpen();
  QSqlQuery query = prepare(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
  exec(query, "log checkpoint");
  // One row: whether the checkpoint was blocked, then the log's and the written-back frames.
  const bool blocked = query.next() && query.value(0).toInt() != 0;
  query.finish();
  if (blocked) throw StorageEngineError(QStringLiteral("Local database log checkpoint was blocked by a reader."));
}

// Each call makes a separate connection bound to the calling thread. The database service uses
// this twice: once on a worker, where the store is closed again before the worker returns, and
// once for the store it keeps.
std::unique_ptr<LocalStore> openStore(const QString& directory) { return std::make_unique<LocalStore>(directory); }

}  // namespace qv
