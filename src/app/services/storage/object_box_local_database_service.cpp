// Opening, schema-version stamping and closing of the local database.
#include "services/storage/object_box_local_database_service.h"

#include "entities/storage/storage_errors.h"

#include <QDir>
#include <QStandardPaths>

namespace qv {

QString ObjectBoxLocalDatabaseService::directory() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty()) return {};
  return QDir(base).filePath(QStringLiteral("quorvanta/objectbox"));
}

ObjectBoxLocalDatabaseService::~ObjectBoxLocalDatabaseService() = default;

Task<void> ObjectBoxLocalDatabaseService::open() {
  if (isOpen()) co_return;
  const QString dir = directory();
  if (dir.isEmpty()) throw StorageEngineError(QStringLiteral("The user's data folder cannot be found."));
  if (!QDir().mkpath(dir)) {
    throw StorageEngineError(QStringLiteral("Cannot create the local database folder %1.").arg(dir));
  }
  m_store = openStore(dir);
  // The version is recorded, never compared: there is nothing to migrate yet, and a store written
  // with another version keeps its cache rows and its metadata row id.
  LocalStoreMetadataDbo schema{0, QString::fromLatin1(kSchemaKey), kSchemaVersion};
  m_store->putMetadata(schema);
}

Task<void> ObjectBoxLocalDatabaseService::close() {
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
