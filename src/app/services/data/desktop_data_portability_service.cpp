// The six data operations and the shared save step. Inside an operation's guard a file-service
// failure is handed on as the AppError it is (keeping the file service's own context); format
// problems (the CSV check, base64, a digest that does not match, an answer of the wrong shape)
// leave as FormatError and reach the user as the generic failure, their messages kept out.
#include "services/data/desktop_data_portability_service.h"

#include "core/close_waits.h"
#include "core/format_error.h"
#include "core/guarded.h"
#include "entities/data/data_portability_mappers.h"
#include "services/data/csv_structure_check.h"
#include "services/files/atomic_write.h"
#include "services/files/file_system_error.h"
#include "services/http/http_failure.h"
#include "services/storage/object_box_local_database_service.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace qv {
namespace {

const QString kRestoreConfirmation = QStringLiteral("RESTORE");

DiagnosticContext dataContext(DiagnosticAction action, QList<DiagnosticVariable> variables = {}) {
  return DiagnosticContext{.area = DiagnosticArea::dataPortability, .action = action, .variables = std::move(variables)};
}

// Answers the picked file; a cancelled dialog answers nothing and a refusal leaves as its AppError.
Task<std::optional<PickedFileBo>> picked(std::shared_ptr<FileService> files, QString extension, QString label,
                                         qint64 maxBytes) {
  auto picking = files->pickFile(QStringList(extension), label, maxBytes);
  Result<std::optional<PickedFileBo>> result = co_await std::move(picking);
  co_return std::move(result).value();
}

QString base64Of(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

// The check's failure, carried back from its worker thread.
struct ScanOutcome {
  std::exception_ptr error;
};

ScanOutcome scanOnWorker(QByteArray bytes) {
  try {
    scanCsv(bytes);
    return {};
  } catch (...) {
    return {std::current_exception()};
  }
}

// The record's bytes as decoded, and whether they match its digest exactly (lower-case
// hexadecimal, as sent). None when the content is not standard base64.
struct CheckedBytes {
  QByteArray bytes;
  bool matches = false;
};
std::optional<CheckedBytes> checkedBytes(const PortableFileBo& file) {
  const QByteArray encoded = file.contentBase64.toLatin1();
  // Standard base64 comes padded to whole groups of four.
  const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
  if (encoded.size() % 4 != 0 || !decoded) return std::nullopt;
  const QByteArray digest = QCryptographicHash::hash(decoded.decoded, QCryptographicHash::Sha256).toHex();
  return CheckedBytes{decoded.decoded, QString::fromLatin1(digest) == file.sha256};
}

// The record's bytes, once they match its digest.
QByteArray verifiedBytes(const PortableFileBo& file) {
  const std::optional<CheckedBytes> checked = checkedBytes(file);
  if (!checked) throw FormatError(QStringLiteral("Invalid base64 content."));
  if (!checked->matches) throw FormatError(QStringLiteral("File checksum mismatch."));
  return checked->bytes;
}

// The safety backup as this program keeps it before anything else happens: one file per restore
// in the backups folder (the folder private to the user), named by the restore's UTC time. One
// that fails its checksum is kept too, under a name that says it cannot be used. Throws
// FileSystemError.
struct KeptSafetyBackup {
  SavedPortableFileBo file;
  bool usable = false;
};
KeptSafetyBackup keepSafetyBackup(const QString& folder, const PortableFileBo& file, Instant now) {
  if (folder.isEmpty()) throw FileSystemError(QStringLiteral("locate"), QStringLiteral("no folder for safety backups"));
  createFolders(folder);
  restrictFolderToOwner(folder);
  const std::optional<CheckedBytes> checked = checkedBytes(file);
  const bool usable = checked && checked->matches;
  const qint64 millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  QString name = QStringLiteral("safety-backup-") +
                 QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
  if (!usable) name += QStringLiteral("-checksum-mismatch");
  // Two restores within one second keep both files.
  QString path = QDir(folder).filePath(name + QStringLiteral(".json"));
  for (int n = 2; QFileInfo::exists(path); ++n) path = QDir(folder).filePath(QStringLiteral("%1-%2.json").arg(name).arg(n));
  atomicWrite(path, checked ? checked->bytes : file.contentBase64.toLatin1(), now);
  return {.file = {.fileName = QFileInfo(path).fileName(), .folderUri = QUrl::fromLocalFile(folder)}, .usable = usable};
}

// A write whose answer is unreadable, or that timed out once sent, may have been applied.
bool writeOutcomeUnknown(const std::exception_ptr& thrown) {
  try {
    std::rethrow_exception(thrown);
  } catch (const FormatError&) {
    return true;
  } catch (const HttpFailure& failure) {
    return failure.kind() == HttpFailureKind::receiveTimeout || failure.kind() == HttpFailureKind::sendTimeout;
  } catch (...) {
  }
  return false;
}

// The answer of a write; none when the backend may have applied it without the client hearing so.
// Any other failure is thrown on.
template <typename Answer>
Task<std::optional<Answer>> answerUnlessUnknown(Task<Answer> call) {
  std::exception_ptr failure;
  try {
    Answer answer = co_await std::move(call);
    co_return answer;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!writeOutcomeUnknown(failure)) std::rethrow_exception(failure);
  co_return std::nullopt;
}

SavedPortableFileBo savedFile(const QString& fileName, const QString& writtenPath) {
  return {.fileName = fileName, .folderUri = QUrl::fromLocalFile(QFileInfo(writtenPath).absolutePath())};
}

// Checks the file and offers it under the backend's name; nothing when the user cancelled.
Task<std::optional<SavedPortableFileBo>> save(std::shared_ptr<FileService> files, PortableFileBo file, QString extension) {
  const QByteArray bytes = verifiedBytes(file);
  auto saving = files->saveBytes(bytes, extension, file.fileName);
  Result<std::optional<QString>> result = co_await std::move(saving);
  const std::optional<QString> path = std::move(result).value();
  if (!path) co_return std::nullopt;
  co_return savedFile(file.fileName, *path);
}

PickedCsvPreviewBo pickedPreview(const CsvImportPreviewDto& dto, const QString& contentBase64) {
  return {.preview = CsvImportPreviewMapper::toBo(dto), .contentBase64 = contentBase64};
}

Task<std::optional<PickedCsvPreviewBo>> previewCsvBody(std::shared_ptr<DataPortabilityApiService> api,
                                                       std::shared_ptr<FileService> files,
                                                       std::optional<QString> destinationContextUuid, bool includeNotes,
                                                       bool includeTags) {
  auto picking = picked(files, QStringLiteral("csv"), QStringLiteral("CSV"), DesktopDataPortabilityService::kMaxCsvBytes);
  const std::optional<PickedFileBo> file = co_await std::move(picking);
  if (!file) co_return std::nullopt;

  // Off the event loop: a file of several megabytes must not hold the window. A named future and
  // no closure (GCC 12 destroys a lambda temporary inside a co_await operand twice); the worker
  // gets its own reference to the bytes.
  QFuture<ScanOutcome> scanning = QtConcurrent::run(&scanOnWorker, file->bytes);
  const ScanOutcome scanned = co_await scanning;
  if (scanned.error) std::rethrow_exception(scanned.error);

  const QString content = base64Of(file->bytes);
  auto call = api->previewCsv(content, destinationContextUuid, includeNotes, includeTags);
  const CsvImportPreviewDto dto = co_await std::move(call);
  co_return pickedPreview(dto, content);
}

Task<CsvImportResultBo> importCsvBody(std::shared_ptr<DataPortabilityApiService> api, PickedCsvPreviewBo file) {
  auto call = answerUnlessUnknown(api->importCsv(file.contentBase64, file.preview.previewToken));
  const std::optional<CsvImportResultDto> answered = co_await std::move(call);
  // The backend may have imported the rows, and the preview's token is then spent: the holder
  // reloads the keywords instead of offering the same confirmation again.
  if (!answered) co_return CsvImportResultBo{.outcomeUnknown = true};
  co_return CsvImportResultMapper::toBo(*answered);
}

Task<std::optional<BackupRestorePreviewBo>> previewBackupBody(std::shared_ptr<DataPortabilityApiService> api,
                                                              std::shared_ptr<FileService> files, QString strategy) {
  auto picking = picked(files, QStringLiteral("json"), QStringLiteral("Backup de Quorvanta"),
                        DesktopDataPortabilityService::kMaxBackupBytes);
  const std::optional<PickedFileBo> file = co_await std::move(picking);
  if (!file) co_return std::nullopt;
  const QString content = base64Of(file->bytes);
  auto call = api->previewBackup(content, strategy);
  const BackupRestorePreviewDto dto = co_await std::move(call);
  co_return BackupRestorePreviewDtoMapper::toBo(dto, content);
}

// The warning kept for a step that failed after the backend had applied the restore.
AppError restoreWarning(const std::exception_ptr& thrown) {
  return AppErrorMapper::fromObject(thrown, StackTrace::capture(), dataContext(DiagnosticAction::restoreBackup));
}

Task<void> clearAfterRestore(std::shared_ptr<LocalCacheService> cache, BackupRestoreResultBo& result) {
  try {
    auto clearing = cache->clearPrivateData();
    co_await std::move(clearing);
  } catch (...) {
    result.warnings.append(restoreWarning(std::current_exception()));
  }
}

// Tells the next start where a safety backup kept while the program was closing is. A refused
// write leaves the file in the backups folder all the same; the window is going, nobody would see
// a warning.
Task<void> noteKeptAtClose(std::shared_ptr<PreferenceStore> preferences, BackupRestoreResultBo result) {
  if (!preferences || !result.keptSafetyBackup || result.safetyBackupUnusable) co_return;
  const QString path = QDir(result.keptSafetyBackup->folderUri.toLocalFile()).filePath(result.keptSafetyBackup->fileName);
  auto noting = preferences->setString(QLatin1String(DesktopDataPortabilityService::kKeptAtCloseKey), path);
  co_await std::move(noting);
}

Task<BackupRestoreResultBo> restoreBody(std::shared_ptr<DataPortabilityApiService> api, std::shared_ptr<FileService> files,
                                        std::shared_ptr<LocalCacheService> cache,
                                        std::shared_ptr<PreferenceStore> preferences, QString backupsFolder,
                                        const Clock* clock, BackupRestorePreviewBo preview) {
  // From before the request goes out until its safety backup is kept: a close of the window
  // waits, since the answer carries the only copy of the data as it was before the restore.
  CloseWaits::Hold waited = closeWaits().hold(
      {.title = QStringLiteral("Esperando la restauración…"),
       .detail = QStringLiteral("Quorvanta se cerrará cuando el servidor responda y el backup de seguridad quede "
                                "guardado en la carpeta de backups.")});
  auto call = answerUnlessUnknown(api->restoreBackup(preview.contentBase64, preview.previewToken, kRestoreConfirmation));
  const std::optional<BackupRestoreResultDto> answered = co_await std::move(call);
  BackupRestoreResultBo result;
  if (!answered) {
    // The backend may have applied it: what is cached may be the old data, and the preview's
    // token may be spent. The holder reloads and asks for a new preview.
    result.outcomeUnknown = true;
    co_await clearAfterRestore(cache, result);
    co_return result;
  }
  const BackupRestoreResultDto& dto = *answered;
  result.restored = dto.restored;
  result.skipped = dto.skipped;

  // The backend has applied the restore: from here nothing may turn it into a failure, or the
  // user would confirm the same preview again and lose the safety backup. Local trouble is
  // reported beside the success.
  co_await clearAfterRestore(cache, result);
  if (dto.safetyBackup) {
    const PortableFileBo safetyBackup = PortableFileMapper::toBo(*dto.safetyBackup);
    // Kept here first, so no later choice (a cancelled save dialog, closing, another operation)
    // can lose the only copy of the data as it was before the restore.
    bool usable = true;
    try {
      const KeptSafetyBackup kept = keepSafetyBackup(backupsFolder, safetyBackup, clock->now());
      result.keptSafetyBackup = kept.file;
      usable = kept.usable;
    } catch (...) {
      result.warnings.append(restoreWarning(std::current_exception()));
    }
    if (!usable) {
      result.safetyBackupUnusable = true;
      co_return result;
    }
    // The user is quitting: no dialog stands between the close and its end.
    if (!closeWaits().closing()) {
      try {
        auto saving = save(files, safetyBackup, QStringLiteral("json"));
        result.safetyBackup = co_await std::move(saving);
      } catch (...) {
        result.warnings.append(restoreWarning(std::current_exception()));
        result.unsavedSafetyBackup = safetyBackup;
      }
    }
    // Also when the close came while the save dialog stood (it answered "no file"): the window
    // goes before the result can be shown.
    if (closeWaits().closing() && !result.safetyBackup) {
      auto noting = noteKeptAtClose(preferences, result);
      co_await std::move(noting);
    }
  }
  co_return result;
}

Task<std::optional<SavedPortableFileBo>> backupBody(std::shared_ptr<DataPortabilityApiService> api,
                                                    std::shared_ptr<FileService> files) {
  auto call = api->backup();
  const PortableFileDto dto = co_await std::move(call);
  auto saving = save(files, PortableFileMapper::toBo(dto), QStringLiteral("json"));
  std::optional<SavedPortableFileBo> saved = co_await std::move(saving);
  co_return saved;
}

Task<std::optional<SavedPortableFileBo>> exportBody(std::shared_ptr<DataPortabilityApiService> api,
                                                    std::shared_ptr<FileService> files, std::optional<QString> appUuid,
                                                    std::optional<QString> contextUuid, QStringList keywordUuids,
                                                    QString scope) {
  auto call = api->exportKeywords(scope, contextUuid, appUuid, keywordUuids);
  const PortableFileDto dto = co_await std::move(call);
  auto saving = save(files, PortableFileMapper::toBo(dto), QStringLiteral("csv"));
  std::optional<SavedPortableFileBo> saved = co_await std::move(saving);
  co_return saved;
}

}  // namespace

QString DesktopDataPortabilityService::defaultSafetyBackupsFolder() {
  const QString store = ObjectBoxLocalDatabaseService::directory();
  if (store.isEmpty()) return {};
  return QDir::cleanPath(QFileInfo(store).absolutePath() + QStringLiteral("/backups"));
}

DesktopDataPortabilityService::DesktopDataPortabilityService(std::shared_ptr<DataPortabilityApiService> api,
                                                             std::shared_ptr<FileService> files,
                                                             std::shared_ptr<LocalCacheService> cache,
                                                             QString safetyBackupsFolder, const Clock& clock,
                                                             std::shared_ptr<PreferenceStore> preferences)
    : m_api(std::move(api)),
      m_files(std::move(files)),
      m_cache(std::move(cache)),
      m_safetyBackupsFolder(std::move(safetyBackupsFolder)),
      m_clock(&clock),
      m_preferences(std::move(preferences)) {}

Task<Result<std::optional<PickedCsvPreviewBo>>> DesktopDataPortabilityService::pickAndPreviewCsv(
    std::optional<QString> destinationContextUuid, bool includeNotes, bool includeTags) {
  return guarded(dataContext(DiagnosticAction::pickAndPreviewCsv),
                 [api = m_api, files = m_files, destinationContextUuid, includeNotes, includeTags] {
                   return previewCsvBody(api, files, destinationContextUuid, includeNotes, includeTags);
                 });
}

Task<Result<CsvImportResultBo>> DesktopDataPortabilityService::importCsv(PickedCsvPreviewBo picked) {
  return guarded(dataContext(DiagnosticAction::importCsv), [api = m_api, picked] { return importCsvBody(api, picked); });
}

Task<Result<std::optional<BackupRestorePreviewBo>>> DesktopDataPortabilityService::pickAndPreviewBackup(QString strategy) {
  return guarded(dataContext(DiagnosticAction::pickAndPreviewBackup),
                 [api = m_api, files = m_files, strategy] { return previewBackupBody(api, files, strategy); });
}

Task<Result<BackupRestoreResultBo>> DesktopDataPortabilityService::restoreBackup(BackupRestorePreviewBo preview) {
  return guarded(dataContext(DiagnosticAction::restoreBackup),
                 [api = m_api, files = m_files, cache = m_cache, preferences = m_preferences,
                  folder = m_safetyBackupsFolder, clock = m_clock, preview] {
                   return restoreBody(api, files, cache, preferences, folder, clock, preview);
                 });
}

Task<Result<std::optional<SavedPortableFileBo>>> DesktopDataPortabilityService::createBackup() {
  return guarded(dataContext(DiagnosticAction::createBackup), [api = m_api, files = m_files] { return backupBody(api, files); });
}

Task<Result<std::optional<SavedPortableFileBo>>> DesktopDataPortabilityService::exportKeywords(
    std::optional<QString> appUuid, std::optional<QString> contextUuid, QStringList keywordUuids, QString scope) {
  const DiagnosticVariable selected(DiagnosticVariableName::selectedCount, keywordUuids.size());
  return guarded(dataContext(DiagnosticAction::exportKeywords, {selected}),
                 [api = m_api, files = m_files, appUuid, contextUuid, keywordUuids, scope] {
                   return exportBody(api, files, appUuid, contextUuid, keywordUuids, scope);
                 });
}

Task<Result<std::optional<SavedPortableFileBo>>> DesktopDataPortabilityService::saveSafetyBackup(PortableFileBo file) {
  return guarded(dataContext(DiagnosticAction::saveSafetyBackup),
                 [files = m_files, file] { return save(files, file, QStringLiteral("json")); });
}

std::optional<SavedPortableFileBo> DesktopDataPortabilityService::safetyBackupKeptAtClose() {
  if (!m_preferences) return std::nullopt;
  std::optional<QString> path;
  try {
    path = m_preferences->getString(QLatin1String(kKeptAtCloseKey));
  } catch (const PreferenceTypeError&) {
    // Not written by this program: nothing to tell.
  }
  // A file the user has moved or deleted since is no longer where the notice would say.
  if (!path || !QFileInfo(*path).isFile()) return std::nullopt;
  return savedFile(QFileInfo(*path).fileName(), *path);
}

Task<void> DesktopDataPortabilityService::forgetSafetyBackupKeptAtClose() {
  if (!m_preferences) co_return;
  auto forgetting = m_preferences->remove(QLatin1String(kKeptAtCloseKey));
  co_await std::move(forgetting);
}

}  // namespace qv
