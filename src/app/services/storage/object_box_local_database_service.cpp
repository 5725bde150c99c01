// Opening, schema-version stamping and closing of the local database; an unreadable file is set
// aside for a fresh one.
#include "services/storage/object_box_local_database_service.h"

#include "entities/storage/storage_errors.h"
#include "services/files/atomic_write.h"
#include "services/files/file_system_error.h"
#include "services/storage/set_aside_file.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace qv {
namespace {

Q_LOGGING_CATEGORY(lcLocalDatabase, "quorvanta.storage")

struct Prepared {
  std::optional<LocalDatabaseSetAside> setAside;
  std::exception_ptr error;
};

// Moves the file with its write-ahead log and shared-memory files, so the kept copy still opens
// as it was and no stale log is replayed into the fresh database. The log goes first: a file left
// behind without its log is checked and set aside again on the next attempt, while a log left
// behind without its file would be replayed into the new one.
LocalDatabaseSetAside setAsideDatabase(const QString& file, const QString& reason, Instant now) {
  const QString aside = setAsidePath(file, now);
  for (const char* suffix : {"-wal", "-shm"}) {
    const QFileInfo companion(file + suffix);
    if ((companion.exists() || companion.isSymLink()) && !renameEntry(file + suffix, aside + suffix))
      throw StorageEngineError(QStringLiteral("The log of the unreadable local database cannot be set aside."));
  }
  if (!renameEntry(file, aside))
    throw StorageEngineError(QStringLiteral("The unreadable local database cannot be set aside."));
  qCWarning(lcLocalDatabase).noquote() << "local database" << file << "set aside as" << aside << "because" << reason
                                       << "- starting with an empty one";
  return {aside, reason};
}

// Runs on a worker thread with connections of its own, closed before it returns: the folder, the
// check of what is there, the schema and the version row. What is left for the GUI thread is
// opening a sound file.
Prepared prepare(QString directory, Instant now) {
  try {
    try {
      createFolders(directory);
      // The folder is the store's alone: nobody else lists it, also when an earlier version made it.
      restrictFolderToOwner(directory);
    } catch (const FileSystemError&) {
      throw StorageEngineError(QStringLiteral("Cannot create the local database folder %1.").arg(directory));
    }
    const QString file = QDir(directory).filePath(QString::fromLatin1(LocalStore::kFileName));
    std::optional<LocalDatabaseSetAside> aside;
    if (const std::optional<QString> damage = damageOfLocalStoreFile(file))
      aside = setAsideDatabase(file, *damage, now);
    const std::unique_ptr<LocalStore> store = openStore(directory);
    // The version is recorded, never compared: there is nothing to migrate yet, and a store written
    // with another version keeps its cache rows and its metadata row id.
    LocalStoreMetadataDbo schema{0, QString::fromLatin1(ObjectBoxLocalDatabaseService::kSchemaKey),
                                 ObjectBoxLocalDatabaseService::kSchemaVersion};
    store->putMetadata(schema);
    return {aside, nullptr};
  } catch (...) {
    return {std::nullopt, std::current_exception()};
  }
}

}  // namespace

QString ObjectBoxLocalDatabaseService::directory() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty()) return {};
  return QDir(base).filePath(QStringLiteral("quorvanta/objectbox"));
}

ObjectBoxLocalDatabaseService::ObjectBoxLocalDatabaseService(const Clock& clock) : m_clock(clock) {}

ObjectBoxLocalDatabaseService::~ObjectBoxLocalDatabaseService() { *m_alive = false; }

Task<void> ObjectBoxLocalDatabaseService::open() {
  if (isOpen()) co_return;
  const std::uint64_t ticket = ++m_ticket;
  const std::shared_ptr<bool> alive = m_alive;
  const QString dir = directory();
  if (dir.isEmpty()) throw StorageEngineError(QStringLiteral("The user's data folder cannot be found."));
  // A named future: GCC 12 mishandles temporaries inside a co_await operand.
  QFuture<Prepared> preparing = QtConcurrent::run(&prepare, dir, m_clock.now());
  Prepared prepared = co_await preparing;
  if (!*alive) throw StorageStateError(QStringLiteral("The local database service is gone."));
  if (prepared.error) std::rethrow_exception(prepared.error);
  if (ticket != m_ticket) throw StorageStateError(QStringLiteral("The local database was closed while it was being opened."));
  m_setAside = prepared.setAside;
  m_store = openStore(dir);
}

Task<void> ObjectBoxLocalDatabaseService::close() {
  ++m_ticket;
  // Let go of the field first, so the service reads as closed even while the store shuts down.
  std::unique_ptr<LocalStore> store = std::move(m_store);
  if (store && !store->isClosed()) store->close();
  co_return;
}

bool ObjectBoxLocalDatabaseService::isOpen() const { return m_store && !m_store->isClosed(); }

LocalStore& ObjectBoxLocalDatabaseService::store() {
  if (!isOpen()) throw StorageStateError(QStringLiteral("The local database is not open."));
  return *m_store;
}

}  // namespace qv
