// The backend's preview of restoring a backup file and the outcome of the restore.
#pragma once

#include "core/app_error.h"
#include "entities/data/portable_file_bo.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

struct BackupSectionPreviewBo {
  QString section{};
  int creates = 0;
  int updates = 0;
  int deletes = 0;

  bool operator==(const BackupSectionPreviewBo&) const = default;
};

// Keeps the uploaded backup, which is sent again with the preview's token to restore.
struct BackupRestorePreviewBo {
  QString strategy{};
  QString previewToken{};
  QList<BackupSectionPreviewBo> sections{};
  int totalIncoming = 0;
  int totalConflicts = 0;
  QString contentBase64{};

  bool operator==(const BackupRestorePreviewBo&) const = default;
};

// A restore the backend applied, or may have applied (`outcomeUnknown`: its answer was unreadable
// or never came, so the counts are zero). What failed on this machine afterwards (forgetting the
// cached data, keeping or saving the backend's safety backup) is in `warnings`.
//
// The safety backup is first kept in the program's own backups folder (`keptSafetyBackup`); a copy
// the user then saved elsewhere is `safetyBackup`. One whose save failed is in
// `unsavedSafetyBackup`, to be saved again. One that failed its checksum is kept aside under a
// name that says so and is `safetyBackupUnusable`: there is nothing to save.
struct BackupRestoreResultBo {
  int restored = 0;
  int skipped = 0;
  std::optional<SavedPortableFileBo> safetyBackup{};
  QList<AppError> warnings{};
  std::optional<PortableFileBo> unsavedSafetyBackup{};
  std::optional<SavedPortableFileBo> keptSafetyBackup{};
  bool safetyBackupUnusable = false;
  bool outcomeUnknown = false;

  bool operator==(const BackupRestoreResultBo&) const = default;
};

}  // namespace qv
