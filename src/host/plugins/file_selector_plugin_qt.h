// Open and save dialogs through QFileDialog. Every outcome of a dialog (accepted, cancelled,
// closed, Escape, or the dialog going with its window) resumes the caller exactly once, from the
// event loop. A dialog opens where the user last chose a file, else in the documents folder. The
// state Qt's dialog writes for itself (its recent folders) is kept readable by the user alone.
#pragma once

#include "platform/file_selector_plugin.h"

#include <memory>

namespace qv::host {

class QtFileSelectorPlugin final : public FileSelectorPlugin {
 public:
  QCoro::Task<std::optional<QString>> openFile(FileDialogRequest request) override;
  QCoro::Task<std::optional<QString>> saveFile(FileDialogRequest request) override;
  QCoro::Task<std::optional<QString>> pickDirectory(FileDialogRequest request) override;

 private:
  // Shared with dialogs still open, so a dialog that outlives the plug-in writes nothing freed.
  std::shared_ptr<QString> m_lastDirectory = std::make_shared<QString>();
};

}  // namespace qv::host

namespace qv {
using host::QtFileSelectorPlugin;
}
