/*
 * Copies the data endpoints' wire objects field by field into the business objects the rest of the
 * client uses. Nothing is validated or computed here, since the wire readers have already checked
 * the shape, and lists keep their order.
 */
#include "entities/data/data_portability_mappers.h"

namespace qv {

PortableFileBo PortableFileMapper::toBo(const PortableFileDto& dto) {
  return {.fileName = dto.fileName, .contentBase64 = dto.contentBase64, .sha256 = dto.sha256};
}

CsvImportPreviewBo CsvImportPreviewMapper::toBo(const CsvImportPreviewDto& dto) {
  CsvImportPreviewBo preview{.previewToken = dto.previewToken,
                             .total = dto.total,
                             .valid = dto.valid,
                             .duplicate = dto.duplicate,
                             .rejected = dto.rejected,
                             .multiStore = dto.multiStore};
  preview.rows.reserve(dto.rows.size());
  for (const CsvPreviewRowDto& row : dto.rows) {
    preview.rows.append({.rowNumber = row.rowNumber,
                         .keyword = row.keyword,
                         .storefront = row.storefront,
                         .valid = row.valid,
                         .duplicate = row.duplicate,
                         .errors = row.errors});
  }
  return preview;
}

CsvImportResultBo CsvImportResultMapper::toBo(const CsvImportResultDto& dto) {
  // outcomeUnknown is left at its default of false: a wire object exists only when the backend's
  // answer could be read, so the counts are real.
  return {.added = dto.added,
          .duplicate = dto.duplicate,
          .rejected = dto.rejected,
          .failed = dto.failed,
          .failures = dto.failures};
}

BackupRestorePreviewBo BackupRestorePreviewDtoMapper::toBo(const BackupRestorePreviewDto& dto,
                                                           const QString& contentBase64) {
  // The backup's content comes from the caller because the wire preview does not carry it. It has
  // to be the file this preview was made for, as the token and the content are sent together to
  // restore.
  BackupRestorePreviewBo preview{.strategy = dto.strategy,
                                 .previewToken = dto.previewToken,
                                 .totalIncoming = dto.totalIncoming,
                                 .totalConflicts = dto.totalConflicts,
                                 .contentBase64 = contentBase64};
  preview.sections.reserve(dto.sections.size());
  for (const BackupSectionPreviewDto& section : dto.sections) {
    preview.sections.append(
        {.section = section.section, .creates = section.creates, .updates = section.updates, .deletes = section.deletes});
  }
  return preview;
}

}  // namespace qv
