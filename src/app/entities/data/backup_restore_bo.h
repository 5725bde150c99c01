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

// A restore the backend applied. What failed on this machine afterwards (forgetting the cached
// data, saving the backend's safety backup) is in `warnings`; a safety backup that could not be
// saved is kept in `unsavedSafetyBackup` so it can be saved again.
struct BackupRestoreResultBo {
  int restored = 0;
  int skipped = 0;
  std::optional<SavedPortableFileBo> safetyBackup{};
  QList<AppError> warnings{};
  std::optional<PortableFileBo> unsavedSafetyBackup{};

  bool operator==(const BackupRestoreResultBo&) const = default;
};

}  // namespace qv
