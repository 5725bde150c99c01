// DataPortabilityService over the data endpoints, the file dialogs and the local cache. Stateless:
// each call holds its collaborators, never this object, once it has started.
#pragma once

#include "core/clock.h"
#include "services/data/data_portability_api_service.h"
#include "services/data/data_portability_service.h"
#include "services/files/file_service.h"
#include "services/storage/local_cache_service.h"

#include <memory>

namespace qv {

class DesktopDataPortabilityService final : public DataPortabilityService {
 public:
  // Largest files the open dialogs accept.
  static constexpr qint64 kMaxCsvBytes = 5'000'000;
  static constexpr qint64 kMaxBackupBytes = 25'000'000;

  // Where restores keep the backend's safety backups: "backups" beside the local store's folder.
  static QString defaultSafetyBackupsFolder();

  // `clock` names the kept safety backups (UTC) and must outlive the service.
  DesktopDataPortabilityService(std::shared_ptr<DataPortabilityApiService> api, std::shared_ptr<FileService> files,
                                std::shared_ptr<LocalCacheService> cache,
                                QString safetyBackupsFolder = defaultSafetyBackupsFolder(),
                                const Clock& clock = systemClock());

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

 private:
  std::shared_ptr<DataPortabilityApiService> m_api;
  std::shared_ptr<FileService> m_files;
  std::shared_ptr<LocalCacheService> m_cache;
  QString m_safetyBackupsFolder;
  const Clock* m_clock;
};

}  // namespace qv
