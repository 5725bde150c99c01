// The local database on SQLite, in the "objectbox" folder of the user's data folder. The class and
// folder keep the names the rest of the client and earlier installs know them by.
#pragma once

#include "services/storage/local_database_service.h"
#include "services/storage/local_store.h"

#include <QString>

#include <memory>

namespace qv {

class ObjectBoxLocalDatabaseService final : public LocalDatabaseService {
 public:
  static constexpr const char* kSchemaKey = "local_schema";
  static constexpr std::int64_t kSchemaVersion = 2;

  // <generic data folder>/quorvanta/objectbox. The sandbox application group that scopes the folder
  // on macOS has no counterpart on Linux, so the path is the whole story here.
  static QString directory();

  ObjectBoxLocalDatabaseService() = default;
  ~ObjectBoxLocalDatabaseService() override;

  Task<void> open() override;
  Task<void> close() override;
  bool isOpen() const override;
  LocalStore& store() override;

 private:
  std::unique_ptr<LocalStore> m_store;
};

}  // namespace qv
