// The local database as the rest of the client sees it: opened once at start-up, closed when the
// service locator is reset, and the only way to reach the store.
#pragma once

#include "core/task.h"

namespace qv {

class LocalStore;

class LocalDatabaseService {
 public:
  virtual ~LocalDatabaseService() = default;

  // Opens the store unless it is open already; every failure reaches the caller unchanged.
  virtual Task<void> open() = 0;
  // Closes the store when one is held; doing so twice, or before open(), does nothing.
  virtual Task<void> close() = 0;
  virtual bool isOpen() const = 0;
  // The open store; throws StorageStateError("The local database is not open.") otherwise.
  virtual LocalStore& store() = 0;
};

}  // namespace qv
