#include "plugins/file_selector_plugin_qt.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QCoro/QCoroSignal>

namespace qv::host {
namespace {

QStringList nameFilters(const FileDialogRequest& request) {
  QStringList filters;
  for (const auto& f : request.filters) {
    QStringList patterns;
    for (const auto& e : f.extensions) patterns << QStringLiteral("*.") + e;
    filters << QStringLiteral("%1 (%2)").arg(f.label, patterns.join(QLatin1Char(' ')));
  }
  return filters;
}

// Runs the dialog window-modally without a nested event loop.
QCoro::Task<std::optional<QString>> runDialog(FileDialogRequest request, QFileDialog::AcceptMode mode,
                                              QFileDialog::FileMode fileMode) {
  QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), request.title);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(mode);
  dialog->setFileMode(fileMode);
  if (fileMode == QFileDialog::Directory) dialog->setOption(QFileDialog::ShowDirsOnly);
  if (!request.initialDirectory.isEmpty()) dialog->setDirectory(request.initialDirectory);
  if (!request.suggestedName.isEmpty()) dialog->selectFile(request.suggestedName);
  if (auto filters = nameFilters(request); !filters.isEmpty()) dialog->setNameFilters(filters);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->open();
  const auto result = co_await qCoro(dialog.data(), &QFileDialog::finished);
  if (!dialog || result != QDialog::Accepted) co_return std::nullopt;
  const auto files = dialog->selectedFiles();
  if (files.isEmpty()) co_return std::nullopt;
  co_return QDir::cleanPath(files.first());
}

}  // namespace

QCoro::Task<std::optional<QString>> QtFileSelectorPlugin::openFile(FileDialogRequest request) {
  return runDialog(std::move(request), QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

QCoro::Task<std::optional<QString>> QtFileSelectorPlugin::saveFile(FileDialogRequest request) {
  return runDialog(std::move(request), QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

QCoro::Task<std::optional<QString>> QtFileSelectorPlugin::pickDirectory(FileDialogRequest request) {
  return runDialog(std::move(request), QFileDialog::AcceptOpen, QFileDialog::Directory);
}

}  // namespace qv::host
