// The partial file, the one-rename replace and the flushes that make it survive a power cut.
#include "services/files/atomic_write.h"

#include "services/files/file_system_error.h"

#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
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
  std::error_code error;
  std::filesystem::create_directories(nativePath(path), error);
  if (error) throw FileSystemError(QStringLiteral("create folder"), error);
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
    if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return;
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

void AtomicFile::reach(AtomicWriteStep step) const {
  if (m_hook) m_hook(step);
}

void atomicWrite(const QString& target, const QByteArray& bytes, Instant stamp, const AtomicWriteHook& hook) {
  AtomicFile file(target, stamp, hook);
  file.write(bytes);
  file.commit();
}

}  // namespace qv
