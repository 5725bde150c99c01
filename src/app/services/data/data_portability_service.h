// Moves the user's keyword data in and out through the backend: CSV import with a preview, keyword
// export, private backups and their restore. Every operation answers with a Result; a cancelled
// dialog is a success without a value.
#pragma once

#include "core/result.h"
#include "core/task.h"
#include "entities/data/backup_restore_bo.h"
#include "entities/data/csv_import_bo.h"
#include "entities/data/portable_file_bo.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

class DataPortabilityService {
 public:
  virtual ~DataPortabilityService() = default;

  // Picks a CSV file, checks its structure here and asks the backend for an import preview.
  virtual Task<Result<std::optional<PickedCsvPreviewBo>>> pickAndPreviewCsv(std::optional<QString> destinationContextUuid,
                                                                            bool includeNotes, bool includeTags) = 0;
  // Imports a previewed file (the whole file travels again with the preview's token). An import
  // whose answer never came or cannot be read may have been applied: that is a success whose
  // result says so (`outcomeUnknown`), not a failure to confirm again.
  virtual Task<Result<CsvImportResultBo>> importCsv(PickedCsvPreviewBo picked) = 0;
  // Picks a backup file and asks the backend how restoring it with `strategy` would go.
  virtual Task<Result<std::optional<BackupRestorePreviewBo>>> pickAndPreviewBackup(QString strategy) = 0;
  // Restores a previewed backup, forgets the users' cached data and saves the backend's safety
  // backup. Once the backend applied the restore this is a success; what failed afterwards is in
  // the result's warnings. A close of the window waits for it (core/close_waits.h); once the user
  // is quitting, the safety backup is only kept, and the next start is told where.
  virtual Task<Result<BackupRestoreResultBo>> restoreBackup(BackupRestorePreviewBo preview) = 0;
  // Has the backend make a backup and saves it.
  virtual Task<Result<std::optional<SavedPortableFileBo>>> createBackup() = 0;
  // Has the backend export keywords of the scope and saves the CSV file.
  virtual Task<Result<std::optional<SavedPortableFileBo>>> exportKeywords(std::optional<QString> appUuid,
                                                                          std::optional<QString> contextUuid,
                                                                          QStringList keywordUuids, QString scope) = 0;
  // Saves a safety backup that a restore could not save.
  virtual Task<Result<std::optional<SavedPortableFileBo>>> saveSafetyBackup(PortableFileBo file) = 0;
  // The safety backup a restore kept while the program was closing, which nobody has been told
  // about yet, while its file is still there; none otherwise.
  virtual std::optional<SavedPortableFileBo> safetyBackupKeptAtClose() = 0;
  // Once it has been told: the next start says nothing of it.
  virtual Task<void> forgetSafetyBackupKeptAtClose() = 0;
};

}  // namespace qv
