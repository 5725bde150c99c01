// Open and save dialogs through QFileDialog.
#pragma once

#include "platform/file_selector_plugin.h"

namespace qv::host {

class QtFileSelectorPlugin final : public FileSelectorPlugin {
 public:
  QCoro::Task<std::optional<QString>> openFile(FileDialogRequest request) override;
  QCoro::Task<std::optional<QString>> saveFile(FileDialogRequest request) override;
  QCoro::Task<std::optional<QString>> pickDirectory(FileDialogRequest request) override;
};

}  // namespace qv::host

namespace qv {
using host::QtFileSelectorPlugin;
}
