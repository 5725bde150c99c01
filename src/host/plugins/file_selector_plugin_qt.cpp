#include "plugins/file_selector_plugin_qt.h"

#include "core/async_event.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

// The window the dialog belongs to: the active one, else the first visible program window, so
// the dialog is window-modal over the program and takes its palette even when no window manager
// has activated anything.
QWidget* fileDialogParent() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowType() == Qt::Window) return widget;
  }
  return nullptr;
}

QString fileDialogStartFolder(const FileDialogRequest& request, const QString& lastDirectory) {
  if (!request.initialDirectory.isEmpty()) return request.initialDirectory;
  if (!lastDirectory.isEmpty() && QFileInfo(lastDirectory).isDir()) return lastDirectory;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

// Qt's dialog keeps its own state (the folders the user visited, the sidebar) in the settings file
// of the organisation "QtProject", which every dialog rewrites as it goes, with the default mode
// (0644: readable by every user of the machine). Qt replaces that file keeping the mode it finds,
// so it is made the owner's alone before any dialog writes it: created empty and 0600 when it is
// not there yet, narrowed to 0600 when it is (the host does not link the application library, whose
// file helpers do the same for the program's own files). A link or anything but a plain file there
// is left alone.
void keepFileDialogStatePrivate() {
  const QString path = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
  // Missing folders on the way are made the owner's too, outermost first.
  QStringList missing;
  for (QString folder = QFileInfo(path).absolutePath(); !QFileInfo::exists(folder) && !QDir(folder).isRoot();
       folder = QFileInfo(folder).absolutePath()) {
    missing.prepend(folder);
  }
  for (const QString& folder : missing) QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const int state = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                           S_IRUSR | S_IWUSR);
  if (state < 0) {
    qWarning("The file dialog's state file could not be opened: %s", qPrintable(qt_error_string(errno)));
    return;
  }
  struct stat found {};
  if (::fstat(state, &found) == 0 && S_ISREG(found.st_mode) && (found.st_mode & 07777) != (S_IRUSR | S_IWUSR) &&
      ::fchmod(state, S_IRUSR | S_IWUSR) != 0) {
    qWarning("The file dialog's state file stays readable by others: %s", qPrintable(qt_error_string(errno)));
  }
  ::close(state);
}

struct FileDialogOutcome {
  AsyncEvent done;
  std::optional<QString> path;
};

// Resumes the waiter from the event loop with the application as context. Awaiting the dialog's
// own `finished` would queue the resumption on the dialog, and a dialog deleted before the queue
// runs (delete-on-close, or its window going) would drop it and leave the caller waiting for good.
void resumeFileDialogWaiter(const std::shared_ptr<FileDialogOutcome>& outcome) {
  QMetaObject::invokeMethod(qApp, [outcome] { outcome->done.set(); }, Qt::QueuedConnection);
}

// Runs the dialog window-modally without a nested event loop.
QCoro::Task<std::optional<QString>> runDialog(FileDialogRequest request, QFileDialog::AcceptMode mode,
                                              QFileDialog::FileMode fileMode, std::shared_ptr<QString> lastDirectory) {
  keepFileDialogStatePrivate();
  auto* dialog = new QFileDialog(fileDialogParent(), request.title);
  dialog->setAcceptMode(mode);
  dialog->setFileMode(fileMode);
  if (fileMode == QFileDialog::Directory) dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setDirectory(fileDialogStartFolder(request, *lastDirectory));
  if (!request.suggestedName.isEmpty()) dialog->selectFile(request.suggestedName);
  if (auto filters = nameFilters(request); !filters.isEmpty()) dialog->setNameFilters(filters);
  dialog->setWindowModality(Qt::WindowModal);

  auto outcome = std::make_shared<FileDialogOutcome>();
  // The answer is read while the dialog still stands; the dialog goes afterwards.
  QObject::connect(dialog, &QDialog::finished, qApp, [dialog, outcome, lastDirectory, fileMode](int result) {
    const QStringList files = dialog->selectedFiles();
    if (result == QDialog::Accepted && !files.isEmpty()) {
      const QString path = QDir::cleanPath(files.first());
      outcome->path = path;
      *lastDirectory = fileMode == QFileDialog::Directory ? path : QFileInfo(path).absolutePath();
    }
    dialog->deleteLater();
    resumeFileDialogWaiter(outcome);
  });
  // A dialog deleted with its window never finishes; the waiter still resumes (with no file).
  QObject::connect(dialog, &QObject::destroyed, qApp, [outcome] { resumeFileDialogWaiter(outcome); });
  dialog->open();
  co_await outcome->done.wait();
  co_return outcome->path;
}

}  // namespace

QCoro::Task<std::optional<QString>> QtFileSelectorPlugin::openFile(FileDialogRequest request) {
  return runDialog(std::move(request), QFileDialog::AcceptOpen, QFileDialog::ExistingFile, m_lastDirectory);
}

QCoro::Task<std::optional<QString>> QtFileSelectorPlugin::saveFile(FileDialogRequest request) {
  return runDialog(std::move(request), QFileDialog::AcceptSave, QFileDialog::AnyFile, m_lastDirectory);
}

QCoro::Task<std::optional<QString>> QtFileSelectorPlugin::pickDirectory(FileDialogRequest request) {
  return runDialog(std::move(request), QFileDialog::AcceptOpen, QFileDialog::Directory, m_lastDirectory);
}

}  // namespace qv::host
