// The local database on SQLite, in the "objectbox" folder of the user's data folder. The class and
// folder keep the names the rest of the client and earlier installs know them by.
#pragma once

#include "core/clock.h"
#include "services/storage/local_database_service.h"
#include "services/storage/local_store.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

// A database file that could not be used and was kept under another name.
struct LocalDatabaseSetAside {
  QString path;    // where the old file now is
  QString reason;  // why it could not be used, without any path

  bool operator==(const LocalDatabaseSetAside&) const = default;
};

class ObjectBoxLocalDatabaseService final : public LocalDatabaseService {
 public:
  static constexpr const char* kSchemaKey = "local_schema";
  static constexpr std::int64_t kSchemaVersion = 2;

  // <generic data folder>/quorvanta/objectbox. The sandbox application group that scopes the folder
  // on macOS has no counterpart on Linux, so the path is the whole story here.
  static QString directory();

  explicit ObjectBoxLocalDatabaseService(const Clock& clock = systemClock());
  ~ObjectBoxLocalDatabaseService() override;

  // The folder, the check of an existing file and the schema are worked on off the GUI thread.
  // A file SQLite cannot open as a database, or that fails its quick check, is set aside as
  // "<file>.corrupt-<UTC stamp>" (its log files with it) and a fresh database takes its place; a
  // folder that cannot be used still fails the open. A close() while the open is under way makes
  // the open fail with StorageStateError and leaves the database closed.
  Task<void> open() override;
  Task<void> close() override;
  bool isOpen() const override;
  LocalStore& store() override;

  // The file the last open() set aside, if it had to.
  const std::optional<LocalDatabaseSetAside>& setAside() const { return m_setAside; }

 private:
  const Clock& m_clock;
  std::unique_ptr<LocalStore> m_store;
  std::optional<LocalDatabaseSetAside> m_setAside;
  // Moved on by every open() and close(): an open whose ticket is stale when its work returns
  // was overtaken.
  std::uint64_t m_ticket = 0;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace qv
