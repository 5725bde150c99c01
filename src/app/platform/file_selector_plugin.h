// Open and save dialogs. A cancelled dialog answers nothing.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

struct FileTypeFilter {
  QString label{};
  QStringList extensions{};  // without dots
};

struct FileDialogRequest {
  QString title{};
  QString suggestedName{};
  QString initialDirectory{};
  QList<FileTypeFilter> filters{};
};

// Requests are taken by value, so a dialog's coroutine holds its own copy while it waits and the
// caller's may go away.
class FileSelectorPlugin {
 public:
  // The registry's key for this interface. It casts back by this name without a type check, so no
  // other interface may use it.
  static constexpr const char* kChannel = "quorvanta/file_selector";
  virtual ~FileSelectorPlugin() = default;
  virtual QCoro::Task<std::optional<QString>> openFile(FileDialogRequest request) = 0;
  virtual QCoro::Task<std::optional<QString>> saveFile(FileDialogRequest request) = 0;
  virtual QCoro::Task<std::optional<QString>> pickDirectory(FileDialogRequest request) = 0;
};

}  // namespace qv
