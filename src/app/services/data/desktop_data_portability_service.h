// DataPortabilityService over the data endpoints, the file dialogs and the local cache. Stateless:
// each call holds its collaborators, never this object, once it has started.
//
// A restore holds a close of the window (core/close_waits.h) until its safety backup is kept in
// the backups folder. When the user is quitting meanwhile, no save dialog is offered and the kept
// file's path is noted in the preferences (`kKeptAtCloseKey`), for the next start to tell.
#pragma once

#include "core/clock.h"
#include "services/data/data_portability_api_service.h"
#include "services/data/data_portability_service.h"
#include "services/files/file_service.h"
#include "services/storage/local_cache_service.h"
#include "services/storage/preference_store.h"

#include <memory>

namespace qv {

class DesktopDataPortabilityService final : public DataPortabilityService {
 public:
  // Largest files the open dialogs accept.
  static constexpr qint64 kMaxCsvBytes = 5'000'000;
  static constexpr qint64 kMaxBackupBytes = 25'000'000;

  // The preference that holds the path of a safety backup kept while the program was closing.
  static constexpr const char* kKeptAtCloseKey = "data.safety_backup_kept_at_close";

  // Where restores keep the backend's safety backups: "backups" beside the local store's folder.
  static QString defaultSafetyBackupsFolder();

  // `clock` names the kept safety backups (UTC) and must outlive the service. Without
  // `preferences` nothing is noted for the next start.
  DesktopDataPortabilityService(std::shared_ptr<DataPortabilityApiService> api, std::shared_ptr<FileService> files,
                                std::shared_ptr<LocalCacheService> cache,
                                QString safetyBackupsFolder = defaultSafetyBackupsFolder(),
                                const Clock& clock = systemClock(),
                                std::shared_ptr<PreferenceStore> preferences = nullptr);

  Task<Result<std::optional<PickedCsvPreviewBo>>> pickAndPreviewCsv(std::optional<QString> destinationContextUuid,
                                                                    bool includeNotes, bool includeTags) override;
  Task<Result<CsvImportResultBo>> importCsv(PickedCsvPreviewBo picked) override;
  Task<Result<std::optional<BackupRestorePreviewBo>>> pickAndPreviewBackup(QString strategy) override;
  Task<Result<BackupRestoreResultBo>> restoreBackup(BackupRestorePreviewBo preview) override;
  Task<Result<std::optional<SavedPortableFileBo>>> createBackup() override;
  Task<Result<std::optional<SavedPortableFileBo>>> exportKeywords(std::optional<QString> appUuid,
                                                                  std::optional<QString> contextUuid,
                                                                  QStringList keywordUuids, QString scope) override;
  Task<Result<std::optional<SavedPortableFileBo>>> saveSafetyBackup(PortableFileBo file) override;
  std::optional<SavedPortableFileBo> safetyBackupKeptAtClose() override;
  Task<void> forgetSafetyBackupKeptAtClose() override;

 private:
  std::shared_ptr<DataPortabilityApiService> m_api;
  std::shared_ptr<FileService> m_files;
  std::shared_ptr<LocalCacheService> m_cache;
  QString m_safetyBackupsFolder;
  const Clock* m_clock;
  std::shared_ptr<PreferenceStore> m_preferences;
};

}  // namespace qv
