// Business objects made from the data endpoints' wire objects.
#pragma once

#include "entities/data/backup_restore_bo.h"
#include "entities/data/csv_import_bo.h"
#include "entities/data/data_portability_dtos.h"
#include "entities/data/portable_file_bo.h"

namespace qv {

struct PortableFileMapper {
  // The mime type and size are not carried: the digest is what the file is checked against.
  static PortableFileBo toBo(const PortableFileDto& dto);
};

struct CsvImportPreviewMapper {
  static CsvImportPreviewBo toBo(const CsvImportPreviewDto& dto);
};

struct CsvImportResultMapper {
  static CsvImportResultBo toBo(const CsvImportResultDto& dto);
};

struct BackupRestorePreviewDtoMapper {
  // `contentBase64` is the uploaded backup, kept to be sent again with the restore.
  static BackupRestorePreviewBo toBo(const BackupRestorePreviewDto& dto, const QString& contentBase64);
};

}  // namespace qv
