// What the data-portability dialog shows: the running operation's progress, and the outcome of the
// last one (a CSV or backup preview, an import or restore result, the file written last, or the
// failure), kept until the next operation or until the dialog clears it.
#pragma once

#include "core/app_error.h"
#include "entities/data/backup_restore_bo.h"
#include "entities/data/csv_import_bo.h"
#include "entities/data/portable_file_bo.h"

#include <optional>

namespace qv {

enum class DataPortabilityStatus { initial, loading, preview, backupPreview, loaded, error };

struct DataPortabilityState {
  DataPortabilityStatus status = DataPortabilityStatus::initial;
  std::optional<CsvImportPreviewBo> csvPreview{};
  std::optional<BackupRestorePreviewBo> backupPreview{};  // with the uploaded content
  std::optional<CsvImportResultBo> importResult{};
  std::optional<BackupRestoreResultBo> restoreResult{};
  std::optional<SavedPortableFileBo> savedFile{};  // an export, a backup or a safety backup
  std::optional<AppError> error{};
  std::optional<double> progress{};  // a fraction while loading, 1.0 after a success

  // The five outcome fields are kept; the error and the progress are not: each is the value given
  // here, else none.
  struct Changes {
    DataPortabilityStatus status;
    std::optional<AppError> error = {};
    std::optional<double> progress = {};
  };
  DataPortabilityState copyWith(const Changes& changes) const;

  bool operator==(const DataPortabilityState&) const = default;
};

}  // namespace qv
