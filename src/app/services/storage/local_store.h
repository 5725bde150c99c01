// The open database behind the local store: SQLite in WAL mode on one named connection, with the
// row operations of its two tables (metadata and cache entries). Only bound parameters reach SQL.
// Removed rows leave nothing readable behind: secure delete is on, so the engine overwrites what
// it frees, and truncateLog() writes the log back and empties it once a user's data is removed.
#pragma once

#include "entities/storage/local_cache_entry_dbo.h"
#include "entities/storage/local_store_metadata_dbo.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlQuery;

namespace qv {

class LocalStore {
 public:
  static constexpr const char* kFileName = "local_store.sqlite";

  // Opens (creating when missing) the database file in `directory` and its tables; throws
  // StorageEngineError when the engine refuses the file, StorageDamagedError when the file is not
  // a database or is damaged. The store belongs to the thread that opened it.
  explicit LocalStore(const QString& directory);
  ~LocalStore();
  LocalStore(const LocalStore&) = delete;
  LocalStore& operator=(const LocalStore&) = delete;

  bool isClosed() const { return m_closed; }
  void close();
  const QString& filePath() const { return m_filePath; }

  // Every operation below runs in its own transaction, completes within the call, and throws
  // StorageStateError once the store is closed or StorageEngineError when a statement fails.
  std::vector<LocalStoreMetadataDbo> allMetadata();
  // Stores the row under its key, keeping the id of a row already there; writes the id back.
  void putMetadata(LocalStoreMetadataDbo& row);

  std::optional<LocalCacheEntryDbo> findCacheEntry(const QString& storageKey);
  // Stores the row under its storage key, keeping the id of a row already there (the given id is
  // not consulted); writes the id back.
  void putCacheEntry(LocalCacheEntryDbo& row);
  // Removes the row under the storage key; returns how many went (0 or 1).
  int removeCacheEntry(const QString& storageKey);
  // Removes the rows of one namespace owned by exactly `ownerUserId`, except those under one of
  // `keptStorageKeys` and those whose resource key starts with a non-empty `keptResourcePrefix`;
  // returns how many went.
  int removeCacheEntries(const QString& cacheNamespace, const QString& ownerUserId,
                         const QStringList& keptStorageKeys = {}, const QString& keptResourcePrefix = {});
  // Removes every row that has an owner, except those whose resource key starts with a non-empty
  // `keptResourcePrefix` and the rows of `keptNamespace` under `keptResourceKey` (when given);
  // returns how many went.
  int removeOwnedCacheEntries(const QString& keptResourcePrefix = {}, const QString& keptNamespace = {},
                              const QString& keptResourceKey = {});
  // Removes every owned row except those of `ownerUserId` or of one of its scopes (the owner
  // followed by "#", such as its demo data), and except the row of `keptNamespace` under
  // `keptResourceKey` of any owner; returns how many went.
  int removeOtherOwnersCacheEntries(const QString& ownerUserId, const QString& keptNamespace,
                                    const QString& keptResourceKey);
  // Writes the log back into the database file and empties it, so that pages of removed rows
  // survive in neither; throws StorageEngineError when the engine cannot (another reader holds it).
  void truncateLog();

 private:
  void createSchema();
  QSqlQuery prepare(const QString& sql);
  void exec(QSqlQuery& query, const char* step);
  std::int64_t execReturningId(QSqlQuery& query, const char* step);
  // Runs `body` between BEGIN and COMMIT, rolling back when it throws or the commit fails.
  std::int64_t inWriteTransaction(const char* step, const std::function<std::int64_t()>& body);
  // Runs a prepared DELETE in its own write transaction; returns how many rows went.
  int removeRows(QSqlQuery& query);
  void ensureOpen() const;
  void release();

  QString m_connectionName;
  QString m_filePath;
  QSqlDatabase m_db;
  bool m_closed = false;
};

// Why the database file at `filePath` cannot serve as the local database: it cannot be opened as
// one, or it fails SQLite's quick check; nothing when it can, or when there is no file yet. Reads
// through a read-only connection, so the file and its log are left exactly as they are. Throws
// StorageEngineError when the file cannot be read at all (a folder in its place, no access).
std::optional<QString> damageOfLocalStoreFile(const QString& filePath);

// Opens the store of the local database in `directory` (which must exist).
std::unique_ptr<LocalStore> openStore(const QString& directory);

}  // namespace qv
