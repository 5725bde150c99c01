// The partial file, the one-rename replace and the flushes that make it survive a power cut.
#include "services/files/atomic_write.h"

#include "services/files/file_system_error.h"

#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

Q_LOGGING_CATEGORY(lcFiles, "quorvanta.files")

namespace {

// How many names after the stamp are tried before giving up on finding a free partial name.
constexpr int kPartialNameAttempts = 100;

std::filesystem::path nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::error_code lastError() { return {errno, std::generic_category()}; }

// Without following links: a dangling link still exists.
bool entryExists(const QString& path) {
  std::error_code error;
  return std::filesystem::symlink_status(nativePath(path), error).type() != std::filesystem::file_type::not_found &&
         !error;
}

// The folder's list of entries on disk: without it, a renamed file may be gone after a power cut.
void syncFolder(const QString& folder) {
  const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) throw FileSystemError(QStringLiteral("open folder"), lastError());
  const int synced = ::fsync(handle);
  const std::error_code error = lastError();
  ::close(handle);
  if (synced != 0) throw FileSystemError(QStringLiteral("sync folder"), error);
}

}  // namespace

void createFolders(const QString& path) {
  const std::filesystem::path folder = nativePath(QFileInfo(path).absoluteFilePath());
  // The missing ones, innermost first; each is made 0700 by mkdir itself, never widened later.
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = folder; !entryExists(QFile::decodeName(at.c_str())); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    if (::mkdir(at->c_str(), S_IRWXU) != 0 && errno != EEXIST) throw FileSystemError(QStringLiteral("create folder"), lastError());
  }
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error))
    throw FileSystemError(QStringLiteral("create folder"), error ? error : std::make_error_code(std::errc::not_a_directory));
}

void restrictFileToOwner(const QString& path, bool create) {
  const int handle = ::open(QFile::encodeName(path).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), S_IRUSR | S_IWUSR);
  if (handle < 0) {
    if (errno == ENOENT || errno == ELOOP) return;
    throw FileSystemError(QStringLiteral("open"), lastError());
  }
  struct stat status {};
  bool changed = true;
  if (::fstat(handle, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 07777) != (S_IRUSR | S_IWUSR))
    changed = ::fchmod(handle, S_IRUSR | S_IWUSR) == 0;
  const std::error_code error = lastError();
  ::close(handle);
  if (!changed) throw FileSystemError(QStringLiteral("change mode"), error);
}

void restrictFolderToOwner(const QString& path) {
  const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (handle < 0) {
    if (errno == ELOOP) return;
    throw FileSystemError(QStringLiteral("open folder"), lastError());
  }
  const bool changed = ::fchmod(handle, S_IRWXU) == 0;
  const std::error_code error = lastError();
  ::close(handle);
  if (!changed) throw FileSystemError(QStringLiteral("change mode"), error);
}

AtomicFile::AtomicFile(QString target, Instant stamp, AtomicWriteHook hook)
    : m_target(std::move(target)), m_hook(std::move(hook)) {
  // Renaming over a folder would fail late, or replace an empty one the user made.
  if (QFileInfo(m_target).isDir()) throw FileSystemError(QStringLiteral("write"), QStringLiteral("the target is a folder"));
  createFolders(QFileInfo(m_target).absolutePath());
  const auto first = stamp.time_since_epoch().count();
  for (int attempt = 0; attempt < kPartialNameAttempts; ++attempt) {
    m_partial = m_target + QStringLiteral(".partial-") + QString::number(first + attempt);
    m_file.setFileName(m_partial);
    // NewOnly: never reuse, or write through, something already at the partial path.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
      return;
    if (!entryExists(m_partial)) break;
  }
  m_finished = true;  // nothing of ours to remove
  throw FileSystemError(QStringLiteral("create"), m_file.errorString());
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::write(const QByteArray& bytes) {
  if (m_file.write(bytes) != bytes.size()) throw FileSystemError(QStringLiteral("write"), m_file.errorString());
}

void AtomicFile::commit() {
  try {
    if (!m_file.flush()) throw FileSystemError(QStringLiteral("write"), m_file.errorString());
    keepReplacedMode();
    if (::fsync(m_file.handle()) != 0) throw FileSystemError(QStringLiteral("sync"), lastError());
    m_file.close();
    reach(AtomicWriteStep::written);
    // One rename(2): the target is the old file up to this call and the new one after it.
    std::error_code renamed;
    std::filesystem::rename(nativePath(m_partial), nativePath(m_target), renamed);
    if (renamed) throw FileSystemError(QStringLiteral("rename"), renamed);
  } catch (...) {
    discard();
    throw;
  }
  m_finished = true;
  try {
    reach(AtomicWriteStep::replaced);
    syncFolder(QFileInfo(m_target).absolutePath());
    reach(AtomicWriteStep::flushed);
  } catch (const std::exception& error) {
    qCWarning(lcFiles).noquote() << "a file was replaced but its folder could not be flushed:" << error.what();
  } catch (...) {
    qCWarning(lcFiles).noquote() << "a file was replaced but its folder could not be flushed";
  }
}

void AtomicFile::discard() noexcept {
  if (m_finished) return;
  m_finished = true;
  m_file.close();
  std::error_code ignored;
  std::filesystem::remove(nativePath(m_partial), ignored);
}

// Read just before the rename, so a mode the user set while the content was written still holds.
void AtomicFile::keepReplacedMode() {
  struct stat replaced {};
  if (::lstat(QFile::encodeName(m_target).constData(), &replaced) != 0 || !S_ISREG(replaced.st_mode)) return;
  // The permission bits only: a set-user-id bit is not carried over to new content.
  if (::fchmod(m_file.handle(), replaced.st_mode & 0777) != 0) throw FileSystemError(QStringLiteral("change mode"), lastError());
}

void AtomicFile::reach(AtomicWriteStep step) const {
  if (m_hook) m_hook(step);
}

void atomicWrite(const QString& target, const QByteArray& bytes, Instant stamp, const AtomicWriteHook& hook) {
  AtomicFile file(target, stamp, hook);
  file.write(bytes);
  file.commit();
}

}  // namespace qv
