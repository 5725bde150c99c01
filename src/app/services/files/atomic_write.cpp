// The partial-file, set-aside and rename steps of an atomic write, and their undoing.
#include "services/files/atomic_write.h"

#include "services/files/file_system_error.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>

#include <unistd.h>

namespace qv {
namespace {

std::filesystem::path nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Without following links: a dangling link still exists.
bool entryExists(const QString& path) {
  std::error_code error;
  return std::filesystem::symlink_status(nativePath(path), error).type() != std::filesystem::file_type::not_found &&
         !error;
}

void removeFileEntry(const QString& path) {
  std::error_code error;
  if (!std::filesystem::remove(nativePath(path), error) && error) throw FileSystemError(QStringLiteral("remove"), error);
}

void writeDurably(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // NewOnly: never reuse, or write through, something already at the partial path.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    throw FileSystemError(QStringLiteral("create"), file.errorString());
  if (file.write(bytes) != bytes.size() || !file.flush())
    throw FileSystemError(QStringLiteral("write"), file.errorString());
  if (::fsync(file.handle()) != 0)
    throw FileSystemError(QStringLiteral("sync"), std::error_code(errno, std::generic_category()));
  file.close();
}

}  // namespace

void renameFileEntry(const QString& from, const QString& to) {
  std::error_code error;
  std::filesystem::rename(nativePath(from), nativePath(to), error);
  if (error) throw FileSystemError(QStringLiteral("rename"), error);
}

void createFolders(const QString& path) {
  std::error_code error;
  std::filesystem::create_directories(nativePath(path), error);
  if (error) throw FileSystemError(QStringLiteral("create folder"), error);
}

void atomicWrite(const QString& target, const QByteArray& bytes, Instant stamp, const FileRename& rename) {
  // Setting a folder aside would move the user's folder away and could not be undone cleanly.
  if (QFileInfo(target).isDir()) throw FileSystemError(QStringLiteral("write"), QStringLiteral("the target is a folder"));
  createFolders(QFileInfo(target).absolutePath());

  const QString suffix = QString::number(stamp.time_since_epoch().count());
  const QString partial = target + QStringLiteral(".partial-") + suffix;
  const QString previous = target + QStringLiteral(".previous-") + suffix;
  bool previousSetAside = false;
  try {
    writeDurably(partial, bytes);
    if (entryExists(target)) {
      rename(target, previous);
      previousSetAside = true;
    }
    rename(partial, target);
    if (previousSetAside && entryExists(previous)) removeFileEntry(previous);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(nativePath(partial), ignored);
    if (previousSetAside && entryExists(previous) && !entryExists(target)) {
      try {
        rename(previous, target);
      } catch (...) {
        // The failure being reported is the write's; the old content stays at the previous path.
      }
    }
    throw;
  }
}

}  // namespace qv
