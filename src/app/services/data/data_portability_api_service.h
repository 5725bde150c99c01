// REST client of the data endpoints under "/api/v1/desktop/data/": six POSTs on the main HTTP
// client. Absent values are sent as JSON null; an answer that cannot be read is logged and fails
// the call as FormatError.
#pragma once

#include "core/task.h"
#include "entities/data/data_portability_dtos.h"
#include "services/http/http_client.h"
#include "services/observability/console_parse_error_logger.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qv {

class DataPortabilityApiService {
 public:
  DataPortabilityApiService(std::shared_ptr<HttpClient> client, std::shared_ptr<const ConsoleParseErrorLogger> parseErrors);

  // POST keywords/import/preview/
  Task<CsvImportPreviewDto> previewCsv(QString contentBase64, std::optional<QString> destinationContextUuid,
                                       bool includeNotes, bool includeTags);
  // POST keywords/import/
  Task<CsvImportResultDto> importCsv(QString contentBase64, QString previewToken);
  // POST keywords/export/
  Task<PortableFileDto> exportKeywords(QString scope, std::optional<QString> contextUuid, std::optional<QString> appUuid,
                                       QStringList keywordUuids);
  // POST backup/, without a body
  Task<PortableFileDto> backup();
  // POST backup/preview/
  Task<BackupRestorePreviewDto> previewBackup(QString contentBase64, QString strategy);
  // POST backup/restore/
  Task<BackupRestoreResultDto> restoreBackup(QString contentBase64, QString previewToken, QString confirmation);

 private:
  std::shared_ptr<HttpClient> m_client;
  std::shared_ptr<const ConsoleParseErrorLogger> m_parseErrors;
};

}  // namespace qv
