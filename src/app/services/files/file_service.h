// Files the user picks or saves, the system file browser, and the application's local folders.
// Every operation answers with a Result; a cancelled dialog is a success without a value.
#pragma once

#include "core/result.h"
#include "core/task.h"
#include "entities/files/app_directories_bo.h"
#include "entities/files/picked_file_bo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

class FileService {
 public:
  virtual ~FileService() = default;

  // An open dialog with one file-type group (`label`, `extensions` without dots); the picked file
  // is read whole when it has 1 to `maxBytes` bytes.
  virtual Task<Result<std::optional<PickedFileBo>>> pickFile(QStringList extensions, QString label,
                                                             qint64 maxBytes) = 0;
  // A save dialog offering safeFileName(suggestedName, extension); the bytes replace the chosen
  // file atomically. Answers the saved file's path.
  virtual Task<Result<std::optional<QString>>> saveBytes(QByteArray bytes, QString extension,
                                                         QString suggestedName) = 0;
  // Shows the folder in the system's file browser.
  virtual Task<Result<void>> openDirectory(QString directory) = 0;
  // Creates the support folder (with "logs" inside) and the cache folder; answers the cache folder.
  virtual Task<Result<AppDirectoriesBo>> appDirectories() = 0;
};

}  // namespace qv
