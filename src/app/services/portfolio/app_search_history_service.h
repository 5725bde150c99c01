// Each user's recent app searches, kept across runs.
#pragma once

#include "core/task.h"
#include "services/portfolio/app_search_history_entry.h"

#include <QList>
#include <QString>

namespace qv {

class AppSearchHistoryService {
 public:
  virtual ~AppSearchHistoryService() = default;

  // The owner's entries, newest first as saved; empty on any problem, invalid entries skipped.
  virtual QList<AppSearchHistoryEntry> read(const QString& owner) const = 0;
  // Stores the first 50 entries, after every earlier save. Completes when the write was done or
  // failed; it never fails.
  virtual Task<void> save(QString owner, QList<AppSearchHistoryEntry> entries) = 0;
};

}  // namespace qv
