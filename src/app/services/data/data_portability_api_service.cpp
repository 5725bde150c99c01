// One POST per endpoint; a call holds the client and the logger, never this object, once started.
#include "services/data/data_portability_api_service.h"

namespace qv {
namespace {

// The endpoint is appended as it stands, so callers pass it without a leading slash and with the
// closing one: "backup/" gives "/api/v1/desktop/data/backup/".
QString dataPath(const char* endpoint) { return QStringLiteral("/api/v1/desktop/data/") + QLatin1String(endpoint); }

// Shared body of all the calls below. The parameters are taken by value so that they live in the
// coroutine's own frame: the callers are plain functions that return at once, and a reference to
// their members or temporaries could dangle during the wait.
template <typename Answer>
Task<Answer> posted(std::shared_ptr<HttpClient> client, std::shared_ptr<const ConsoleParseErrorLogger> parseErrors,
                    QString path, std::optional<Json> body) {
  // A failure thrown by the client leaves from here, so the reader below sees only responses that
  // were returned.
  const HttpResponse response = co_await client->post(std::move(path), std::move(body));
  co_return parseErrors->read<Answer>(response);
}

}  // namespace

DataPortabilityApiService::DataPortabilityApiService(std::shared_ptr<HttpClient> client,
                                                     std::shared_ptr<const ConsoleParseErrorLogger> parseErrors)
    : m_client(std::move(client)), m_parseErrors(std::move(parseErrors)) {}

// The body is built in full before the task is returned, so the arguments are not needed
// afterwards. A missing destination is handed on as an empty optional, not replaced by a default.
Task<CsvImportPreviewDto> DataPortabilityApiService::previewCsv(QString contentBase64,
                                                                std::optional<QString> destinationContextUuid,
                                                                bool includeNotes, bool includeTags) {
  return posted<CsvImportPreviewDto>(m_client, m_parseErrors, dataPath("keywords/import/preview/"),
                                     JsonOut()
                                         .put("content_base64", contentBase64)
                                         .put("destination_context_uuid", destinationContextUuid)
                                         .put("include_notes", includeNotes)
                                         .put("include_tags", includeTags)
                                         .json());
}

// Sends the whole content again beside the preview token, since nothing is kept here between
// preview and import.
Task<CsvImportResultDto> DataPortabilityApiService::importCsv(QString contentBase64, QString previewToken) {
  return posted<CsvImportResultDto>(
      m_client, m_parseErrors, dataPath("keywords/import/"),
      JsonOut().put("content_base64", contentBase64).put("preview_token", previewToken).json());
}

// Passes the four selectors on as given; whether the scope fits the identifiers is not checked
// here.
Task<PortableFileDto> DataPortabilityApiService::exportKeywords(QString scope, std::optional<QString> contextUuid,
                                                                std::optional<QString> appUuid, QStringList keywordUuids) {
  return posted<PortableFileDto>(m_client, m_parseErrors, dataPath("keywords/export/"),
                                 JsonOut()
                                     .put("scope", scope)
                                     .put("context_uuid", contextUuid)
                                     .put("app_uuid", appUuid)
                                     .put("keyword_uuids", keywordUuids)
                                     .json());
}

// Posts with no body at all, which is not the same as an empty JSON object.
Task<PortableFileDto> DataPortabilityApiService::backup() {
  return posted<PortableFileDto>(m_client, m_parseErrors, dataPath("backup/"), std::nullopt);
}

// The strategy is sent only here. restoreBackup() has no such parameter, so a different strategy
// needs a new preview.
Task<BackupRestorePreviewDto> DataPortabilityApiService::previewBackup(QString contentBase64, QString strategy) {
  return posted<BackupRestorePreviewDto>(
      m_client, m_parseErrors, dataPath("backup/preview/"),
      JsonOut().put("content_base64", contentBase64).put("strategy", strategy).json());
}

// Sends the content again with the token, as importCsv() does. The confirmation text is forwarded
// unexamined, so a caller that wants it checked before the request must do so itself.
Task<BackupRestoreResultDto> DataPortabilityApiService::restoreBackup(QString contentBase64, QString previewToken,
                                                                      QString confirmation) {
  return posted<BackupRestoreResultDto>(m_client, m_parseErrors, dataPath("backup/restore/"),
                                        JsonOut()
                                            .put("content_base64", contentBase64)
                                            .put("preview_token", previewToken)
                                            .put("confirmation", confirmation)
                                            .json());
}

}  // namespace qv
