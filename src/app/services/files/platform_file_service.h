// FileService over the platform's file dialogs, the local file system and "xdg-open".
#pragma once

#include "core/clock.h"
#include "platform/file_selector_plugin.h"
#include "platform/platform_plugins.h"
#include "services/files/file_service.h"
#include "services/files/process_runner.h"
#include "services/files/qprocess_runner.h"

#include <memory>

namespace qv {

// Puts file dialogs, bounded reads, atomic saves and folder opening behind Results. The public
// operations run their work under guarded, which maps a thrown exception to a failure. Picking and
// saving await the dialog first, and a cancelled one ends there, before the disk is touched.
class PlatformFileService final : public FileService {
 public:
  // `clock` stamps the temporary names of atomic writes and must outlive the service.
  explicit PlatformFileService(std::shared_ptr<FileSelectorPlugin> selector = platformPlugin<FileSelectorPlugin>(),
                               std::shared_ptr<ProcessRunner> processes = std::make_shared<QProcessRunner>(),
                               const Clock& clock = systemClock());

  Task<Result<std::optional<PickedFileBo>>> pickFile(QStringList extensions, QString label, qint64 maxBytes) override;
  Task<Result<std::optional<QString>>> saveBytes(QByteArray bytes, QString extension, QString suggestedName) override;
  Task<Result<void>> openDirectory(QString directory) override;
  Task<Result<AppDirectoriesBo>> appDirectories() override;

 private:
  // Throws when no selector is registered; the bodies call it inside guarded, so the caller gets
  // the generic failure.
  FileSelectorPlugin& selector() const;
  Task<Result<std::optional<PickedFileBo>>> pickFileBody(QStringList extensions, QString label, qint64 maxBytes);
  Task<Result<std::optional<QString>>> saveBytesBody(QByteArray bytes, QString extension, QString suggestedName);
  // Succeeds only on exit code 0; a program that did not start has no code and so counts as
  // failed.
  Task<Result<void>> openDirectoryBody(QString directory);

  std::shared_ptr<FileSelectorPlugin> m_selector;
  std::shared_ptr<ProcessRunner> m_processes;
  const Clock* m_clock;
};

}  // namespace qv
