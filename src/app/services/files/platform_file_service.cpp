// Reading picked files within their bound, atomic saves that refuse symbolic links, opening
// folders and preparing the local folders.
#include "services/files/platform_file_service.h"

#include "core/app_error_mapper.h"
#include "core/guarded.h"
#include "services/files/atomic_write.h"
#include "services/files/file_system_error.h"
#include "services/files/safe_file_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace qv {
namespace {

DiagnosticContext filesContext(DiagnosticAction action) {
  return DiagnosticContext{.area = DiagnosticArea::files, .action = action};
}

AppError permissionError(const char* message) {
  return AppError(AppErrorCode::permission, QString::fromUtf8(message));
}

// The failures every operation shares: a file-system error becomes `fileSystemMessage`, anything
// else the generic failure; both keep the exception as evidence.
ErrorMapping filesFailure(const char* fileSystemMessage) {
  return [fileSystemMessage](const std::exception_ptr& thrown, const StackTrace& trace, const DiagnosticContext& context) {
    AppError error = AppError::genericFailure();
    try {
      std::rethrow_exception(thrown);
    } catch (const FileSystemError&) {
      if (fileSystemMessage) error = permissionError(fileSystemMessage);
    } catch (...) {
    }
    return diagnosticFailure(error, context, thrown, trace).error;
  };
}

const char* const kInvalidSize = "El archivo no tiene un tamaño válido.";
const char* const kCannotRead = "Quorvanta no tiene permiso para leer ese archivo.";
const char* const kCannotSave = "Quorvanta no tiene permiso para guardar en esa ubicación.";
const char* const kCannotPrepareFolders = "Quorvanta no puede preparar sus carpetas locales.";

// The whole file, or nothing when it is empty or larger than `maxBytes`. The size on disk is
// checked before anything is read, so a huge file (or a device that never ends) is refused
// without loading it. Throws FileSystemError.
std::optional<QByteArray> readWithinBound(const QString& path, qint64 maxBytes) {
  const QFileInfo info(path);
  if (!info.exists()) throw FileSystemError(QStringLiteral("stat"), QStringLiteral("the file does not exist"));
  const qint64 size = info.isFile() ? info.size() : 0;
  if (size <= 0 || size > maxBytes) return std::nullopt;

  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw FileSystemError(QStringLiteral("open"), file.errorString());
  // One byte past the bound tells a file that grew after the check.
  const QByteArray bytes = file.read(maxBytes + 1);
  if (file.error() != QFileDevice::NoError) throw FileSystemError(QStringLiteral("read"), file.errorString());
  if (bytes.isEmpty() || bytes.size() > maxBytes) return std::nullopt;
  return bytes;
}

// Creates the support folder with its "logs" and the cache folder; answers the cache folder.
// Throws FileSystemError.
QString prepareFolders() {
  const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (support.isEmpty() || cache.isEmpty())
    throw FileSystemError(QStringLiteral("locate"), QStringLiteral("the platform names no application folder"));
  for (const QString& folder : {support, cache, QDir(support).filePath(QStringLiteral("logs"))}) createFolders(folder);
  return cache;
}

// One file-type group. Built outside the coroutines: GCC 12 cannot compile braced lists in them.
FileDialogRequest dialogRequest(const QString& label, const QStringList& extensions, const QString& suggestedName = {}) {
  return FileDialogRequest{.suggestedName = suggestedName, .filters = {FileTypeFilter{label, extensions}}};
}

}  // namespace

PlatformFileService::PlatformFileService(std::shared_ptr<FileSelectorPlugin> selector,
                                         std::shared_ptr<ProcessRunner> processes, const Clock& clock)
    : m_selector(std::move(selector)), m_processes(std::move(processes)), m_clock(&clock) {}

FileSelectorPlugin& PlatformFileService::selector() const {
  if (!m_selector) throw std::runtime_error("no file selector plug-in is registered");
  return *m_selector;
}

Task<Result<std::optional<PickedFileBo>>> PlatformFileService::pickFile(QStringList extensions, QString label,
                                                                        qint64 maxBytes) {
  return guarded(filesContext(DiagnosticAction::pickFile),
                 [this, extensions, label, maxBytes] { return pickFileBody(extensions, label, maxBytes); },
                 filesFailure(kCannotRead));
}

Task<Result<std::optional<PickedFileBo>>> PlatformFileService::pickFileBody(QStringList extensions, QString label,
                                                                            qint64 maxBytes) {
  const auto path = co_await selector().openFile(dialogRequest(label, extensions));
  if (!path) co_return Success{std::optional<PickedFileBo>()};

  const std::optional<QByteArray> bytes = readWithinBound(*path, maxBytes);
  if (!bytes)
    co_return diagnosticFailure(AppError::validation(QString::fromUtf8(kInvalidSize)),
                                filesContext(DiagnosticAction::pickFile));
  co_return Success{PickedFileBo{*bytes}};
}

Task<Result<std::optional<QString>>> PlatformFileService::saveBytes(QByteArray bytes, QString extension,
                                                                    QString suggestedName) {
  return guarded(filesContext(DiagnosticAction::saveBytes),
                 [this, bytes, extension, suggestedName] { return saveBytesBody(bytes, extension, suggestedName); },
                 filesFailure(kCannotSave));
}

Task<Result<std::optional<QString>>> PlatformFileService::saveBytesBody(QByteArray bytes, QString extension,
                                                                        QString suggestedName) {
  const QString name = safeFileName(suggestedName, extension);
  const auto path = co_await selector().saveFile(dialogRequest(extension.toUpper(), QStringList(extension), name));
  if (!path) co_return Success{std::optional<QString>()};

  if (QFileInfo(*path).isSymLink())
    co_return diagnosticFailure(
        AppError::validation(QStringLiteral("Por seguridad no se puede sobrescribir un enlace simbólico.")),
        filesContext(DiagnosticAction::saveBytes));
  atomicWrite(*path, bytes, m_clock->now());
  co_return Success{std::optional<QString>(*path)};
}

Task<Result<void>> PlatformFileService::openDirectory(QString directory) {
  return guarded(filesContext(DiagnosticAction::openDirectory), [this, directory] { return openDirectoryBody(directory); },
                 filesFailure(nullptr));
}

Task<Result<void>> PlatformFileService::openDirectoryBody(QString directory) {
  const DiagnosticContext context = filesContext(DiagnosticAction::openDirectory);
  const QFileInfo info(directory);
  if (!info.isDir())
    co_return diagnosticFailure(AppError(AppErrorCode::notFound, QStringLiteral("La carpeta ya no existe.")), context);
  // An absolute path starts with "/", so the opener can never read it as an option.
  const ProcessOutcome outcome =
      co_await m_processes->run(QStringLiteral("xdg-open"), QStringList(QDir::cleanPath(info.absoluteFilePath())));
  if (outcome.exitCode == 0) co_return Success{};
  co_return diagnosticFailure(AppError::genericFailure(), context);
}

Task<Result<AppDirectoriesBo>> PlatformFileService::appDirectories() {
  return guarded(filesContext(DiagnosticAction::appDirectories),
                 []() -> Task<AppDirectoriesBo> {
                   const QString cache = prepareFolders();
                   co_return AppDirectoriesBo{cache};
                 },
                 filesFailure(kCannotPrepareFolders));
}

}  // namespace qv
